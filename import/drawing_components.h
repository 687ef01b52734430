// The drawing components of one import run, created and set up in the order the engine expects
// and released in the reverse order (document, load settings, display, engine).
#pragma once

#include "platform/drawing/drawing_interfaces.h"
#include "platform/win/unknown.h"

// The registry key of the engine's file filters.
inline constexpr char kDrawingFiltersKey[] = "Software\\Kestrova\\RaDIZ\\KvFilters";

struct DrawingComponents {
  ComPtr<IDrawingEngine> engine;
  ComPtr<IDrawingDisplay> display;
  ComPtr<IDrawingLoadSettings> loadSettings;  // optional
  ComPtr<IDrawingDocument> document;

  // Engine and display, the filters key, the optional load settings handed to the engine, then
  // the document. False when the engine, the display or the document can't be created.
  bool Create();
};

// Opens the drawing through the document; a negative HRESULT when it is not opened.
HRESULT OpenDrawingFile(IDrawingDocument* document, const char* drawingPath);

// What is shown when OpenDrawingFile failed: "File not found", unless the drawing needed a
// converter that is not installed, which the user can mend.
const char* OpenFailureMessage(HRESULT opened);
