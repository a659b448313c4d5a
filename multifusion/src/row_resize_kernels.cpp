#include "multifusion/src/row_resize_kernels.h"

#include <cmath>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "multifusion/src/row_resize_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "utils/src/lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace zev::HWY_NAMESPACE {
namespace {

void mixRows(const int16_t* first, const int16_t* second, const ResizeTap& row, uint8_t* target,
             size_t count) {
  const hn::ScalableTag<int16_t> d;
  const auto firstShare = Set(d, row.share[0]), secondShare = Set(d, row.share[1]);
  size_t i = 0;
  for (; i + Lanes(d) <= count; i += Lanes(d)) {
    const auto sum =
        Add(MulHigh(LoadU(d, first + i), firstShare), MulHigh(LoadU(d, second + i), secondShare));
    storeAsBytes(hn::ShiftRight<2>(Add(sum, Set(d, 2))), target + i);
  }
  plain::mixRows(first + i, second + i, row, target + i, count - i);
}

}  // namespace
}  // namespace zev::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev {

void resizeTaps(int sourceCount, int targetCount, ResizeSide side, ResizeTap* taps) {
  const double step = 1.0 / (static_cast<double>(targetCount) / sourceCount);
  for (int i = 0; i < targetCount; ++i) {
    const auto position = static_cast<float>((i + 0.5) * step - 0.5);
    int first = static_cast<int>(std::floor(position));
    float fraction = position - static_cast<float>(first);
    int second = first + 1;
    if (side == ResizeSide::kColumns && (first < 0 || second >= sourceCount)) {
      first = second = first < 0 ? 0 : sourceCount - 1;
      fraction = 0;
    }
    taps[i] = {std::clamp(first, 0, sourceCount - 1),
               std::clamp(second, 0, sourceCount - 1),
               {static_cast<int16_t>(std::lrint((1.f - fraction) * kTapOne)),
                static_cast<int16_t>(std::lrint(fraction * kTapOne))}};
  }
}

void spreadRow(const uint8_t* source, const ResizeTap* columns, int16_t* spread, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ResizeTap& tap = columns[i];
    spread[i] = static_cast<int16_t>(
        (source[tap.first] * tap.share[0] + source[tap.second] * tap.share[1]) >> 4);
  }
}

HWY_EXPORT(mixRows);
void mixRows(const int16_t* first, const int16_t* second, const ResizeTap& row, uint8_t* target,
             size_t count) {
  HWY_DYNAMIC_DISPATCH(mixRows)(first, second, row, target, count);
}

const int16_t* RowResizer::spreadOf(int sourceRow, int keep) {
  for (int slot = 0; slot < 2; ++slot) {
    if (spreadRows_[slot] == sourceRow) return spread_[slot];
  }
  const int slot = spreadRows_[0] == keep ? 1 : 0;
  spreadRow(source_.row(sourceRow), columns_, spread_[slot], width_);
  spreadRows_[slot] = sourceRow;
  return spread_[slot];
}

void RowResizer::makeRow(int y, uint8_t* target) {
  const ResizeTap& row = rows_[y];
  const int16_t* first = spreadOf(row.first, row.second);
  const int16_t* second = spreadOf(row.second, row.first);
  mixRows(first, second, row, target, width_);
}

}  // namespace zev
#endif
