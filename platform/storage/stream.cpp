// Stream data: reading and writing through a stream's chain, growing and shortening it, and
// moving it between the mini stream and regular sectors at the cutoff.
#include <algorithm>
#include <cstring>

#include "platform/storage/compound_file.h"

namespace cfb {
namespace {

// Version 3 keeps sizes in 32 bits; stay below 2 GB as [MS-CFB] asks.
constexpr std::uint64_t kMaxStreamSize = 0x80000000u;

}  // namespace

HRESULT CompoundFile::LoadChain(std::uint32_t id, StreamChain* chain) {
  if (chain->loaded) return S_OK;
  const DirEntry& e = dir_.at(id);
  if (e.type != kTypeStream) return STG_E_INVALIDFUNCTION;
  chain->mini = e.size < kMiniStreamCutoff;
  std::uint64_t unit = chain->mini ? kMiniSectorSize : SectorSize();
  std::uint64_t needed = (e.size + unit - 1) / unit;
  chain->sectors.clear();
  if (needed != 0) {
    HRESULT hr =
        chain->mini
            ? miniFat_.Walk(e.start, static_cast<std::uint32_t>(miniStreamSize_ / kMiniSectorSize),
                            needed, &chain->sectors)
            : fat_.Walk(e.start, sectorLimit_, needed, &chain->sectors);
    if (FAILED(hr)) return hr;
    if (chain->sectors.size() < needed) return STG_E_DOCFILECORRUPT;
  }
  chain->loaded = true;
  return S_OK;
}

HRESULT CompoundFile::TransferChain(const StreamChain& chain, std::uint64_t offset, void* read,
                                    const void* write, std::size_t count) {
  std::uint32_t unit = chain.mini ? kMiniSectorSize : SectorSize();
  std::uint64_t runStart = 0;
  std::size_t runLength = 0;
  std::size_t runBuffer = 0;
  auto flush = [&]() -> HRESULT {
    if (runLength == 0) return S_OK;
    if (read != nullptr)
      return backing_->Read(runStart, static_cast<std::uint8_t*>(read) + runBuffer, runLength);
    HRESULT hr =
        backing_->Write(runStart, static_cast<const std::uint8_t*>(write) + runBuffer, runLength);
    // Bytes that didn't reach the file must never be named by its tables: like a failed flush,
    // this keeps the file in its last complete state.
    if (FAILED(hr)) failure_ = hr;
    return hr;
  };
  std::size_t done = 0;
  while (done < count) {
    std::uint64_t position = offset + done;
    std::uint64_t index = position / unit;
    std::uint32_t within = static_cast<std::uint32_t>(position % unit);
    if (index >= chain.sectors.size()) return STG_E_DOCFILECORRUPT;
    std::size_t n = std::min<std::size_t>(unit - within, count - done);
    std::uint64_t at;
    if (chain.mini) {
      HRESULT hr = MiniSectorOffset(chain.sectors[index], &at);
      if (FAILED(hr)) return hr;
    } else {
      at = SectorOffset(chain.sectors[index]);
    }
    at += within;
    if (runLength != 0 && runStart + runLength == at) {
      runLength += n;
    } else {
      HRESULT hr = flush();
      if (FAILED(hr)) return hr;
      runStart = at;
      runLength = n;
      runBuffer = done;
    }
    done += n;
  }
  return flush();
}

HRESULT CompoundFile::ReadStream(std::uint32_t id, StreamChain* chain, std::uint64_t offset,
                                 void* buffer, std::size_t count, std::size_t* read) {
  *read = 0;
  HRESULT hr = LoadChain(id, chain);
  if (FAILED(hr)) return hr;
  std::uint64_t size = dir_.at(id).size;
  if (offset >= size || count == 0) return S_OK;
  std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset));
  hr = TransferChain(*chain, offset, buffer, nullptr, n);
  if (SUCCEEDED(hr)) *read = n;
  return hr;
}

HRESULT CompoundFile::ResizeChain(StreamChain* chain, std::uint64_t size) {
  std::uint64_t unit = chain->mini ? kMiniSectorSize : SectorSize();
  std::size_t needed = static_cast<std::size_t>((size + unit - 1) / unit);
  AllocTable& table = chain->mini ? miniFat_ : fat_;
  if (chain->sectors.size() > needed) table.Truncate(&chain->sectors, needed);
  while (chain->sectors.size() < needed) {
    std::uint32_t id;
    HRESULT hr = chain->mini ? AllocateMiniSector(&id) : AllocateSector(&id);
    if (FAILED(hr)) return hr;
    if (!chain->sectors.empty()) table.Set(chain->sectors.back(), id);
    chain->sectors.push_back(id);
  }
  return S_OK;
}

HRESULT CompoundFile::Resize(std::uint32_t id, StreamChain* chain, std::uint64_t size) {
  HRESULT hr = LoadChain(id, chain);
  if (FAILED(hr)) return hr;
  if (size > kMaxStreamSize) return STG_E_MEDIUMFULL;
  std::uint64_t old = dir_.at(id).size;
  bool mini = size < kMiniStreamCutoff;
  if (mini == chain->mini) {
    hr = ResizeChain(chain, size);
  } else {
    // One side is below the cutoff, so what moves fits in one small buffer.
    std::vector<std::uint8_t> keep(static_cast<std::size_t>(std::min(old, size)));
    hr = TransferChain(*chain, 0, keep.data(), nullptr, keep.size());
    if (FAILED(hr)) return hr;
    (chain->mini ? miniFat_ : fat_).Truncate(&chain->sectors, 0);
    chain->mini = mini;
    hr = ResizeChain(chain, size);
    if (SUCCEEDED(hr)) hr = TransferChain(*chain, 0, nullptr, keep.data(), keep.size());
    // The old sectors are free in the tables and the bytes are only in keep.
    if (FAILED(hr)) failure_ = hr;
  }
  std::uint64_t unit = chain->mini ? kMiniSectorSize : SectorSize();
  DirEntry& e = dir_.Edit(id);
  e.size = SUCCEEDED(hr) ? size : std::min<std::uint64_t>(size, chain->sectors.size() * unit);
  e.start = chain->sectors.empty() ? kEndOfChain : chain->sectors[0];
  return hr;
}

HRESULT CompoundFile::ZeroFill(StreamChain* chain, std::uint64_t from, std::uint64_t to) {
  static const std::uint8_t kZeros[4096] = {};
  while (from < to) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof kZeros, to - from));
    HRESULT hr = TransferChain(*chain, from, nullptr, kZeros, n);
    if (FAILED(hr)) return hr;
    from += n;
  }
  return S_OK;
}

HRESULT CompoundFile::SetStreamSize(std::uint32_t id, StreamChain* chain, std::uint64_t size) {
  HRESULT hr = LoadChain(id, chain);
  if (FAILED(hr)) return hr;
  std::uint64_t old = dir_.at(id).size;
  hr = Resize(id, chain, size);
  if (SUCCEEDED(hr) && size > old) hr = ZeroFill(chain, old, size);
  return hr;
}

HRESULT CompoundFile::WriteStream(std::uint32_t id, StreamChain* chain, std::uint64_t offset,
                                  const void* buffer, std::size_t count) {
  HRESULT hr = LoadChain(id, chain);
  if (FAILED(hr)) return hr;
  if (count == 0) return S_OK;
  std::uint64_t end = offset + count;
  if (offset > kMaxStreamSize || end > kMaxStreamSize) return STG_E_MEDIUMFULL;
  std::uint64_t old = dir_.at(id).size;
  if (end > old) {
    hr = Resize(id, chain, end);
    if (SUCCEEDED(hr) && offset > old) hr = ZeroFill(chain, old, offset);
    if (FAILED(hr)) return hr;
  }
  return TransferChain(*chain, offset, nullptr, buffer, count);
}

}  // namespace cfb
