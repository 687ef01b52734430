// The mini FAT and the mini stream it chains: 64-byte mini sectors inside the root's stream,
// holding every stream shorter than the cutoff. The mini stream grows into extents set aside
// at the end of the file, so that it stays contiguous between the large streams.
#include <algorithm>

#include "platform/storage/compound_file.h"

namespace cfb {
namespace {

constexpr std::uint32_t kMinMiniExtent = 16;
constexpr std::uint32_t kMaxMiniExtent = 1024;

}  // namespace

HRESULT CompoundFile::LoadMiniFat() {
  if (header_.firstMiniFatSector <= kMaxRegSect) {
    HRESULT hr = WalkFat(header_.firstMiniFatSector, UINT64_MAX, &miniFatChain_);
    if (FAILED(hr)) return hr;
  }
  miniFat_.Defer(static_cast<std::uint32_t>(miniFatChain_.size()));
  const DirEntry& root = dir_.at(0);
  if (root.size == 0 || root.start > kMaxRegSect) return S_OK;
  std::uint64_t needed = (root.size + SectorSize() - 1) >> header_.sectorShift;
  HRESULT hr = WalkFat(root.start, needed, &miniStream_);
  if (FAILED(hr)) return hr;
  // A root size beyond its chain is trusted only as far as the chain goes.
  miniStreamSize_ = std::min<std::uint64_t>(
      root.size, static_cast<std::uint64_t>(miniStream_.size()) << header_.sectorShift);
  return S_OK;
}

HRESULT CompoundFile::WalkMiniFat(std::uint32_t start, std::uint64_t maxCount,
                                  std::vector<std::uint32_t>* chain) {
  auto limit = static_cast<std::uint32_t>(miniStreamSize_ / kMiniSectorSize);
  return miniFat_.Walk(start, limit, maxCount, chain, [this](std::uint32_t index) {
    return LoadTableSectors(&miniFat_, miniFatChain_, index);
  });
}

HRESULT CompoundFile::AllocateMiniSector(std::uint32_t* id) {
  *id = miniFat_.FindFree();
  if (*id >= miniFat_.size()) {
    // The mini FAT's new sector is placed at the commit.
    miniFat_.Extend();
    miniFatChain_.push_back(kUnplaced);
    *id = miniFat_.FindFree();
  }
  miniFat_.Set(*id, kEndOfChain);
  return GrowMiniStream((static_cast<std::uint64_t>(*id) + 1) * kMiniSectorSize);
}

HRESULT CompoundFile::TakeMiniStreamSector(std::uint32_t* id) {
  if (miniReserveNext_ >= miniReserveEnd_) {
    std::uint32_t count = std::clamp(static_cast<std::uint32_t>(miniStream_.size() / 2),
                                     kMinMiniExtent, kMaxMiniExtent);
    std::uint32_t first = fat_.End();
    if (first > kMaxRegSect - count - fat_.perSector()) return STG_E_MEDIUMFULL;
    while (fat_.size() < first + count) GrowFat();
    for (std::uint32_t i = first; i < first + count; ++i) fat_.Set(i, kEndOfChain);
    miniReserveNext_ = first;
    miniReserveEnd_ = first + count;
    sectorLimit_ = std::max(sectorLimit_, miniReserveEnd_);
  }
  *id = miniReserveNext_++;
  return S_OK;
}

void CompoundFile::ReleaseMiniReserve() {
  for (std::uint32_t id = miniReserveNext_; id < miniReserveEnd_; ++id) fat_.Set(id, kFreeSect);
  miniReserveNext_ = miniReserveEnd_ = 0;
}

HRESULT CompoundFile::GrowMiniStream(std::uint64_t bytes) {
  while ((static_cast<std::uint64_t>(miniStream_.size()) << header_.sectorShift) < bytes) {
    std::uint32_t id;
    HRESULT hr = TakeMiniStreamSector(&id);
    if (FAILED(hr)) return hr;
    if (!miniStream_.empty()) fat_.Set(miniStream_.back(), id);
    miniStream_.push_back(id);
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
