/*
 * Computes means of runs of boxes, and slides column sums down a row, a vector at a time with
 * Highway. The kernels in the anonymous namespace are compiled once for each instruction set that
 * Highway targets, and the functions at the end forward to the version that suits the running CPU.
 * Each vector loop hands the elements that do not fill a vector to its counterpart in `plain`,
 * from the index it has reached, so the two must agree or a mean would depend on its place in the
 * row.
 */
#include "multifusion/src/BaseProcess/box_kernels.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each target, so it has to follow the file if that
// moves.
#define HWY_TARGET_INCLUDE "multifusion/src/BaseProcess/box_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "utils/src/lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace zev::HWY_NAMESPACE {
namespace {

using Ints = hn::ScalableTag<int32_t>;

template <bool kWithTop>
HWY_INLINE hn::Vec<Ints> loadSums(BoxRun boxes, size_t i) {
  // The entries may have wrapped, and unsigned subtraction undoes that. The sum itself fits 31
  // bits, so the cast to signed cannot make it negative.
  const hn::RebindToUnsigned<Ints> d;
  const uint32_t* bottom = boxes.bottomLeft + i;
  auto sums = Sub(LoadU(d, bottom + boxes.width), LoadU(d, bottom));
  if constexpr (kWithTop) {
    const uint32_t* top = boxes.topLeft + i;
    sums = Sub(sums, Sub(LoadU(d, top + boxes.width), LoadU(d, top)));
  }
  return BitCast(Ints(), sums);
}

/// Truncated quotients of sums of samples, with a reciprocal of each area: 0.9999f / area.
HWY_INLINE void storeQuotients(hn::Vec<Ints> sums, hn::Vec<Ints> areas,
                               hn::Vec<hn::RebindToFloat<Ints>> reciprocals, uint8_t* means) {
  const Ints d;
  const hn::RebindToFloat<Ints> floats;
  // The reciprocal is too low by more than all rounding adds, and by too little to cost a mean of
  // 255 a whole step. So the estimate is the quotient or one less, and the remainder tells which.
  const auto estimate = ConvertTo(d, Mul(ConvertTo(floats, sums), reciprocals));
  // For a sum of 8 over an area of 4 the estimate is 1.9998, truncated to 1. The remainder of 4 is
  // above 3, so the lane is short. A true mask is -1, and subtracting it gives 2.
  const auto isShort = Gt(Sub(sums, Mul(estimate, areas)), Sub(areas, Set(d, 1)));
  storeAsBytes(Sub(estimate, VecFromMask(d, isShort)), means);
}

template <bool kWithTop>
void divideBoxesOf(BoxRun boxes, uint8_t* means, size_t count) {
  const Ints d;
  const hn::RebindToFloat<Ints> floats;
  const auto reciprocal = Set(floats, 0.9999f / static_cast<float>(boxes.area));
  const auto area = Set(d, static_cast<int32_t>(boxes.area));
  size_t i = 0;
  for (; i + Lanes(d) <= count; i += Lanes(d)) {
    storeQuotients(loadSums<kWithTop>(boxes, i), area, reciprocal, means + i);
  }
  plain::divideBoxes(boxes.from(i), means + i, count - i);
}

void divideEdgeBoxes(EdgeRun boxes, uint8_t* means, size_t count) {
  const Ints d;
  const hn::RebindToUnsigned<Ints> du;
  const hn::RebindToFloat<Ints> floats;
  const auto height = Set(d, static_cast<int32_t>(boxes.height));
  const auto step = boxes.leftMoves ? Set(d, -1) : Set(d, 1);
  const auto fixed = Set(du, boxes.totals[boxes.leftMoves ? boxes.right : boxes.left]);
  // With the left end at 0 and the right one moving from 3, four lanes hold 3, 4, 5 and 6 columns,
  // and the next vector starts at 7. When the left end moves, each box has one column less than
  // the last.
  auto columns = Add(Set(d, static_cast<int32_t>(boxes.right - boxes.left)),
                     Mul(Iota(d, 0), step));  // Of each lane's box.
  const auto nextColumns = Mul(Set(d, static_cast<int32_t>(Lanes(d))), step);
  size_t i = 0;
  for (; i + Lanes(d) <= count; i += Lanes(d)) {
    const auto moving = LoadU(du, boxes.totals + (boxes.leftMoves ? boxes.left : boxes.right) + i);
    const auto sums = BitCast(d, boxes.leftMoves ? Sub(fixed, moving) : Sub(moving, fixed));
    const auto areas = Mul(columns, height);
    // The areas differ from lane to lane, so the reciprocals are found anew for each vector. The
    // loop bound keeps every lane inside the run, where no area is 0.
    const auto reciprocals = Div(Set(floats, 0.9999f), ConvertTo(floats, areas));
    storeQuotients(sums, areas, reciprocals, means + i);
    columns = Add(columns, nextColumns);
  }
  plain::divideEdgeBoxes(boxes.from(i), means + i, count - i);
}

void divideBoxes(BoxRun boxes, uint8_t* means, size_t count) {
  if (boxes.topLeft) return divideBoxesOf<true>(boxes, means, count);
  divideBoxesOf<false>(boxes, means, count);
}

void scaleBoxes(BoxRun boxes, uint8_t* means, size_t count) {
  const Ints d;
  const auto reciprocal = Set(d, static_cast<int32_t>(reciprocalOf(boxes.area)));
  size_t i = 0;
  for (; i + Lanes(d) <= count; i += Lanes(d)) {
    const auto sums = boxes.topLeft ? loadSums<true>(boxes, i) : loadSums<false>(boxes, i);
    // Nine pixels of 100 have a sum of 900 and a reciprocal of 7281, which gives 99. The product
    // is at most 255 * 2^16, so 32 bits hold it. An area above 2^16 has a reciprocal of 0, which
    // would turn every mean into 0.
    storeAsBytes(hn::ShiftRight<kReciprocalBits>(Mul(sums, reciprocal)), means + i);
  }
  plain::scaleBoxes(boxes.from(i), means + i, count - i);
}

void moveColumns(const uint8_t* entering, const uint8_t* leaving, uint32_t* columns, size_t count) {
  const hn::ScalableTag<uint32_t> d;
  size_t i = 0;
  for (; i + Lanes(d) <= count; i += Lanes(d)) {
    const auto sums = Add(LoadU(d, columns + i), loadWidened(d, entering + i));
    StoreU(Sub(sums, loadWidened(d, leaving + i)), d, columns + i);
  }
  plain::slideColumns(entering + i, leaving + i, columns + i, nullptr, count - i);
}

// Lanes shift only within 128 bits, so wider vectors would not help the totals.
void slideColumns(const uint8_t* entering, const uint8_t* leaving, uint32_t* columns,
                  uint32_t* totals, size_t count) {
  if (!totals) return moveColumns(entering, leaving, columns, count);
  const hn::Full128<uint32_t> d;
  auto running = Zero(d);
  // Returns the running totals within one block of four: column sums of 1, 2, 3, 4 become 1, 3, 5,
  // 7 and then 1, 3, 6, 10.
  const auto slide = [&](size_t at) {
    auto sums = Add(LoadU(d, columns + at), loadWidened(d, entering + at));
    sums = Sub(sums, loadWidened(d, leaving + at));
    StoreU(sums, d, columns + at);
    sums = Add(sums, hn::ShiftLeftLanes<1>(d, sums));
    return Add(sums, hn::ShiftLeftLanes<2>(d, sums));
  };
  size_t i = 0;
  // Two blocks at a time, so that the running total waits for one addition per block pair.
  for (; i + 8 <= count; i += 8) {
    const auto low = slide(i), high = slide(i + 4);
    const auto lowTotal = hn::Broadcast<3>(low);
    StoreU(Add(low, running), d, totals + i);
    StoreU(Add(high, Add(running, lowTotal)), d, totals + i + 4);
    running = Add(running, Add(lowTotal, hn::Broadcast<3>(high)));
  }
  for (; i + 4 <= count; i += 4) {
    const auto sums = Add(slide(i), running);
    StoreU(sums, d, totals + i);
    running = hn::Broadcast<3>(sums);
  }
  // The tail needs the total so far, or its totals would start again from 0.
  plain::slideColumns(entering + i, leaving + i, columns + i, totals + i, count - i,
                      GetLane(running));
}

}  // namespace
}  // namespace zev::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev {

HWY_EXPORT(divideBoxes);
void divideBoxes(BoxRun boxes, uint8_t* means, size_t count) {
  HWY_DYNAMIC_DISPATCH(divideBoxes)(boxes, means, count);
}

HWY_EXPORT(divideEdgeBoxes);
void divideEdgeBoxes(EdgeRun boxes, uint8_t* means, size_t count) {
  HWY_DYNAMIC_DISPATCH(divideEdgeBoxes)(boxes, means, count);
}

HWY_EXPORT(scaleBoxes);
void scaleBoxes(BoxRun boxes, uint8_t* means, size_t count) {
  HWY_DYNAMIC_DISPATCH(scaleBoxes)(boxes, means, count);
}

HWY_EXPORT(slideColumns);
void slideColumns(const uint8_t* entering, const uint8_t* leaving, uint32_t* columns,
                  uint32_t* totals, size_t count) {
  HWY_DYNAMIC_DISPATCH(slideColumns)(entering, leaving, columns, totals, count);
}

}  // namespace zev
#endif
