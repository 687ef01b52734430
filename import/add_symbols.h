// Adding the symbols of a drawing file to a library that already exists.
#pragma once

#include <functional>

#include "platform/win/types.h"

class CLibraryStore;

// Told after each block of the drawing, left out or written: blocks done and their total.
using AddSymbolsProgress = std::function<void(LONG done, LONG total)>;

// Writes one symbol per block of the drawing (blocks named "Main" left out) or, when the
// drawing is not made of several blocks, symbols of the whole drawing named after its file,
// straight into the library's file; a stream of the same name is replaced. The store's records
// are not changed. 1 when the run reached its end, 0 when it ended early (what earlier passes
// wrote stays in the file).
int AddSymbolsFromDrawing(CLibraryStore* store, int library, const char* drawingPath,
                          const AddSymbolsProgress& progress = {});
