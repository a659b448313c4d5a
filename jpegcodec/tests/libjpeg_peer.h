// libjpeg as a black box that makes and reads JPEG files.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zev::test {

/// One scan of a script: its components, its band and its successive approximation.
struct PeerScan {
  std::vector<int> components;
  int ss = 0, se = 63, ah = 0, al = 0;
};

struct PeerOptions {
  int width = 0, height = 0;
  int components = 3;  ///< 1 or 3.
  int h = 2, v = 2;    ///< The first component's sampling factors.
  int chromaH = 1, chromaV = 1;
  int quality = 85;
  int restartInterval = 0;
  bool optimised = false;
  bool progressive = false;
  std::vector<PeerScan> scans = {};  ///< Empty for libjpeg's own choice.
};

/// Encodes full-size pixels of `components` bytes each: Y, or Y, Cb and Cr.
std::vector<uint8_t> peerEncode(const PeerOptions& options, std::span<const uint8_t> pixels);

using Block = std::array<int16_t, 64>;

struct PeerComponent {
  int h, v;
  int width, height;  ///< In samples.
  int blocksAcross;   ///< Of whole MCUs.
  std::array<uint16_t, 64> quantisers;
  std::vector<Block> blocks;     ///< Row by row; each quantised, in natural order.
  std::vector<uint8_t> samples;  ///< From the accurate inverse DCT, not upsampled.

  const Block& block(int column, int row) const { return blocks[row * blocksAcross + column]; }
};

struct PeerImage {
  bool clean = false;  ///< Read without an error or a warning.
  int width = 0, height = 0;
  int mcusPerRow = 0, mcuRows = 0;
  int restartInterval = 0;
  std::vector<PeerComponent> components;

  /// All blocks in the order of an interleaved scan.
  std::vector<Block> blocksByMcu() const;
};

PeerImage peerDecode(std::span<const uint8_t> file);

}  // namespace zev::test
