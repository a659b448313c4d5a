// Turns an MCU of RGB pixels into the planes from which it is coded.

#include <algorithm>

#include "jpegcodec/src/encoder/bindings.h"
#include "jpegcodec/src/encoder/geometry.h"
#include "jpegcodec/src/encoder/rgb_kernels.h"

namespace zev::jpeg {
namespace {

constexpr int kRgb565McuSide = 16;

// Lays the planes end to end in convertedMcu. With 4:2:0, luma takes 256 bytes, cb starts at 256
// and cr at 320. Both chroma planes take their size from component 1, so component 2 must be
// sampled alike.
McuPlanes convertedPlanes(const JpgEncContext& encoder) {
  McuPlanes mcu = {encoder.convertedMcu, nullptr, nullptr, mcuWidth(encoder),
                   mcuHeight(encoder),   0,       0};
  if (encoder.componentCount == 1) return mcu;
  const JpgEncCompInfo& chroma = *encoder.components[1];
  mcu.cb = mcu.y + mcu.width * mcu.height;
  mcu.cr = mcu.cb + kBlockSize * chroma.h * chroma.v;
  // The difference serves as a shift because the factors are 1 or 2: 2 - 1 halves the columns, 1 -
  // 1 keeps them.
  mcu.chromaShiftX = encoder.maxH - chroma.h;
  mcu.chromaShiftY = encoder.maxV - chroma.v;
  return mcu;
}

}  // namespace
}  // namespace zev::jpeg

using namespace zev::jpeg;

void JpgEncRGB2YCbCr(JpgEncContext* encoder, int32_t column, int32_t row) {
  bindConvertedMcu(*encoder);
  const McuPlanes mcu = convertedPlanes(*encoder);
  // A run that begins in the middle of a row counts its columns from there.
  const int left = std::max(column, encoder->mcuColumn) * mcu.width;
  // An image 100 pixels wide with 16-pixel MCUs leaves 4 columns for MCU column 6. The lower bound
  // keeps at least one pixel for the plain converters to repeat.
  const int columns = std::clamp(encoder->width - left, 1, mcu.width);
  const int rows = std::clamp(encoder->rowLimit - encoder->mcuRow * mcu.height, 1, mcu.height);
  const bool whole = columns == mcu.width && rows == mcu.height;

  const uint32_t format = encoder->format;
  const int step = format == JPG_FMT_RGB24 ? 3 : format == JPG_FMT_RGB565 ? 2 : 1;
  const int32_t pitch = encoder->rgbPitch;
  // Widening the row first keeps the product with the pitch from overflowing int.
  const ptrdiff_t at = ptrdiff_t{row} * mcu.height * pitch + column * mcu.width * step;
  const auto& [red, green, blue] = encoder->rgbPlanes;
  if (format == JPG_FMT_RGB565) {
    whole ? convertRgb565(red + at, pitch, mcu)
          : plain::convertRgb565(red + at, pitch, mcu, columns, rows);
  } else if (const RgbPixels pixels = {red + at, green + at, blue + at, step, pitch}; whole) {
    convertRgb(pixels, mcu);
  } else {
    plain::convertRgb(pixels, mcu, columns, rows);
    // Needed only here, as plain::convertRgb leaves the samples past the edge alone, whereas the
    // RGB565 converter fills the whole MCU.
    sizeComponents(*encoder, columns, rows);
  }
}

void JpgEncCSC_RGB565_YUV420(const void* pixels, uint8_t* y, uint8_t* cb, uint8_t* cr,
                             int32_t pitch) {
  convertRgb565(static_cast<const uint8_t*>(pixels), pitch,
                {y, cb, cr, kRgb565McuSide, kRgb565McuSide});
}

// Width and height must be at least 1, since the last pixel given is repeated up to 16. The luma
// target takes 256 bytes and each chroma target 64.
void JpgEncCSC_RGB565_YUV420_LastMCU(const void* pixels, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                     int32_t pitch, int32_t width, int32_t height) {
  plain::convertRgb565(static_cast<const uint8_t*>(pixels), pitch,
                       {y, cb, cr, kRgb565McuSide, kRgb565McuSide}, width, height);
}
