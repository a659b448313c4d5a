// Builds one row of an integral image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zev {

/// The running sum of `samples`, added to the row `above`. That is null for the first row, and may
/// be `sums` itself.
void integrateRow(const uint8_t* samples, const uint32_t* above, uint32_t* sums, size_t count);

namespace plain {

template <typename Sample, typename Sum, typename ValueOf = std::identity>
void integrateRow(const Sample* samples, const Sum* above, Sum* sums, size_t count, Sum running = 0,
                  ValueOf valueOf = {}) {
  for (size_t i = 0; i < count; ++i) {
    running += static_cast<Sum>(valueOf(samples[i]));
    sums[i] = above ? above[i] + running : running;
  }
}

}  // namespace plain
}  // namespace zev
