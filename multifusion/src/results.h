// The result codes of the two engines and their companions.
#pragma once

namespace zev {

enum EngineResult {
  kDone = 0,
  kCannotServe = 1,  ///< A bad argument, a call out of order, or no work memory.

  // Fusion only.
  kNothingAligned = 2,
  kNoInput = 3,
  kNoBlocksAligned = 4,

  // Edge enhancement only.
  kNoImage = 4,
};

}  // namespace zev
