// The symbol made from one block of a drawing, on its way into a library file.
#pragma once

#include <memory>
#include <string>

#include "import/block_name_table.h"
#include "platform/win/globalmem.h"
#include "platform/win/types.h"

struct GlobalBlockDeleter {
  void operator()(HGLOBAL block) const { GlobalFree(block); }
};
using GlobalBlockPtr = std::unique_ptr<GlobalBlock, GlobalBlockDeleter>;

// Owned by the pass that makes it.
struct RenderedSymbol {
  std::string name;      // the symbol name; the stream name once MakeSymbolStreamName ran
  std::string fullName;  // the whole name when the stream name had to differ from it
  double width = 0;      // extents in drawing units, as the document gave them
  double height = 0;
  LONG flags = 0;      // SYMF_NAME when fullName is set; SYMF_SCALE when a picture was made
  double scale = 1.0;  // unit factor x picture fit scale once a picture was made
  std::unique_ptr<BYTE[]> picture;  // the metafile's bits; null when none or not allocated
  UINT pictureRawSize = 0;          // as measured, even when the buffer could not be had
  GlobalBlockPtr thumbnail;         // the packed DIB
  UINT thumbnailRawSize = 0;
};

// The drawing's file title: its file name cut before the first '.' past the first character.
std::string DrawingFileTitle(const char* drawingPath);

// Sets the stream name: a name that can't be an element name whole (too long, or the header's)
// is replaced and kept in fullName with SYMF_NAME; then the run's table makes it unique.
void MakeSymbolStreamName(RenderedSymbol* symbol, BlockNameTable* table);
