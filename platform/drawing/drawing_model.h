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

// Linetypes as entities and layers name them: an index into Drawing::linetypes, or one of these.
constexpr int kByLayer = -1, kByBlock = -2, kContinuous = -3;

// A dash pattern in drawing units: dashes positive, gaps negative, dots 0.
struct Linetype {
  std::string name;
  std::vector<double> pattern;
};

// One family of a hatch pattern's parallel lines, in world terms: through `base` at `angle`
// (radians), the next one `offset` away, dashed by `dashes` (solid when empty).
struct HatchLine {
  double angle = 0;
  Point base, offset;
  std::vector<double> dashes;
};

struct Layer {
  std::string name;
  Colour colour{7};
  bool frozen = false;
  bool off = false;
  int linetype = kContinuous;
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

// A face as pictures record it (a name Windows knows), bold or italic.
struct FontChoice {
  std::string face = "Arial";
  bool bold = false;
  bool italic = false;
  bool operator==(const FontChoice&) const = default;
};

// A row of the STYLE table: its font and the look it gives multiline texts.
struct TextStyle {
  std::string name;
  int font = 0;  // index into Drawing::fonts
  double widthFactor = 1;
  double oblique = 0;  // radians, slanting the tops to the right
};

// Lines drawn with a piece of multiline text.
enum TextDecoration : std::uint8_t {
  kUnderline = 1,
  kOverline = 2,
  kStrikeThrough = 4,
};

// A laid-out piece of a multiline text: one font, height and colour on one line. `at` is its
// baseline's start along the text and up from the insertion point, in drawing units; an empty
// piece with `bar` > 0 is the bar of a stacked fraction, that long (rising `barRise`).
struct TextPiece {
  std::string text;  // ANSI
  Point at;
  double height = 1;
  double width = 0;  // along the baseline, width factor included
  double widthFactor = 1;
  double oblique = 0;
  int font = 0;
  bool ownColour = false;
  Colour colour;
  std::uint8_t decorations = 0;
  double bar = 0;
  double barRise = 0;  // a slanted bar's rise over its length
};

struct Text {
  std::vector<std::string> lines;  // ANSI text, formatting removed
  double height = 1;
  double rotation = 0;  // radians
  double widthFactor = 1;
  int horizontal = 0;  // 0 left, 1 centre, 2 right
  int vertical = 0;    // 0 baseline, 1 bottom, 2 middle, 3 top
  double lineSpacing = 1;
  bool isDefinition = false;      // an attribute definition: shown only in its own block
  bool isAttribute = false;       // an insert's attribute value
  bool multiline = false;         // MTEXT: the position is the corner or edge its attachment names
  int spread = 0;                 // TEXT from points[0] to points[1]: 3 aligned, 5 fit
  bool backwards = false;         // TEXT mirrored along its baseline
  bool upsideDown = false;        // TEXT mirrored across its baseline
  int font = 0;                   // index into Drawing::fonts
  double oblique = 0;             // radians
  std::vector<TextPiece> pieces;  // MTEXT, laid out: what is drawn of it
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
  int linetype = kByLayer;
  double linetypeScale = 1;

  // kPath: vertices with the bulge of the segment that starts at each; kPoint, kText and
  // kInsert: points[0] is the position; kArc, kEllipse: points[0] is the centre; kFill:
  // rings one after another, ringSizes saying how many points each takes.
  std::vector<Point> points;
  std::vector<double> bulges;  // empty when every bulge is 0
  // kPath of a wide polyline: start and end width of the segment at each vertex, one pair per
  // point; empty when the path is a line.
  std::vector<double> widths;
  std::vector<HatchLine> hatchLines;  // kFill of a pattern hatch
  // kPath of RAY (1) and XLINE (2): from points[0] through points[1], on without end (a ray)
  // or both ways; drawn across the extents of what else is drawn.
  std::uint8_t infinite = 0;
  bool background = false;  // kFill of a WIPEOUT: in the background colour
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
  std::vector<FontChoice> fonts{FontChoice{}};  // fonts[0] is for texts of no known style
  std::vector<Linetype> linetypes;
  double linetypeScale = 1;  // $LTSCALE
  int insUnits = 0;
  bool utf8 = false;  // texts are UTF-8 (AutoCAD 2007 and later)
};

// Factor from the drawing unit ($INSUNITS) to millimetres; 1 for unitless and unknown codes.
double UnitToMillimetres(int insUnits);

}  // namespace drawing
