// Small libraries for the import tests: an empty one to add to, and what a library holds as the
// store reads it back.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win/messagebox.h"
#include "platform/win/types.h"
#include "tests/common/message_capture.h"
#include "tests/common/temp_folder.h"

// Removes an element under the root of the compound file at path.
void DestroyRootElement(const std::string& path, const char16_t* name);

// A library holding only its header: "Symlib Header" in "Symbol Library", "Symbol Data" empty.
bool CreateEmptyLibrary(const std::string& path, const char* description);

struct StoredSymbol {
  std::string streamName;
  LONG flags = 0;
  double scale = 0;
  std::vector<BYTE> thumbnail;  // inflated; empty when missing
  std::vector<BYTE> picture;    // inflated; empty when missing
  LONG pictureRawSize = 0;
};

// The symbols of the library at path by display name, through the store (scan, load, thumbnails
// and pictures inflated by the store's blob reader). Fails the test when the library isn't found.
std::map<std::string, StoredSymbol> ReadLibrary(const std::string& path);
