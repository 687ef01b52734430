/*
 * Keeps a chain table in memory as one next-id entry per id, and marks the table sector of each
 * changed entry dirty so that only those sectors need rewriting. Defer sizes a table with no
 * sectors loaded; Fill, or the loader passed to Walk, decodes a sector before its entries are
 * read. FindFree takes ids from a set of freed ids below scanFrom_, then from a forward scan.
 * Pinned ids, set by PinInUse and Pin, are never handed out.
 */
#include "platform/storage/fat.h"

#include <algorithm>
#include <utility>

#include "platform/storage/format.h"
#include "platform/win/le.h"

namespace cfb {

void AllocTable::Set(std::uint32_t id, std::uint32_t value) {
  // An unchanged value returns early, so its table sector is not marked dirty.
  if (next_[id] == value) return;
  next_[id] = value;
  dirty_.Mark(id / perSector_);
  // Ids at or past scanFrom_ are reached by FindFree's scan, so only ids below it are tracked in
  // freedBelow_.
  if (id < scanFrom_) {
    if (value == kFreeSect && !Pinned(id))
      freedBelow_.insert(id);
    else
      freedBelow_.erase(id);
  }
}

void AllocTable::EncodeSector(std::uint32_t index, std::uint8_t* bytes) const {
  for (std::uint32_t i = 0; i < perSector_; ++i)
    PutU32(bytes + 4 * i, next_[static_cast<std::size_t>(index) * perSector_ + i]);
}

void AllocTable::Extend() {
  dirty_.Mark(size() / perSector_);
  next_.resize(next_.size() + perSector_, kFreeSect);
  // While some sectors are unloaded, loaded_ has one flag per sector, so the appended sector is
  // recorded as loaded.
  if (unloaded_ != 0) loaded_.push_back(true);
}

void AllocTable::Defer(std::uint32_t sectors) {
  next_.assign(static_cast<std::size_t>(sectors) * perSector_, kFreeSect);
  loaded_.assign(sectors, false);
  unloaded_ = sectors;
}

void AllocTable::Fill(std::uint32_t index, const std::uint8_t* bytes) {
  if (Loaded(index)) return;
  std::uint32_t* entries = next_.data() + static_cast<std::size_t>(index) * perSector_;
  for (std::uint32_t i = 0; i < perSector_; ++i) entries[i] = GetU32(bytes + 4 * i);
  loaded_[index] = true;
  // Once every sector is loaded, loaded_ is emptied and Loaded answers from unloaded_ alone.
  if (--unloaded_ == 0) loaded_.clear();
}

void AllocTable::FreeFrom(std::uint32_t limit) {
  // Entries change directly, not through Set, so no sector is marked dirty; the scan restarts at 0
  // and freedBelow_ is rebuilt by it.
  for (std::uint32_t id = limit; id < size(); ++id) next_[id] = kFreeSect;
  scanFrom_ = 0;
  freedBelow_.clear();
}

std::uint32_t AllocTable::FindFree() {
  // FindFree does not take the id it returns. A later Set of that id removes it from freedBelow_,
  // or lets the scan move past it.
  if (!freedBelow_.empty()) return *freedBelow_.begin();
  while (scanFrom_ < size() && (next_[scanFrom_] != kFreeSect || Pinned(scanFrom_))) ++scanFrom_;
  return scanFrom_;
}

void AllocTable::PinInUse() {
  pinned_.resize(next_.size());
  std::transform(next_.begin(), next_.end(), pinned_.begin(),
                 [](std::uint32_t next) { return static_cast<std::uint8_t>(next != kFreeSect); });
  scanFrom_ = 0;
  freedBelow_.clear();
}

void AllocTable::Pin(std::uint32_t id) {
  if (id >= size()) return;
  if (pinned_.size() < next_.size()) pinned_.resize(next_.size(), 0);
  pinned_[id] = 1;
  if (!freedBelow_.empty()) freedBelow_.erase(id);  // empty right after PinInUse
}

std::uint32_t AllocTable::End() const {
  std::uint32_t end = size();
  while (end > 0 && next_[end - 1] == kFreeSect && !Pinned(end - 1)) --end;
  return end;
}

template <typename Before>
HRESULT AllocTable::WalkWith(std::uint32_t start, std::uint32_t limit, std::uint64_t maxCount,
                             std::vector<std::uint32_t>* chain, Before before) const {
  chain->clear();
  limit = std::min(limit, size());
  std::uint32_t id = start;
  bool ascending = true;  // an ascending chain can't repeat an id: no need to sort it
  while (id != kEndOfChain && chain->size() < maxCount) {
    if (id >= limit) return STG_E_DOCFILECORRUPT;
    if (!chain->empty() && id <= chain->back()) ascending = false;
    chain->push_back(id);
    // A chain longer than limit must repeat an id, so a cycle stops here.
    if (chain->size() > limit) return STG_E_DOCFILECORRUPT;  // longer than the table: a cycle
    // With the loader, before(id) loads the sector holding id before next_[id] is read.
    HRESULT hr = before(id);
    if (FAILED(hr)) return hr;
    id = next_[id];
  }
  if (ascending) return S_OK;
  // An id repeats only where two runs of consecutive ids overlap; a chain laid out in extents
  // has few runs to sort.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // first and last id
  for (std::uint32_t at : *chain) {
    if (!runs.empty() && at == runs.back().second + 1)
      runs.back().second = at;
    else
      runs.emplace_back(at, at);
  }
  // Example: the chain 4,5,6,2,3,5 gives runs [4,6], [2,3] and [5,5]. Sorted, [5,5] starts at 5,
  // which is not above 6, the end of [4,6].
  std::sort(runs.begin(), runs.end());
  for (std::size_t k = 1; k < runs.size(); ++k)
    if (runs[k].first <= runs[k - 1].second) return STG_E_DOCFILECORRUPT;
  return S_OK;
}

HRESULT AllocTable::Walk(std::uint32_t start, std::uint32_t limit, std::uint64_t maxCount,
                         std::vector<std::uint32_t>* chain) const {
  return WalkWith(start, limit, maxCount, chain, [](std::uint32_t) { return S_OK; });
}

HRESULT AllocTable::Walk(std::uint32_t start, std::uint32_t limit, std::uint64_t maxCount,
                         std::vector<std::uint32_t>* chain, const SectorLoader& load) {
  return WalkWith(start, limit, maxCount, chain, [&](std::uint32_t id) {
    std::uint32_t index = id / perSector_;
    return Loaded(index) ? S_OK : load(index);
  });
}

void AllocTable::Truncate(std::vector<std::uint32_t>* chain, std::size_t from) {
  for (std::size_t i = from; i < chain->size(); ++i) Set((*chain)[i], kFreeSect);
  chain->resize(from);
  // With from zero, the chain ends up empty and no end mark is written.
  if (!chain->empty()) Set(chain->back(), kEndOfChain);
}

}  // namespace cfb
