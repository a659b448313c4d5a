// Spares a bilinear resize the horizontal pass of source rows that the last target row used too.
#pragma once

namespace zev {

/// Holds an even and an odd source row after the horizontal pass, which `resample` makes on demand.
template <typename T, typename Resample>
class RowCache {
 public:
  RowCache(T* even, T* odd, Resample resample) : rows_{even, odd}, resample_(resample) {}

  const T* row(int y) {
    if (held_[y & 1] != y) resample_(y, rows_[y & 1]);
    held_[y & 1] = y;
    return rows_[y & 1];
  }

 private:
  T* rows_[2];
  int held_[2] = {-1, -1};
  Resample resample_;
};

}  // namespace zev
