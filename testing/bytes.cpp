/*
 * Makes repeatable pseudo-random bytes and reports where two buffers first differ.
 */
#include "testing/bytes.h"

#include <algorithm>
#include <random>

namespace zev::test {

Bytes randomBytes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  // Takes the low 8 bits directly, since the standard fixes this generator's sequence but not that
  // of its distributions.
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

testing::AssertionResult sameBytes(std::span<const uint8_t> actual,
                                   std::span<const uint8_t> expected) {
  // Must come first: std::mismatch below walks `expected` for the length of `actual`.
  if (actual.size() != expected.size()) {
    return testing::AssertionFailure() << actual.size() << " bytes, not " << expected.size();
  }
  const auto [got, wanted] = std::mismatch(actual.begin(), actual.end(), expected.begin());
  if (got == actual.end()) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "byte " << got - actual.begin() << " is " << int{*got} << ", not " << int{*wanted};
}

}  // namespace zev::test
