// Test data. A vector is exactly as large as asked, so AddressSanitizer sees any overrun.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

namespace zev::test {

using Bytes = std::vector<uint8_t>;

/// The same bytes for a seed on every machine.
Bytes randomBytes(size_t count, unsigned seed);

/// Compares two buffers and names the first difference.
testing::AssertionResult sameBytes(std::span<const uint8_t> actual,
                                   std::span<const uint8_t> expected);

}  // namespace zev::test
