// The mark of a codec handle whose call is coding MCUs, for the hooks that the call runs.
#pragma once

#include <cstdint>

namespace zev::jpeg {

/// The values of a context's `coding` mark.
enum : int32_t {
  kIdle = 0,
  kCodingMcus = 1,  ///< A call has MCUs left to code.
  kMcusCoded = 2,   ///< An encoder's call has coded its last MCU, and calls the progress hook.
};

/// Marks a handle as coding for as long as it lives. A hook that the call runs may reach the handle
/// meanwhile, and the calls that would move, resize or rebind the MCUs being coded find the mark
/// and refuse.
template <typename Context>
class CodingScope {
 public:
  explicit CodingScope(Context& context) : context_(context) { context_.coding = kCodingMcus; }
  CodingScope(const CodingScope&) = delete;
  CodingScope& operator=(const CodingScope&) = delete;
  ~CodingScope() { context_.coding = kIdle; }

 private:
  Context& context_;
};

}  // namespace zev::jpeg
