// The marker segments around the entropy-coded data.
#pragma once

#include "zev/jpeg_encoder_core.h"

namespace zev::jpeg {

/// Ends the file whatever MCUs are left, as destruction does. Doing so again writes nothing.
/// @return The encoder's failure, or 0.
int endFile(JpgEncContext& encoder);

}  // namespace zev::jpeg
