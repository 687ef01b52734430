// The FAT's own sectors: listed by the DIFAT (the header's 109 slots, then DIFAT sectors), read
// at open, grown when every sector is taken.
#include <algorithm>
#include <array>

#include "platform/storage/compound_file.h"
#include "platform/win/le.h"

namespace cfb {

HRESULT CompoundFile::LoadFatSectorList() {
  std::uint32_t count = header_.fatSectorCount;
  if (count > sectorLimit_ || header_.difatSectorCount > sectorLimit_) return STG_E_DOCFILECORRUPT;
  for (std::uint32_t i = 0; i < count && i < kHeaderDifatCount; ++i)
    fatSectors_.push_back(header_.difat[i]);
  std::vector<std::uint8_t> bytes(SectorSize());
  std::uint32_t perSector = SectorSize() / 4 - 1;
  std::uint32_t id = header_.firstDifatSector;
  std::vector<bool> seen;
  while (fatSectors_.size() < count) {
    if (id >= sectorLimit_ || difatSectors_.size() >= header_.difatSectorCount)
      return STG_E_DOCFILECORRUPT;
    if (seen.empty()) seen.resize(sectorLimit_);
    if (seen[id]) return STG_E_DOCFILECORRUPT;
    seen[id] = true;
    difatSectors_.push_back(id);
    HRESULT hr = ReadSector(id, bytes.data());
    if (FAILED(hr)) return hr;
    for (std::uint32_t i = 0; i < perSector && fatSectors_.size() < count; ++i)
      fatSectors_.push_back(GetU32(bytes.data() + 4 * i));
    id = GetU32(bytes.data() + 4 * perSector);
  }
  for (std::uint32_t fatSector : fatSectors_)
    if (fatSector >= sectorLimit_) return STG_E_DOCFILECORRUPT;
  return S_OK;
}

HRESULT CompoundFile::LoadFat() {
  std::vector<std::uint8_t> bytes(SectorSize());
  for (std::uint32_t id : fatSectors_) {
    HRESULT hr = ReadSector(id, bytes.data());
    if (FAILED(hr)) return hr;
    fat_.AppendSector(bytes.data());
  }
  fat_.FreeFrom(sectorLimit_);
  (void)fat_.TakeDirty();
  return S_OK;
}

HRESULT CompoundFile::GrowFat() {
  std::uint32_t sector = fat_.size();
  if (sector > kMaxRegSect - fat_.perSector()) return STG_E_MEDIUMFULL;
  fat_.Extend();
  fat_.Set(sector, kFatSect);
  fatSectors_.push_back(sector);
  sectorLimit_ = std::max(sectorLimit_, sector + 1);
  std::uint32_t perDifat = SectorSize() / 4 - 1;
  if (fatSectors_.size() > kHeaderDifatCount + difatSectors_.size() * perDifat) {
    std::uint32_t difat = fat_.FindFree();
    fat_.Set(difat, kDifSect);
    difatSectors_.push_back(difat);
    sectorLimit_ = std::max(sectorLimit_, difat + 1);
  }
  difatDirty_ = true;
  return S_OK;
}

HRESULT CompoundFile::AllocateSector(std::uint32_t* id) {
  *id = fat_.FindFree();
  if (*id >= fat_.size()) {
    HRESULT hr = GrowFat();
    if (FAILED(hr)) return hr;
    *id = fat_.FindFree();
  }
  fat_.Set(*id, kEndOfChain);
  sectorLimit_ = std::max(sectorLimit_, *id + 1);
  return S_OK;
}

HRESULT CompoundFile::AppendToChain(std::vector<std::uint32_t>* chain) {
  std::uint32_t id;
  HRESULT hr = AllocateSector(&id);
  if (FAILED(hr)) return hr;
  if (!chain->empty()) fat_.Set(chain->back(), id);
  chain->push_back(id);
  return S_OK;
}

HRESULT CompoundFile::WriteDifat() {
  std::vector<std::uint8_t> bytes(SectorSize());
  std::uint32_t perDifat = SectorSize() / 4 - 1;
  for (std::size_t j = 0; j < difatSectors_.size(); ++j) {
    for (std::uint32_t i = 0; i < perDifat; ++i) {
      std::size_t k = kHeaderDifatCount + j * perDifat + i;
      PutU32(bytes.data() + 4 * i, k < fatSectors_.size() ? fatSectors_[k] : kFreeSect);
    }
    PutU32(bytes.data() + 4 * perDifat,
           j + 1 < difatSectors_.size() ? difatSectors_[j + 1] : kEndOfChain);
    HRESULT hr = WriteSector(difatSectors_[j], bytes.data());
    if (FAILED(hr)) return hr;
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
  if (bytes == writtenHeader_) return S_OK;  // most calls change no count
  HRESULT hr = backing_->Write(0, bytes.data(), bytes.size());
  if (SUCCEEDED(hr)) writtenHeader_ = bytes;
  return hr;
}

}  // namespace cfb
