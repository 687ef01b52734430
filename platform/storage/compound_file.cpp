#include "platform/storage/compound_file.h"

#include <unistd.h>

#include <algorithm>

namespace cfb {

CompoundFile::CompoundFile(std::unique_ptr<Backing> backing, const Header& header)
    : backing_(std::move(backing)),
      header_(header),
      fat_(header.SectorSize() / 4),
      miniFat_(header.SectorSize() / 4),
      dir_(header.SectorSize() / static_cast<std::uint32_t>(kDirEntrySize)) {}

CompoundFile::~CompoundFile() {
  backing_.reset();  // closes the file and drops its lock
  if (deleteOnRelease && !path.empty()) unlink(path.c_str());
}

HRESULT CompoundFile::Create(std::unique_ptr<Backing> backing, std::unique_ptr<CompoundFile>* out) {
  Header header;
  header.difat.fill(kFreeSect);
  std::unique_ptr<CompoundFile> file(new CompoundFile(std::move(backing), header));
  file->fat_.Extend();
  file->fat_.Set(0, kFatSect);
  file->fatSectors_.push_back(0);
  file->sectorLimit_ = 1;
  std::uint32_t root = kNoStream;
  HRESULT hr = file->AllocateEntry(&root);
  if (FAILED(hr)) return hr;
  DirEntry& e = file->dir_.Edit(root);
  e.name = u"Root Entry";
  e.type = kTypeRoot;
  e.color = kBlack;
  e.start = kEndOfChain;
  file->dir_.MarkNewStorage(root);
  file->difatDirty_ = true;
  hr = file->Flush();
  if (FAILED(hr)) return hr;
  *out = std::move(file);
  return S_OK;
}

HRESULT CompoundFile::Open(std::unique_ptr<Backing> backing, std::unique_ptr<CompoundFile>* out) {
  std::uint8_t bytes[kHeaderSize];
  if (backing->Size() < sizeof kSignature) return STG_E_FILEALREADYEXISTS;
  HRESULT hr = backing->Read(0, bytes, sizeof bytes);
  if (FAILED(hr)) return hr;
  Header header;
  hr = DecodeHeader(bytes, &header);
  if (FAILED(hr)) return hr;
  if (backing->Size() < header.SectorSize()) return STG_E_INVALIDHEADER;
  std::unique_ptr<CompoundFile> file(new CompoundFile(std::move(backing), header));
  std::copy(bytes, bytes + kHeaderSize, file->writtenHeader_.begin());
  hr = file->Load();
  if (FAILED(hr)) return hr;
  *out = std::move(file);
  return S_OK;
}

HRESULT CompoundFile::Load() {
  std::uint64_t size = backing_->Size();
  std::uint64_t sectors = (size - SectorSize() + SectorSize() - 1) >> header_.sectorShift;
  sectorLimit_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors, kMaxRegSect));
  HRESULT hr = LoadFatSectorList();
  if (SUCCEEDED(hr)) hr = LoadFat();
  if (SUCCEEDED(hr)) hr = LoadDirectory();
  if (SUCCEEDED(hr)) hr = LoadMiniFat();
  return hr;
}

HRESULT CompoundFile::ReadSector(std::uint32_t id, std::uint8_t* bytes) {
  if (id >= sectorLimit_) return STG_E_DOCFILECORRUPT;
  return backing_->Read(SectorOffset(id), bytes, SectorSize());
}

HRESULT CompoundFile::WriteSector(std::uint32_t id, const std::uint8_t* bytes) {
  return backing_->Write(SectorOffset(id), bytes, SectorSize());
}

HRESULT CompoundFile::LoadDirectory() {
  HRESULT hr = fat_.Walk(header_.firstDirSector, sectorLimit_, UINT64_MAX, &dirChain_);
  if (FAILED(hr)) return hr;
  if (dirChain_.empty()) return STG_E_DOCFILECORRUPT;
  std::vector<std::uint8_t> bytes(SectorSize());
  for (std::uint32_t id : dirChain_) {
    hr = ReadSector(id, bytes.data());
    if (FAILED(hr)) return hr;
    dir_.AppendSector(bytes.data(), IsVersion3());
  }
  (void)dir_.TakeDirty();
  return dir_.Check();
}

HRESULT CompoundFile::Flush() {
  // After a failure nothing more is written: the file keeps its last complete state. The file
  // grows before any table names its new sectors, so a file that can't grow is left as it was.
  if (FAILED(failure_)) return failure_;
  HRESULT hr = backing_->GrowTo(SectorOffset(sectorLimit_));
  if (FAILED(hr)) {
    failure_ = hr;
    return hr;
  }
  std::vector<std::uint8_t> bytes(SectorSize());
  for (std::uint32_t k : miniFat_.TakeDirty()) {
    miniFat_.EncodeSector(k, bytes.data());
    if (SUCCEEDED(hr)) hr = WriteSector(miniFatChain_[k], bytes.data());
  }
  for (std::uint32_t k : dir_.TakeDirty()) {
    dir_.EncodeSector(k, bytes.data());
    if (SUCCEEDED(hr)) hr = WriteSector(dirChain_[k], bytes.data());
  }
  for (std::uint32_t k : fat_.TakeDirty()) {
    fat_.EncodeSector(k, bytes.data());
    if (SUCCEEDED(hr)) hr = WriteSector(fatSectors_[k], bytes.data());
  }
  if (SUCCEEDED(hr) && difatDirty_) {
    hr = WriteDifat();
    difatDirty_ = false;
  }
  if (SUCCEEDED(hr)) hr = WriteHeader();
  if (FAILED(hr)) failure_ = hr;
  return hr;
}

HRESULT CompoundFile::AllocateEntry(std::uint32_t* id) {
  *id = dir_.TakeFree();
  if (*id != kNoStream) return S_OK;
  HRESULT hr = AppendToChain(&dirChain_);
  if (FAILED(hr)) return hr;
  dir_.Extend();
  *id = dir_.TakeFree();
  return S_OK;
}

HRESULT CompoundFile::CreateElement(std::uint32_t storage, const std::u16string& name,
                                    std::uint8_t type, std::uint32_t* id) {
  HRESULT hr = AllocateEntry(id);
  if (FAILED(hr)) return hr;
  DirEntry& e = dir_.Edit(*id);
  e = DirEntry();
  e.name = name;
  e.type = type;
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
