// The directory: every entry in memory, the children of each storage as a red-black tree.
//
// Trees this engine builds are left-leaning red-black trees (a valid [MS-CFB] red-black tree:
// black root, no red node with a red child, the same count of black nodes on every path), so
// insertion and removal touch O(log n) entries. A tree read from a file is checked once: an
// unsorted one is searched linearly, and a tree that is not left-leaning is rebuilt before this
// engine first changes it. The tree code recurses only over checked trees, whose height is at
// most twice the logarithm of their size.
#pragma once

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "platform/storage/dir_entry.h"
#include "platform/storage/dirty_set.h"
#include "platform/win/hresult.h"

namespace cfb {

class Directory {
 public:
  explicit Directory(std::uint32_t perSector) : perSector_(perSector) {}

  std::uint32_t size() const { return static_cast<std::uint32_t>(entries_.size()); }
  std::uint32_t perSector() const { return perSector_; }
  const DirEntry& at(std::uint32_t id) const { return entries_[id]; }
  // Changes go through Edit, which marks the entry's sector for writing.
  DirEntry& Edit(std::uint32_t id);

  void AppendSector(const std::uint8_t* bytes, bool version3);
  void Reserve(std::uint32_t sectors) {
    entries_.reserve(static_cast<std::size_t>(sectors) * perSector_);
  }
  void EncodeSector(std::uint32_t index, std::uint8_t* bytes) const;
  // Appends a sector of unused entries.
  void Extend();

  // After loading: entry 0 is the root, every tree is finite and no entry is reached twice
  // (else STG_E_DOCFILECORRUPT). Collects the unused entries for reuse.
  HRESULT Check();

  // A free entry id, or kNoStream when the directory must grow first.
  std::uint32_t TakeFree();
  // Clears an entry that left its tree and makes it reusable.
  void Release(std::uint32_t id);

  std::uint32_t Find(std::uint32_t storage, std::u16string_view name) const;
  void Insert(std::uint32_t storage, std::uint32_t id);
  void Remove(std::uint32_t storage, std::uint32_t id);
  // The children of a storage in name order.
  void Children(std::uint32_t storage, std::vector<std::uint32_t>* out) const;
  // A new, empty storage's tree is sorted and balanced.
  void MarkNewStorage(std::uint32_t id);

  // Directory sectors changed since the last ClearDirty (the last commit).
  const DirtySet& dirty() const { return dirty_; }
  void ClearDirty() { dirty_.Clear(); }

  // True when the storage's tree is marked (or, for Verify, found) sorted and balanced. A tree
  // read from the file is checked for balance at the first question.
  bool TreeIsBalanced(std::uint32_t storage);
  bool VerifyTree(std::uint32_t storage) const;

 private:
  enum TreeState : std::uint8_t { kSorted = 1, kBalanced = 2, kBalanceKnown = 4 };

  int KeyCompare(std::uint32_t a, std::uint32_t b) const;
  bool IsRed(std::uint32_t id) const;
  std::uint32_t Left(std::uint32_t id) const;
  std::uint32_t Right(std::uint32_t id) const;
  void SetLeft(std::uint32_t id, std::uint32_t value);
  void SetRight(std::uint32_t id, std::uint32_t value);
  void SetColor(std::uint32_t id, std::uint8_t color);
  std::uint32_t RotateLeft(std::uint32_t h);
  std::uint32_t RotateRight(std::uint32_t h);
  void FlipColors(std::uint32_t h);
  std::uint32_t Balance(std::uint32_t h);
  std::uint32_t MoveRedLeft(std::uint32_t h);
  std::uint32_t MoveRedRight(std::uint32_t h);
  std::uint32_t InsertAt(std::uint32_t h, std::uint32_t id);
  std::uint32_t RemoveAt(std::uint32_t h, std::uint32_t id);
  std::uint32_t RemoveMin(std::uint32_t h);
  std::uint32_t MinOf(std::uint32_t h) const;
  bool CheckBalance(std::uint32_t root) const;
  void Rebuild(std::uint32_t storage);
  std::uint8_t& State(std::uint32_t id);

  std::uint32_t perSector_;
  std::vector<DirEntry> entries_;
  std::vector<std::uint8_t> state_;
  std::vector<std::uint32_t> free_;
  DirtySet dirty_;
};

}  // namespace cfb
