// The libraries the benchmarks work on, written through the engine as a library writer would.
#pragma once

#include <cstddef>
#include <string>

struct BenchLibrarySpec {
  int symbols = 0;
  // Bytes of each picture; with a spread, each holds pictureSize plus up to spread - 1 more.
  std::size_t pictureSize = 0;
  std::size_t pictureSpread = 0;
  unsigned seed = 7;
  const char* description = "Bench";
};

// A library of spec.symbols symbols whose thumbnails compress and whose pictures (random bytes)
// don't, then its header; replaces a file at path.
void WriteBenchLibrary(const std::string& path, const BenchLibrarySpec& spec);
