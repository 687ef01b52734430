// Writing a rendered symbol as its two streams: its stream in "Symbol Library" (sizes,
// thumbnail, fields) and its picture stream in "Symbol Data".
#pragma once

#include "import/rendered_symbol.h"
#include "platform/win/hresult.h"

enum class SymbolStorage { Library, Data };
enum class StreamOpen { Created, Failed, NoStream };

// How a caller creates and writes the symbol's streams: one stream is open at a time.
class SymbolStreamSink {
 public:
  virtual ~SymbolStreamSink() = default;
  // Creates the stream of that name, replacing one of the same name.
  virtual StreamOpen CreateStream(SymbolStorage storage, const char* name) = 0;
  virtual HRESULT Write(const void* bytes, ULONG count) = 0;
  virtual void CloseStream() = 0;
};

enum class SymbolWrite {
  Written,
  LibraryStreamFailed,   // nothing written
  LibraryStreamMissing,  // creation reported success without a stream: nothing written
  DataStreamFailed,      // the symbol stream is written, the picture stream is missing
  WriteFailed,           // a write into an open stream failed
};

// Packs thumbnail and picture, writes the symbol stream and then the picture stream, and frees
// the symbol's picture and thumbnail.
SymbolWrite WriteSymbolStreams(RenderedSymbol* symbol, SymbolStreamSink* sink);
