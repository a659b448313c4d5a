// Both forms work in strips of columns, whose tables and rows fit the stack, so neither can fail.
#include "zev/plane_resize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "multifusion/src/BaseProcess/bilinear_kernels.h"
#include "utils/src/buffer.h"
#include "utils/src/column_gather.h"
#include "utils/src/plane.h"
#include "utils/src/row_cache.h"

using namespace zev;

namespace {

// One ColumnGather serves one strip, so a strip is never wider than it can take.
constexpr int kStripSize = ColumnGather::kMaxColumns;

template <typename T>
using Strip = std::array<T, kStripSize>;

/// A position between the source's samples `index` and `index + 1`.
struct Tap {
  // CreateResizeImageBilinearXYTable() hands its taps out as plain int32_t values, so the type and
  // order of these two fields are part of its result.
  int32_t index;
  int32_t fraction;
};

/// Maps the target's columns, or its rows, onto the source.
class Axis {
 public:
  // The ratio is rounded to single precision before it is widened, which affects where the
  // positions fall.
  Axis(int sourceSize, int targetSize)
      : last_(sourceSize - 1),
        scale_(static_cast<float>(sourceSize) / static_cast<float>(targetSize)) {}

  /// The position as it falls, which may be past the last sample.
  Tap tap(int i) const {
    // Pixel centres are mapped onto each other, hence the two halves. From 8 samples to 4, target
    // 1 falls on 1.5 * 2 - 0.5 = 2.5, halfway between samples 2 and 3. From 4 to 8, target 0 would
    // fall on -0.25 and is held at 0.
    const float position = std::max(0.0f, static_cast<float>(std::fma(i + 0.5, scale_, -0.5)));
    // The position is not negative here, so truncation rounds it down and the fraction cannot be
    // negative either.
    return {truncateToInt(position),
            truncateToInt((position - std::trunc(position)) * kWholeFraction)};
  }

  /// Reaches the last sample as the end of the last pair, so both samples always exist.
  Tap pairTap(int i) const {
    const Tap found = tap(i);
    // From 4 samples to 8, target 7 falls on 3.25. The result is index 2 with the whole fraction,
    // which is sample 3 alone. This needs at least two samples, or the index would be -1.
    return found.index < last_ ? found : Tap{last_ - 1, kWholeFraction};
  }

  /// Stops on the last sample, so the second exists only when the fraction is not 0.
  Tap clampedTap(int i) const {
    const Tap found = tap(i);
    // The same position of 3.25 becomes index 3 with fraction 0 here, which also works for a
    // source of a single sample.
    return found.index < last_ ? found : Tap{last_, 0};
  }

  // Writes `count` entries from the start of both tables, for the targets from `first` on.
  void fillPairTaps(int first, int count, int32_t* indices, int32_t* fractions) const {
    for (int i = 0; i < count; ++i) {
      const Tap found = pairTap(first + i);
      indices[i] = found.index;
      fractions[i] = found.fraction;
    }
  }

 private:
  int last_;
  double scale_;
};

// The form that rounds after each pass.

bool arePairSizes(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
  // pairTap() needs two source samples in each direction.
  return sourceWidth >= 2 && sourceHeight >= 2 && targetWidth >= 1 && targetHeight >= 1;
}

struct SourceRows {
  const uint8_t* data;
  ptrdiff_t pitch;
};

/// Resizes the leading columns of `target`, which is at most a strip wide. @return How many.
template <typename RowTapAt>
int resizeStrip(SourceRows source, Plane target, const int32_t* indices, const int32_t* fractions,
                RowTapAt rowTapAt, uint8_t* rowA, uint8_t* rowB) {
  // The last pair reads the byte at the highest index and the one after it, so an index of 6 needs
  // 8 bytes of the row.
  const int bytesRead = *std::max_element(indices, indices + target.width) + 2;
  // The gather may take fewer columns than the target has. From here on columns.size() is the
  // width that counts, and the caller goes on from there.
  const ColumnGather columns(std::span(indices, target.width), 1, bytesRead);
  Strip<int16_t> narrowFractions;
  std::copy_n(fractions, columns.size(), narrowFractions.begin());

  ColumnGather::Pairs pairs;
  // A source row is reduced to the strip's columns before it enters the cache. Target rows that
  // fall between the same two source rows can then share that work.
  RowCache cache(rowA, rowB, [&](int y, uint8_t* row) {
    columns.gather(source.data + y * source.pitch, pairs);
    blendPairsByFraction(pairs.data(), narrowFractions.data(), row, columns.size());
  });
  for (int y = 0; y < target.height; ++y) {
    const Tap tap = rowTapAt(y);
    const uint8_t* upper = cache.row(tap.index);
    // The row after the tap is fetched even if its fraction is 0, so the row taps have to come
    // from pairTap() or keep to the same rule.
    const uint8_t* lower = cache.row(tap.index + 1);
    blendRowsByFraction(upper, lower, tap.fraction, target.row(y), columns.size());
  }
  return columns.size();
}

// The form that rounds once, and knows channels.

bool areChannelSizes(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight,
                     int channels) {
  // Byte positions within a row are held in int, so the wider of the two rows must fit. The sizes
  // are known to be positive by the time the area is computed.
  return std::min({sourceWidth, sourceHeight, targetWidth, targetHeight, channels}) >= 1 &&
         areaOf(std::max(sourceWidth, targetWidth), channels) <= INT32_MAX;
}

/// The tap of one byte of a row, with its index in bytes.
Tap byteTap(const Axis& columns, int byte, int channels) {
  // With 3 channels, byte 7 is channel 1 of pixel 2. If that pixel falls on source pixel 5, the
  // index is 5 * 3 + 1 = 16.
  const Tap pixel = columns.clampedTap(byte / channels);
  return {pixel.index * channels + byte % channels, pixel.fraction};
}

void resizeChannelStrip(SourceRows source, Plane target, const Strip<Tap>& taps, int channels,
                        const Axis& rows) {
  // The cached rows keep the horizontal blend unrounded, still multiplied by kWholeFraction, which
  // is why they hold int32_t and not bytes.
  Strip<int32_t> even, odd;
  RowCache cache(even.data(), odd.data(), [&](int y, int32_t* row) {
    for (int x = 0; x < target.width; ++x) {
      const uint8_t* sample = source.data + y * source.pitch + taps[x].index;
      // At fraction 0 the sample is paired with itself, because the last pixel of a row has no
      // neighbour to read.
      row[x] =
          scaledBlend(sample[0], sample[taps[x].fraction > 0 ? channels : 0], taps[x].fraction);
    }
  });
  for (int y = 0; y < target.height; ++y) {
    const Tap tap = rows.clampedTap(y);
    const int32_t* upper = cache.row(tap.index);
    // The last source row has no successor, so at fraction 0 the row is blended with itself.
    const int32_t* lower = tap.fraction > 0 ? cache.row(tap.index + 1) : upper;
    std::transform(upper, upper + target.width, lower, target.row(y), [tap](int first, int second) {
      // Both passes have scaled the value by now. Half of the combined scale makes the shift round
      // to nearest.
      constexpr int kHalf = kWholeFraction * kWholeFraction / 2;
      return (scaledBlend(first, second, tap.fraction) + kHalf) >> (2 * kFractionBits);
    });
  }
}

/// As much of a strip as `target` has from column `x` on.
Plane stripAt(Plane target, int x) {
  return target.window(x, 0, std::min(kStripSize, target.width - x), target.height);
}

}  // namespace

// Gives the same result as ResizeImageBilinear2(), to which it passes all its arguments.
void ResizeImageBilinear(const unsigned char* source, int sourceWidth, int unused1,
                         int sourceHeight, int unused2, unsigned char* target, int targetWidth,
                         int rowLength, int targetHeight) {
  ResizeImageBilinear2(source, sourceWidth, unused1, sourceHeight, unused2, target, targetWidth,
                       rowLength, targetHeight);
}

void ResizeImageBilinear_20181220(const unsigned char* source, int sourceWidth, int unused1,
                                  int sourceHeight, int unused2, unsigned char* target,
                                  int targetWidth, int rowLength, int targetHeight) {
  ResizeImageBilinear2(source, sourceWidth, unused1, sourceHeight, unused2, target, targetWidth,
                       rowLength, targetHeight);
}

// The source rows are sourceWidth bytes apart. If the sizes do not suit, the target is left as it
// was.
void ResizeImageBilinear2(const unsigned char* source, int sourceWidth, int /*unused1*/,
                          int sourceHeight, int /*unused2*/, unsigned char* target, int targetWidth,
                          int rowLength, int targetHeight) {
  if (!arePairSizes(sourceWidth, sourceHeight, targetWidth, targetHeight)) return;
  // The row length only decides whether the call goes ahead; it is not passed on to the target
  // plane.
  if (rowLength < targetWidth) return;
  const Axis columns(sourceWidth, targetWidth);
  const Axis rows(sourceHeight, targetHeight);
  const auto rowTapAt = [&rows](int y) { return rows.pairTap(y); };
  Strip<int32_t> indices, fractions;
  Strip<uint8_t> rowA, rowB;
  for (int x = 0; x < targetWidth;) {
    const Plane strip = stripAt({target, targetWidth, targetHeight}, x);
    columns.fillPairTaps(x, strip.width, indices.data(), fractions.data());
    // Columns that the strip did not finish get new taps in the next round, counted from the new
    // `x`.
    x += resizeStrip({source, sourceWidth}, strip, indices.data(), fractions.data(), rowTapAt,
                     rowA.data(), rowB.data());
  }
}

// Fills the tables that ResizeImageBilinear_neon() takes, with targetWidth entries per column
// table and targetHeight per row table. The order of the parameters differs: here each index table
// is followed by its fractions, there both index tables come first. Sizes that do not suit leave
// the tables unwritten.
void CreateResizeImageBilinearXYTable_neon(int sourceWidth, int sourceHeight, int targetWidth,
                                           int targetHeight, int /*unused1*/, int /*unused2*/,
                                           int32_t* columnIndices, int32_t* columnFractions,
                                           int32_t* rowIndices, int32_t* rowFractions) {
  if (!arePairSizes(sourceWidth, sourceHeight, targetWidth, targetHeight)) return;
  Axis(sourceWidth, targetWidth).fillPairTaps(0, targetWidth, columnIndices, columnFractions);
  Axis(sourceHeight, targetHeight).fillPairTaps(0, targetHeight, rowIndices, rowFractions);
}

// The tables are used as they come, so they must belong to these sizes and to this source. rowA
// and rowB are working space of at least targetWidth bytes each.
void ResizeImageBilinear_neon(unsigned char* target, int targetWidth, int targetHeight,
                              const unsigned char* source, int sourcePitch, int /*unused*/,
                              unsigned char* rowA, unsigned char* rowB,
                              const int32_t* columnIndices, const int32_t* rowIndices,
                              const int32_t* columnFractions, const int32_t* rowFractions) {
  if (targetHeight < 1) return;
  const auto rowTapAt = [=](int y) { return Tap{rowIndices[y], rowFractions[y]}; };
  for (int x = 0; x < targetWidth;) {
    // Each strip uses its own section of the column tables and of the working rows, all offset by
    // the same `x`.
    x += resizeStrip({source, sourcePitch}, stripAt({target, targetWidth, targetHeight}, x),
                     columnIndices + x, columnFractions + x, rowTapAt, rowA + x, rowB + x);
  }
}

void ResizeImageBilinear_old(const unsigned char* source, int sourceWidth, int sourcePitch,
                             int sourceHeight, int channels, unsigned char* target, int targetWidth,
                             int targetPitch, int targetHeight) {
  if (!areChannelSizes(sourceWidth, sourceHeight, targetWidth, targetHeight, channels)) return;
  // Interleaved channels are treated as one plane of bytes. A strip may therefore begin in the
  // middle of a pixel, and byteTap() finds the channel again from the byte's position.
  const Plane bytes{target, targetWidth * channels, targetHeight, targetPitch};
  // A shorter pitch would make the target's rows overlap.
  if (bytes.pitch < bytes.width) return;
  const Axis columns(sourceWidth, targetWidth);
  Strip<Tap> taps;
  for (int x = 0; x < bytes.width;) {
    const Plane strip = stripAt(bytes, x);
    for (int i = 0; i < strip.width; ++i) taps[i] = byteTap(columns, x + i, channels);
    resizeChannelStrip({source, sourcePitch}, strip, taps, channels, {sourceHeight, targetHeight});
    x += strip.width;
  }
}

// Returns a single block that the caller then owns: a tap for each byte of a target row, followed
// by a tap for each target row. A target of 10 by 5 with 3 channels has 30 + 5 taps, or 70 values.
// On null, interiorCount is not written.
int32_t* CreateResizeImageBilinearXYTable(int sourceWidth, int sourceHeight, int targetWidth,
                                          int targetHeight, int channels, int* interiorCount) {
  if (!areChannelSizes(sourceWidth, sourceHeight, targetWidth, targetHeight, channels)) {
    return nullptr;
  }
  const int rowBytes = targetWidth * channels;
  Buffer<Tap> taps = allocate<Tap>(static_cast<size_t>(rowBytes) + targetHeight);
  if (!taps) return nullptr;

  const Axis columns(sourceWidth, targetWidth);
  const Axis rows(sourceHeight, targetHeight);
  Tap* const rowTaps = taps.get() + rowBytes;
  for (int byte = 0; byte < rowBytes; ++byte) taps[byte] = byteTap(columns, byte, channels);
  // Row taps are not clamped, unlike those of the columns. From 4 rows to 8, the last has index 3
  // and a fraction above 0, so the reader of the table must not fetch the row after it.
  for (int y = 0; y < targetHeight; ++y) rowTaps[y] = rows.tap(y);
  // Taps below this index have a further pixel to their right. They form the front of the table,
  // because positions grow with the column: from 4 pixels to 8 with one channel, the indices are 0
  // 0 0 1 1 2 2 3 and the count is 7.
  const int lastColumn = (sourceWidth - 1) * channels;
  *interiorCount = static_cast<int>(
      std::count_if(taps.get(), rowTaps, [lastColumn](Tap tap) { return tap.index < lastColumn; }));
  return reinterpret_cast<int32_t*>(taps.release());
}
