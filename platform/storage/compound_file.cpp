/*
 * Creates or opens one compound file engine, loads its tables, and adds and removes directory
 * elements. Create builds a root entry and commits at once. Open decodes the header, then Load
 * walks the FAT sector list, the directory and the mini FAT; for a writable file it also loads the
 * whole tables and pins every sector the header reaches. Element changes only edit the in-memory
 * directory and tables, and the destructor commits them unless the file is deleted on release.
 * ReadSectors and WriteData are the shared paths to the backing, and WriteData records a failure
 * so that every later Commit returns it.
 */
#include "platform/storage/compound_file.h"

#include <unistd.h>

#include <algorithm>

#include "platform/storage/file_events.h"

namespace cfb {

CompoundFile::CompoundFile(std::unique_ptr<Backing> backing, const Header& header)
    : backing_(std::move(backing)),
      header_(header),
      fat_(header.SectorSize() / 4),
      miniFat_(header.SectorSize() / 4),
      dir_(header.SectorSize() / static_cast<std::uint32_t>(kDirEntrySize)) {}

CompoundFile::~CompoundFile() {
  // Releasing the file ends the operation: what it changed becomes the committed state.
  if (backing_->Writable() && !deleteOnRelease) CloseCommit();
  backing_.reset();  // closes the file and drops its lock
  // The file is unlinked only after the backing is reset, so its handle is closed and its lock
  // dropped first.
  if (deleteOnRelease && !path.empty()) {
    NoteFileEvent(FileEvent::kUnlink);
    unlink(path.c_str());
  }
}

HRESULT CompoundFile::Create(std::unique_ptr<Backing> backing, std::unique_ptr<CompoundFile>* out) {
  Header header;
  header.difat.fill(kFreeSect);
  // The constructor is private, so make_unique can't reach it.
  std::unique_ptr<CompoundFile> file(new CompoundFile(std::move(backing), header));
  std::uint32_t root = kNoStream;
  // A fresh directory has no free entry, so AllocateEntry extends it; the new directory sector
  // stays unplaced until the Commit below places it.
  file->AllocateEntry(&root);
  DirEntry& e = file->dir_.Edit(root);
  e.name = u"Root Entry";
  e.type = kTypeRoot;
  e.color = kBlack;
  e.start = kEndOfChain;
  file->dir_.MarkNewStorage(root);
  HRESULT hr = file->Commit();
  if (FAILED(hr)) return hr;
  *out = std::move(file);
  return S_OK;
}

HRESULT CompoundFile::Open(std::unique_ptr<Backing> backing, std::unique_ptr<CompoundFile>* out) {
  std::uint8_t bytes[kHeaderSize];
  // A file too short to hold the signature is refused before anything is read.
  if (backing->Size() < sizeof kSignature) return STG_E_FILEALREADYEXISTS;
  HRESULT hr = backing->Read(0, bytes, sizeof bytes);
  if (FAILED(hr)) return hr;
  Header header;
  hr = DecodeHeader(bytes, &header);
  if (FAILED(hr)) return hr;
  // This guarantees size is at least one sector, so the subtraction in Load can't wrap.
  if (backing->Size() < header.SectorSize()) return STG_E_INVALIDHEADER;
  std::unique_ptr<CompoundFile> file(new CompoundFile(std::move(backing), header));
  // Seeding writtenHeader_ with the bytes on disk lets WriteHeader skip rewriting a header that
  // hasn't changed.
  std::copy(bytes, bytes + kHeaderSize, file->writtenHeader_.begin());
  hr = file->Load();
  if (FAILED(hr)) return hr;
  *out = std::move(file);
  return S_OK;
}

HRESULT CompoundFile::Load() {
  std::uint64_t size = backing_->Size();
  openedSize_ = size;
  // Skips the header sector and rounds a partial last sector up: size 1636 with 512-byte sectors
  // gives (1636 - 512 + 511) >> 9 = 3.
  std::uint64_t sectors = (size - SectorSize() + SectorSize() - 1) >> header_.sectorShift;
  sectorLimit_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors, kMaxRegSect));
  HRESULT hr = LoadFatSectorList();
  if (SUCCEEDED(hr)) {
    tablesWhole_ = false;
    fat_.Defer(static_cast<std::uint32_t>(fatSectors_.size()));
    hr = LoadDirectory();
  }
  if (SUCCEEDED(hr)) hr = LoadMiniFat();
  if (FAILED(hr)) return hr;
  committedFatSectors_ = fatSectors_;
  committedDifatSectors_ = difatSectors_;
  if (!Writable()) return S_OK;  // reading needs only the table sectors its chains reach
  hr = LoadWholeTables();
  if (FAILED(hr)) return hr;
  // Everything the header reaches stays untouched until the next commit: what the FAT marks in
  // use, and the chains as walked (a damaged FAT may end a chain on a sector it calls free).
  fat_.PinInUse();
  for (const auto* chain : {&fatSectors_, &difatSectors_, &dirChain_, &miniFatChain_, &miniStream_})
    PinChain(*chain);
  return S_OK;
}

HRESULT CompoundFile::ReadSectors(const std::vector<std::uint32_t>& ids,
                                  std::vector<std::uint8_t>* bytes) {
  bytes->resize(ids.size() * static_cast<std::size_t>(SectorSize()));
  std::size_t i = 0;
  while (i < ids.size()) {
    std::size_t run = 1;
    while (i + run < ids.size() && ids[i + run] == ids[i] + run) ++run;
    // The run is consecutive, so checking its first and last id against sectorLimit_ bounds every
    // sector in it.
    if (ids[i] >= sectorLimit_ || ids[i + run - 1] >= sectorLimit_) return STG_E_DOCFILECORRUPT;
    HRESULT hr =
        backing_->Read(SectorOffset(ids[i]), bytes->data() + i * SectorSize(), run * SectorSize());
    if (FAILED(hr)) return hr;
    i += run;
  }
  return S_OK;
}

HRESULT CompoundFile::WriteData(std::uint64_t offset, const void* bytes, std::size_t count) {
  HRESULT hr = backing_->Reserve(offset + count);
  if (SUCCEEDED(hr)) hr = backing_->Write(offset, bytes, count);
  if (FAILED(hr)) failure_ = hr;
  return hr;
}

HRESULT CompoundFile::LoadDirectory() {
  // UINT64_MAX sets no length limit from a stream size; the directory's length comes from the
  // chain alone.
  HRESULT hr = WalkFat(header_.firstDirSector, UINT64_MAX, &dirChain_);
  if (FAILED(hr)) return hr;
  if (dirChain_.empty()) return STG_E_DOCFILECORRUPT;
  std::vector<std::uint8_t> bytes;
  hr = ReadSectors(dirChain_, &bytes);
  if (FAILED(hr)) return hr;
  // A writer's first new entries fit without moving every entry.
  dir_.Reserve(static_cast<std::uint32_t>(dirChain_.size()) + (Writable() ? 1 : 0));
  for (std::size_t k = 0; k < dirChain_.size(); ++k)
    dir_.AppendSector(bytes.data() + k * SectorSize(), IsVersion3());
  // Loaded sectors must not count as changes, or HasChanges would be true and the first commit
  // would rewrite the whole directory.
  dir_.ClearDirty();
  return dir_.Check();
}

void CompoundFile::AllocateEntry(std::uint32_t* id) {
  *id = dir_.TakeFree();
  if (*id != kNoStream) return;
  // The sector is placed at the commit, with the directory's other new sectors.
  dir_.Extend();
  // The new sector's place is kUnplaced, which CollectSlots picks up at the next commit.
  dirChain_.push_back(kUnplaced);
  *id = dir_.TakeFree();
}

HRESULT CompoundFile::CreateElement(std::uint32_t storage, const std::u16string& name,
                                    std::uint8_t type, std::uint32_t* id) {
  AllocateEntry(id);
  DirEntry& e = dir_.Edit(*id);
  e = DirEntry();
  e.name = name;
  e.type = type;
  // A new stream starts with an empty chain (kEndOfChain); other types start at 0.
  e.start = type == kTypeStream ? kEndOfChain : 0;
  dir_.Insert(storage, *id);
  if (type == kTypeStorage) dir_.MarkNewStorage(*id);
  return S_OK;
}

void CompoundFile::FreeStreamSectors(std::uint32_t id) {
  StreamChain chain;
  if (FAILED(LoadChain(id, &chain))) return;  // a damaged chain is left alone
  (chain.mini ? miniFat_ : fat_).Truncate(&chain.sectors, 0);
}

HRESULT CompoundFile::DestroyElement(std::uint32_t storage, std::uint32_t id) {
  // The element is unlinked from its parent's tree first; the loop then frees stream sectors and
  // releases each entry, collecting a storage's children before releasing it.
  dir_.Remove(storage, id);
  std::vector<std::uint32_t> pending{id};
  std::vector<std::uint32_t> children;
  while (!pending.empty()) {
    std::uint32_t node = pending.back();
    pending.pop_back();
    if (dir_.at(node).type == kTypeStream) FreeStreamSectors(node);
    if (dir_.at(node).type == kTypeStorage) {
      dir_.Children(node, &children);
      pending.insert(pending.end(), children.begin(), children.end());
    }
    dir_.Release(node);
  }
  return S_OK;
}

// A depth-first walk with an explicit stack that stops at the first element for which test holds.
bool CompoundFile::AnyInSubtree(std::uint32_t id,
                                const std::function<bool(std::uint32_t)>& test) const {
  std::vector<std::uint32_t> pending{id};
  std::vector<std::uint32_t> children;
  while (!pending.empty()) {
    std::uint32_t node = pending.back();
    pending.pop_back();
    if (test(node)) return true;
    if (!dir_.at(node).IsStorage()) continue;
    dir_.Children(node, &children);
    pending.insert(pending.end(), children.begin(), children.end());
  }
  return false;
}

}  // namespace cfb
