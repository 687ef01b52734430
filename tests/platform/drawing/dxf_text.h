// Small DXF drawings written by the tests, pair by pair.
#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

// Collects a DXF drawing as text, two lines per group code and value; each builder method writes a
// fixed run of pairs and returns the same object, so a test chains calls in file order, and End
// closes the text with EOF.
class DxfText {
 public:
  using Pairs = std::initializer_list<std::pair<int, std::string>>;

  // Writes every pair in the order given and checks nothing, so tests use it for codes the helpers
  // lack and can split one entity over several calls.
  DxfText& Add(Pairs pairs) {
    for (const auto& [code, value] : pairs) out_ << code << "\n" << value << "\n";
    return *this;
  }
  // A HEADER section with $INSUNITS alone; the units go under code 70, e.g. Header(4) writes "70"
  // then "4".
  DxfText& Header(int insUnits) {
    return Add({{0, "SECTION"},
                {2, "HEADER"},
                {9, "$INSUNITS"},
                {70, std::to_string(insUnits)},
                {0, "ENDSEC"}});
  }
  // Opens the TABLES section and a LAYER table together, so Layer entries follow and EndTables
  // closes both.
  DxfText& BeginTables() {
    return Add({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}});
  }
  // colour negative: the layer is off; flags 1: frozen.
  DxfText& Layer(const std::string& name, int colour, int flags = 0) {
    // Every layer gets the CONTINUOUS linetype; colour and flags are written as given.
    return Add({{0, "LAYER"},
                {2, name},
                {70, std::to_string(flags)},
                {62, std::to_string(colour)},
                {6, "CONTINUOUS"}});
  }
  // Closes one open table and then the section, whichever table was opened.
  DxfText& EndTables() { return Add({{0, "ENDTAB"}, {0, "ENDSEC"}}); }
  DxfText& BeginBlocks() { return Add({{0, "SECTION"}, {2, "BLOCKS"}}); }
  // The block lies on layer "0" with its base point at (baseX, baseY, 0), and its name goes under
  // both code 2 and code 3.
  DxfText& Block(const std::string& name, int flags = 0, double baseX = 0, double baseY = 0) {
    return Add({{0, "BLOCK"},
                {8, "0"},
                {2, name},
                {70, std::to_string(flags)},
                {10, Num(baseX)},
                {20, Num(baseY)},
                {30, "0"},
                {3, name}});
  }
  DxfText& EndBlock() { return Add({{0, "ENDBLK"}, {8, "0"}}); }
  DxfText& EndSection() { return Add({{0, "ENDSEC"}}); }
  DxfText& BeginEntities() { return Add({{0, "SECTION"}, {2, "ENTITIES"}}); }
  // Colour 256 is BYLAYER; both ends lie at z 0.
  DxfText& Line(double x1, double y1, double x2, double y2, int colour = 256,
                const std::string& layer = "0") {
    return Add({{0, "LINE"},
                {8, layer},
                {62, std::to_string(colour)},
                {10, Num(x1)},
                {20, Num(y1)},
                {30, "0"},
                {11, Num(x2)},
                {21, Num(y2)},
                {31, "0"}});
  }
  DxfText& Circle(double x, double y, double r, int colour = 256) {
    return Add({{0, "CIRCLE"},
                {8, "0"},
                {62, std::to_string(colour)},
                {10, Num(x)},
                {20, Num(y)},
                {30, "0"},
                {40, Num(r)}});
  }
  // Scales and rotation are always written, but no array counts; arrays are written with Add.
  DxfText& Insert(const std::string& name, double x, double y, double scaleX = 1, double scaleY = 1,
                  double degrees = 0, int colour = 256) {
    return Add({{0, "INSERT"},
                {8, "0"},
                {62, std::to_string(colour)},
                {2, name},
                {10, Num(x)},
                {20, Num(y)},
                {30, "0"},
                {41, Num(scaleX)},
                {42, Num(scaleY)},
                {50, Num(degrees)}});
  }
  std::string End() {
    Add({{0, "EOF"}});
    return out_.str();
  }

  // Seventeen significant digits let a double survive the trip through text; whole numbers carry
  // no point, so 2 gives "2".
  static std::string Num(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
  }

 private:
  // Holds every pair written so far; End reads it out.
  std::ostringstream out_;
};
