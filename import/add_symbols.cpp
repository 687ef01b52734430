/*
 * Opens a drawing through the drawing components, renders one symbol per pass and writes each
 * symbol's streams directly into the library file's two sub-storages. AddSymbolsFromDrawing opens
 * the drawing, settles the pass count and block mode, builds the name table, opens the root and
 * both sub-storages, then hands a StorageStreamSink to WriteSymbols. The sink holds one open
 * stream at a time: Write goes to the stream made by the last CreateStream, until CloseStream
 * releases it. Nothing reaches the root except through its single Commit, which happens only after
 * every pass ends without a failure.
 */
#include "import/add_symbols.h"

#include "import/drawing_components.h"
#include "import/symbol_rendering.h"
#include "import/symbol_streams.h"
#include "platform/storage/storage.h"
#include "platform/win/codepage.h"
#include "platform/win/messagebox.h"
#include "store/library_store.h"
#include "store/storage_access.h"
#include "store/symlib_format.h"

namespace {

constexpr DWORD kOpenMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// STGM_CREATE makes CreateStream replace an existing stream of the same name instead of failing.
constexpr DWORD kCreateMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Streams created straight in the library's two storages, replacing any of the same name.
class StorageStreamSink : public SymbolStreamSink {
 public:
  StorageStreamSink(IStorage* library, IStorage* data) : library_(library), data_(data) {}

  // SymbolStorage::Library goes to the library storage and any other value to the data storage. A
  // failed call reports Failed; a call that succeeds but leaves stream_ empty reports NoStream.
  StreamOpen CreateStream(SymbolStorage storage, const char* name) override {
    IStorage* parent = storage == SymbolStorage::Library ? library_ : data_;
    std::u16string wideName = AnsiToWide(name, CP_THREAD_ACP);
    HRESULT hr = parent->CreateStream(wideName.c_str(), kCreateMode, 0, 0, stream_.Put());
    if (FAILED(hr)) return StreamOpen::Failed;
    return stream_ ? StreamOpen::Created : StreamOpen::NoStream;
  }
  // A zero count returns S_OK without touching stream_. A write that reports success but takes
  // fewer bytes becomes STG_E_WRITEFAULT, so a short write counts as a failure.
  HRESULT Write(const void* bytes, ULONG count) override {
    if (count == 0) return S_OK;
    ULONG written = 0;
    HRESULT hr = stream_->Write(bytes, count, &written);
    return SUCCEEDED(hr) && written != count ? STG_E_WRITEFAULT : hr;
  }
  void CloseStream() override { stream_.Reset(); }

 private:
  // These pointers are not owned: AddSymbolsFromDrawing's ComPtrs keep both storages alive while
  // the sink is in use.
  IStorage* library_;
  IStorage* data_;
  ComPtr<IStream> stream_;
};

HRESULT OpenSubStorage(IStorage* root, const char* name, ComPtr<IStorage>* out) {
  std::u16string wideName = AnsiToWide(name, CP_THREAD_ACP);
  return root->OpenStorage(wideName.c_str(), nullptr, kOpenMode, nullptr, 0, out->Put());
}

// The passes of a run; false when a stream could not be made or written.
bool WriteSymbols(const DrawingComponents& components, HDC referenceDC, LONG documentType,
                  LONG count, bool blockMode, const char* drawingPath, BlockNameTable* names,
                  SymbolStreamSink* sink, const AddSymbolsProgress& progress) {
  for (LONG i = 0; i < count; ++i) {
    // Progress is reported before each pass after the first and once more at the end. With count 3
    // the calls are (1,3), (2,3) and (3,3).
    if (progress && i > 0) progress(i, count);
    std::optional<RenderedSymbol> symbol =
        RenderSymbol(components.document.Get(), components.display.Get(), referenceDC, documentType,
                     count, blockMode, i, drawingPath);
    // A pass that renders nothing is skipped, and its name never reaches the table.
    if (!symbol) continue;
    MakeSymbolStreamName(&*symbol, names);
    switch (WriteSymbolStreams(&*symbol, sink)) {
      case SymbolWrite::Written:
        break;
      // A missing library stream only shows the symbol's name; the run goes on with the next pass.
      case SymbolWrite::LibraryStreamMissing:
        AfxMessageBox(symbol->name.c_str(), MB_OK);
        break;
      // Any failed stream or write ends the run with false. The caller then skips the commit.
      case SymbolWrite::LibraryStreamFailed:
      case SymbolWrite::DataStreamFailed:
      case SymbolWrite::WriteFailed:
        return false;
    }
  }
  if (progress) progress(count, count);
  return true;
}

}  // namespace

int AddSymbolsFromDrawing(CLibraryStore* store, int library, const char* drawingPath,
                          const AddSymbolsProgress& progress) {
  DrawingComponents components;
  if (!components.Create()) return 0;
  IDrawingDocument* document = components.document.Get();
  if (const HRESULT opened = OpenDrawingFile(document, drawingPath); FAILED(opened)) {
    AfxMessageBox(OpenFailureMessage(opened), MB_OK);
    return 0;
  }

  LONG documentType = 0;
  LONG count = 0;
  document->GetDocumentType(&documentType);
  document->GetBlockCount(&count);
  // A drawing that reports no blocks is still rendered once, as a whole.
  if (count < 1) count = 1;
  // Block mode is used only for document types 3 or 4 that have more than one block.
  bool blockMode = (documentType == 3 || documentType == 4) && count > 1;
  if (blockMode) document->SetBlockMode(1);

  // The table holds one entry per pass. Create also returns null for a count above its limit, and
  // that case gets the same message.
  std::unique_ptr<BlockNameTable> names = BlockNameTable::Create(count);
  if (!names) {
    AfxMessageBox("Out of memory", MB_OK);
    return 0;
  }

  // Opened by the store's own path conversion, as the store opens its libraries.
  std::u16string libraryPath = PathToWide(store->GetLibraryPath(library));
  ComPtr<IStorage> root;
  // A library that won't open ends the run silently, unlike the sub-storages below.
  if (StgOpenStorage(libraryPath.c_str(), nullptr, kOpenMode, nullptr, 0, root.Put()) != S_OK ||
      !root)
    return 0;
  ComPtr<IStorage> symbolLibrary;
  if (FAILED(OpenSubStorage(root.Get(), kSymbolLibraryStorage, &symbolLibrary)) || !symbolLibrary) {
    AfxMessageBox("Can't open symbol library", MB_OK);
    return 0;
  }
  ComPtr<IStorage> symbolData;
  if (FAILED(OpenSubStorage(root.Get(), kSymbolDataStorage, &symbolData)) || !symbolData) {
    AfxMessageBox("Can't open symbol data", MB_OK);
    return 0;
  }

  // Every path after this point reaches the DeleteDC at the end.
  HDC referenceDC = PrepareSymbolRendering(components.display.Get());
  StorageStreamSink sink(symbolLibrary.Get(), symbolData.Get());
  bool completed = WriteSymbols(components, referenceDC, documentType, count, blockMode,
                                drawingPath, names.get(), &sink, progress);
  // The symbols reach the file together at this commit (or at the release, after an early end).
  if (completed && FAILED(root->Commit(STGC_DEFAULT))) completed = false;
  // The sub-storages are released before their root, and the sink is not used after this.
  symbolLibrary.Reset();
  symbolData.Reset();
  root.Reset();
  // The drawing is closed only after a completed run.
  if (completed) document->CloseDrawing();
  DeleteDC(referenceDC);
  return completed ? 1 : 0;
}
