/*
 * Packs two byte planes into one plane of pairs and unpacks it again, with vector code compiled
 * once per instruction set. The entry points at the end are compiled a single time and forward to
 * the build that suits the running CPU. The loops take whole vectors, and the scalar versions in
 * plain finish the samples that are left.
 */
#include "utils/src/pair_kernels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "utils/src/pair_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace zev::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

void interleavePairs(const uint8_t* first, const uint8_t* second, uint8_t* pairs, size_t count) {
  const hn::ScalableTag<uint8_t> d;
  size_t i = 0;
  for (; i + Lanes(d) <= count; i += Lanes(d)) {
    StoreInterleaved2(LoadU(d, first + i), LoadU(d, second + i), d, pairs + 2 * i);
  }
  // With 16 lanes and a count of 37 the loop stops at i = 32 and leaves 5 pairs; a count below 16
  // is handled entirely here.
  plain::interleavePairs(first + i, second + i, pairs + 2 * i, count - i);
}

void splitPairs(const uint8_t* pairs, uint8_t* first, uint8_t* second, size_t count) {
  const hn::ScalableTag<uint8_t> d;
  size_t i = 0;
  for (; i + Lanes(d) <= count; i += Lanes(d)) {
    hn::Vec<decltype(d)> firsts, seconds;
    LoadInterleaved2(d, pairs + 2 * i, firsts, seconds);
    StoreU(firsts, d, first + i);
    StoreU(seconds, d, second + i);
  }
  plain::splitPairs(pairs + 2 * i, first + i, second + i, count - i);
}

}  // namespace
}  // namespace zev::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev {

HWY_EXPORT(interleavePairs);
void interleavePairs(const uint8_t* first, const uint8_t* second, uint8_t* pairs, size_t count) {
  HWY_DYNAMIC_DISPATCH(interleavePairs)(first, second, pairs, count);
}

HWY_EXPORT(splitPairs);
void splitPairs(const uint8_t* pairs, uint8_t* first, uint8_t* second, size_t count) {
  HWY_DYNAMIC_DISPATCH(splitPairs)(pairs, first, second, count);
}

}  // namespace zev
#endif
