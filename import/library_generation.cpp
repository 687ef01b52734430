#include "import/library_generation.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

#include "import/drawing_components.h"
#include "import/symbol_rendering.h"
#include "import/symbol_streams.h"
#include "platform/storage/file_hold.h"
#include "platform/win/datetime.h"
#include "platform/win/host_path.h"
#include "platform/win/messagebox.h"
#include "platform/win/tempfile.h"
#include "store/leftovers.h"
#include "store/ole_file_manager.h"
#include "store/symlib_format.h"
#include "support/path.h"

namespace {

// Where the framework would report the exception of a failed write.
constexpr char kWriteFailed[] = "An error occurred while writing the symbol library file.";
constexpr char kCantCreate[] = "Can't create library";

// The name of a library being built ("NAME.kvsl.new").
bool IsUnfinishedLibraryName(std::string_view name) {
  const std::string suffix = std::string(kLibraryExtension) + kBuildingSuffix;
  return name.size() > suffix.size() && name.ends_with(suffix);
}

// Holds the library a run replaces, if there is one yet, as an open of it would: a file that
// another program holds can't be replaced, as it couldn't be created in its place.
bool HoldReplacedLibrary(const std::string& path, FileHold* hold) {
  if (hold->holding()) return true;
  const HRESULT hr = hold->Take(HostPath(path));
  if (hr == S_OK || hr == STG_E_FILENOTFOUND) return true;
  AfxMessageBox(kCreateRootFailed, MB_OK);
  AfxMessageBox(kCantCreate, MB_OK);
  return false;
}

// The symbol's streams through the compound-file writer; each stream object is closed and
// dropped when its stream is done.
class FileManagerStreamSink : public SymbolStreamSink {
 public:
  FileManagerStreamSink(COleFileManager* manager, IStorage* library, IStorage* data)
      : manager_(manager), library_(library), data_(data) {}

  StreamOpen CreateStream(SymbolStorage storage, const char* name) override {
    IStorage* parent = storage == SymbolStorage::Library ? library_ : data_;
    BOOL created = manager_->CreateStreamFile(parent, name, &file_);
    if (!created) file_.reset();
    return created ? StreamOpen::Created : StreamOpen::Failed;
  }
  HRESULT Write(const void* bytes, ULONG count) override {
    return file_->Write(bytes, count) ? S_OK : STG_E_WRITEFAULT;
  }
  void CloseStream() override {
    file_->Close();
    file_.reset();
  }

 private:
  COleFileManager* manager_;
  IStorage* library_;
  IStorage* data_;
  std::unique_ptr<COleStreamFile> file_;
};

struct ProgressObserver {
  GenerationProgress* progress;
  void operator()(HENHMETAFILE picture, HBRUSH background) const {
    progress->ShowPicture(picture, background);
  }
};

// The passes; false when a write into a stream failed and the run must stop.
bool WriteBlocks(const DrawingComponents& components, HDC referenceDC, LONG documentType,
                 LONG count, const char* drawingPath, BlockNameTable* names, SymbolStreamSink* sink,
                 GenerationProgress* progress) {
  for (LONG i = 0; i < count; ++i) {
    std::optional<RenderedSymbol> symbol =
        RenderSymbol(components.document.Get(), components.display.Get(), referenceDC, documentType,
                     count, true, i, drawingPath, ProgressObserver{progress});
    if (!symbol) continue;  // a left-out block changes nothing in the dialog
    MakeSymbolStreamName(&*symbol, names);
    switch (WriteSymbolStreams(&*symbol, sink)) {
      case SymbolWrite::LibraryStreamFailed:
      case SymbolWrite::LibraryStreamMissing:
        AfxMessageBox(symbol->name.c_str(), MB_OK);
        break;
      case SymbolWrite::WriteFailed:
        AfxMessageBox(kWriteFailed, MB_OK);
        return false;
      case SymbolWrite::Written:
      case SymbolWrite::DataStreamFailed:
        break;
    }
    progress->ShowCounts(count, i + 1);
  }
  return true;
}

}  // namespace

bool ProposeLibraryName(const std::string& libraryFolder, const NewLibraryFields& fields,
                        std::string* libraryName) {
  if (!fields.libraryName.empty() || fields.drawingPath.empty()) return false;
  std::string name = GetFileNamePart(fields.drawingPath.c_str());
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  *libraryName = JoinPath(libraryFolder, name);
  return true;
}

std::string NewLibraryPath(const NewLibraryFields& fields) {
  return fields.libraryName + kLibraryExtension;
}

const char* CheckNewLibraryFields(const NewLibraryFields& fields) {
  if (fields.drawingPath.empty()) return "Need a drawing file to process";
  if (fields.description.empty()) return "Description can't be empty";
  if (fields.libraryName.empty()) return "Destination symbol library file name not given!";
  return nullptr;
}

std::string MakeCreationStamp() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char time[100] = "";
  char date[100] = "";
  GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &now, nullptr, time, sizeof time);
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, sizeof date);
  return std::string(date) + " - " + time;
}

bool GenerateSymbolLibrary(const NewLibraryFields& fields, GenerationProgress* progress) {
  DrawingComponents components;
  if (!components.Create()) return false;
  IDrawingDocument* document = components.document.Get();
  if (const HRESULT opened = OpenDrawingFile(document, fields.drawingPath.c_str());
      FAILED(opened)) {
    AfxMessageBox(OpenFailureMessage(opened), MB_OK);
    return false;
  }

  LONG count = 0;
  LONG documentType = 0;
  document->GetBlockCount(&count);
  document->GetDocumentType(&documentType);
  progress->ShowCounts(count, 0);
  document->SetBlockMode(1);

  std::unique_ptr<BlockNameTable> names = BlockNameTable::Create(count);
  if (!names) {
    AfxMessageBox("Out of memory", MB_OK);
    return false;
  }
  SymlibHeader header = MakeSymlibHeader(fields.description, kLibraryCompany, MakeCreationStamp());

  // The library is built beside its place and renamed over it once complete, so a run that
  // fails leaves a library already there as it was (and no half-built file behind). The one
  // it replaces is held meanwhile, so no other program writes into a file about to go.
  const std::string path = NewLibraryPath(fields);
  const std::string building = path + kBuildingSuffix;
  FileHold replaced;
  if (!HoldReplacedLibrary(path, &replaced)) return false;
  RemoveLeftovers(std::filesystem::path(building).parent_path().string().c_str(),
                  IsUnfinishedLibraryName);
  COleFileManager writer;
  if (!writer.CreateRootStorage(building.c_str(), FALSE)) {
    AfxMessageBox(kCantCreate, MB_OK);
    return false;
  }
  TempFile unfinished(building);  // gone unless the run completes
  // "Symbol Library" is ours once the writer has moved on to "Symbol Data".
  IStorage* library = writer.CreateSubStorage(kSymbolLibraryStorage);
  IStorage* data = writer.CreateSecondSubStorage(kSymbolDataStorage);
  ComPtr<IStorage> symbolLibrary(library, false);

  HDC referenceDC = PrepareSymbolRendering(components.display.Get());
  FileManagerStreamSink sink(&writer, library, data);
  bool passesDone = WriteBlocks(components, referenceDC, documentType, count,
                                fields.drawingPath.c_str(), names.get(), &sink, progress);
  bool completed = passesDone;
  if (passesDone) {
    BYTE bytes[SYMLIB_HEADER_SIZE];
    EncodeSymlibHeader(header, bytes);
    // Without its header the file is no library (no scan lists it): that is no success.
    if (!writer.WriteStream(library, kSymlibHeaderStream, bytes, SYMLIB_HEADER_SIZE)) {
      AfxMessageBox(kWriteFailed, MB_OK);
      completed = false;
    }
  }
  symbolLibrary.Reset();
  // A library put at the path meanwhile is held too. The new file is renamed while the writer
  // still holds it: an unheld one is a leftover that a run beside this one would remove.
  if (completed && !HoldReplacedLibrary(path, &replaced)) completed = false;
  if (completed && std::rename(HostPath(building).c_str(), HostPath(path).c_str()) != 0) {
    AfxMessageBox(kWriteFailed, MB_OK);
    completed = false;
  }
  writer.Close();
  replaced.Release();
  if (completed) unfinished.Keep();
  if (passesDone) document->CloseDrawing();
  DeleteDC(referenceDC);
  return completed;
}
