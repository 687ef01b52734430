// The streams directly under a storage, each opened from the entry the listing found instead of
// being looked up again by name: a reader that takes every stream of a storage in turn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage/storage.h"
#include "platform/win/unknown.h"

class ChildStreamList {
 public:
  // Lists the streams directly under storage, in the order EnumElements gives them (storages
  // are passed over), and keeps the storage. Only a storage opened for reading in a file opened
  // for reading can be listed (its elements can't change meanwhile); fails for another engine's.
  HRESULT List(IStorage* storage);

  std::size_t size() const { return entries_.size(); }
  const std::u16string& name(std::size_t i) const { return entries_[i].name; }
  ULONGLONG streamSize(std::size_t i) const { return entries_[i].size; }
  // Opens stream i as OpenStream opens it by name (same modes, same errors).
  HRESULT Open(std::size_t i, DWORD mode, IStream** stream) const;

 private:
  struct Entry {
    std::u16string name;
    ULONGLONG size = 0;
    std::uint32_t id = 0;
  };
  ComPtr<IStorage> storage_;
  std::vector<Entry> entries_;
};
