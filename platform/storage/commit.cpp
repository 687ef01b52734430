// The atomic commit: placing the changed table sectors where no committed sector is, writing
// them, then the header.
#include <algorithm>
#include <array>

#include "platform/storage/compound_file.h"

namespace cfb {
namespace {

// Each round places what the previous one made dirty (a moved FAT sector changes the FAT); a
// handful of rounds always settles.
constexpr int kMaxPlacementRounds = 64;

// A commit moves only the table sectors it changed, so a file committed many times in small
// steps ends up with its tables in as many runs, and every open reads them one run at a time.
// Past this many runs (or one per 8 sectors of a large table) a commit moves the whole table
// into its one appended run.
constexpr std::size_t kMaxTableRuns = 16;

bool Scattered(const std::vector<std::uint32_t>& chain) {
  std::size_t runs = 0;
  for (std::size_t i = 0; i < chain.size(); ++i)
    if (i == 0 || chain[i] != chain[i - 1] + 1) ++runs;
  return runs > std::max(kMaxTableRuns, chain.size() / 8);
}

}  // namespace

bool CompoundFile::HasChanges() const {
  return dataWritten_ || !fat_.dirty().empty() || !miniFat_.dirty().empty() ||
         !dir_.dirty().empty() || difatSectors_.size() != DifatSectorsNeeded();
}

HRESULT CompoundFile::Commit() {
  if (FAILED(failure_)) return failure_;
  if (!backing_->Writable() || !HasChanges()) return S_OK;
  HRESULT hr = PlaceTables();
  // The space for every new sector is taken before the first table is written.
  if (SUCCEEDED(hr)) hr = backing_->Reserve(SectorOffset(fat_.End()));
  if (SUCCEEDED(hr)) hr = WriteTables();
  if (SUCCEEDED(hr)) hr = backing_->Sync();
  if (SUCCEEDED(hr)) hr = WriteHeader();
  if (SUCCEEDED(hr)) hr = backing_->Sync();
  if (FAILED(hr)) {
    failure_ = hr;
    return hr;
  }
  committedFatSectors_ = fatSectors_;
  committedDifatSectors_ = difatSectors_;
  fat_.PinInUse();
  fat_.ClearDirty();
  miniFat_.ClearDirty();
  dir_.ClearDirty();
  dataWritten_ = false;
  pinnedCache_.clear();
  return S_OK;
}

void CompoundFile::CloseCommit() {
  if (FAILED(Commit())) return;
  // The space reserved ahead and not used goes back; the file never gets shorter than it was.
  std::uint64_t keep = std::max(openedSize_, SectorOffset(fat_.End()));
  if (backing_->Size() > keep) (void)backing_->Trim(keep);
}

void CompoundFile::CollectSlots(std::vector<std::uint32_t>* sectors, const DirtySet& dirty,
                                std::vector<TableSlot>* slots) const {
  for (std::uint32_t k : dirty.Sorted()) {
    if (k >= sectors->size()) continue;
    std::uint32_t id = (*sectors)[k];
    if (id == kUnplaced || fat_.Pinned(id)) slots->push_back({sectors, k});
  }
}

void CompoundFile::CollectDifatSlots(std::vector<TableSlot>* slots) {
  std::size_t needed = DifatSectorsNeeded();
  while (difatSectors_.size() > needed) {
    if (difatSectors_.back() != kUnplaced) fat_.Set(difatSectors_.back(), kFreeSect);
    difatSectors_.pop_back();
  }
  while (difatSectors_.size() < needed) difatSectors_.push_back(kUnplaced);
  std::vector<std::uint8_t> now(SectorSize());
  std::vector<std::uint8_t> then(SectorSize());
  for (std::size_t j = 0; j < difatSectors_.size(); ++j) {
    std::uint32_t id = difatSectors_[j];
    if (id == kUnplaced) {
      slots->push_back({&difatSectors_, j});
      continue;
    }
    if (!fat_.Pinned(id)) continue;
    EncodeDifatSector(fatSectors_, difatSectors_, j, now.data());
    EncodeDifatSector(committedFatSectors_, committedDifatSectors_, j, then.data());
    if (now != then) slots->push_back({&difatSectors_, j});
  }
}

void CompoundFile::LinkChain(const std::vector<std::uint32_t>& chain) {
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (chain[i] == kUnplaced) continue;
    std::uint32_t next = i + 1 < chain.size() ? chain[i + 1] : kEndOfChain;
    fat_.Set(chain[i], next == kUnplaced ? kEndOfChain : next);
  }
}

void CompoundFile::MarkTableSectors() {
  for (std::uint32_t id : fatSectors_)
    if (id != kUnplaced) fat_.Set(id, kFatSect);
  for (std::uint32_t id : difatSectors_)
    if (id != kUnplaced) fat_.Set(id, kDifSect);
  LinkChain(dirChain_);
  LinkChain(miniFatChain_);
}

HRESULT CompoundFile::PlaceTables() {
  ReleaseMiniReserve();
  if (Scattered(dirChain_))
    for (std::uint32_t k = 0; k < dirChain_.size(); ++k) dir_.Edit(k * dir_.perSector());
  if (Scattered(miniFatChain_))
    for (std::uint32_t k = 0; k < miniFatChain_.size(); ++k) miniFat_.Touch(k);
  if (Scattered(fatSectors_))
    for (std::uint32_t k = 0; k < fatSectors_.size(); ++k) fat_.Touch(k);
  for (int round = 0; round < kMaxPlacementRounds; ++round) {
    MarkTableSectors();
    std::vector<TableSlot> slots;
    CollectSlots(&dirChain_, dir_.dirty(), &slots);
    CollectSlots(&miniFatChain_, miniFat_.dirty(), &slots);
    CollectSlots(&fatSectors_, fat_.dirty(), &slots);
    CollectDifatSlots(&slots);
    if (slots.empty()) return S_OK;
    // One run appended after everything in use or pinned: the tables stay contiguous.
    std::uint32_t first = fat_.End();
    if (first > kMaxRegSect - slots.size() - fat_.perSector()) return STG_E_MEDIUMFULL;
    while (fat_.size() < first + slots.size()) GrowFat();
    for (std::size_t i = 0; i < slots.size(); ++i) {
      std::uint32_t id = first + static_cast<std::uint32_t>(i);
      if (slots[i].id() != kUnplaced) fat_.Set(slots[i].id(), kFreeSect);
      fat_.Set(id, kEndOfChain);
      slots[i].id() = id;
    }
    sectorLimit_ = std::max(sectorLimit_, first + static_cast<std::uint32_t>(slots.size()));
  }
  return STG_E_DOCFILECORRUPT;
}

HRESULT CompoundFile::WriteTables() {
  enum Kind : std::uint8_t { kDir, kMiniFat, kFat, kDifat };
  struct Piece {
    std::uint32_t sector;
    Kind kind;
    std::uint32_t index;
  };
  std::vector<Piece> pieces;
  for (std::uint32_t k : dir_.dirty().Sorted()) pieces.push_back({dirChain_[k], kDir, k});
  for (std::uint32_t k : miniFat_.dirty().Sorted())
    pieces.push_back({miniFatChain_[k], kMiniFat, k});
  for (std::uint32_t k : fat_.dirty().Sorted()) pieces.push_back({fatSectors_[k], kFat, k});
  for (std::size_t j = 0; j < difatSectors_.size(); ++j)
    if (!fat_.Pinned(difatSectors_[j]))
      pieces.push_back({difatSectors_[j], kDifat, static_cast<std::uint32_t>(j)});
  std::sort(pieces.begin(), pieces.end(),
            [](const Piece& a, const Piece& b) { return a.sector < b.sector; });
  std::vector<std::uint8_t> run;
  std::size_t i = 0;
  while (i < pieces.size()) {
    std::size_t n = 1;
    while (i + n < pieces.size() && pieces[i + n].sector == pieces[i].sector + n) ++n;
    run.resize(n * SectorSize());
    for (std::size_t j = 0; j < n; ++j) {
      const Piece& p = pieces[i + j];
      std::uint8_t* bytes = run.data() + j * SectorSize();
      switch (p.kind) {
        case kDir:
          dir_.EncodeSector(p.index, bytes);
          break;
        case kMiniFat:
          miniFat_.EncodeSector(p.index, bytes);
          break;
        case kFat:
          fat_.EncodeSector(p.index, bytes);
          break;
        case kDifat:
          EncodeDifatSector(fatSectors_, difatSectors_, p.index, bytes);
          break;
      }
    }
    HRESULT hr = WriteData(SectorOffset(pieces[i].sector), run.data(), run.size());
    if (FAILED(hr)) return hr;
    i += n;
  }
  return S_OK;
}

HRESULT CompoundFile::WriteHeader() {
  header_.fatSectorCount = static_cast<std::uint32_t>(fatSectors_.size());
  for (std::size_t i = 0; i < kHeaderDifatCount; ++i)
    header_.difat[i] = i < fatSectors_.size() ? fatSectors_[i] : kFreeSect;
  header_.firstDifatSector = difatSectors_.empty() ? kEndOfChain : difatSectors_[0];
  header_.difatSectorCount = static_cast<std::uint32_t>(difatSectors_.size());
  header_.firstDirSector = dirChain_.empty() ? kEndOfChain : dirChain_[0];
  header_.dirSectorCount = IsVersion3() ? 0 : static_cast<std::uint32_t>(dirChain_.size());
  header_.firstMiniFatSector = miniFatChain_.empty() ? kEndOfChain : miniFatChain_[0];
  header_.miniFatSectorCount = static_cast<std::uint32_t>(miniFatChain_.size());
  std::array<std::uint8_t, kHeaderSize> bytes;
  EncodeHeader(header_, bytes.data());
  if (bytes == writtenHeader_) return S_OK;
  HRESULT hr = backing_->Write(0, bytes.data(), bytes.size());
  if (SUCCEEDED(hr)) writtenHeader_ = bytes;
  return hr;
}

}  // namespace cfb
