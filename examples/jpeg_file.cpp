/*
 * Drives a C-style JPEG decoder and encoder over stdio streams to load and save whole NV21 frames.
 * Each direction opens the stream, creates a codec context on it and moves the picture in one
 * call. The context is declared after the stream, so it is destroyed first, while that stream is
 * still open. Failed checks go through expect(), whose exception unwinds both owners.
 */
#include "examples/jpeg_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "zev/frame_layout.h"
#include "zev/jpeg_decoder.h"
#include "zev/jpeg_encoder.h"

namespace {

struct Close {
  void operator()(std::FILE* file) const { std::fclose(file); }
  void operator()(JpgDecContext* decoder) const { JpegDecoderDestroy(decoder); }
  void operator()(JpgEncContext* encoder) const { JpgEncoderDestroy(encoder); }
};

template <typename T>
using Owned = std::unique_ptr<T, Close>;

void expect(bool condition, const std::string& path, const char* otherwise) {
  if (!condition) throw std::runtime_error(path + ": " + otherwise);
}

Owned<std::FILE> open(const std::string& path, const char* mode) {
  Owned<std::FILE> file(std::fopen(path.c_str(), mode));
  expect(file != nullptr, path, std::strerror(errno));
  return file;
}

/// The decoder fills a file that was cut off with grey and reports no error. So look for the end
/// marker, skipping the application segments, where a thumbnail has one of its own.
bool hasEndMarker(std::FILE* file) {
  // Decoding has moved the file position, so the scan starts again from the first byte.
  std::rewind(file);
  for (int previous = 0, byte = 0; (byte = std::getc(file)) != EOF; previous = byte) {
    if (previous != 0xFF) continue;
    if (byte == 0xD9) return true;
    if ((byte & 0xF0) != 0xE0) continue;
    // The length is big-endian and counts its own two bytes: 00 10 means 16, so 14 more are
    // skipped. The high byte has its own statement because the operands of + are evaluated in no
    // fixed order. A file that ends in here stops the outer loop at EOF, which gives false.
    const int high = std::getc(file);
    for (int left = 256 * high + std::getc(file) - 2; left > 0; --left) std::getc(file);
  }
  return false;
}

}  // namespace

scene::Frame readJpeg(const std::string& path) {
  const Owned<std::FILE> file = open(path, "rb");
  JpgDecCreateParam param{};
  param.stream = file.get();
  JpgDecContext* handle = nullptr;
  expect(JpegDecoderCreate(&handle, &param) == JPG_OK, path, "damaged, or not a JPEG that we read");
  const Owned<JpgDecContext> decoder(handle);

  JpgSizeValue size{}, chromaFactors{};
  int32_t subsampling = 0;
  JpegDecoderGetProp(handle, JPG_DEC_PROP_SIZE, &size, sizeof size);
  JpegDecoderGetProp(handle, JPG_DEC_PROP_SUBSAMPLING, &subsampling, sizeof subsampling);
  JpegDecoderGetProp(handle, JPG_DEC_PROP_CHROMA_FACTORS, &chromaFactors, sizeof chromaFactors);
  expect(subsampling == JPG_SAMPLING_420 && chromaFactors.width == 2 && chromaFactors.height == 2,
         path, "not a 4:2:0 picture");
  // Each halved chroma plane then takes exactly a quarter of the luma's bytes.
  expect(size.width % 2 == 0 && size.height % 2 == 0, path, "its width or height is odd");

  // The decoder writes three planes; fusion wants the chroma in pairs.
  scene::Frame planar(static_cast<int>(size.width), static_cast<int>(size.height)), frame = planar;
  // For 640 x 480, U starts at byte 307200 and V 76800 bytes later, at 384000.
  uint8_t* const planes[] = {planar.luma(), planar.chroma(), planar.chroma() + planar.area() / 4};
  const int64_t pitches[] = {size.width, size.width / 2, size.width / 2};
  int64_t lines = size.height;
  expect(JpegDecoderScanlines(handle, planes, pitches, nullptr, &lines) == JPG_OK, path, "damaged");
  expect(hasEndMarker(file.get()), path, "damaged: the picture is cut off");
  // Only luma pointers are passed, so this relies on Frame keeping the chroma right behind the
  // luma.
  zev_utils::I420ToNV21(frame.width, frame.height, planar.luma(), frame.luma());
  return frame;
}

void writeJpeg(const scene::Frame& frame, const std::string& path) {
  const Owned<std::FILE> file = open(path, "wb");
  const auto check = [&](int result) { expect(result == JPG_OK, path, "could not be written"); };
  JpgEncCreateParam param{};
  param.stream = file.get();
  param.width = frame.width;
  param.height = frame.height;
  param.format = JPG_FMT_NV21;
  JpgEncContext* handle = nullptr;
  check(JpgEncoderCreate(&handle, &param));
  const Owned<JpgEncContext> encoder(handle);

  const int64_t quality = 95, mode = JPG_ENC_QUALITY_MODE_ROUNDING;
  check(JpgEncoderSetProp(handle, JPG_ENC_PROP_QUALITY, &quality, sizeof quality));
  check(JpgEncoderSetProp(handle, JPG_ENC_PROP_QUALITY_MODE, &mode, sizeof mode));
  // NV21 stores V before U, so U starts one byte in. Chroma rows are `width` bytes long too: half
  // as many pairs, two bytes each.
  const uint8_t* const planes[] = {frame.luma(), frame.chroma() + 1, frame.chroma()};  // Y, U, V
  const int32_t pitches[] = {frame.width, frame.width, frame.width}, firstRow = 0;
  const uint32_t rows = frame.height;
  check(JpgEncoderScanlines(handle, planes, pitches, &firstRow, &rows));
  check(JpgEncoderFlushBuf(handle));
}
