/*
 * Packs the results of up to 64 byte comparisons into one word, and unpacks such a word into
 * bytes, using Highway vectors. The kernels are compiled once for each instruction set Highway
 * targets, and the wrappers in namespace zev pick one at run time. Loops take whole vectors and
 * the functions in namespace plain take what is left, so both must agree bit for bit.
 */
#include "multifusion/src/bit_kernels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "multifusion/src/bit_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace zev::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

constexpr hn::ScalableTag<uint8_t> d;
constexpr int kLanes = MaxLanes(d);

uint64_t bitsOf(hn::Mask<decltype(d)> mask) {
  uint64_t bits = 0;
  // Only as many bytes are stored as the lanes need, 2 for 16 lanes, so the word has to start as
  // zero.
  StoreMaskBits(d, mask, reinterpret_cast<uint8_t*>(&bits));
  return bits;
}

uint64_t bitsInRange(const uint8_t* samples, int count, uint8_t lowest, uint8_t highest) {
  uint64_t bits = 0;
  int i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    const auto values = LoadU(d, samples + i);
    // A sample is in range if clamping leaves it alone: for 20 to 200, 15 becomes 20 and is not
    // marked.
    bits |= bitsOf(Eq(values, Min(Max(values, Set(d, lowest)), Set(d, highest)))) << i;
  }
  // After 64 samples i is 64, and a shift by that much is undefined, hence the test. With 16 lanes
  // and 40 samples, the last 8 go to bits 32 to 39.
  return i < count ? bits | plain::bitsInRange(samples + i, count - i, lowest, highest) << i : bits;
}

uint64_t bitsOfEqual(const uint8_t* first, const uint8_t* second, int count) {
  uint64_t bits = 0;
  int i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    bits |= bitsOf(Eq(LoadU(d, first + i), LoadU(d, second + i))) << i;
  }
  return i < count ? bits | plain::bitsOfEqual(first + i, second + i, count - i) << i : bits;
}

void spreadBits(uint64_t bits, uint8_t* bytes) {
  for (int i = 0; i < kWordBits; i += kLanes) {
    const uint64_t rest = bits >> i;
    StoreU(VecFromMask(d, LoadMaskBits(d, reinterpret_cast<const uint8_t*>(&rest))), d, bytes + i);
  }
}

}  // namespace
}  // namespace zev::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev {

HWY_EXPORT(bitsInRange);
uint64_t bitsInRange(const uint8_t* samples, int count, uint8_t lowest, uint8_t highest) {
  return HWY_DYNAMIC_DISPATCH(bitsInRange)(samples, count, lowest, highest);
}

HWY_EXPORT(bitsOfEqual);
uint64_t bitsOfEqual(const uint8_t* first, const uint8_t* second, int count) {
  return HWY_DYNAMIC_DISPATCH(bitsOfEqual)(first, second, count);
}

HWY_EXPORT(spreadBits);
void spreadBits(uint64_t bits, uint8_t* bytes) { HWY_DYNAMIC_DISPATCH(spreadBits)(bits, bytes); }

}  // namespace zev
#endif
