#include "platform/storage/child_streams.h"

#include "platform/storage/objects.h"

namespace cfb {

HRESULT StorageObject::OpenChildStream(std::uint32_t id, DWORD mode, IStream** out) {
  if (out == nullptr) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  // Only a storage that can't change keeps the ids it listed: its children are reached through
  // it alone (it is open share-exclusive), and it makes no change.
  if (!ReadOnly()) return STG_E_ACCESSDENIED;
  HRESULT hr = CheckChildMode(mode);
  if (FAILED(hr)) return hr;
  if (id >= file_->dir().size() || file_->Entry(id).type != kTypeStream) return STG_E_FILENOTFOUND;
  if (file_->IsOpen(id)) return STG_E_ACCESSDENIED;
  return MakeStream(id, mode, out);
}

}  // namespace cfb

HRESULT ChildStreamList::List(IStorage* storage) {
  entries_.clear();
  storage_.Reset();
  auto* object = dynamic_cast<cfb::StorageObject*>(storage);
  if (object == nullptr) return E_NOINTERFACE;
  if (!object->ReadOnly()) return STG_E_ACCESSDENIED;
  std::vector<std::uint32_t> ids;
  object->file()->dir().Children(object->id(), &ids);
  entries_.reserve(ids.size());
  for (std::uint32_t id : ids) {
    const cfb::DirEntry& entry = object->file()->Entry(id);
    if (entry.type == cfb::kTypeStream) entries_.push_back({entry.name, entry.size, id});
  }
  storage_ = ComPtr<IStorage>(storage, true);
  return S_OK;
}

HRESULT ChildStreamList::Open(std::size_t i, DWORD mode, IStream** stream) const {
  if (stream == nullptr) return STG_E_INVALIDPOINTER;
  *stream = nullptr;
  if (!storage_ || i >= entries_.size()) return STG_E_FILENOTFOUND;
  return static_cast<cfb::StorageObject*>(storage_.Get())
      ->OpenChildStream(entries_[i].id, mode, stream);
}
