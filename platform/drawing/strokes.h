// How a path is stroked: wide polylines as filled bands, linetypes as dashes.
#pragma once

#include <functional>
#include <vector>

#include "platform/drawing/drawing_model.h"
#include "platform/drawing/geometry.h"

namespace drawing {

// The bands of a wide polyline in device coordinates, one ring per segment (a quadrilateral,
// or the area between two arcs for a bulged segment), handed to `ring` one at a time: rings of
// neighbouring segments overlap at their joints, and one even-odd fill of them all would leave
// holes there. Segments without width come out as runs of a thin line through `line`.
void WideBands(const Entity& path, const Matrix& toDevice, bool precise,
               const std::function<void(const std::vector<Point>&)>& ring,
               const std::function<void(const std::vector<Point>&)>& line);

// Cuts a device polyline into the dashes of `pattern` (device units: dashes positive, gaps
// negative, dots 0), the pattern running on along the whole line. Dots come out as runs of one
// point. False, with nothing cut, when the pattern has no length or would make more than
// `maxDashes` dashes: such a line is drawn solid.
bool CutIntoDashes(const std::vector<Point>& line, const std::vector<double>& pattern,
                   size_t maxDashes, std::vector<std::vector<Point>>* dashes);

// The lines of a hatch pattern inside the hatch's rings (even-odd), dashed, in the entity's own
// coordinates: each piece handed to `piece` by its two ends (equal for a dot). Families that
// would need more than `maxLines` lines across the boundary are left out (at that density the
// pattern is a blur); pieces stop after `maxPieces`.
void HatchPieces(const std::vector<Point>& points, const std::vector<std::uint32_t>& ringSizes,
                 const std::vector<HatchLine>& lines, size_t maxLines, size_t maxPieces,
                 const std::function<void(Point, Point)>& piece);

}  // namespace drawing
