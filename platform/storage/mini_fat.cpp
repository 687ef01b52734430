// The mini FAT and the mini stream it chains: 64-byte mini sectors inside the root's stream,
// holding every stream shorter than the cutoff.
#include <algorithm>

#include "platform/storage/compound_file.h"

namespace cfb {

HRESULT CompoundFile::LoadMiniFat() {
  if (header_.firstMiniFatSector <= kMaxRegSect) {
    HRESULT hr = fat_.Walk(header_.firstMiniFatSector, sectorLimit_, UINT64_MAX, &miniFatChain_);
    if (FAILED(hr)) return hr;
    std::vector<std::uint8_t> bytes(SectorSize());
    for (std::uint32_t id : miniFatChain_) {
      hr = ReadSector(id, bytes.data());
      if (FAILED(hr)) return hr;
      miniFat_.AppendSector(bytes.data());
    }
    (void)miniFat_.TakeDirty();
  }
  const DirEntry& root = dir_.at(0);
  if (root.size == 0 || root.start > kMaxRegSect) {
    miniFat_.FreeFrom(0);
    return S_OK;
  }
  std::uint64_t needed = (root.size + SectorSize() - 1) >> header_.sectorShift;
  HRESULT hr = fat_.Walk(root.start, sectorLimit_, needed, &miniStream_);
  if (FAILED(hr)) return hr;
  // A root size beyond its chain is trusted only as far as the chain goes.
  miniStreamSize_ = std::min<std::uint64_t>(
      root.size, static_cast<std::uint64_t>(miniStream_.size()) << header_.sectorShift);
  miniFat_.FreeFrom(static_cast<std::uint32_t>(
      std::min<std::uint64_t>(miniStreamSize_ / kMiniSectorSize, miniFat_.size())));
  return S_OK;
}

HRESULT CompoundFile::AllocateMiniSector(std::uint32_t* id) {
  *id = miniFat_.FindFree();
  if (*id >= miniFat_.size()) {
    HRESULT hr = AppendToChain(&miniFatChain_);
    if (FAILED(hr)) return hr;
    miniFat_.Extend();
    *id = miniFat_.FindFree();
  }
  miniFat_.Set(*id, kEndOfChain);
  return GrowMiniStream((static_cast<std::uint64_t>(*id) + 1) * kMiniSectorSize);
}

HRESULT CompoundFile::GrowMiniStream(std::uint64_t bytes) {
  while ((static_cast<std::uint64_t>(miniStream_.size()) << header_.sectorShift) < bytes) {
    HRESULT hr = AppendToChain(&miniStream_);
    if (FAILED(hr)) return hr;
  }
  if (bytes <= miniStreamSize_) return S_OK;
  miniStreamSize_ = bytes;
  DirEntry& root = dir_.Edit(0);
  root.start = miniStream_[0];
  root.size = miniStreamSize_;
  return S_OK;
}

HRESULT CompoundFile::MiniSectorOffset(std::uint32_t mini, std::uint64_t* offset) const {
  std::uint64_t byte = static_cast<std::uint64_t>(mini) * kMiniSectorSize;
  std::uint64_t index = byte >> header_.sectorShift;
  if (byte + kMiniSectorSize > miniStreamSize_ || index >= miniStream_.size())
    return STG_E_DOCFILECORRUPT;
  *offset = SectorOffset(miniStream_[index]) + (byte & (SectorSize() - 1));
  return S_OK;
}

}  // namespace cfb
