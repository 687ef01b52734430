// Rendering one block of an opened drawing (or the whole drawing) into a symbol: an
// enhanced-metafile picture, a 48 x 48 thumbnail and a scale.
//
// A run (one drawing into one library) calls PrepareSymbolRendering once, then for every pass
// RenderSymbol and, unless the block was left out, MakeSymbolStreamName and WriteSymbolStreams,
// and deletes the reference device context at its end.
#pragma once

#include <functional>
#include <optional>

#include "import/rendered_symbol.h"
#include "platform/drawing/drawing_interfaces.h"
#include "platform/gdi/gdi.h"

// The block left out when a drawing has other blocks.
inline constexpr char kMainBlockName[] = "Main";

// Creates the reference device context of the run's pictures and sets the display up.
HDC PrepareSymbolRendering(IDrawingDisplay* display);

// Sees each picture as soon as its metafile is closed, with the pass's white brush.
using PictureObserver = std::function<void(HENHMETAFILE picture, HBRUSH background)>;

// The symbol of pass `blockIndex`: in block mode the block of that index, else the whole
// drawing named after its file. Nothing when the pass leaves the block out ("Main" among others).
std::optional<RenderedSymbol> RenderSymbol(IDrawingDocument* document, IDrawingDisplay* display,
                                           HDC referenceDC, LONG documentType, LONG blockCount,
                                           bool blockMode, LONG blockIndex, const char* drawingPath,
                                           const PictureObserver& observer = {});
