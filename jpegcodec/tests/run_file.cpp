// Progressive files of long end-of-band runs, made bit by bit.

#include <algorithm>
#include <bit>
#include <functional>
#include <random>

#include "jpegcodec/tests/decoder_files.h"

namespace zev::test {
namespace {

/// Bits to entropy-coded bytes, with stuffing, and markers padded with ones.
class BitWriter {
 public:
  void put(uint32_t bits, int count) {
    // The highest of the count bits goes first, and a count of 0 writes nothing.
    for (int i = count - 1; i >= 0; --i) putBit(bits >> i & 1);
  }
  // Does nothing when the bits already end on a whole byte, since putBit() sets the count back to
  // 0 with each byte it finishes.
  void pad() {
    while (count_ != 0) putBit(1);
  }
  void marker(uint8_t code) {
    pad();
    // These bytes go around putBit(), which would put a 0 after the 0xFF and turn the marker into
    // data.
    bytes.insert(bytes.end(), {0xFF, code});
  }

  Bytes bytes;

 private:
  void putBit(uint32_t bit) {
    byte_ = byte_ << 1 | bit;
    if (++count_ < 8) return;
    bytes.push_back(static_cast<uint8_t>(byte_));
    if (byte_ == 0xFF) bytes.push_back(0);
    byte_ = count_ = 0;
  }

  uint32_t byte_ = 0;
  int count_ = 0;
};

Bytes segment(uint8_t marker, const Bytes& body) {
  const size_t length = body.size() + 2;
  return joined({{0xFF, marker, uint8_t(length >> 8), uint8_t(length)}, body});
}

// DC table 0 codes the categories 0, 1 and 2 in two bits each. AC table 0 codes, in five bits
// each, a coefficient of size 1 after no zeros, then the end-of-band runs of 2^0 to 2^14 blocks.
constexpr int kDcBits = 2, kAcBits = 5;
constexpr int kCoefficientCode = 0;
// Codes of one length count up in the order of the table's values, so the runs follow the
// coefficient's 0, up to code 15 for log 14.
int runCode(int log) { return 1 + log; }

Bytes tables() {
  // An identifier byte, then the number of codes of each length from 1 to 16. The three codes are
  // 00, 01 and 10, so a category is its own code.
  Bytes dc = {0x00, 0, 3};
  dc.resize(17);
  dc.insert(dc.end(), {0, 1, 2});
  Bytes ac = {0x10, 0, 0, 0, 0, 16};
  ac.resize(17);
  ac.push_back(0x01);
  for (int log = 0; log <= 14; ++log) ac.push_back(static_cast<uint8_t>(log << 4));
  return joined({segment(0xC4, dc), segment(0xC4, ac)});
}

struct Component {
  int id, h, v;
  int blocksAcross, blocksDown;    ///< Those of its own scans.
  std::vector<uint64_t> nonZeros;  ///< Of each block, what the first AC scans coded.
};

/// Writes a scan's MCUs with their restarts, up to the end of its coded data.
class ScanWriter {
 public:
  /// Scans of other numbers leave other intervals without data.
  ScanWriter(const RunFileOptions& options, int64_t mcus, int blocksPerMcu, int scan)
      : interval_(options.restartInterval),
        firstEmpty_(scan),
        emptyEvery_(options.restartInterval == 0 ? 0 : options.emptyIntervals),
        blocksPerMcu_(blocksPerMcu),
        mcus_(mcus) {}

  /// Calls `block` with each block's number in the scan and the blocks left in its interval.
  Bytes write(int64_t coded, const std::function<void(BitWriter&, int64_t, int64_t)>& block) {
    BitWriter bits;
    // A lower count cuts the data short, but intervals are still measured on the whole scan, so a
    // run may reach past the last coded block.
    const int64_t end = std::min(coded, mcus_);
    for (int64_t mcu = 0; mcu < end; ++mcu) {
      if (interval_ != 0 && mcu > 0 && mcu % interval_ == 0) {
        // The eight restart codes go round: with 4 MCUs per interval, MCU 4 gets 0xD0, MCU 32 gets
        // 0xD7 and MCU 36 gets 0xD0 again.
        bits.marker(static_cast<uint8_t>(0xD0 + (mcu / interval_ - 1) % 8));
        startsInterval = true;
      }
      const int64_t number = interval_ == 0 ? 0 : mcu / interval_;
      // The marker is already out, so a skipped interval still counts for a decoder. With a period
      // of 3, scan 1 skips the intervals 2, 5, 8 and so on.
      if (emptyEvery_ != 0 && (number + firstEmpty_) % emptyEvery_ == 0) continue;
      const int64_t intervalEnd =
          interval_ == 0 ? mcus_ : std::min(mcus_, (number + 1) * interval_);
      for (int i = 0; i < blocksPerMcu_; ++i) {
        block(bits, mcu * blocksPerMcu_ + i, (intervalEnd - mcu) * blocksPerMcu_ - i);
        startsInterval = false;
      }
    }
    bits.pad();
    return bits.bytes;
  }

  bool startsInterval = true;

 private:
  int interval_, firstEmpty_, emptyEvery_, blocksPerMcu_;
  int64_t mcus_;
};

// The code gives the power of two and the extra bits the rest: 11 is 8 + 3, so code 4 is followed
// by 011. A length must be from 1 to 32767, as the table ends at 2^14.
void putRun(BitWriter& bits, int length) {
  const int log = std::bit_width(static_cast<unsigned>(length)) - 1;
  bits.put(runCode(log), kAcBits);
  bits.put(length - (1 << log), log);
}

}  // namespace

Bytes makeRunFile(const RunFileOptions& options, unsigned seed) {
  std::mt19937 random(seed);
  const bool colour = options.components == 3;
  const int maxH = colour ? 2 : 1;
  std::vector<Component> components;
  for (int i = 0; i < options.components; ++i) {
    const int h = i == 0 ? maxH : 1;
    // Sizes round up. At a width of 17 in colour, the first component has 3 blocks across and the
    // others 2, while the 2 MCUs of a joint scan hold 4 blocks of the first.
    const int width = (options.width * h + maxH - 1) / maxH;
    const int height = (options.height * h + maxH - 1) / maxH;
    components.push_back({i + 1, h, h, (width + 7) / 8, (height + 7) / 8, {}});
    if (options.refines) {
      components.back().nonZeros.resize(int64_t{components.back().blocksAcross} *
                                        components.back().blocksDown);
    }
  }
  const int64_t mcusAcross = (options.width + 8 * maxH - 1) / (8 * maxH);
  const int64_t mcusDown = (options.height + 8 * maxH - 1) / (8 * maxH);
  // With refinement, the first scans leave out the lowest bit of each value and the later ones
  // send it.
  const int dcShift = options.refines ? 1 : 0, acShift = options.refines ? 1 : 0;

  Bytes frame = {8,
                 uint8_t(options.height >> 8),
                 uint8_t(options.height),
                 uint8_t(options.width >> 8),
                 uint8_t(options.width),
                 uint8_t(options.components)};
  for (const Component& component : components) {
    frame.insert(frame.end(), {uint8_t(component.id), uint8_t(component.h << 4 | component.v), 0});
  }
  Bytes quantisers = {0};
  quantisers.resize(65, 1);
  Bytes file = joined({{0xFF, 0xD8}, segment(0xDB, quantisers), segment(0xC2, frame), tables()});
  if (options.restartInterval != 0) {
    file = joined({file, segment(0xDD, {uint8_t(options.restartInterval >> 8),
                                        uint8_t(options.restartInterval)})});
  }
  const auto addScan = [&](std::vector<const Component*> scanned, int start, int end, int high,
                           int low, const Bytes& data) {
    Bytes header = {uint8_t(scanned.size())};
    for (const Component* component : scanned)
      header.insert(header.end(), {uint8_t(component->id), 0});
    header.insert(header.end(), {uint8_t(start), uint8_t(end), uint8_t(high << 4 | low)});
    file = joined({file, segment(0xDA, header), data});
  };

  int scans = 0;
  // DC scans: of all components together, whose MCUs are the frame's, or of grey's own blocks.
  const Component& first = components[0];
  const int64_t dcMcus =
      colour ? mcusAcross * mcusDown : int64_t{first.blocksAcross} * first.blocksDown;
  const int dcBlocks = colour ? 6 : 1;
  std::vector<const Component*> all;
  for (const Component& component : components) all.push_back(&component);
  for (const bool refinement : {false, true}) {
    if (refinement && !options.refines) break;
    ScanWriter scan(options, dcMcus, dcBlocks, scans++);
    // The bits 11, which no DC code begins with, give each block a difference of 0 and take none.
    const Bytes noBits = {0xFF, 0x00};
    addScan(all, 0, 0, refinement ? 1 : 0, refinement ? 0 : dcShift,
            options.dcTakesNoBits
                ? noBits
                : scan.write(options.dcMcus, [&](BitWriter& bits, int64_t, int64_t) {
                    if (refinement) return bits.put(random() & 1, 1);
                    const int category = random() % 3;
                    bits.put(category, kDcBits);
                    bits.put(random() & ((1 << category) - 1), category);
                  }));
  }

  // AC scans of each component's own blocks, mostly end-of-band runs.
  for (const bool refinement : {false, true}) {
    if (refinement && !options.refines) break;
    for (Component& component : components) {
      for (int band = 0; band < options.acScans; ++band) {
        // The bands share out coefficients 1 to 63: three scans take 1 to 21, 22 to 42 and 43 to
        // 63. With more than 63 scans some band would end before it starts.
        const int start = 1 + band * 63 / options.acScans, end = (band + 1) * 63 / options.acScans;
        const uint64_t bandMask = (~uint64_t{0} >> (63 - end)) & (~uint64_t{0} << start);
        ScanWriter scan(options, int64_t{component.blocksAcross} * component.blocksDown, 1,
                        scans++);
        int run = 0;
        const Bytes data =
            scan.write(options.acBlocks, [&](BitWriter& bits, int64_t block, int64_t left) {
              if (scan.startsInterval) run = 0;
              uint64_t unrecorded = 0;
              uint64_t& nonZeros = options.refines ? component.nonZeros[block] : unrecorded;
              // The blocks left cap the length, because a run may not cross a restart: with 5 left
              // and a longestRun of 100 it is 1 to 5.
              const int length =
                  1 + static_cast<int>(std::min<int64_t>(random() % options.longestRun, left - 1));
              if (refinement) {
                // Here the run counts this block too. Its code comes before the correction bits of
                // its first block, and the later blocks of the run add just their own bits.
                if (run == 0) {
                  putRun(bits, length);
                  run = length;
                }
                --run;
                // Even inside a run, each coefficient of the band that is already nonzero takes
                // one correction bit. A block that the first scan skipped has none.
                for (int i = 0; i < std::popcount(nonZeros & bandMask); ++i)
                  bits.put(random() & 1, 1);
                return;
              }
              if (run > 0) return void(--run);
              for (int k = start; k <= end && random() % 2; ++k) {
                bits.put(kCoefficientCode, kAcBits);
                bits.put(random() & 1, 1);
                nonZeros |= uint64_t{1} << k;
                // A block filled up to the end of its band needs no end-of-band code.
                if (k == end) return;
              }
              putRun(bits, length);
              // The run began with the rest of this block, so a length of 5 leaves 4 blocks that
              // write nothing.
              run = length - 1;
            });
        addScan({&component}, start, end, refinement ? 1 : 0, refinement ? 0 : acShift, data);
      }
    }
  }
  return joined({file, {0xFF, 0xD9}});
}

}  // namespace zev::test
