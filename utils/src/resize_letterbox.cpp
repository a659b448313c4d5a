/*
 * Scales a BGR image to the largest size that fits the output with its proportions kept, centres
 * it as RGB on a filled background and returns the scale, or 0 on failure. The object supplies the
 * sizes, while the map comes from a resizer shared by the process.
 */
#include <algorithm>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "utils/src/buffer.h"
#include "utils/src/numeric.h"
#include "zev/resize.h"

namespace {

constexpr float kFailed = 0;

/// Resizes with the one resizer of the process, which keeps the map of the latest sizes.
bool resizeShared(uint8_t* bgr, int srcWidth, int srcHeight, uint8_t* rgb, int width, int height) {
  static std::shared_mutex mutex;
  static ZEVResize resizer;
  const auto ready = [&] {
    return resizer.m_pMapping && resizer.m_iSrcWidth == srcWidth &&
           resizer.m_iSrcHeight == srcHeight && resizer.m_iDstWidth == width &&
           resizer.m_iDstHeight == height;
  };
  // This lock ends with the if statement; still holding it at the exclusive lock below would
  // deadlock.
  if (const std::shared_lock lock(mutex); ready()) return resizer.BGRToRGBResize(bgr, rgb) == 0;

  const std::lock_guard lock(mutex);
  // Another thread may have built the map between the two locks, hence the second check. The
  // resize stays under the lock so that no other call can replace the map meanwhile.
  if (!ready()) resizer.initMapping(srcWidth, srcHeight, width, height);
  return resizer.BGRToRGBResize(bgr, rgb) == 0;
}

}  // namespace

float ZEVResize::BGRToRGBResizeWithPadding(unsigned char* src, unsigned char* dst, int fill) {
  if (std::min({m_iSrcWidth, m_iSrcHeight, m_iDstWidth, m_iDstHeight}) < 1) return kFailed;
  // For 1920x1080 into 640x640 the smaller ratio is 1/3, which gives 640x360 with 140 filled rows
  // above and below.
  const float scale = std::min(static_cast<float>(m_iDstWidth) / m_iSrcWidth,
                               static_cast<float>(m_iDstHeight) / m_iSrcHeight);
  const int width = std::min(zev::truncateToInt(scale * m_iSrcWidth), m_iDstWidth);
  const int height = std::min(zev::truncateToInt(scale * m_iSrcHeight), m_iDstHeight);

  const auto fitted = zev::allocate<uint8_t>(3 * zev::areaOf(width, height));
  if (!fitted || !resizeShared(src, m_iSrcWidth, m_iSrcHeight, fitted.get(), width, height)) {
    return kFailed;
  }

  // The output is first written here, so a failure above leaves it as it was.
  std::memset(dst, fill, 3 * zev::areaOf(m_iDstWidth, m_iDstHeight));
  const size_t left = (m_iDstWidth - width) / 2, top = (m_iDstHeight - height) / 2;
  const size_t rowBytes = size_t{3} * width;
  for (int y = 0; y < height; ++y) {
    std::memcpy(dst + 3 * ((top + y) * m_iDstWidth + left), fitted.get() + y * rowBytes, rowBytes);
  }
  return scale;
}
