// How much of a drawing the reader keeps, so a hostile file can't take many times its size.
#pragma once

#include <cstddef>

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

}  // namespace drawing
