/*
 * Gives access to a read-only storage's stream children by directory id instead of by name.
 * ChildStreamList::List records each stream child's name, size, data place and id, and keeps the
 * storage it listed. Open and Read then index into that list and go through StorageObject, which
 * checks each time that the storage is still read-only and the stream is not already open. Read
 * reuses one sector vector across calls by swapping it in and out of the chain it loads.
 */
#include "platform/storage/child_streams.h"

#include <algorithm>
#include <numeric>

#include "platform/storage/objects.h"

namespace cfb {

HRESULT StorageObject::CheckChildStream(std::uint32_t id, DWORD mode) const {
  // Only a storage that can't change keeps the ids it listed: its children are reached through
  // it alone (it is open share-exclusive), and it makes no change.
  if (!ReadOnly()) return STG_E_ACCESSDENIED;
  HRESULT hr = CheckChildMode(mode);
  if (FAILED(hr)) return hr;
  if (id >= file_->dir().size() || file_->Entry(id).type != kTypeStream) return STG_E_FILENOTFOUND;
  // A stream that is already open can't be opened or read a second time through its id.
  if (file_->IsOpen(id)) return STG_E_ACCESSDENIED;
  return S_OK;
}

HRESULT StorageObject::OpenChildStream(std::uint32_t id, DWORD mode, IStream** out) {
  if (out == nullptr) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  HRESULT hr = CheckChildStream(id, mode);
  return FAILED(hr) ? hr : MakeStream(id, mode, out);
}

HRESULT StorageObject::ReadChildStream(std::uint32_t id, std::size_t limit,
                                       std::vector<std::uint32_t>* sectors,
                                       std::vector<std::uint8_t>* bytes) {
  bytes->clear();
  HRESULT hr = CheckChildStream(id, STGM_READ | STGM_SHARE_EXCLUSIVE);
  if (FAILED(hr)) return hr;
  StreamChain chain;
  // The caller's vector is swapped in so its capacity is reused, and it is swapped back afterwards
  // whether the read succeeds or fails.
  chain.sectors.swap(*sectors);
  hr = file_->LoadChain(id, &chain);  // the size is one the chain backs from here on
  if (SUCCEEDED(hr)) {
    // The read is capped at limit: with a stream of 10000 bytes and a limit of 4096, only the
    // first 4096 bytes are read.
    bytes->resize(static_cast<std::size_t>(std::min<std::uint64_t>(file_->Entry(id).size, limit)));
    std::size_t read = 0;
    hr = file_->ReadStream(id, &chain, 0, bytes->data(), bytes->size(), &read);
    // A read that returns fewer bytes than the size promised counts as a fault, and the buffer is
    // cleared.
    if (SUCCEEDED(hr) && read != bytes->size()) hr = STG_E_READFAULT;
  }
  if (FAILED(hr)) bytes->clear();
  sectors->swap(chain.sectors);
  return hr;
}

}  // namespace cfb

HRESULT ChildStreamList::List(IStorage* storage) {
  // The old list is dropped first, so a failed List leaves nothing that Open or Read can reach.
  entries_.clear();
  storage_.Reset();
  auto* object = dynamic_cast<cfb::StorageObject*>(storage);
  if (object == nullptr) return E_NOINTERFACE;
  if (!object->ReadOnly()) return STG_E_ACCESSDENIED;
  std::vector<std::uint32_t> ids;
  const cfb::CompoundFile& file = *object->file();
  file.dir().Children(object->id(), &ids);
  entries_.reserve(ids.size());
  for (std::uint32_t id : ids) {
    const cfb::DirEntry& entry = file.Entry(id);
    if (entry.type == cfb::kTypeStream)
      entries_.push_back({entry.name.view(), entry.size, file.DataPlace(id), id});
  }
  // storage_ is set only once listing succeeds. Before that, Open and Read both return
  // STG_E_FILENOTFOUND.
  storage_ = ComPtr<IStorage>(storage, true);
  return S_OK;
}

HRESULT ChildStreamList::Open(std::size_t i, DWORD mode, IStream** stream) const {
  if (stream == nullptr) return STG_E_INVALIDPOINTER;
  *stream = nullptr;
  if (!storage_ || i >= entries_.size()) return STG_E_FILENOTFOUND;
  // The cast relies on List having stored the storage only after its dynamic_cast to StorageObject
  // succeeded.
  return static_cast<cfb::StorageObject*>(storage_.Get())
      ->OpenChildStream(entries_[i].id, mode, stream);
}

HRESULT ChildStreamList::Read(std::size_t i, std::size_t limit, std::vector<std::uint8_t>* bytes) {
  bytes->clear();
  if (!storage_ || i >= entries_.size()) return STG_E_FILENOTFOUND;
  return static_cast<cfb::StorageObject*>(storage_.Get())
      ->ReadChildStream(entries_[i].id, limit, &chain_, bytes);
}

// Returns the list's indices ordered by the place of each stream's data. The sort is stable, so
// entries at the same place keep their list order, and it is skipped entirely when the order
// already holds.
std::vector<std::size_t> ChildStreamList::FileOrder() const {
  std::vector<std::size_t> order(entries_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto before = [this](std::size_t a, std::size_t b) {
    return entries_[a].place < entries_[b].place;
  };
  // A library written in name order lies in that order already.
  if (!std::is_sorted(order.begin(), order.end(), before))
    std::stable_sort(order.begin(), order.end(), before);
  return order;
}
