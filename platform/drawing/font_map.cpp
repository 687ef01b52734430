#include "platform/drawing/font_map.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace drawing {
namespace {

// Shape fonts are drawn in this face (the graphics layer gives it a narrow sans).
constexpr const char* kShapeFace = "Arial Narrow";

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct KnownFile {
  const char* stem;
  const char* face;
  bool bold;
  bool italic;
};

// TrueType files of common families, by the name of the file.
constexpr KnownFile kKnownFiles[] = {
    {"arial", "Arial", false, false},
    {"arialbd", "Arial", true, false},
    {"ariali", "Arial", false, true},
    {"arialbi", "Arial", true, true},
    {"arialn", "Arial Narrow", false, false},
    {"times", "Times New Roman", false, false},
    {"timesbd", "Times New Roman", true, false},
    {"timesi", "Times New Roman", false, true},
    {"cour", "Courier New", false, false},
    {"courbd", "Courier New", true, false},
    {"calibri", "Calibri", false, false},
    {"verdana", "Verdana", false, false},
    {"tahoma", "Tahoma", false, false},
    {"segoeui", "Segoe UI", false, false},
    {"isocpeur", kShapeFace, false, false},
    {"isocp", kShapeFace, false, false},
};

}  // namespace

FontChoice FontForFile(std::string_view file) {
  const size_t slash = file.find_last_of("/\\");
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::string stem = Lower(file);
  std::string extension;
  if (const size_t dot = stem.rfind('.'); dot != std::string::npos) {
    extension = stem.substr(dot + 1);
    stem.resize(dot);
  }
  FontChoice font;
  if (stem.empty()) return font;
  for (const KnownFile& known : kKnownFiles) {
    if (stem == known.stem) {
      font.face = known.face;
      font.bold = known.bold;
      font.italic = known.italic;
      return font;
    }
  }
  if (extension == "ttf" || extension == "ttc" || extension == "otf") {
    font.face = std::string(file.substr(0, file.rfind('.')));
    return font;
  }
  if (extension.empty() && file.find(' ') != std::string_view::npos) {
    font.face = std::string(file);  // a family name
    return font;
  }
  font.face = kShapeFace;  // "txt", "romans.shx" and other shape fonts
  return font;
}

FontChoice FontForFamily(std::string_view family, bool bold, bool italic) {
  FontChoice font = family.find('.') != std::string_view::npos ? FontForFile(family)
                                                               : FontChoice{std::string(family)};
  if (font.face.empty()) font.face = FontChoice().face;
  font.bold = font.bold || bold;
  font.italic = font.italic || italic;
  return font;
}

FaceMetrics MetricsOf(const FontChoice&) {
  // Every face named here is drawn in a DejaVu face, and they share these heights.
  return FaceMetrics{};
}

}  // namespace drawing
