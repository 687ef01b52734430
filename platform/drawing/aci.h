// The standard AutoCAD Color Index table.
#pragma once

#include "platform/win/types.h"

namespace drawing {

// Colour of ACI index 1-255 (7 is white); other indices give black.
COLORREF AciToRgb(int index);

}  // namespace drawing
