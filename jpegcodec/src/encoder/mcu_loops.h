// The loops over MCUs: by rows, and in runs that the host drives.
#pragma once

#include "zev/jpeg_encoder_core.h"

namespace zev::jpeg {

/// Checks that so many rows can come next, and cuts them to those that the image has left.
int admitRows(const JpgEncContext& encoder, int32_t& rows);

}  // namespace zev::jpeg
