// Reading a DXF file into a Drawing.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/drawing/drawing_model.h"

namespace drawing {

struct ReadLimits {
  // Points made by cutting curves (splines, arcs and bulges of hatch edges) into runs, over
  // the whole drawing: a hostile file must not grow fifty-fold in memory. Once they are spent,
  // splines keep their control polygons and hatch arcs their chords.
  size_t maxSampledPoints = size_t{1} << 22;
  // Entities and lines of multiline texts: a few bytes of file each, but hundreds of bytes in
  // memory. Those beyond are left out (lines joined to the last one).
  size_t maxEntities = size_t{1} << 21;
  size_t maxTextLines = size_t{1} << 20;
};

// False when the text is not ASCII DXF (see SplitDxfPairs). Entities with a coordinate or size
// that is not a finite number of sane magnitude are left out; so are hidden attributes, and
// the last entity of a file that ends before its "EOF" (it may be cut short).
bool ReadDxf(std::string_view text, Drawing* drawing, const ReadLimits& limits = {});

}  // namespace drawing
