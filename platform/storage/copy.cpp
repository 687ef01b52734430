// Copying a storage's elements into another storage, possibly of another file.
#include <vector>

#include "platform/storage/objects.h"

namespace cfb {
namespace {

constexpr DWORD kChildMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Creates the entry's stream under dest by the same name, replacing any stream already there, then
// copies the source in 64 KB pieces at growing offsets. One StreamChain is passed to every read of
// this stream. A read of zero bytes ends the loop and returns that read's success code.
HRESULT CopyStream(CompoundFile* file, std::uint32_t id, IStorage* dest) {
  ComPtr<IStream> out;
  HRESULT hr =
      dest->CreateStream(file->Entry(id).name.c_str(), STGM_CREATE | kChildMode, 0, 0, out.Put());
  if (FAILED(hr)) return hr;
  StreamChain chain;
  std::vector<std::uint8_t> buffer(1 << 16);
  std::uint64_t offset = 0;
  for (;;) {
    std::size_t read = 0;
    hr = file->ReadStream(id, &chain, offset, buffer.data(), buffer.size(), &read);
    if (FAILED(hr) || read == 0) return hr;
    ULONG written = 0;
    hr = out->Write(buffer.data(), static_cast<ULONG>(read), &written);
    if (FAILED(hr)) return hr;
    offset += read;
  }
}

HRESULT OpenOrCreateStorage(IStorage* dest, const OLECHAR* name, IStorage** out) {
  HRESULT hr = dest->OpenStorage(name, nullptr, kChildMode, nullptr, 0, out);
  // Only a missing storage leads to creation. Success, or any other failure, is returned as it is.
  if (hr != STG_E_FILENOTFOUND) return hr;
  return dest->CreateStorage(name, STGM_CREATE | kChildMode, 0, 0, out);
}

}  // namespace

// Walks the tree with an explicit stack of (source storage id, destination storage) jobs instead
// of recursion. Each stream child is copied at once, and each storage child is opened or created
// in the destination and queued. The first failure ends the walk, and whatever was already copied
// stays. The children vector is reused, since Children clears it on every call.
HRESULT CopyTree(CompoundFile* file, std::uint32_t source, IStorage* dest) {
  struct Pending {
    std::uint32_t source;
    ComPtr<IStorage> dest;
  };
  std::vector<Pending> pending;
  pending.push_back({source, ComPtr<IStorage>(dest)});
  std::vector<std::uint32_t> children;
  while (!pending.empty()) {
    Pending job = std::move(pending.back());
    pending.pop_back();
    file->dir().Children(job.source, &children);
    for (std::uint32_t child : children) {
      const DirEntry& entry = file->Entry(child);
      HRESULT hr;
      if (entry.type == kTypeStream) {
        hr = CopyStream(file, child, job.dest.Get());
      } else {
        ComPtr<IStorage> sub;
        hr = OpenOrCreateStorage(job.dest.Get(), entry.name.c_str(), sub.Put());
        if (SUCCEEDED(hr)) pending.push_back({child, std::move(sub)});
      }
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

}  // namespace cfb
