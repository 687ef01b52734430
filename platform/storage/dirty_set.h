// The table sectors changed since the last commit: marking one is a flag test, not a tree insert
// (the FAT is marked on every sector allocated).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace cfb {

class DirtySet {
 public:
  void Mark(std::uint32_t index) {
    if (index >= flags_.size()) flags_.resize(static_cast<std::size_t>(index) + 1, false);
    if (flags_[index]) return;
    flags_[index] = true;
    list_.push_back(index);
  }
  bool empty() const { return list_.empty(); }
  // In ascending order.
  std::vector<std::uint32_t> Sorted() const {
    std::vector<std::uint32_t> sorted(list_);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }
  void Clear() {
    for (std::uint32_t index : list_) flags_[index] = false;
    list_.clear();
  }

 private:
  std::vector<bool> flags_;
  std::vector<std::uint32_t> list_;
};

}  // namespace cfb
