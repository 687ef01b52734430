/*
 * Keeps every directory entry in memory and links each storage's children into a binary tree
 * through the entries' left, right and child ids. Check validates a loaded directory and records
 * for each storage whether its tree is sorted; Find searches by name only in sorted trees. Insert
 * and Remove run left-leaning red-black algorithms, first rebuilding any tree not known to be
 * balanced. Each change goes through Edit or the Set helpers, which mark the entry's sector in
 * dirty_ for the next commit. free_ holds reusable ids, filled by Check, Extend and Release.
 */
#include "platform/storage/dir_tree.h"

#include <algorithm>
#include <utility>

namespace cfb {

// With 4 entries per sector, editing id 9 marks sector 2.
DirEntry& Directory::Edit(std::uint32_t id) {
  dirty_.Mark(id / perSector_);
  return entries_[id];
}

void Directory::AppendSector(const std::uint8_t* bytes, bool version3) {
  const std::size_t first = entries_.size();
  entries_.resize(first + perSector_);
  for (std::uint32_t i = 0; i < perSector_; ++i)
    DecodeDirEntry(bytes + i * kDirEntrySize, version3, &entries_[first + i]);
}

void Directory::EncodeSector(std::uint32_t index, std::uint8_t* bytes) const {
  for (std::uint32_t i = 0; i < perSector_; ++i)
    EncodeDirEntry(entries_[static_cast<std::size_t>(index) * perSector_ + i],
                   bytes + i * kDirEntrySize);
}

// The new sector is marked dirty so its unused entries get written. Ids are pushed in descending
// order, so TakeFree hands out the lowest first: at size 8 it pushes 11, 10, 9, 8 and returns 8.
void Directory::Extend() {
  std::uint32_t first = size();
  dirty_.Mark(first / perSector_);
  entries_.resize(entries_.size() + perSector_);
  for (std::uint32_t id = first + perSector_; id-- > first;) free_.push_back(id);
}

// state_ grows lazily because Extend can add entries after Check sized it.
std::uint8_t& Directory::State(std::uint32_t id) {
  if (state_.size() < entries_.size()) state_.resize(entries_.size(), 0);
  return state_[id];
}

// Visits every storage reachable from entry 0. It rejects ids out of range, entries reached twice,
// and children that are neither storages nor streams, so the root can never appear as a child. A
// tree counts as sorted only when its in-order names strictly increase, so a duplicate name also
// marks it unsorted.
HRESULT Directory::Check() {
  if (entries_.empty() || entries_[0].type != kTypeRoot) return STG_E_DOCFILECORRUPT;
  std::vector<bool> reached(entries_.size(), false);
  reached[0] = true;
  state_.assign(entries_.size(), 0);
  std::vector<std::uint32_t> storages{0};
  std::vector<std::uint32_t> path;
  while (!storages.empty()) {
    std::uint32_t storage = storages.back();
    storages.pop_back();
    // In-order walk with an explicit stack; an entry reached twice means a loop or a shared
    // subtree.
    bool sorted = true;
    std::uint32_t previous = kNoStream;
    std::uint32_t node = entries_[storage].child;
    path.clear();
    while (node != kNoStream || !path.empty()) {
      while (node != kNoStream) {
        if (node >= entries_.size() || reached[node]) return STG_E_DOCFILECORRUPT;
        std::uint8_t type = entries_[node].type;
        if (type != kTypeStorage && type != kTypeStream) return STG_E_DOCFILECORRUPT;
        reached[node] = true;
        path.push_back(node);
        node = entries_[node].left;
      }
      node = path.back();
      path.pop_back();
      if (previous != kNoStream && CompareNames(entries_[previous].name, entries_[node].name) >= 0)
        sorted = false;
      previous = node;
      if (entries_[node].type == kTypeStorage) storages.push_back(node);
      node = entries_[node].right;
    }
    // Whether a sorted tree is balanced matters only to a change: it is found at the first.
    state_[storage] = sorted ? kSorted : 0;
  }
  // Only unreached entries of the unused type are reusable, and id 0 is skipped. Pushing in
  // descending order makes the lowest ids come out first.
  free_.clear();
  for (std::uint32_t id = size(); id-- > 1;)
    if (!reached[id] && entries_[id].type == kTypeUnused) free_.push_back(id);
  return S_OK;
}

// An iterative walk carries the count of black entries above each link. A red root, a red right
// link, or two reds in a row fail, and so does any empty link whose count differs from the first
// one found.
bool Directory::CheckBalance(std::uint32_t root) const {
  if (IsRed(root)) return false;
  // Every path from the root to an empty link must meet the same number of black entries; a red
  // entry leans left and has no red child. The tree is known to be finite here.
  int blackHeight = -1;
  std::vector<std::pair<std::uint32_t, int>> stack;
  stack.emplace_back(root, 0);
  while (!stack.empty()) {
    auto [node, blacks] = stack.back();
    stack.pop_back();
    if (node == kNoStream) {
      if (blackHeight < 0) blackHeight = blacks;
      if (blacks != blackHeight) return false;
      continue;
    }
    const DirEntry& e = entries_[node];
    if (IsRed(e.right)) return false;
    if (IsRed(node) && IsRed(e.left)) return false;
    int below = blacks + (IsRed(node) ? 0 : 1);
    stack.emplace_back(e.left, below);
    stack.emplace_back(e.right, below);
  }
  return true;
}

// Balance is computed once, and only for sorted trees. An unsorted tree stays unbalanced here, so
// Insert and Remove rebuild it.
bool Directory::TreeIsBalanced(std::uint32_t storage) {
  std::uint8_t& state = State(storage);
  if ((state & (kSorted | kBalanceKnown)) == kSorted) {
    if (CheckBalance(entries_[storage].child)) state |= kBalanced;
    state |= kBalanceKnown;
  }
  return (state & kBalanced) != 0;
}

// Checks the tree directly, without relying on the cached state.
bool Directory::VerifyTree(std::uint32_t storage) const {
  std::vector<std::uint32_t> all;
  Children(storage, &all);
  for (std::size_t i = 1; i < all.size(); ++i)
    if (CompareNames(entries_[all[i - 1]].name, entries_[all[i]].name) >= 0) return false;
  return CheckBalance(entries_[storage].child);
}

std::uint32_t Directory::TakeFree() {
  if (free_.empty()) return kNoStream;
  std::uint32_t id = free_.back();
  free_.pop_back();
  return id;
}

void Directory::Release(std::uint32_t id) {
  Edit(id) = DirEntry();
  State(id) = 0;
  free_.push_back(id);
}

void Directory::MarkNewStorage(std::uint32_t id) {
  State(id) = kSorted | kBalanced | kBalanceKnown;
}

// A sorted tree is searched by descending from its root. Otherwise every child is compared. state_
// may be shorter than entries_, hence the bounds test.
std::uint32_t Directory::Find(std::uint32_t storage, std::u16string_view name) const {
  std::uint32_t node = entries_[storage].child;
  if (storage < state_.size() && (state_[storage] & kSorted)) {
    while (node != kNoStream) {
      int c = CompareNames(name, entries_[node].name);
      if (c == 0) return node;
      node = c < 0 ? entries_[node].left : entries_[node].right;
    }
    return kNoStream;
  }
  std::vector<std::uint32_t> all;
  Children(storage, &all);
  for (std::uint32_t id : all)
    if (CompareNames(name, entries_[id].name) == 0) return id;
  return kNoStream;
}

// An iterative in-order walk, so the output is in name order only when the tree is sorted.
void Directory::Children(std::uint32_t storage, std::vector<std::uint32_t>* out) const {
  out->clear();
  std::vector<std::uint32_t> path;
  std::uint32_t node = entries_[storage].child;
  while (node != kNoStream || !path.empty()) {
    while (node != kNoStream) {
      path.push_back(node);
      node = entries_[node].left;
    }
    node = path.back();
    path.pop_back();
    out->push_back(node);
    node = entries_[node].right;
  }
}

// ---- Left-leaning red-black tree over entry ids ----

int Directory::KeyCompare(std::uint32_t a, std::uint32_t b) const {
  int c = CompareNames(entries_[a].name, entries_[b].name);
  if (c != 0) return c;
  return a < b ? -1 : (a > b ? 1 : 0);  // keeps keys unique even in a damaged directory
}

bool Directory::IsRed(std::uint32_t id) const {
  return id != kNoStream && entries_[id].color == kRed;
}
std::uint32_t Directory::Left(std::uint32_t id) const {
  return id == kNoStream ? kNoStream : entries_[id].left;
}
std::uint32_t Directory::Right(std::uint32_t id) const {
  return id == kNoStream ? kNoStream : entries_[id].right;
}
// Edit runs only on a real change, so rewriting a link with its own value does not mark a sector
// dirty.
void Directory::SetLeft(std::uint32_t id, std::uint32_t value) {
  if (entries_[id].left != value) Edit(id).left = value;
}
void Directory::SetRight(std::uint32_t id, std::uint32_t value) {
  if (entries_[id].right != value) Edit(id).right = value;
}
void Directory::SetColor(std::uint32_t id, std::uint8_t color) {
  if (id != kNoStream && entries_[id].color != color) Edit(id).color = color;
}

std::uint32_t Directory::RotateLeft(std::uint32_t h) {
  std::uint32_t x = Right(h);
  SetRight(h, Left(x));
  SetLeft(x, h);
  SetColor(x, entries_[h].color);
  SetColor(h, kRed);
  return x;
}

std::uint32_t Directory::RotateRight(std::uint32_t h) {
  std::uint32_t x = Left(h);
  SetLeft(h, Right(x));
  SetRight(x, h);
  SetColor(x, entries_[h].color);
  SetColor(h, kRed);
  return x;
}

void Directory::FlipColors(std::uint32_t h) {
  for (std::uint32_t id : {h, Left(h), Right(h)})
    if (id != kNoStream) SetColor(id, entries_[id].color == kRed ? kBlack : kRed);
}

// The usual left-leaning fix-up order: lean a lone right red to the left, rotate two left reds in
// a row, then split a node with two red children.
std::uint32_t Directory::Balance(std::uint32_t h) {
  if (IsRed(Right(h)) && !IsRed(Left(h))) h = RotateLeft(h);
  if (IsRed(Left(h)) && IsRed(Left(Left(h)))) h = RotateRight(h);
  if (IsRed(Left(h)) && IsRed(Right(h))) FlipColors(h);
  return h;
}

std::uint32_t Directory::MoveRedLeft(std::uint32_t h) {
  FlipColors(h);
  if (IsRed(Left(Right(h)))) {
    SetRight(h, RotateRight(Right(h)));
    h = RotateLeft(h);
    FlipColors(h);
  }
  return h;
}

std::uint32_t Directory::MoveRedRight(std::uint32_t h) {
  FlipColors(h);
  if (IsRed(Left(Left(h)))) {
    h = RotateRight(h);
    FlipColors(h);
  }
  return h;
}

// KeyCompare never returns 0 for two distinct ids, so each new id finds its own empty link.
std::uint32_t Directory::InsertAt(std::uint32_t h, std::uint32_t id) {
  if (h == kNoStream) return id;
  if (KeyCompare(id, h) < 0)
    SetLeft(h, InsertAt(Left(h), id));
  else
    SetRight(h, InsertAt(Right(h), id));
  return Balance(h);
}

std::uint32_t Directory::MinOf(std::uint32_t h) const {
  while (Left(h) != kNoStream) h = Left(h);
  return h;
}

// Returns the subtree without its minimum. The minimum's own links are left as they were; RemoveAt
// resets them when it moves that entry into the removed one's place.
std::uint32_t Directory::RemoveMin(std::uint32_t h) {
  if (Left(h) == kNoStream) return kNoStream;
  if (!IsRed(Left(h)) && !IsRed(Left(Left(h)))) h = MoveRedLeft(h);
  SetLeft(h, RemoveMin(Left(h)));
  return Balance(h);
}

std::uint32_t Directory::RemoveAt(std::uint32_t h, std::uint32_t id) {
  if (h == kNoStream) return kNoStream;
  if (KeyCompare(id, h) < 0) {
    if (!IsRed(Left(h)) && !IsRed(Left(Left(h)))) h = MoveRedLeft(h);
    SetLeft(h, RemoveAt(Left(h), id));
  } else {
    if (IsRed(Left(h))) h = RotateRight(h);
    // After the rotation a target with no right child is at the bottom of the tree and can simply
    // be dropped.
    if (h == id && Right(h) == kNoStream) return kNoStream;
    if (!IsRed(Right(h)) && !IsRed(Left(Right(h)))) h = MoveRedRight(h);
    if (h == id) {
      // The successor takes the removed entry's place (entries are identities, not keys).
      std::uint32_t x = MinOf(Right(h));
      SetRight(h, RemoveMin(Right(h)));
      SetLeft(x, Left(h));
      SetRight(x, Right(h));
      SetColor(x, entries_[h].color);
      h = x;
    } else {
      SetRight(h, RemoveAt(Right(h), id));
    }
  }
  return Balance(h);
}

// Collects the children, sorts them by KeyCompare, clears their links, and reinserts them one by
// one, which yields a left-leaning tree. The storage is then marked sorted and balanced.
void Directory::Rebuild(std::uint32_t storage) {
  std::vector<std::uint32_t> all;
  Children(storage, &all);
  std::stable_sort(all.begin(), all.end(),
                   [this](std::uint32_t a, std::uint32_t b) { return KeyCompare(a, b) < 0; });
  std::uint32_t root = kNoStream;
  for (std::uint32_t id : all) {
    SetLeft(id, kNoStream);
    SetRight(id, kNoStream);
    SetColor(id, kRed);
  }
  for (std::uint32_t id : all) {
    root = InsertAt(root, id);
    SetColor(root, kBlack);
  }
  if (entries_[storage].child != root) Edit(storage).child = root;
  MarkNewStorage(storage);
}

// The entry's name must already be set, since KeyCompare reads it, and the entry must not already
// be in this tree.
void Directory::Insert(std::uint32_t storage, std::uint32_t id) {
  if (!TreeIsBalanced(storage)) Rebuild(storage);
  SetLeft(id, kNoStream);
  SetRight(id, kNoStream);
  SetColor(id, kRed);
  std::uint32_t root = InsertAt(entries_[storage].child, id);
  SetColor(root, kBlack);
  if (entries_[storage].child != root) Edit(storage).child = root;
}

void Directory::Remove(std::uint32_t storage, std::uint32_t id) {
  if (!TreeIsBalanced(storage)) Rebuild(storage);
  std::uint32_t root = entries_[storage].child;
  // If both of the root's children are black, the root is made red first so the descent can borrow
  // a red.
  if (!IsRed(Left(root)) && !IsRed(Right(root))) SetColor(root, kRed);
  root = RemoveAt(root, id);
  if (root != kNoStream) SetColor(root, kBlack);
  if (entries_[storage].child != root) Edit(storage).child = root;
  // The removed entry's links are cleared so it no longer points into the tree.
  SetLeft(id, kNoStream);
  SetRight(id, kNoStream);
}

}  // namespace cfb
