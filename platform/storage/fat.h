// An allocation table: the FAT (sectors) or the mini FAT (mini sectors). Entry i holds the id
// that follows i in its chain, kEndOfChain, kFreeSect, or (FAT only) kFatSect / kDifSect.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "platform/storage/dirty_set.h"
#include "platform/storage/format.h"
#include "platform/win/hresult.h"

namespace cfb {

class AllocTable {
 public:
  explicit AllocTable(std::uint32_t perSector) : perSector_(perSector) {}

  std::uint32_t size() const { return static_cast<std::uint32_t>(next_.size()); }
  std::uint32_t perSector() const { return perSector_; }
  std::uint32_t Get(std::uint32_t id) const { return next_[id]; }
  void Set(std::uint32_t id, std::uint32_t value);

  // Encodes table sector `index`.
  void EncodeSector(std::uint32_t index, std::uint8_t* bytes) const;
  // Appends one sector's worth of free entries (marked dirty).
  void Extend();

  // A table read on demand: Defer sizes it for sectors table sectors, none of them loaded yet
  // (their entries read as free); Fill decodes one in place, once. Sectors added by Extend
  // count as loaded.
  void Defer(std::uint32_t sectors);
  bool Loaded(std::uint32_t index) const { return unloaded_ == 0 || loaded_[index]; }
  void Fill(std::uint32_t index, const std::uint8_t* bytes);

  // Marks every id from limit on as free, without writing: ids past the end of what holds them
  // can't be on any chain, and a damaged table must not push new sectors far past the end.
  void FreeFrom(std::uint32_t limit);

  // True when id is free and not pinned: it may be written before the next commit.
  bool Available(std::uint32_t id) const { return next_[id] == kFreeSect && !Pinned(id); }
  // The lowest free id that isn't pinned, or size() when there is none.
  std::uint32_t FindFree();

  // Pins every id in use now: the sectors the last commit reaches. A pinned id freed since is
  // never handed out again before the next commit, so that commit's data stays intact.
  void PinInUse();
  void Pin(std::uint32_t id);
  bool Pinned(std::uint32_t id) const { return id < pinned_.size() && pinned_[id] != 0; }
  // One past the highest id in use or pinned: where an appended run may start.
  std::uint32_t End() const;

  // Follows the chain from start for at most maxCount ids. Every id must be below limit and
  // appear once (else STG_E_DOCFILECORRUPT); the walk ends at kEndOfChain or after maxCount
  // ids. The cost is that of the chain, whatever the table's size.
  HRESULT Walk(std::uint32_t start, std::uint32_t limit, std::uint64_t maxCount,
               std::vector<std::uint32_t>* chain) const;
  // The same on a table read on demand: load(index) fills table sector index (and may fill
  // others) before the walk reads an entry of it.
  using SectorLoader = std::function<HRESULT(std::uint32_t index)>;
  HRESULT Walk(std::uint32_t start, std::uint32_t limit, std::uint64_t maxCount,
               std::vector<std::uint32_t>* chain, const SectorLoader& load);

  // Frees chain[from...] and ends the chain at chain[from - 1].
  void Truncate(std::vector<std::uint32_t>* chain, std::size_t from);

  // Table sectors changed since the last ClearDirty (the last commit); Touch marks one as if.
  const DirtySet& dirty() const { return dirty_; }
  void Touch(std::uint32_t index) { dirty_.Mark(index); }
  void ClearDirty() { dirty_.Clear(); }

 private:
  template <typename Before>
  HRESULT WalkWith(std::uint32_t start, std::uint32_t limit, std::uint64_t maxCount,
                   std::vector<std::uint32_t>* chain, Before before) const;

  std::uint32_t perSector_;
  std::vector<std::uint32_t> next_;
  std::vector<bool> loaded_;  // per table sector, while some are not loaded
  std::uint32_t unloaded_ = 0;
  // Allocation in O(log n): every free id below scanFrom_ is in freedBelow_; ids from
  // scanFrom_ on are scanned once, in order.
  std::uint32_t scanFrom_ = 0;
  std::set<std::uint32_t> freedBelow_;
  std::vector<std::uint8_t> pinned_;  // a byte per id: pinning all of them is one pass
  DirtySet dirty_;
};

}  // namespace cfb
