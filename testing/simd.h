#pragma once

#include <gtest/gtest.h>
#include <hwy/targets.h>

namespace zev::test {

/// Runs `body` once with the kernels of each instruction set that was built and can run here.
template <typename Body>
void forEachSimdTarget(const Body& body) {
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    SCOPED_TRACE(hwy::TargetName(target));
    hwy::SetSupportedTargetsForTest(target);
    body();
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace zev::test
