/*
 * Drives libjpeg to encode pixels into JPEG files and to take files apart into coefficients and
 * samples. Decoding goes through the file twice, with a new Reader each time, because libjpeg
 * hands out either coefficients or samples in one pass. The coefficient pass must come first: it
 * fills in the geometry and the components by which the sample pass sizes its buffers. Errors of
 * libjpeg travel as exceptions, which peerDecode turns into an image that is not clean.
 */
#include "jpegcodec/tests/libjpeg_peer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// After <cstdio>, which it relies on.
#include <jpeglib.h>

namespace zev::test {
namespace {

/// Counts warnings in silence, and throws on errors.
struct Errors : jpeg_error_mgr {
  // jpeg_std_error fills in all the handlers, so the replacements must follow it. Its emit_message
  // stays and keeps counting num_warnings. error_exit must not return to libjpeg, and throwing
  // meets that.
  Errors() {
    jpeg_std_error(this);
    output_message = [](j_common_ptr) {};
    error_exit = [](j_common_ptr) { throw std::runtime_error("libjpeg failed"); };
  }
};

// Owns a decompressor and derives from its struct, so that its address serves as libjpeg's handle.
// The file is only referred to and must outlive the reader.
struct Reader : jpeg_decompress_struct {
  explicit Reader(std::span<const uint8_t> file) : jpeg_decompress_struct{} {
    // Set before the creation, which may already report an error through it.
    err = &errors;
    jpeg_create_decompress(this);
    source = file;
  }
  ~Reader() { jpeg_destroy_decompress(this); }

  // Kept out of the constructor: an exception from here still runs the destructor, which one from
  // the constructor would skip.
  void readHeader() {
    jpeg_mem_src(this, source.data(), source.size());
    jpeg_read_header(this, TRUE);
  }

  Errors errors;
  std::span<const uint8_t> source;
};

// Rounds up to whole MCUs of 8 * factor samples: with factor 2, 16 samples make 1 MCU and 17 make
// 2.
int mcusOver(int samples, int factor) { return (samples + 8 * factor - 1) / (8 * factor); }

bool readCoefficients(std::span<const uint8_t> file, PeerImage& image) {
  Reader reader(file);
  reader.readHeader();
  // Reads all scans to the end of the file, so the warning count below covers the whole of it. The
  // arrays belong to the reader, hence the copies.
  jvirt_barray_ptr* const arrays = jpeg_read_coefficients(&reader);
  image.width = reader.image_width;
  image.height = reader.image_height;
  image.mcusPerRow = mcusOver(image.width, reader.max_h_samp_factor);
  image.mcuRows = mcusOver(image.height, reader.max_v_samp_factor);
  image.restartInterval = reader.restart_interval;
  for (int i = 0; i < reader.num_components; ++i) {
    const jpeg_component_info& info = reader.comp_info[i];
    PeerComponent& component = image.components.emplace_back();
    component.h = info.h_samp_factor;
    component.v = info.v_samp_factor;
    component.width = info.downsampled_width;
    component.height = info.downsampled_height;
    // Includes the blocks that pad the last MCU: a width of 40 with h = 2 of 2 gives 3 MCUs and 6
    // blocks, of which 5 hold pixels.
    component.blocksAcross = image.mcusPerRow * component.h;
    std::copy_n(reader.quant_tbl_ptrs[info.quant_tbl_no]->quantval, 64,
                component.quantisers.begin());
    for (int row = 0; row < image.mcuRows * component.v; ++row) {
      const JBLOCKROW blocks = *reader.mem->access_virt_barray(
          reinterpret_cast<j_common_ptr>(&reader), arrays[i], row, 1, FALSE);
      for (int column = 0; column < component.blocksAcross; ++column) {
        std::copy_n(blocks[column], 64, component.blocks.emplace_back().begin());
      }
    }
  }
  return reader.errors.num_warnings == 0;
}

void readSamples(std::span<const uint8_t> file, PeerImage& image) {
  Reader reader(file);
  reader.readHeader();
  // Raw output skips upsampling and colour conversion. It must be set after the header, whose
  // reading resets the parameters, and before the start.
  reader.raw_data_out = TRUE;
  reader.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&reader);
  std::vector<JSAMPARRAY> strips;
  for (const PeerComponent& component : image.components) {
    // Room for one MCU row of the component, padded to whole MCUs as libjpeg writes it. The image
    // pool goes with the reader.
    strips.push_back(reader.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&reader), JPOOL_IMAGE,
                                              8 * component.blocksAcross, 8 * component.v));
  }
  for (int mcuRow = 0; mcuRow < image.mcuRows; ++mcuRow) {
    jpeg_read_raw_data(&reader, strips.data(), 8 * reader.max_v_samp_factor);
    for (size_t i = 0; i < strips.size(); ++i) {
      PeerComponent& component = image.components[i];
      // The last MCU row may be partly padding: a height of 20 with v = 2 gives 16 rows, then 4.
      // The insertion below drops the padding on the right likewise.
      const int rows = std::min(8 * component.v, component.height - 8 * component.v * mcuRow);
      for (const JSAMPROW row : std::span(strips[i], rows)) {
        component.samples.insert(component.samples.end(), row, row + component.width);
      }
    }
  }
}

std::vector<jpeg_scan_info> scriptOf(const std::vector<PeerScan>& scans) {
  std::vector<jpeg_scan_info> script;
  for (const PeerScan& scan : scans) {
    script.push_back(
        {static_cast<int>(scan.components.size()), {}, scan.ss, scan.se, scan.ah, scan.al});
    // The indices start as zeros and are filled in here. libjpeg's array holds four, so a scan may
    // name no more.
    std::copy(scan.components.begin(), scan.components.end(), script.back().component_index);
  }
  return script;
}

}  // namespace

// The pixels must hold width * height * components bytes, without gaps between rows.
std::vector<uint8_t> peerEncode(const PeerOptions& options, std::span<const uint8_t> pixels) {
  Errors errors;
  jpeg_compress_struct writer{};
  writer.err = &errors;
  jpeg_create_compress(&writer);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the buffer with malloc and leaves it to the caller, so it outlives the
  // compressor and is freed by hand after the copy.
  jpeg_mem_dest(&writer, &buffer, &size);

  writer.image_width = options.width;
  writer.image_height = options.height;
  writer.input_components = options.components;
  writer.in_color_space = options.components == 1 ? JCS_GRAYSCALE : JCS_YCbCr;
  // Needs the input colour space and resets the other parameters, so quality, sampling and scans
  // have to come after it.
  jpeg_set_defaults(&writer);
  jpeg_set_quality(&writer, options.quality, FALSE);
  for (int i = 0; i < options.components && options.components > 1; ++i) {
    writer.comp_info[i].h_samp_factor = i == 0 ? options.h : options.chromaH;
    writer.comp_info[i].v_samp_factor = i == 0 ? options.v : options.chromaV;
  }
  writer.restart_interval = options.restartInterval;
  writer.optimize_coding = options.optimised;
  if (options.progressive) jpeg_simple_progression(&writer);
  // The writer only points into the script, which must therefore live until the compression
  // finishes. Being set last, it also takes precedence over the simple progression.
  const std::vector<jpeg_scan_info> script = scriptOf(options.scans);
  if (!script.empty()) {
    writer.scan_info = script.data();
    writer.num_scans = static_cast<int>(script.size());
  }

  jpeg_start_compress(&writer, TRUE);
  for (size_t y = 0; y < writer.image_height; ++y) {
    auto* row = const_cast<uint8_t*>(&pixels[y * options.width * options.components]);
    jpeg_write_scanlines(&writer, &row, 1);
  }
  jpeg_finish_compress(&writer);
  jpeg_destroy_compress(&writer);
  std::vector<uint8_t> file(buffer, buffer + size);
  std::free(buffer);
  return file;
}

std::vector<Block> PeerImage::blocksByMcu() const {
  std::vector<Block> blocks;
  for (int mcu = 0; mcu < mcusPerRow * mcuRows; ++mcu) {
    for (const PeerComponent& component : components) {
      for (int i = 0; i < component.h * component.v; ++i) {
        // With 3 MCUs a row and h = v = 2, block i = 3 of MCU 4 lies at column 1 * 2 + 1 = 3 and
        // row 1 * 2 + 1 = 3.
        blocks.push_back(component.block(mcu % mcusPerRow * component.h + i % component.h,
                                         mcu / mcusPerRow * component.v + i / component.h));
      }
    }
  }
  return blocks;
}

PeerImage peerDecode(std::span<const uint8_t> file) {
  PeerImage image;
  try {
    const bool clean = readCoefficients(file, image);
    readSamples(file, image);
    // Reached only if both passes ran through. After an error the image keeps what was read so
    // far, with clean false.
    image.clean = clean;
  } catch (const std::runtime_error&) {
    image.clean = false;
  }
  return image;
}

}  // namespace zev::test
