/*
 * Computes in plain arithmetic the coefficient blocks that a file should hold, and writes such
 * blocks as Huffman-coded bytes. blocksOf walks the image MCU by MCU; for each block samplesOf
 * gathers 64 samples, converting RGB and padding past the edges, and the plain transform kernel
 * turns them into coefficients with the tables from reciprocalsOf. BitCoder stands apart from this
 * path: it keeps unfinished bits between calls, so blocks must be added in coding order.
 */
#include "jpegcodec/tests/encoder_model.h"

#include <bit>
#include <cmath>
#include <numbers>

#include "jpegcodec/src/encoder/fdct_kernels.h"

namespace zev::test::model {
namespace {

// Fixed point with 16 fraction bits. The chroma weights sum to 0, so greys give 128. Chroma rounds
// with 32767, not 32768: the largest sum, 255 * 32768 + (128 << 16) + 32767, is 16777215 and still
// shifts to 255, not 256.
int fromRgb(const EncoderInput& input, int component, int x, int y) {
  constexpr int kTerms[3][4] = {{19595, 38470, 7471, 32768},
                                {-11059, -21709, 32768, (128 << 16) + 32767},
                                {32768, -27439, -5329, (128 << 16) + 32767}};
  const int* t = kTerms[component];
  return (t[0] * input.at(0, x, y) + t[1] * input.at(1, x, y) + t[2] * input.at(2, x, y) + t[3]) >>
         16;
}

/// The mean over those of a sample's pixels that exist.
int rgbSample(const EncoderInput& input, int component, int x, int y) {
  const int h = component ? input.h : 1, v = component ? input.v : 1;
  int sum = 0, count = 0;
  for (int row = v * y; row < std::min(v * y + v, input.height); ++row) {
    for (int column = h * x; column < std::min(h * x + h, input.width); ++column, ++count) {
      sum += fromRgb(input, component, column, row);
    }
  }
  return (sum + count / 2) / count;
}

// The pixel is read low byte first. White (31, 63, 31) gives a luma of 64088 >> 8 = 250, and 128
// for both chroma components.
int fromRgb565(const EncoderInput& input, int component, int x, int y) {
  const uint8_t* bytes = &input.at(0, x, y);
  const int r = bytes[1] >> 3, g = (bytes[1] & 7) << 3 | bytes[0] >> 5, b = bytes[0] & 31;
  if (component == 0) return (r * 616 + g * 600 + b * 232) >> 8;
  return 128 + ((component == 1 ? (r + g) * -336 + b * 1024 : r * 1024 - g * 424 - b * 160) >> 8);
}

/// RGB565 fills whole MCUs by rules of its own.
int rgb565Sample(const EncoderInput& input, int component, int x, int y) {
  if (component > 0) {
    return fromRgb565(input, component, 2 * std::min(x, input.widthOf(1) - 1),
                      2 * std::min(y, input.heightOf(1) - 1));
  }
  if (y >= input.height) return rgb565Sample(input, 0, x, y - 1);
  // Whole pairs of columns are read as they are. From the odd last column on, the last pixel of
  // the pair's upper row serves both rows: at width 37, (36, 5) reads (36, 4).
  if (x / 2 < input.width / 2) return fromRgb565(input, 0, x, y);
  return fromRgb565(input, 0, input.width - 1, y - y % 2);
}

std::array<uint8_t, 64> samplesOf(const EncoderInput& input, int component, int left, int top) {
  const int width = input.widthOf(component), height = input.heightOf(component);
  std::array<uint8_t, 64> samples;
  for (int i = 0; i < 64; ++i) {
    const int x = std::min(left + i % 8, width - 1), y = std::min(top + i / 8, height - 1);
    if (input.format == JPG_FMT_RGB565) {
      samples[i] = rgb565Sample(input, component, left + i % 8, top + i / 8);
    } else if (left >= width || top >= height) {
      // Only a block wholly outside the component is flat; one that straddles the edge repeats the
      // last column or row through the clamped x and y.
      samples[i] = 128;
    } else {
      samples[i] = input.isRgb() ? rgbSample(input, component, x, y) : input.at(component, x, y);
    }
  }
  return samples;
}

}  // namespace

JpgRecipTable reciprocalsOf(const Quantisers& quantisers) {
  const auto f = [](int k) { return k ? std::sqrt(2) * std::cos(k * std::numbers::pi / 16) : 1; };
  JpgRecipTable table;
  for (int i = 0; i < 64; ++i) {
    const long scale = std::lround(4096 / (f(i / 8) * f(i % 8)));
    // No quantiser may be 0. For i = 0 and a quantiser of 16 this is 4096 * 2048 >> 15 = 256, a
    // sixteenth of the scale.
    table.reciprocal[i] = scale * std::lround(32768.0 / quantisers[i]) >> 15;
    table.rounding[i] = quantisers[i] == 1 ? scale / 2 : 0x4000;
  }
  return table;
}

std::vector<Block> blocksOf(const EncoderInput& input, const PeerImage& file, int qualityClass,
                            bool rounds) {
  std::vector<JpgRecipTable> tables;
  for (const PeerComponent& each : file.components) {
    tables.push_back(reciprocalsOf(each.quantisers));
  }
  std::vector<Block> blocks;
  const auto add = [&](int component, int column, int row) {
    const auto samples = samplesOf(input, component, 8 * column, 8 * row);
    Block& block = blocks.emplace_back();
    jpeg::plain::transformBlock({samples.data(), 1, 8, &tables.at(component)},
                                rounds ? jpeg::Rounding::kNearest : jpeg::Rounding::kTowardZero,
                                block.data());
    // Clears the lowest bit of the DC and adds the class, so a class of 0 or 1 becomes its parity:
    // 7 with class 0 gives 6, and 6 with class 1 gives 7.
    block[0] += qualityClass - (block[0] & 1);
  };
  for (int row = 0; row < ceilDiv(input.height, 8 * input.v); ++row) {
    for (int column = 0; column < ceilDiv(input.width, 8 * input.h); ++column) {
      for (int i = 0; i < input.h * input.v; ++i) {
        add(0, column * input.h + i % input.h, row * input.v + i / input.h);
      }
      for (int component = 1; component < input.components(); ++component) {
        add(component, column, row);
      }
    }
  }
  return blocks;
}

void BitCoder::add(const Block& block, int predictor, const JpgHuffCode* dcCodes,
                   const JpgHuffCode* acCodes) {
  const auto put = [&](int bits, int length) {
    while (length-- > 0) {
      pending.push_back(bits >> length & 1);
      if (pending.size() < 8) continue;
      bytes.push_back(0);
      for (const bool bit : pending) bytes.back() = 2 * bytes.back() + bit;
      // A zero byte follows 0xFF so that a reader does not take the data for a marker.
      if (bytes.back() == 0xFF) bytes.push_back(0);
      pending.clear();
    }
  };
  const auto putValue = [&](const JpgHuffCode* codes, int value) {
    const int size = std::bit_width(static_cast<unsigned>(std::abs(value)));
    put(codes[size].code, codes[size].length);
    // Only the low `size` bits are written. For -3 the size is 2 and -4 ends in 00, while 3 is
    // written as 11.
    put(value < 0 ? value - 1 : value, size);
  };
  putValue(dcCodes, block[0] - predictor);
  int run = 0;
  for (int k = 1; k < 64; ++k, ++run) {
    const int value = block[jpg_natural_order[k]];
    if (value == 0) continue;
    // Runs are split only once a nonzero value follows: 18 zeros give one code 0xF0, then a run of
    // 2. Trailing zeros are left to the end-of-block code.
    for (; run >= 16; run -= 16) putValue(acCodes + 0xF0, 0);
    putValue(acCodes + 16 * run, value);
    run = -1;
  }
  // After a nonzero last coefficient the run is 0, and no end-of-block code is written.
  if (run > 0) putValue(acCodes, 0);
}

}  // namespace zev::test::model
