// The streams directly under a storage, each opened from the entry the listing found instead of
// being looked up again by name: a reader that takes every stream of a storage in turn.
#pragma once

#include <cstdint>
#include <string_view>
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
  // Valid while the list lives (the file's directory can't change meanwhile).
  std::u16string_view name(std::size_t i) const { return entries_[i].name; }
  ULONGLONG streamSize(std::size_t i) const { return entries_[i].size; }
  // Where stream i's bytes start in the file (UINT64_MAX when that can't be told).
  std::uint64_t place(std::size_t i) const { return entries_[i].place; }
  // Opens stream i as OpenStream opens it by name (same modes, same errors).
  HRESULT Open(std::size_t i, DWORD mode, IStream** stream) const;
  // Reads stream i whole, or its first limit bytes, into bytes, as opening it for reading and
  // reading would (same errors) but without a stream object. bytes is sized only once the
  // stream's chain in the file is found long enough.
  HRESULT Read(std::size_t i, std::size_t limit, std::vector<std::uint8_t>* bytes);
  // The streams' indices in the order their bytes lie in the file: reading them in this order
  // runs forward through the file. Streams whose place can't be told come last, in list order.
  std::vector<std::size_t> FileOrder() const;

 private:
  struct Entry {
    std::u16string_view name;  // in the file's directory entry
    ULONGLONG size = 0;
    std::uint64_t place = 0;  // where the stream's bytes start in the file
    std::uint32_t id = 0;
  };
  ComPtr<IStorage> storage_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> chain_;  // kept between reads: one allocation for all
};
