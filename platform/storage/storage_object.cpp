/*
 * Implements the storage interface for one directory entry of an open compound file. Each
 * StorageObject holds a reference to the shared file, its entry id and the mode it was opened
 * with, and marks the entry open from construction to destruction. A create or open checks the
 * name, then the child's mode against this object's, then looks the name up among this entry's
 * children, and only then hands out a StreamObject or StorageObject on the same file. Every change
 * first passes CanChange, which also hands back the file's recorded failure state. FillStat turns
 * a directory entry into a STATSTG for this class, for streams and for the enumerator.
 */
#include <cstring>
#include <utility>

#include "platform/storage/objects.h"
#include "platform/win/codepage.h"

namespace cfb {
namespace {

constexpr DWORD kAccessMask = 3;
// The three share bits, 0x10 to 0x40; a mode must carry exactly STGM_SHARE_EXCLUSIVE among them.
constexpr DWORD kShareMask = 0x70;

// True for STGM_WRITE, STGM_READWRITE and the undefined access value 3, which CheckChildMode
// refuses before this is asked.
bool WantsWrite(DWORD mode) { return (mode & kAccessMask) != STGM_READ; }

}  // namespace

HRESULT FillStat(const DirEntry& entry, std::u16string_view name, DWORD mode, DWORD flag,
                 STATSTG* stat) {
  if (stat == nullptr) return STG_E_INVALIDPOINTER;
  // Zeroing first leaves atime, grfLocksSupported and reserved at 0, and pwcsName null under
  // STATFLAG_NONAME or when the copy fails.
  std::memset(stat, 0, sizeof *stat);
  if (flag != STATFLAG_NONAME) {
    // Room for the terminator as well. Any flag other than STATFLAG_NONAME gets a copy.
    auto* copy = static_cast<OLECHAR*>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
    if (copy == nullptr) return STG_E_INSUFFICIENTMEMORY;
    std::memcpy(copy, name.data(), name.size() * sizeof(OLECHAR));
    copy[name.size()] = 0;
    stat->pwcsName = copy;
  }
  stat->type = entry.type == kTypeStream ? STGTY_STREAM : STGTY_STORAGE;
  // Storages report a size of 0, whatever their entry's size field holds.
  stat->cbSize.QuadPart = entry.type == kTypeStream ? entry.size : 0;
  // The 64-bit time is split into its low 32 bits, then its high 32 bits.
  stat->mtime = {static_cast<DWORD>(entry.modifiedTime),
                 static_cast<DWORD>(entry.modifiedTime >> 32)};
  stat->ctime = {static_cast<DWORD>(entry.creationTime),
                 static_cast<DWORD>(entry.creationTime >> 32)};
  stat->grfMode = mode;
  stat->clsid = entry.clsid;
  stat->grfStateBits = entry.stateBits;
  return S_OK;
}

StorageObject::StorageObject(FileRef file, std::uint32_t id, DWORD mode)
    : file_(std::move(file)), id_(id), mode_(mode) {
  // While marked open, FindChild and DestroyElement on the parent refuse this entry; the
  // destructor clears the mark.
  file_->MarkOpen(id_);
}

StorageObject::~StorageObject() { file_->MarkClosed(id_); }

HRESULT StorageObject::CanChange() const {
  // Refused when this object or the whole file is read-only; otherwise the file's recorded failure
  // state decides, so after a failed write no further change is made.
  if (!WantsWrite(mode_) || !file_->Writable()) return STG_E_ACCESSDENIED;
  return file_->failure();
}

HRESULT StorageObject::CheckChildMode(DWORD mode) const {
  // Access value 3 combines write and read-write and names no defined access.
  if ((mode & kAccessMask) == kAccessMask) return STG_E_INVALIDFLAG;
  if ((mode & kShareMask) != STGM_SHARE_EXCLUSIVE) return STG_E_INVALIDFLAG;
  if (mode & STGM_TRANSACTED) return STG_E_INVALIDFLAG;
  // A writable child may only be opened under a writable storage of a writable file.
  if (WantsWrite(mode) && (!WantsWrite(mode_) || !file_->Writable())) return STG_E_ACCESSDENIED;
  return S_OK;
}

HRESULT StorageObject::PrepareCreate(const std::u16string& name, DWORD mode, std::uint8_t type,
                                     std::uint32_t* id) {
  HRESULT hr = CanChange();
  if (FAILED(hr)) return hr;
  *id = file_->Find(id_, name);
  // A new name: CreateElement adds the entry and sets *id.
  if (*id == kNoStream) return file_->CreateElement(id_, name, type, id);
  if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
  // Replacing would empty or remove an element that is open at or below it.
  if (file_->SubtreeHasOpen(*id)) return STG_E_ACCESSDENIED;
  if (type == kTypeStream && file_->Entry(*id).type == kTypeStream) {
    // A replaced stream keeps its entry, starts empty and takes the name it was created with
    // (the same name but for letter case, so its place in the tree stays).
    if (file_->Entry(*id).name != name) file_->dir().Edit(*id).name = name;
    StreamChain chain;
    return file_->SetStreamSize(*id, &chain, 0);
  }
  // Every other pairing (a storage over a stream, a stream over a storage, a storage over a
  // storage) destroys the old element with its subtree and makes a fresh entry.
  hr = file_->DestroyElement(id_, *id);
  if (FAILED(hr)) return hr;
  return file_->CreateElement(id_, name, type, id);
}

HRESULT StorageObject::CreateChild(const OLECHAR* name, DWORD mode, std::uint8_t type,
                                   std::uint32_t* id) {
  std::u16string checked;
  // Name, then mode, then the file: the first failure is returned, and nothing in the file changes
  // before PrepareCreate.
  HRESULT hr = CheckElementName(name, &checked);
  if (SUCCEEDED(hr)) hr = CheckChildMode(mode);
  if (SUCCEEDED(hr)) hr = PrepareCreate(checked, mode, type, id);
  return hr;
}

HRESULT StorageObject::FindChild(const OLECHAR* name, DWORD mode, std::uint8_t type,
                                 std::uint32_t* id) const {
  std::u16string checked;
  HRESULT hr = CheckElementName(name, &checked);
  if (SUCCEEDED(hr)) hr = CheckChildMode(mode);
  if (FAILED(hr)) return hr;
  *id = file_->Find(id_, checked);
  // An element of the other type counts as missing, so opening a storage's name as a stream gives
  // STG_E_FILENOTFOUND.
  if (*id == kNoStream || file_->Entry(*id).type != type) return STG_E_FILENOTFOUND;
  // An element already open elsewhere can't be opened again until its last reference is released.
  return file_->IsOpen(*id) ? STG_E_ACCESSDENIED : S_OK;
}

HRESULT StorageObject::MakeStream(std::uint32_t id, DWORD mode, IStream** out) {
  StreamChain chain;
  HRESULT hr = file_->LoadChain(id, &chain);  // a damaged chain is told at the open
  if (FAILED(hr)) return hr;
  *out = new StreamObject(file_, id, mode, std::move(chain));
  return S_OK;
}

HRESULT StorageObject::CreateStream(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStream** out) {
  if (out == nullptr) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  std::uint32_t id = kNoStream;
  HRESULT hr = CreateChild(name, mode, kTypeStream, &id);
  // When MakeStream fails here, the element made or emptied by CreateChild stays in the file.
  return FAILED(hr) ? hr : MakeStream(id, mode, out);
}

HRESULT StorageObject::OpenStream(const OLECHAR* name, void*, DWORD mode, DWORD, IStream** out) {
  if (out == nullptr) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  std::uint32_t id = kNoStream;
  HRESULT hr = FindChild(name, mode, kTypeStream, &id);
  return FAILED(hr) ? hr : MakeStream(id, mode, out);
}

HRESULT StorageObject::CreateStorage(const OLECHAR* name, DWORD mode, DWORD, DWORD,
                                     IStorage** out) {
  if (out == nullptr) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  std::uint32_t id = kNoStream;
  HRESULT hr = CreateChild(name, mode, kTypeStorage, &id);
  if (SUCCEEDED(hr)) *out = new StorageObject(file_, id, mode);
  return hr;
}

HRESULT StorageObject::OpenStorage(const OLECHAR* name, IStorage*, DWORD mode, SNB, DWORD,
                                   IStorage** out) {
  if (out == nullptr) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  std::uint32_t id = kNoStream;
  HRESULT hr = FindChild(name, mode, kTypeStorage, &id);
  if (SUCCEEDED(hr)) *out = new StorageObject(file_, id, mode);
  return hr;
}

HRESULT StorageObject::DestroyElement(const OLECHAR* name) {
  std::u16string checked;
  HRESULT hr = CheckElementName(name, &checked);
  if (SUCCEEDED(hr)) hr = CanChange();
  if (FAILED(hr)) return hr;
  std::uint32_t id = file_->Find(id_, checked);
  if (id == kNoStream) return STG_E_FILENOTFOUND;
  // The whole subtree is checked, because destroying an element removes everything below it.
  if (file_->SubtreeHasOpen(id)) return STG_E_ACCESSDENIED;
  return file_->DestroyElement(id_, id);
}

HRESULT StorageObject::EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) {
  if (out == nullptr) return STG_E_INVALIDPOINTER;
  std::vector<std::uint32_t> ids;
  file_->dir().Children(id_, &ids);
  std::vector<DirEntry> elements;
  elements.reserve(ids.size());
  // The entries are copied now, so the enumerator shows the children as they were at this call,
  // whatever changes later.
  for (std::uint32_t id : ids) elements.push_back(file_->Entry(id));
  *out = new EnumObject(std::move(elements));
  return S_OK;
}

HRESULT StorageObject::Commit(DWORD) {
  // Any storage of the file commits the whole file: there is one header to switch.
  return file_->Writable() ? file_->Commit() : S_OK;
}

HRESULT StorageObject::Stat(STATSTG* stat, DWORD flag) {
  const DirEntry& entry = file_->Entry(id_);
  // Entry 0 is the root, which reports the file's path (held as UTF-8) instead of its entry's
  // name.
  if (id_ != 0) return FillStat(entry, entry.name, mode_, flag, stat);
  return FillStat(entry, AnsiToWide(file_->path, CP_UTF8), mode_, flag, stat);
}

HRESULT StorageObject::CopyTo(DWORD, const IID*, SNB, IStorage* dest) {
  if (dest == nullptr) return STG_E_INVALIDPOINTER;
  // Copying into itself or below itself would never end.
  auto* same = dynamic_cast<StorageObject*>(dest);
  // Only a destination of this class in the same file is checked; any other goes straight to
  // CopyTree.
  if (same != nullptr && same->file() == file()) {
    std::uint32_t target = same->id();
    // Refused when the destination is this storage itself or lies anywhere below it.
    if (file_->AnyInSubtree(id_, [target](std::uint32_t id) { return id == target; }))
      return STG_E_ACCESSDENIED;
  }
  return CopyTree(file_.get(), id_, dest);
}

}  // namespace cfb
