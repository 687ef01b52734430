// Small libraries for the dialog tests, written through the store's file format.
#pragma once

#include <string>
#include <vector>

#include "platform/win/types.h"

struct FixtureSymbol {
  std::string name;
  double scale = 0;             // 0: no scale stored
  BYTE color[3] = {255, 0, 0};  // every pixel of the 48 x 48 thumbnail (red, green, blue)
  bool withThumbnail = true;
};

// A library file at path with its header and one stream per symbol in "Symbol Library"
// (thumbnail and fields) and "Symbol Data" (a small picture).
bool WriteLibrary(const std::string& path, const char* description,
                  const std::vector<FixtureSymbol>& symbols);
