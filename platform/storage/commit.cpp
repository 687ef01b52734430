// The atomic commit: placing the changed table sectors where no committed sector is, writing
// them, then the header.
#include <algorithm>
#include <array>

#include "platform/storage/compound_file.h"

namespace cfb {
namespace {

// Table sectors placed at once from this many on go in runs of at least this many sectors (an
// open reads a table in runs of up to 32 sectors); fewer take single free sectors.
constexpr std::size_t kTableRunSectors = 32;

// A commit moves only the table sectors it changed, so a file committed many times in small
// steps ends up with its tables in as many runs, and every open reads them one run at a time.
// Past this many runs (or one per 8 sectors of a large table) a commit moves the whole table
// into few runs (see PlaceSlots).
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
  // A scattered table is gathered once as many of its sectors moved since it was last gathered
  // as it has: a file committed after every small change would otherwise rewrite its whole FAT
  // every few commits.
  const std::array<std::vector<std::uint32_t>*, kGatheredTables> chains{&dirChain_, &miniFatChain_,
                                                                        &fatSectors_};
  std::array<bool, kGatheredTables> gathered{};
  for (std::size_t t = 0; t < kGatheredTables; ++t) {
    const std::vector<std::uint32_t>& chain = *chains[t];
    gathered[t] = movedSinceGather_[t] >= chain.size() && Scattered(chain);
    for (std::uint32_t k = 0; gathered[t] && k < chain.size(); ++k) {
      if (t == 0) dir_.Edit(k * dir_.perSector());
      if (t == 1) miniFat_.Touch(k);
      if (t == 2) fat_.Touch(k);
    }
  }
  // Each round places what the previous one made dirty (a moved FAT sector changes the FAT
  // entries of its old and new places), and at least one sector for good: a placed sector is
  // neither pinned nor unplaced, so it is never collected again. The FAT grows by a sector per
  // 128 placed at most, so twice the table sectors bound the rounds; a cascade through many FAT
  // sectors of a large file is no damage.
  const std::size_t maxRounds =
      2 * (dirChain_.size() + miniFatChain_.size() + fatSectors_.size() + difatSectors_.size()) +
      64;
  for (std::size_t round = 0; round < maxRounds; ++round) {
    MarkTableSectors();
    std::vector<TableSlot> slots;
    CollectSlots(&dirChain_, dir_.dirty(), &slots);
    CollectSlots(&miniFatChain_, miniFat_.dirty(), &slots);
    CollectSlots(&fatSectors_, fat_.dirty(), &slots);
    CollectDifatSlots(&slots);
    if (slots.empty()) {
      for (std::size_t t = 0; t < kGatheredTables; ++t)
        if (gathered[t]) movedSinceGather_[t] = 0;
      return S_OK;
    }
    HRESULT hr = PlaceSlots(slots);
    if (FAILED(hr)) return hr;
    for (const TableSlot& slot : slots)
      for (std::size_t t = 0; t < kGatheredTables; ++t)
        if (slot.list == chains[t]) ++movedSinceGather_[t];
  }
  return STG_E_DOCFILECORRUPT;
}

std::uint32_t CompoundFile::HomeOf(const TableSlot& slot) const {
  const std::vector<std::uint32_t>& list = *slot.list;
  const std::size_t k = slot.index;
  auto free = [this](std::uint32_t id) { return id < fat_.size() && fat_.Available(id); };
  if (k > 0 && list[k - 1] < kMaxRegSect && free(list[k - 1] + 1)) return list[k - 1] + 1;
  if (k + 1 < list.size() && list[k + 1] - 1 < kMaxRegSect && free(list[k + 1] - 1))
    return list[k + 1] - 1;
  return kUnplaced;
}

// Table sectors go where no sector is in use or pinned, so the places the last commit freed are
// taken again and a file committed after every small change keeps the size of its content. A
// sector goes home first (see HomeOf), else to the lowest free sector; many at once (a new or
// gathered table) take free runs of at least kTableRunSectors, so the table stays in few runs,
// and the rest one run appended at the end.
HRESULT CompoundFile::PlaceSlots(const std::vector<TableSlot>& slots) {
  std::vector<std::uint32_t> old(slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) old[i] = slots[i].id();
  auto place = [&](std::size_t i, std::uint32_t id) {
    fat_.Set(id, kEndOfChain);
    slots[i].id() = id;
    sectorLimit_ = std::max(sectorLimit_, id + 1);
  };
  if (slots.size() < kTableRunSectors) {
    // Homes first, before other sectors take them.
    std::vector<std::size_t> rest;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      std::uint32_t home = HomeOf(slots[i]);
      if (home != kUnplaced)
        place(i, home);
      else
        rest.push_back(i);
    }
    for (std::size_t i : rest) {
      std::uint32_t id = HomeOf(slots[i]);
      if (id == kUnplaced) {
        HRESULT hr = AllocateSector(&id);
        if (FAILED(hr)) return hr;
      }
      place(i, id);
    }
  } else {
    const std::uint32_t end = fat_.End();
    std::size_t next = 0;
    std::uint32_t at = 0;
    while (at < end && next < slots.size()) {
      if (!fat_.Available(at)) {
        ++at;
        continue;
      }
      std::uint32_t length = 1;
      while (at + length < end && fat_.Available(at + length)) ++length;
      if (length >= kTableRunSectors)
        for (std::uint32_t id = at; id < at + length && next < slots.size(); ++id)
          place(next++, id);
      at += length;
    }
    const std::size_t left = slots.size() - next;
    if (end > kMaxRegSect - left - fat_.perSector()) return STG_E_MEDIUMFULL;
    while (fat_.size() < end + left) GrowFat();
    for (std::uint32_t id = end; next < slots.size(); ++id) place(next++, id);
  }
  for (std::uint32_t id : old)
    if (id != kUnplaced) fat_.Set(id, kFreeSect);
  return S_OK;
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
