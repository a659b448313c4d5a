#pragma once

namespace zev::test {

/// True under a sanitizer or an emulator, where the largest cases are left out or thinned.
#ifdef ZEV_SLOW_BUILD
inline constexpr bool kSlowBuild = true;
#else
inline constexpr bool kSlowBuild = false;
#endif

}  // namespace zev::test
