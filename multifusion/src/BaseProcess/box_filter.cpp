#include "multifusion/src/BaseProcess/box_filter.h"

#include <algorithm>
#include <functional>

#include "multifusion/src/BaseProcess/box_kernels.h"
#include "utils/src/jobs.h"

namespace zev {
namespace {

BoxRun runFrom(BoxBand band, Span columns) {
  return {band.top + columns.low, band.bottom + columns.low, static_cast<size_t>(columns.size()),
          static_cast<uint32_t>(band.area(columns))};
}

void filterBand(BoxBand band, Reach reach, BoxDivision division, uint8_t* means, int width) {
  const auto filterOneByOne = [=](int64_t begin, int64_t end) {
    for (int64_t x = begin; x < end; ++x) {
      const Span columns = spanAround(x, reach, width);
      const int64_t area = band.area(columns);
      if (division == BoxDivision::kByReciprocal && area > 0) {
        const auto sum = static_cast<uint32_t>(band.sum(columns));
        means[x] = static_cast<uint8_t>(sum * reciprocalOf(static_cast<uint32_t>(area)) >>
                                        kReciprocalBits);
      } else {
        means[x] = static_cast<uint8_t>(band.mean(columns));
      }
    }
  };

  // Between these columns no box is clipped at a side, so all have one area.
  const int64_t begin = reach.before;
  const int64_t end = width - reach.after;
  const Span first = spanAround(begin, reach, width);
  const int64_t area = band.area(first);
  if (reach.after < 0 || begin >= end || area < 1 || area > kMaxSamplesPerSum) {
    return filterOneByOne(0, width);
  }
  filterOneByOne(0, begin);
  const auto filterRun = division == BoxDivision::kExact ? divideBoxes : scaleBoxes;
  filterRun(runFrom(band, first), means + begin, end - begin);
  filterOneByOne(end, width);
}

/// One row of an integral image that moves down the plane. Only differences between rows matter, so
/// it may start from zeros anywhere.
class SlidingRow {
 public:
  SlidingRow(ConstPlane source, int y, uint32_t* sums) : source_(source), y_(y), sums_(sums) {
    std::fill_n(sums, source.width, 0);
  }

  const uint32_t* advanceTo(int y) {
    while (y_ < y) integrateRow(source_.row(++y_), sums_, sums_, source_.width);
    return sums_;
  }

 private:
  ConstPlane source_;
  int y_;
  uint32_t* sums_;
};

// A whole integral image is four times the plane, and writing it costs more than all the
// arithmetic. Each job slides just the two rows that it needs, and they stay in the cache.
struct SlidingFilter {
  ConstPlane source;
  Reach reach;
  Plane means;
  BoxDivision division;
  PlaneOf<uint32_t> workRows;  ///< Two per job.
};

void* filterRows(CZEVParallelParam* worker, void* argument) {
  const auto& [source, reach, means, division, workRows] = *static_cast<SlidingFilter*>(argument);
  const RowBand share = rowBand(worker->count, worker->index, source.height);
  const int start = spanAround(share.begin, reach, source.height).low;
  SlidingRow top(source, start, workRows.row(2 * worker->index));
  SlidingRow bottom(source, start, workRows.row(2 * worker->index + 1));
  for (int y = share.begin; y < share.end; ++y) {
    const Span rows = spanAround(y, reach, source.height);
    const BoxBand band{top.advanceTo(rows.low), bottom.advanceTo(rows.high), rows.size()};
    filterBand(band, reach, division, means.row(y), means.width);
  }
  return nullptr;
}

bool endsBefore(ConstPlane first, ConstPlane second) {
  const uint8_t* end = std::max(first.row(0), first.row(first.height - 1)) + first.width;
  return std::less_equal()(end, std::min(second.row(0), second.row(second.height - 1)));
}

/// Crossed ends may lie on either side of the rows that slide, so these boxes read a whole integral
/// image, on this thread.
bool filterCrossedBoxes(ConstPlane source, Reach reach, Plane means, BoxDivision division) {
  const OwnedIntegral integral(source);
  if (!integral) return false;
  for (int y = 0; y < source.height; ++y) {
    const BoxBand band = bandOf(integral.view(), spanAround(y, reach, source.height));
    filterBand(band, reach, division, means.row(y), means.width);
  }
  return true;
}

}  // namespace

void boxFilterRow(Integral integral, int y, Reach reach, uint8_t* means) {
  const BoxBand band = bandOf(integral, spanAround(y, reach, integral.height));
  filterBand(band, reach, BoxDivision::kExact, means, integral.width);
}

bool boxFilter(ConstPlane source, Reach reach, Plane means, BoxDivision division, int jobCount) {
  if (source.empty()) return true;
  if (reach.after < 0) return filterCrossedBoxes(source, reach, means, division);
  Buffer<uint8_t> original;
  if (!endsBefore(source, means) && !endsBefore(means, source)) {
    original = allocate<uint8_t>(source.area());
    if (!original) return false;
    const Plane copy{original.get(), source.width, source.height};
    for (int y = 0; y < copy.height; ++y) std::copy_n(source.row(y), copy.width, copy.row(y));
    source = copy;
  }
  const Buffer<uint32_t> workRows = allocate<uint32_t>(areaOf(source.width, 2 * jobCount));
  if (!workRows) return false;

  SlidingFilter filter{
      source, reach, means, division, {workRows.get(), source.width, 2 * jobCount}};
  CZEVParallel parallel;
  runJobs(parallel, filterRows, &filter, jobCount);
  return true;
}

}  // namespace zev
