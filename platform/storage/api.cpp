// StgCreateDocfile and StgOpenStorage over host files, and the in-memory entry points.
#include <unistd.h>

#include <string>

#include "platform/storage/file_events.h"
#include "platform/storage/objects.h"
#include "platform/storage/storage_internal.h"
#include "platform/win/codepage.h"
#include "platform/win/host_path.h"
#include "platform/win/tempfile.h"

namespace {

using cfb::CompoundFile;

// The low two bits of an STGM mode give the access: STGM_READ is 0, STGM_WRITE is 1 and
// STGM_READWRITE is 2, so 3 is not a valid access value.
constexpr DWORD kAccessMask = 3;

// Rejects an access value of 3 and any transacted request. Share bits and other flags pass through
// unchecked here.
HRESULT CheckRootMode(DWORD mode) {
  if ((mode & kAccessMask) == kAccessMask) return STG_E_INVALIDFLAG;
  if (mode & STGM_TRANSACTED) return STG_E_INVALIDFLAG;  // direct mode only
  return S_OK;
}

// The unlink is announced through the file-event seam before it happens. Its result is ignored.
void RemoveFile(const std::string& path) {
  cfb::NoteFileEvent(cfb::FileEvent::kUnlink);
  unlink(path.c_str());
}

// Puts the file behind a shared FileRef and makes the root storage object over directory entry 0
// with the caller's mode.
HRESULT MakeRoot(std::unique_ptr<CompoundFile> file, DWORD mode, IStorage** out) {
  cfb::FileRef shared(std::move(file));
  *out = new cfb::StorageObject(std::move(shared), 0, mode);
  return S_OK;
}

}  // namespace

HRESULT StgCreateDocfile(const OLECHAR* name, DWORD mode, DWORD, IStorage** storage) {
  if (storage == nullptr) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  HRESULT hr = CheckRootMode(mode);
  if (FAILED(hr)) return hr;
  // A docfile can't be created read-only: the read access value (0) is refused, so write or
  // read-write is needed.
  if ((mode & kAccessMask) == STGM_READ) return STG_E_INVALIDFLAG;
  std::string path;
  cfb::OpenKind kind =
      (mode & STGM_CREATE) ? cfb::OpenKind::kCreateOrReplace : cfb::OpenKind::kCreateNew;
  // With no name, the file goes under a temporary name. Under the Windows contract,
  // GetTempFileNameA with 0 as its unique value creates that file, so kCreateNew's exclusive
  // create would fail on it; the kind becomes kCreateOrReplace.
  if (name == nullptr) {
    char temp[MAX_PATH];
    if (GetTempFileNameA(GetTempFolder().c_str(), "stg", 0, temp) == 0) return STG_E_ACCESSDENIED;
    path = HostPath(temp);
    kind = cfb::OpenKind::kCreateOrReplace;
  } else {
    path = WideToAnsi(name, CP_UTF8);
    // A name whose UTF-8 conversion is empty is treated as invalid and is never opened.
    if (path.empty()) return STG_E_INVALIDNAME;
  }
  std::unique_ptr<cfb::Backing> backing;
  hr = cfb::OpenFileBacking(path, kind, true, &backing);
  if (FAILED(hr)) {
    // Only the temporary file this call made is removed. A named path that failed to open may not
    // exist, or may belong to another holder.
    if (name == nullptr) RemoveFile(path);
    return hr;
  }
  std::unique_ptr<CompoundFile> file;
  hr = CompoundFile::Create(std::move(backing), &file);
  if (FAILED(hr)) {
    // Whatever stood at the path was emptied when it was opened: nothing is left behind.
    RemoveFile(path);
    return hr;
  }
  // The path is kept on the file, alongside the STGM_DELETEONRELEASE choice.
  file->path = path;
  file->deleteOnRelease = (mode & STGM_DELETEONRELEASE) != 0;
  return MakeRoot(std::move(file), mode, storage);
}

HRESULT StgOpenStorage(const OLECHAR* name, IStorage*, DWORD mode, SNB, DWORD, IStorage** storage) {
  if (storage == nullptr) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (name == nullptr) return STG_E_INVALIDNAME;
  HRESULT hr = CheckRootMode(mode);
  if (FAILED(hr)) return hr;
  std::string path = WideToAnsi(name, CP_UTF8);
  // A name whose UTF-8 conversion is empty is reported as a file that doesn't exist.
  if (path.empty()) return STG_E_FILENOTFOUND;
  std::unique_ptr<cfb::Backing> backing;
  // The file is opened for writing unless the access is STGM_READ alone.
  hr = cfb::OpenFileBacking(path, cfb::OpenKind::kOpenExisting, (mode & kAccessMask) != STGM_READ,
                            &backing);
  if (FAILED(hr)) return hr;
  std::unique_ptr<CompoundFile> file;
  hr = CompoundFile::Open(std::move(backing), &file);
  if (FAILED(hr)) return hr;
  file->path = path;
  return MakeRoot(std::move(file), mode, storage);
}

HRESULT StgOpenStorageOnBytes(std::vector<std::uint8_t> bytes, DWORD mode, IStorage** storage) {
  if (storage == nullptr) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  HRESULT hr = CheckRootMode(mode);
  if (FAILED(hr)) return hr;
  std::unique_ptr<CompoundFile> file;
  // The memory backing is writable when the access bits are not zero, meaning write or read-write.
  hr = CompoundFile::Open(cfb::MakeMemoryBacking(std::move(bytes), (mode & kAccessMask) != 0),
                          &file);
  if (FAILED(hr)) return hr;
  return MakeRoot(std::move(file), mode, storage);
}

// Returns an empty string when no invariant fails; otherwise it returns a message, or a list of
// faults with one per line.
std::string CheckStorageInvariants(IStorage* storage) {
  auto* object = dynamic_cast<cfb::StorageObject*>(storage);
  if (object == nullptr) return "not a storage of this engine";
  // The invariants hold for committed states.
  HRESULT hr = object->file()->Commit();
  if (FAILED(hr)) return "commit failed: " + std::to_string(hr);
  return object->file()->CheckInvariants();
}
