// Entities that dxflib doesn't read (or reads without what they need to be drawn), built
// straight from their records: wide polylines, polyface and polygon meshes, and polylines
// seen from below. Each fills the geometry of its entities; the layer, colour and linetype come
// from the common groups the caller hands to dxflib.
#pragma once

#include <vector>

#include "platform/drawing/drawing_model.h"
#include "platform/drawing/dxf_pairs.h"

namespace drawing {

using Record = std::vector<DxfPair>;  // a 0-group and the pairs up to the next one

// The first value of a group, or the fallback when it is missing or not a number.
double DoubleOf(const Record& r, int code, double fallback);
int IntOf(const Record& r, int code, int fallback);

// The record's extrusion direction (210/220/230); (0, 0, 1) when it has none.
struct Normal {
  double x = 0, y = 0, z = 1;
  bool IsDefault() const { return x == 0 && y == 0 && z == 1; }
};
Normal NormalOf(const Record& r);

// An LWPOLYLINE that needs more than dxflib reads: widths, or an extrusion other than up.
bool NeedsOwnReading(const Record& lwpolyline);
// Its path (with widths and bulges), in world coordinates.
Entity LightPolyline(const Record& lwpolyline);

// A POLYLINE head and its vertices: true when it is one dxflib can't read (wide, a mesh, or
// seen from below), and then its paths in *out.
bool PolylineSequence(const Record& head, const std::vector<Record>& vertices,
                      std::vector<Entity>* out);

// A CIRCLE or ARC whose plane is tilted (neither up nor down): its outline as seen from above.
Entity TiltedArc(const Record& arc);

// The pattern lines of a HATCH record (none for a solid one).
std::vector<HatchLine> HatchPattern(const Record& hatch);

// Points in an entity's own coordinate system, for a normal, seen from above in the world.
class Ocs {
 public:
  explicit Ocs(const Normal& n);
  Point ToWorld(Point p) const;
  // Angles in the plane seen from above: a mirrored system turns them the other way.
  bool Mirrored() const { return mirrored_; }

 private:
  double ax_[3], ay_[3];
  bool mirrored_;
};

}  // namespace drawing
