// The FAT's own sectors: listed by the DIFAT (the header's 109 slots, then DIFAT sectors), read
// at open, grown in memory when every sector is taken and placed in the file at the commit.
#include <algorithm>

#include "platform/storage/compound_file.h"
#include "platform/win/le.h"

namespace cfb {
namespace {

// Table sectors read at once at most: 16 KB of 512-byte sectors map 2 MB of the file, and a
// folder scan that needs one of them pays little for the rest.
constexpr std::uint32_t kTableRun = 32;

}  // namespace

// The first kHeaderDifatCount FAT sector ids come from the header; the rest follow the DIFAT chain
// from firstDifatSector. Each DIFAT sector holds SectorSize()/4 - 1 ids, and its last slot holds
// the next DIFAT sector. With 512-byte sectors that is 127 ids per sector, so 300 FAT sectors read
// as 109 from the header, 127 from the first DIFAT sector and 64 from the second.
HRESULT CompoundFile::LoadFatSectorList() {
  std::uint32_t count = header_.fatSectorCount;
  // Both counts are bounded by the file's sector count before anything is read or allocated.
  if (count > sectorLimit_ || header_.difatSectorCount > sectorLimit_) return STG_E_DOCFILECORRUPT;
  for (std::uint32_t i = 0; i < count && i < kHeaderDifatCount; ++i)
    fatSectors_.push_back(header_.difat[i]);
  std::vector<std::uint8_t> bytes(SectorSize());
  std::uint32_t perSector = SectorSize() / 4 - 1;
  std::uint32_t id = header_.firstDifatSector;
  std::vector<bool> seen;
  while (fatSectors_.size() < count) {
    // Stops a chain that runs past the file's sectors or needs more DIFAT sectors than the header
    // declares.
    if (id >= sectorLimit_ || difatSectors_.size() >= header_.difatSectorCount)
      return STG_E_DOCFILECORRUPT;
    // The visited bitmap is allocated only once a DIFAT sector is actually needed. An id met twice
    // means the chain loops.
    if (seen.empty()) seen.resize(sectorLimit_);
    if (seen[id]) return STG_E_DOCFILECORRUPT;
    seen[id] = true;
    difatSectors_.push_back(id);
    HRESULT hr = backing_->Read(SectorOffset(id), bytes.data(), SectorSize());
    if (FAILED(hr)) return hr;
    for (std::uint32_t i = 0; i < perSector && fatSectors_.size() < count; ++i)
      fatSectors_.push_back(GetU32(bytes.data() + 4 * i));
    id = GetU32(bytes.data() + 4 * perSector);
  }
  for (std::uint32_t fatSector : fatSectors_)
    if (fatSector >= sectorLimit_) return STG_E_DOCFILECORRUPT;
  return S_OK;
}

// Reads the table sector at index, together with following sectors that are adjacent in the file
// and not yet loaded, up to kTableRun of them, in one Read. For where = {10, 11, 12, 40} with
// nothing loaded, index 0 reads sectors 10 to 12 at once, and 40 breaks the run because it is not
// 13.
HRESULT CompoundFile::LoadTableSectors(AllocTable* table, const std::vector<std::uint32_t>& where,
                                       std::uint32_t index) {
  std::uint32_t first = where[index];
  std::uint32_t end = index + 1;
  // The 64-bit sum keeps first plus the step from wrapping around to a small id.
  while (end < where.size() && end - index < kTableRun && !table->Loaded(end) &&
         where[end] == static_cast<std::uint64_t>(first) + (end - index))
    ++end;
  // The run is consecutive in the file, so checking its first and last sector bounds all of it.
  if (first >= sectorLimit_ || where[end - 1] >= sectorLimit_) return STG_E_DOCFILECORRUPT;
  tableBytes_.resize(static_cast<std::size_t>(end - index) * SectorSize());
  HRESULT hr = backing_->Read(SectorOffset(first), tableBytes_.data(), tableBytes_.size());
  if (FAILED(hr)) return hr;
  for (std::uint32_t k = index; k < end; ++k)
    table->Fill(k, tableBytes_.data() + static_cast<std::size_t>(k - index) * SectorSize());
  return S_OK;
}

HRESULT CompoundFile::WalkFat(std::uint32_t start, std::uint64_t maxCount,
                              std::vector<std::uint32_t>* chain) {
  // The FAT's sectors are loaded lazily as Walk reaches table entries that are not yet in memory.
  return fat_.Walk(start, sectorLimit_, maxCount, chain, [this](std::uint32_t index) {
    return LoadTableSectors(&fat_, fatSectors_, index);
  });
}

// Loads every FAT and mini FAT sector still missing, and does so once, since tablesWhole_ makes
// later calls return at once.
HRESULT CompoundFile::LoadWholeTables() {
  auto loadRest = [this](AllocTable* table, const std::vector<std::uint32_t>& where) {
    for (std::uint32_t k = 0; k < where.size(); ++k) {
      if (table->Loaded(k)) continue;
      HRESULT hr = LoadTableSectors(table, where, k);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  };
  if (tablesWhole_) return S_OK;
  HRESULT hr = loadRest(&fat_, fatSectors_);
  if (SUCCEEDED(hr)) hr = loadRest(&miniFat_, miniFatChain_);
  if (FAILED(hr)) return hr;
  // FAT entries at or beyond sectorLimit_ are given to FreeFrom, and the dirty marks are cleared
  // so these load-time changes are not listed as sector changes since the last commit.
  fat_.FreeFrom(sectorLimit_);
  fat_.ClearDirty();
  // Mini sectors past the mini stream can't hold data: they are free.
  miniFat_.FreeFrom(static_cast<std::uint32_t>(
      std::min<std::uint64_t>(miniStreamSize_ / kMiniSectorSize, miniFat_.size())));
  miniFat_.ClearDirty();
  tablesWhole_ = true;
  return S_OK;
}

// The new FAT sector's own place in the file is kUnplaced until the commit places it.
void CompoundFile::GrowFat() {
  fat_.Extend();
  fatSectors_.push_back(kUnplaced);
}

void CompoundFile::PinChain(const std::vector<std::uint32_t>& chain) {
  for (std::uint32_t id : chain) fat_.Pin(id);
}

// Takes the id FindFree returns. An id at or past the table's end means no entry is free, so the
// FAT grows by one sector and the search is retried. The id is then marked as a one-sector chain,
// and sectorLimit_ grows so later bounds checks accept it.
HRESULT CompoundFile::AllocateSector(std::uint32_t* id) {
  *id = fat_.FindFree();
  if (*id >= fat_.size()) {
    // Written as a subtraction so that size plus perSector cannot overflow.
    if (fat_.size() > kMaxRegSect - fat_.perSector()) return STG_E_MEDIUMFULL;
    GrowFat();
    *id = fat_.FindFree();
  }
  fat_.Set(*id, kEndOfChain);
  sectorLimit_ = std::max(sectorLimit_, *id + 1);
  return S_OK;
}

// Ceiling division of the FAT sectors beyond the header's slots. For 300 FAT sectors and 127 ids
// per DIFAT sector: (191 + 126) / 127 = 2.
std::size_t CompoundFile::DifatSectorsNeeded() const {
  std::size_t perDifat = SectorSize() / 4 - 1;
  if (fatSectors_.size() <= kHeaderDifatCount) return 0;
  return (fatSectors_.size() - kHeaderDifatCount + perDifat - 1) / perDifat;
}

// DIFAT sector index holds the FAT sector ids starting at kHeaderDifatCount + index * perDifat,
// with unused slots set to kFreeSect. Its last slot links to the next DIFAT sector, or holds
// kEndOfChain after the last one. With 127 ids per sector, index 1 covers fatSectors[236..362].
void CompoundFile::EncodeDifatSector(const std::vector<std::uint32_t>& fatSectors,
                                     const std::vector<std::uint32_t>& difatSectors,
                                     std::size_t index, std::uint8_t* bytes) const {
  std::uint32_t perDifat = SectorSize() / 4 - 1;
  for (std::uint32_t i = 0; i < perDifat; ++i) {
    std::size_t k = kHeaderDifatCount + index * perDifat + i;
    PutU32(bytes + 4 * i, k < fatSectors.size() ? fatSectors[k] : kFreeSect);
  }
  PutU32(bytes + 4 * perDifat,
         index + 1 < difatSectors.size() ? difatSectors[index + 1] : kEndOfChain);
}

}  // namespace cfb
