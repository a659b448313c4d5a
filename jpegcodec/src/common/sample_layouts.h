// The layouts of samples in the host's planes, one for each JPG_FMT_ value.
#pragma once

#include <cstdint>

#include "zev/jpeg_core.h"

namespace zev::jpeg {

/// In jpg_yuv_tbl: the encoder's create parameters choose the subsampling.
inline constexpr int kSamplingFromParameters = 6;

/// Where a component's first sample lies: in `plane`, `rows` of its pitch down and `bytes` along.
struct SampleOrigin {
  uint8_t plane;
  uint8_t bytes;
  uint8_t rows;
};

/// The origins of a format's three components. The exported tables give the rest of the layout.
extern const SampleOrigin kSampleOrigins[JPG_FMT_COUNT][3];

}  // namespace zev::jpeg
