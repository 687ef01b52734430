// Small ASCII DXF drawings written by the tests and the benchmark: named blocks of lines and
// circles, and a model space that inserts them.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct DxfLine {
  double x1, y1, x2, y2;
};

struct DxfBlock {
  std::string name;
  std::vector<DxfLine> lines;
};

inline std::string DxfText(const std::vector<DxfBlock>& blocks, int insUnits = 4) {
  std::ostringstream out;
  auto pair = [&out](int code, const auto& value) { out << code << "\n" << value << "\n"; };
  auto line = [&pair](const DxfLine& l) {
    pair(0, "LINE");
    pair(8, "0");
    pair(10, l.x1);
    pair(20, l.y1);
    pair(30, 0.0);
    pair(11, l.x2);
    pair(21, l.y2);
    pair(31, 0.0);
  };
  pair(0, "SECTION");
  pair(2, "HEADER");
  pair(9, "$INSUNITS");
  pair(70, insUnits);
  pair(0, "ENDSEC");
  pair(0, "SECTION");
  pair(2, "BLOCKS");
  for (const DxfBlock& block : blocks) {
    pair(0, "BLOCK");
    pair(8, "0");
    pair(2, block.name);
    pair(70, 0);
    pair(10, 0.0);
    pair(20, 0.0);
    pair(30, 0.0);
    pair(3, block.name);
    for (const DxfLine& l : block.lines) line(l);
    pair(0, "ENDBLK");
    pair(8, "0");
  }
  pair(0, "ENDSEC");
  pair(0, "SECTION");
  pair(2, "ENTITIES");
  double x = 0;
  for (const DxfBlock& block : blocks) {
    pair(0, "INSERT");
    pair(8, "0");
    pair(2, block.name);
    pair(10, x);
    pair(20, 0.0);
    pair(30, 0.0);
    x += 1000;
  }
  pair(0, "ENDSEC");
  pair(0, "EOF");
  return out.str();
}

inline bool WriteDxf(const std::string& path, const std::vector<DxfBlock>& blocks) {
  std::ofstream file(path, std::ios::binary);
  file << DxfText(blocks);
  return static_cast<bool>(file);
}

// A box with a cross: lines from corner to corner show in any picture of it.
inline DxfBlock CrossedBox(const std::string& name, double width, double height) {
  return {name,
          {{0, 0, width, 0},
           {width, 0, width, height},
           {width, height, 0, height},
           {0, height, 0, 0},
           {0, 0, width, height},
           {0, height, width, 0}}};
}
