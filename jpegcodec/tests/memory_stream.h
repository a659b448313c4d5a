// A stream in memory behind the codec's stream hook, for the tests, fuzzers and benchmarks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "zev/jpeg_common.h"

namespace zev::test {

/// Its address is the stream handle.
struct MemoryStream {
  std::vector<uint8_t> bytes;
  // May lie past the end after a seek: a read then gives 0, and a write fills the gap with zeros.
  size_t position = 0;
  bool seekable = true;

  // The operation decides what the argument points to; telling the position ignores it. Other
  // operations do nothing and return 0.
  static int32_t hook(int32_t operation, void* stream, void* argument) {
    auto& self = *static_cast<MemoryStream*>(stream);
    switch (operation) {
      case JPG_STREAM_READ:
        return self.read(*static_cast<JpgStreamBuffer*>(argument));
      case JPG_STREAM_WRITE:
        return self.write(*static_cast<JpgStreamBuffer*>(argument));
      case JPG_STREAM_SEEK:
        return self.seek(*static_cast<JpgStreamPosition*>(argument));
      case JPG_STREAM_TELL:
        return static_cast<int32_t>(self.position);
      default:
        return 0;
    }
  }

  int32_t read(const JpgStreamBuffer& request) {
    // Comes first, since the subtraction below would wrap for a position past the end.
    if (position >= bytes.size()) return 0;
    const size_t count = std::min<size_t>(request.count, bytes.size() - position);
    std::copy_n(bytes.data() + position, count, static_cast<uint8_t*>(request.buffer));
    position += count;
    return static_cast<int32_t>(count);
  }

  int32_t write(const JpgStreamBuffer& request) {
    // Grows but never shrinks: 5 bytes written at position 8 of 10 make 13, and at position 2
    // leave 10.
    bytes.resize(std::max(bytes.size(), position + request.count));
    std::copy_n(static_cast<const uint8_t*>(request.buffer), request.count,
                bytes.data() + position);
    position += request.count;
    return request.count;
  }

  int32_t seek(const JpgStreamPosition& request) {
    // A whence other than the start counts from the current position. A refused seek leaves the
    // position as it was.
    const int64_t origin = request.whence == JPG_SEEK_START ? 0 : static_cast<int64_t>(position);
    if (!seekable || origin + request.offset < 0) return -1;
    position = origin + request.offset;
    return 0;
  }
};

}  // namespace zev::test
