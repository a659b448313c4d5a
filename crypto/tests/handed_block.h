#pragma once

#include <cstdlib>

#include "testing/bytes.h"

namespace zev::test {

/// The outputs of a function that hands out a block from the C heap.
struct HandedBlock {
  static constexpr int kUnset = -77;

  HandedBlock() = default;
  HandedBlock(const HandedBlock&) = delete;
  ~HandedBlock() { std::free(data); }

  bool untouched() const { return data == nullptr && length == kUnset; }

  /// The result, and `extra` bytes after it.
  Bytes bytes(int extra = 0) const { return data ? Bytes(data, data + length + extra) : Bytes(); }

  uint8_t* data = nullptr;
  int length = kUnset;
};

}  // namespace zev::test
