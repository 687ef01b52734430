// What a drawing holds once read: layers, blocks and their entities, in drawing units. Every
// coordinate here is finite and of a sane size; the reader drops entities that aren't.
#pragma once

#include <string>
#include <vector>

#include "platform/win/types.h"

namespace drawing {

struct Point {
  double x = 0;
  double y = 0;
};

// Colour as the file gives it: an ACI index (0 BYBLOCK, 256 BYLAYER) or a true colour.
struct Colour {
  int aci = 256;
  bool isTrueColour = false;
  COLORREF rgb = 0;
};

struct Layer {
  std::string name;
  Colour colour{7};
  bool frozen = false;
  bool off = false;
};

enum class EntityKind : std::uint8_t {
  kPath,     // LINE, polylines, 3DFACE, LEADER, splines and pattern hatch boundaries
  kArc,      // CIRCLE and ARC
  kEllipse,  // ELLIPSE, whole or an arc of it
  kPoint,
  kFill,    // SOLID, TRACE and solid hatches: filled rings
  kText,    // TEXT, MTEXT, ATTRIB and attribute definitions
  kInsert,  // INSERT and DIMENSION (drawn through its block)
};

struct Text {
  std::vector<std::string> lines;  // ANSI text, formatting removed
  double height = 1;
  double rotation = 0;  // radians
  double widthFactor = 1;
  int horizontal = 0;  // 0 left, 1 centre, 2 right
  int vertical = 0;    // 0 baseline, 1 bottom, 2 middle, 3 top
  double lineSpacing = 1;
  bool isDefinition = false;  // an attribute definition: shown only in its own block
  bool isAttribute = false;   // an insert's attribute value
  bool multiline = false;     // MTEXT: the position is the corner or edge its attachment names
};

struct Insert {
  int block = -1;         // index into Drawing::blocks; -1 when the block doesn't exist
  std::string blockName;  // only while reading
  double scaleX = 1, scaleY = 1;
  double rotation = 0;  // radians
  int columns = 1, rows = 1;
  double columnSpacing = 0, rowSpacing = 0;
};

struct Entity {
  EntityKind kind = EntityKind::kPath;
  int layer = 0;  // index into Drawing::layers
  Colour colour;
  int lineWeight = -1;  // 1/100 mm; negative: by layer or default
  bool paperSpace = false;

  // kPath: vertices with the bulge of the segment that starts at each; kPoint, kText and
  // kInsert: points[0] is the position; kArc, kEllipse: points[0] is the centre; kFill:
  // rings one after another, ringSizes saying how many points each takes.
  std::vector<Point> points;
  std::vector<double> bulges;  // empty when every bulge is 0
  std::vector<std::uint32_t> ringSizes;
  bool closed = false;
  bool filled = true;  // kFill: false for pattern hatches and 3DFACE, drawn as outlines

  double radius = 0;          // kArc
  Point majorAxis;            // kEllipse, relative to the centre
  double ratio = 1;           // kEllipse: minor / major
  double start = 0, end = 0;  // kArc angles, kEllipse parameters (radians); equal: whole
  Text text;
  Insert insert;
};

struct Block {
  std::string name;
  int flags = 0;
  Point base;
  std::vector<Entity> entities;
};

struct Drawing {
  std::vector<Layer> layers;  // layers[0] is "0"
  std::vector<Block> blocks;  // every block of the file, anonymous ones too
  Block modelSpace;
  std::vector<int> reported;  // indices of the blocks listed after "Main", in file order
  int insUnits = 0;
  bool utf8 = false;  // texts are UTF-8 (AutoCAD 2007 and later)
};

// Factor from the drawing unit ($INSUNITS) to millimetres; 1 for unitless and unknown codes.
double UnitToMillimetres(int insUnits);

}  // namespace drawing
