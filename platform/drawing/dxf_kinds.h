// Entity kinds dxflib doesn't read, each built from its record as a CAD program shows it in a
// block: images by their frame, wipeouts as background, multilines by their elements, meshes by
// their edges, multileaders by their leaders and text.
#pragma once

#include <vector>

#include "platform/drawing/drawing_model.h"
#include "platform/drawing/dxf_records.h"

namespace drawing {

// IMAGE: its clip boundary (its whole frame unless clipped) as a closed path. WIPEOUT: that
// area filled with the background.
std::vector<Entity> ImageFrame(const Record& r, bool wipeout);

// MLINE: one path per element, its vertices moved along each vertex's miter.
std::vector<Entity> MultiLine(const Record& r);

// MESH: each face as a closed path.
std::vector<Entity> MeshFaces(const Record& r);

// MULTILEADER: its leader lines with their arrowheads and landings, and its text.
std::vector<Entity> MultiLeader(const Record& r);

}  // namespace drawing
