#include "multifusion/src/BaseProcess/box_filter.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include "multifusion/src/BaseProcess/box_kernels.h"
#include "multifusion/src/BaseProcess/sum_kernels.h"
#include "utils/src/jobs.h"

namespace zev {
namespace {

BoxRun runFrom(BoxBand band, Span columns, bool topIsZeros) {
  return {topIsZeros ? nullptr : band.top + columns.low, band.bottom + columns.low,
          static_cast<size_t>(columns.size()), static_cast<uint32_t>(band.area(columns))};
}

void filterBand(BoxBand band, Reach reach, BoxDivision division, uint8_t* means, int width,
                bool topIsZeros = false) {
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
  // Boxes clipped at a side share that end while the other moves a column per box. The ends
  // change by at most one column per box, so the first and the last box show whether they do.
  const auto filterSide = [&](int64_t from, int64_t to, bool leftMoves) {
    if (from >= to) return;
    const Span head = spanAround(from, reach, width), tail = spanAround(to - 1, reach, width);
    const int64_t moves = to - 1 - from;
    const bool shared = leftMoves ? tail.low == head.low + moves && tail.high == head.high
                                  : tail.low == head.low && tail.high == head.high + moves;
    const int64_t smallest = std::min(band.area(head), band.area(tail));
    const int64_t largest = std::max(band.area(head), band.area(tail));
    if (!topIsZeros || division != BoxDivision::kExact || !shared || smallest < 1 ||
        largest > kMaxSamplesPerSum) {
      return filterOneByOne(from, to);
    }
    const EdgeRun boxes{band.bottom, static_cast<size_t>(head.low), static_cast<size_t>(head.high),
                        leftMoves, static_cast<uint32_t>(band.height)};
    divideEdgeBoxes(boxes, means + from, static_cast<size_t>(to - from));
  };

  filterSide(0, begin, false);
  const auto filterRun = division == BoxDivision::kExact ? divideBoxes : scaleBoxes;
  filterRun(runFrom(band, first, topIsZeros), means + begin, end - begin);
  filterSide(end, width, true);
}

/// The sums of each column over the rows of a box, kept as the box moves down the plane. Their
/// running totals along the row are the bottom of an integral image whose top row is zeros.
class ColumnSums {
 public:
  /// Empty sums, with the rows of a box starting at `start`.
  ColumnSums(ConstPlane source, int start, const uint32_t* zeros, uint32_t* columns,
             uint32_t* totals)
      : source_(source), zeros_(zeros), columns_(columns), totals_(totals) {
    restartAt(start);
  }

  BoxBand bandOf(Span rows) {
    if (rows.low < rows_.low || rows.high < rows_.high) restartAt(rows.low);
    // The sums wrap, so a low end that passes the high one on the way does no harm.
    const auto* noRow = reinterpret_cast<const uint8_t*>(zeros_);
    // Only the last step needs the totals.
    do {
      const uint8_t* entering = rows_.high < rows.high ? source_.row(++rows_.high) : noRow;
      const uint8_t* leaving = rows_.low < rows.low ? source_.row(++rows_.low) : noRow;
      const bool last = rows_.low >= rows.low && rows_.high >= rows.high;
      slideColumns(entering, leaving, columns_, last ? totals_ : nullptr, source_.width);
    } while (rows_.low < rows.low || rows_.high < rows.high);
    return {zeros_, totals_, rows.size()};
  }

 private:
  void restartAt(int row) {
    std::fill_n(columns_, source_.width, 0);
    rows_ = {row, row};
  }

  ConstPlane source_;
  const uint32_t* zeros_;
  uint32_t* columns_;
  uint32_t* totals_;
  Span rows_;
};

// A whole integral image is four times the plane, and writing it costs more than all the
// arithmetic. Each job keeps just the sums of the columns of its boxes, which stay in the cache.
struct SlidingFilter {
  ConstPlane source;
  Reach reach;
  Plane means;
  BoxDivision division;
  PlaneOf<uint32_t> workRows;  ///< A row of zeros, then two per job.
  uint64_t* jobSums;           ///< The sum of each job's rows of the source, or null.
};

void* filterRows(CZEVParallelParam* worker, void* argument) {
  const auto& [source, reach, means, division, workRows, jobSums] =
      *static_cast<SlidingFilter*>(argument);
  const RowBand share = rowBand(worker->count, worker->index, source.height);
  const int start = spanAround(share.begin, reach, source.height).low;
  ColumnSums columns(source, start, workRows.row(0), workRows.row(1 + 2 * worker->index),
                     workRows.row(2 + 2 * worker->index));
  uint64_t sum = 0;
  for (int y = share.begin; y < share.end; ++y) {
    const BoxBand band = columns.bandOf(spanAround(y, reach, source.height));
    filterBand(band, reach, division, means.row(y), means.width, true);
    // The row entered the column sums a few rows back, so it is still in the cache.
    if (jobSums) sum += sumSamples(source.row(y), source.width);
  }
  if (jobSums) jobSums[worker->index] = sum;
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

bool boxFilter(ConstPlane source, Reach reach, Plane means, BoxDivision division, int jobCount,
               uint64_t* sampleSum) {
  if (sampleSum) *sampleSum = 0;
  if (source.empty()) return true;
  if (reach.after < 0) {
    // The means may be written over the source, so its samples are summed first.
    for (int y = 0; sampleSum && y < source.height; ++y) {
      *sampleSum += sumSamples(source.row(y), source.width);
    }
    return filterCrossedBoxes(source, reach, means, division);
  }
  Buffer<uint8_t> original;
  if (!endsBefore(source, means) && !endsBefore(means, source)) {
    original = allocate<uint8_t>(source.area());
    if (!original) return false;
    const Plane copy{original.get(), source.width, source.height};
    for (int y = 0; y < copy.height; ++y) std::copy_n(source.row(y), copy.width, copy.row(y));
    source = copy;
  }
  const int workRowCount = 1 + 2 * jobCount;
  const Buffer<uint32_t> workRows = allocate<uint32_t>(areaOf(source.width, workRowCount));
  if (!workRows) return false;
  std::fill_n(workRows.get(), source.width, 0);

  Buffer<uint64_t> jobSums;
  if (sampleSum) {
    jobSums = allocate<uint64_t>(jobCount);
    if (!jobSums) return false;
  }

  SlidingFilter filter{
      source, reach, means, division, {workRows.get(), source.width, workRowCount}, jobSums.get()};
  CZEVParallel parallel;
  runJobs(parallel, filterRows, &filter, jobCount);
  if (sampleSum) *sampleSum = std::accumulate(jobSums.get(), jobSums.get() + jobCount, uint64_t{0});
  return true;
}

}  // namespace zev
