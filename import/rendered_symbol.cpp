/*
 * Derives a symbol's name from its drawing file and turns a block name into a unique stream name.
 */
#include "import/rendered_symbol.h"

#include "store/symlib_format.h"
#include "support/path.h"

std::string DrawingFileTitle(const char* drawingPath) {
  std::string title = GetFileNamePart(drawingPath);
  // Example: "plan.v2.dwg" gives "plan", while a dot at the start is not cut.
  size_t dot = title.find('.');
  if (dot != std::string::npos && dot > 0) title.resize(dot);
  return title;
}

void MakeSymbolStreamName(RenderedSymbol* symbol, BlockNameTable* table) {
  SymbolStreamName derived = DeriveStreamName(symbol->name);
  if (derived.streamName != symbol->name) {
    symbol->fullName = symbol->name;
    symbol->flags |= SYMF_NAME;
  }
  symbol->name = std::move(derived.streamName);
  table->MakeUnique(&symbol->name);
}
