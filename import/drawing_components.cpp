/*
 * Creates the COM objects that read one drawing: engine and display by their programmatic ids, the
 * engine given its filters key and optional load settings, then the document. The other two
 * functions open a file through that document and word a failed open.
 */
#include "import/drawing_components.h"

#include "platform/com/bstr.h"
#include "platform/com/com.h"

namespace {

// Resolves the programmatic id to a class id, then creates the object with T's interface,
// returning the first failing HRESULT.
template <typename T>
HRESULT CreateByProgId(const char16_t* progId, ComPtr<T>* out) {
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(progId, &clsid);
  if (FAILED(hr)) return hr;
  return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, T::Iid(),
                          reinterpret_cast<void**>(out->Put()));
}

}  // namespace

bool DrawingComponents::Create() {
  HRESULT engineCreated = CreateByProgId(kEngineProgId, &engine);
  HRESULT displayCreated = CreateByProgId(kDisplayProgId, &display);
  // Both creations are tried before this check, and a success code that leaves a null pointer also
  // counts as failure.
  if (FAILED(engineCreated) || !engine || FAILED(displayCreated) || !display) return false;
  Bstr filtersKey = Bstr::FromAnsi(kDrawingFiltersKey);
  engine->SetFiltersKey(0, filtersKey);

  if (SUCCEEDED(CreateByProgId(kLoadSettingsProgId, &loadSettings)) && loadSettings) {
    loadSettings->SetLoadOption(2, 1);
    loadSettings->SetLoadOption(12, 1);
    engine->SetLoadSettings(loadSettings.Get());
  }

  HRESULT documentCreated =
      CoCreateInstance(CLSID_DrawingDocument, nullptr, CLSCTX_ALL, IID_IDrawingDocument,
                       reinterpret_cast<void**>(document.Put()));
  return SUCCEEDED(documentCreated) && document;
}

HRESULT OpenDrawingFile(IDrawingDocument* document, const char* drawingPath) {
  Bstr path = Bstr::FromAnsi(drawingPath);
  return document->OpenDrawing(path);
}

const char* OpenFailureMessage(HRESULT opened) {
  return opened == kDrawingConverterMissing
             ? "Can't open DWG drawings: the DWG converter is not installed"
             : "File not found";
}
