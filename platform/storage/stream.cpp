// Stream data: reading and writing through a stream's chain, growing and shortening it, and
// moving it between the mini stream and regular sectors at the cutoff. A write never lands on a
// sector the last commit reaches: that sector is copied to a new one first (unless the bytes
// written are the ones it holds).
#include <algorithm>
#include <cstring>

#include "platform/storage/compound_file.h"

namespace cfb {
namespace {

// Version 3 keeps sizes in 32 bits; stay below 2 GB as [MS-CFB] asks.
constexpr std::uint64_t kMaxStreamSize = 0x80000000u;
// Pinned sectors are read for copying in windows of this many bytes: a rewrite walks them in
// order.
constexpr std::size_t kPinnedWindow = 1 << 16;

}  // namespace

HRESULT CompoundFile::LoadChain(std::uint32_t id, StreamChain* chain) {
  // A chain is walked once per StreamChain; later calls reuse it until something clears loaded.
  if (chain->loaded) return S_OK;
  const DirEntry& e = dir_.at(id);
  if (e.type != kTypeStream) return STG_E_INVALIDFUNCTION;
  chain->mini = e.size < kMiniStreamCutoff;
  std::uint64_t unit = chain->mini ? kMiniSectorSize : SectorSize();
  // Units the size needs, rounded up: a size of 100 with a unit of 64 needs 2.
  std::uint64_t needed = (e.size + unit - 1) / unit;
  chain->sectors.clear();
  if (needed != 0) {
    HRESULT hr = chain->mini ? WalkMiniFat(e.start, needed, &chain->sectors)
                             : WalkFat(e.start, needed, &chain->sectors);
    if (FAILED(hr)) return hr;
    // The walk ended before the size was covered, so the entry claims more than its chain holds.
    if (chain->sectors.size() < needed) return STG_E_DOCFILECORRUPT;
  }
  chain->loaded = true;
  return S_OK;
}

std::uint64_t CompoundFile::DataPlace(std::uint32_t id) const {
  const DirEntry& e = dir_.at(id);
  // UINT64_MAX marks no data place: not a stream, an empty stream, a mini sector that can't be
  // located, or a start sector past the file's sector range.
  if (e.type != kTypeStream || e.size == 0) return UINT64_MAX;
  std::uint64_t at = UINT64_MAX;
  if (e.size < kMiniStreamCutoff) {
    if (FAILED(MiniSectorOffset(e.start, &at))) return UINT64_MAX;
  } else if (e.start < sectorLimit_) {
    at = SectorOffset(e.start);
  }
  return at;
}

// Bytes are read in pieces of at most one unit, and pieces that lie end to end in the backing file
// are merged into one backing read. With a unit of 512, offset 500 and count 600, the pieces are
// 12 bytes of sector 0, 512 of sector 1 and 76 of sector 2; when those sectors sit one after
// another, that is a single 600-byte read.
HRESULT CompoundFile::ReadChain(const StreamChain& chain, std::uint64_t offset, void* buffer,
                                std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t unit = chain.mini ? kMiniSectorSize : SectorSize();
  std::uint64_t runStart = 0;
  std::size_t runLength = 0;
  // Where in the caller's buffer the current run begins.
  std::size_t runBuffer = 0;
  std::size_t done = 0;
  while (done < count) {
    std::uint64_t position = offset + done;
    std::uint64_t index = position / unit;
    std::uint32_t within = static_cast<std::uint32_t>(position % unit);
    // Callers clip count to the stream's size, so a piece past the chain's end means a short
    // chain.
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
      if (runLength != 0) {
        HRESULT hr = backing_->Read(runStart, out + runBuffer, runLength);
        if (FAILED(hr)) return hr;
      }
      runStart = at;
      runLength = n;
      runBuffer = done;
    }
    done += n;
  }
  return runLength == 0 ? S_OK : backing_->Read(runStart, out + runBuffer, runLength);
}

HRESULT CompoundFile::ReadPinned(std::uint32_t id, std::uint8_t* bytes) {
  std::uint64_t at = SectorOffset(id);
  // The cached window is used only when it holds the whole sector; otherwise a new 64 KiB window
  // is read starting at this sector, so a rewrite running forward through pinned sectors reads
  // them mostly from the cache.
  if (pinnedCache_.empty() || at < pinnedCacheOffset_ ||
      at + SectorSize() > pinnedCacheOffset_ + pinnedCache_.size()) {
    pinnedCache_.resize(kPinnedWindow);
    pinnedCacheOffset_ = at;
    HRESULT hr = backing_->Read(at, pinnedCache_.data(), pinnedCache_.size());
    if (FAILED(hr)) {
      // A failed read leaves no window, so no partly read bytes are served later.
      pinnedCache_.clear();
      return hr;
    }
  }
  std::memcpy(bytes, pinnedCache_.data() + (at - pinnedCacheOffset_), SectorSize());
  return S_OK;
}

HRESULT CompoundFile::Relocate(std::vector<std::uint32_t>* sectors, std::size_t index,
                               std::uint32_t owner, std::uint32_t* moved) {
  std::uint32_t old = (*sectors)[index];
  HRESULT hr = AllocateSector(moved);
  if (FAILED(hr)) return hr;
  // The new sector takes the old one's place in the chain: it inherits the old next link, and its
  // predecessor, or the owner's directory start for the first sector, points to it.
  fat_.Set(*moved, fat_.Get(old));
  if (index > 0)
    fat_.Set((*sectors)[index - 1], *moved);
  else
    dir_.Edit(owner).start = *moved;
  fat_.Set(old, kFreeSect);  // pinned: not handed out again before the commit
  (*sectors)[index] = *moved;
  return S_OK;
}

// The whole committed sector is read, the new bytes are laid over it, and the result goes to a
// fresh sector, so the committed copy stays intact until the next commit.
HRESULT CompoundFile::CopyOnWrite(std::vector<std::uint32_t>* sectors, std::size_t index,
                                  std::uint32_t owner, std::uint32_t within,
                                  const std::uint8_t* bytes, std::size_t count) {
  std::vector<std::uint8_t> sector(SectorSize());
  HRESULT hr = ReadPinned((*sectors)[index], sector.data());
  if (FAILED(hr)) return hr;
  // Identical bytes leave the pinned sector in the chain, and nothing is written.
  if (std::memcmp(sector.data() + within, bytes, count) == 0) return S_OK;
  std::memcpy(sector.data() + within, bytes, count);
  std::uint32_t moved;
  hr = Relocate(sectors, index, owner, &moved);
  if (SUCCEEDED(hr)) hr = WriteData(SectorOffset(moved), sector.data(), sector.size());
  return hr;
}

HRESULT CompoundFile::WriteChain(std::uint32_t id, StreamChain* chain, std::uint64_t offset,
                                 const void* buffer, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::uint32_t unit = chain->mini ? kMiniSectorSize : SectorSize();
  std::uint64_t runStart = 0;
  std::size_t runLength = 0;
  std::size_t runBuffer = 0;
  // runLength is zeroed before writing, so a second flush after a failure writes nothing again.
  auto flush = [&]() -> HRESULT {
    if (runLength == 0) return S_OK;
    dataWritten_ = true;
    std::size_t length = runLength;
    runLength = 0;
    return WriteData(runStart, in + runBuffer, length);
  };
  std::size_t done = 0;
  while (done < count) {
    std::uint64_t position = offset + done;
    std::uint64_t index = position / unit;
    std::uint32_t within = static_cast<std::uint32_t>(position % unit);
    if (index >= chain->sectors.size()) return STG_E_DOCFILECORRUPT;
    std::size_t n = std::min<std::size_t>(unit - within, count - done);
    // The regular sector the piece lands on, and the chain that holds it.
    std::vector<std::uint32_t>* holder = &chain->sectors;
    std::size_t slot = static_cast<std::size_t>(index);
    std::uint32_t owner = id;
    std::uint32_t inSector = within;
    if (chain->mini) {
      // A mini sector lives inside the mini stream, itself a chain of regular sectors owned by
      // entry 0. With 64-byte mini sectors and 512-byte sectors, mini sector 10 is byte 640 of the
      // mini stream: slot 1 of that chain, 128 bytes into the sector.
      std::uint64_t byte = static_cast<std::uint64_t>(chain->sectors[slot]) * kMiniSectorSize;
      if (byte + kMiniSectorSize > miniStreamSize_) return STG_E_DOCFILECORRUPT;
      holder = &miniStream_;
      slot = static_cast<std::size_t>(byte >> header_.sectorShift);
      owner = 0;
      // The mask works because the sector size is a power of two, taken from the header's shift.
      inSector = static_cast<std::uint32_t>(byte & (SectorSize() - 1)) + within;
      if (slot >= miniStream_.size()) return STG_E_DOCFILECORRUPT;
    }
    std::uint32_t sector = (*holder)[slot];
    if (fat_.Pinned(sector)) {
      // The pending run is written first, so pieces land in order before the copy.
      HRESULT hr = flush();
      // The holder now names the relocated sector, so a later piece landing on the same regular
      // sector looks up the new one instead of copying again.
      if (SUCCEEDED(hr)) hr = CopyOnWrite(holder, slot, owner, inSector, in + done, n);
      if (FAILED(hr)) {
        // The pieces before this one are written: the stream is part new, part old.
        failure_ = hr;
        return hr;
      }
      dataWritten_ = true;
      done += n;
      continue;
    }
    std::uint64_t at = SectorOffset(sector) + inSector;
    if (runLength != 0 && runStart + runLength == at) {
      runLength += n;
    } else {
      HRESULT hr = flush();
      // A failure while writing a plain run returns without recording failure_.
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
  // A read at or past the end, or of no bytes, gives 0 bytes and S_OK; *read is set only once the
  // whole clipped count is read.
  if (offset >= size || count == 0) return S_OK;
  std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset));
  hr = ReadChain(*chain, offset, buffer, n);
  if (SUCCEEDED(hr)) *read = n;
  return hr;
}

HRESULT CompoundFile::ResizeChain(std::uint32_t, StreamChain* chain, std::uint64_t size) {
  std::uint64_t unit = chain->mini ? kMiniSectorSize : SectorSize();
  // Only the chain and the allocation table change here: the caller updates the entry's start and
  // size.
  std::size_t needed = static_cast<std::size_t>((size + unit - 1) / unit);
  AllocTable& table = chain->mini ? miniFat_ : fat_;
  // Shrinking cuts the chain back to the units the new size needs.
  if (chain->sectors.size() > needed) table.Truncate(&chain->sectors, needed);
  while (chain->sectors.size() < needed) {
    std::uint32_t id;
    HRESULT hr = chain->mini ? AllocateMiniSector(&id) : AllocateSector(&id);
    if (FAILED(hr)) return hr;
    // Each new sector is linked from the current tail; when allocation fails part-way, the chain
    // keeps the sectors added so far.
    if (!chain->sectors.empty()) table.Set(chain->sectors.back(), id);
    chain->sectors.push_back(id);
  }
  return S_OK;
}

HRESULT CompoundFile::Resize(std::uint32_t id, StreamChain* chain, std::uint64_t size) {
  HRESULT hr = LoadChain(id, chain);
  if (FAILED(hr)) return hr;
  // Checked after loading, so a damaged chain reports its own error first.
  if (size > kMaxStreamSize) return STG_E_MEDIUMFULL;
  std::uint64_t old = dir_.at(id).size;
  // Which side of the cutoff the new size falls on decides the chain's kind; with a cutoff of
  // 4096, a 5000-byte stream shrunk to 100 moves into mini sectors.
  bool mini = size < kMiniStreamCutoff;
  if (mini == chain->mini) {
    hr = ResizeChain(id, chain, size);
  } else {
    // One side is below the cutoff, so what moves fits in one small buffer.
    std::vector<std::uint8_t> keep(static_cast<std::size_t>(std::min(old, size)));
    hr = ReadChain(*chain, 0, keep.data(), keep.size());
    if (FAILED(hr)) return hr;
    (chain->mini ? miniFat_ : fat_).Truncate(&chain->sectors, 0);
    chain->mini = mini;
    // While the new chain is grown, the entry names no sectors, never the freed ones.
    dir_.Edit(id).start = kEndOfChain;
    hr = ResizeChain(id, chain, size);
    // The entry names the new chain before any data is written through it.
    if (SUCCEEDED(hr) && !chain->sectors.empty()) dir_.Edit(id).start = chain->sectors[0];
    if (SUCCEEDED(hr)) hr = WriteChain(id, chain, 0, keep.data(), keep.size());
  }
  // A chain grown part-way, or bytes that are only in keep: nothing more may be committed.
  if (FAILED(hr)) failure_ = hr;
  std::uint64_t unit = chain->mini ? kMiniSectorSize : SectorSize();
  DirEntry& e = dir_.Edit(id);
  // On failure the size is clipped to what the chain holds: growing to 10000 that stops after 5
  // sectors of 512 leaves a size of 2560.
  e.size = SUCCEEDED(hr) ? size : std::min<std::uint64_t>(size, chain->sectors.size() * unit);
  e.start = chain->sectors.empty() ? kEndOfChain : chain->sectors[0];
  return hr;
}

HRESULT CompoundFile::ZeroFill(std::uint32_t id, StreamChain* chain, std::uint64_t from,
                               std::uint64_t to) {
  // Zeros go through WriteChain, so committed sectors are copied before they are cleared, and a
  // piece that already reads as zeros leaves its sector alone.
  static const std::uint8_t kZeros[4096] = {};
  while (from < to) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof kZeros, to - from));
    HRESULT hr = WriteChain(id, chain, from, kZeros, n);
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
  // Only growth is filled, so the new part reads as zeros whatever the newly allocated sectors
  // held.
  if (SUCCEEDED(hr) && size > old) hr = ZeroFill(id, chain, old, size);
  return hr;
}

HRESULT CompoundFile::WriteStream(std::uint32_t id, StreamChain* chain, std::uint64_t offset,
                                  const void* buffer, std::size_t count) {
  HRESULT hr = LoadChain(id, chain);
  if (FAILED(hr)) return hr;
  // An empty write neither grows the stream nor fills it, even at an offset past its end.
  if (count == 0) return S_OK;
  std::uint64_t end = offset + count;
  if (offset > kMaxStreamSize || end > kMaxStreamSize) return STG_E_MEDIUMFULL;
  std::uint64_t old = dir_.at(id).size;
  if (end > old) {
    // When the write starts past the old end, the gap from the old end to offset is zeroed; the
    // write then covers offset to end.
    hr = Resize(id, chain, end);
    if (SUCCEEDED(hr) && offset > old) hr = ZeroFill(id, chain, old, offset);
    if (FAILED(hr)) return hr;
  }
  return WriteChain(id, chain, offset, buffer, count);
}

}  // namespace cfb
