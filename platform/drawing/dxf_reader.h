// Reading a DXF file into a Drawing.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/drawing/drawing_model.h"
#include "platform/drawing/read_limits.h"

namespace drawing {

// False when the text is not ASCII DXF (see SplitDxfPairs). Entities with a coordinate or size
// that is not a finite number of sane magnitude are left out; so are hidden attributes, and
// the last entity of a file that ends before its "EOF" (it may be cut short).
bool ReadDxf(std::string_view text, Drawing* drawing, const ReadLimits& limits = {});

}  // namespace drawing
