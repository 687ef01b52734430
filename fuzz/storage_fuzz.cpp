// Opens the input as a compound file, walks every storage, reads every stream (opened by name
// and from the storage's listing); then, on a copy opened for writing, adds, grows and removes
// elements. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/storage/child_streams.h"
#include "platform/storage/storage.h"
#include "platform/storage/storage_internal.h"

namespace {

constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

void ReadEverything(IStorage* root) {
  std::vector<ComPtr<IStorage>> pending{ComPtr<IStorage>(root)};
  std::vector<std::uint8_t> buffer(8192);
  while (!pending.empty()) {
    ComPtr<IStorage> storage = pending.back();
    pending.pop_back();
    // The streams once more from the storage's listing, in file order (read-only opens only).
    ChildStreamList list;
    if (SUCCEEDED(list.List(storage.Get()))) {
      std::vector<std::uint8_t> bytes;
      for (std::size_t i : list.FileOrder()) list.Read(i, 1 << 20, &bytes);
    }
    ComPtr<IEnumSTATSTG> elements;
    if (FAILED(storage->EnumElements(0, nullptr, 0, elements.Put()))) continue;
    STATSTG stat;
    while (elements->Next(1, &stat, nullptr) == S_OK) {
      if (stat.type == STGTY_STORAGE) {
        ComPtr<IStorage> sub;
        if (SUCCEEDED(storage->OpenStorage(stat.pwcsName, nullptr, kRead, nullptr, 0, sub.Put())))
          pending.push_back(sub);
      } else {
        ComPtr<IStream> stream;
        if (SUCCEEDED(storage->OpenStream(stat.pwcsName, nullptr, kRead, 0, stream.Put()))) {
          ULONG read = 0;
          while (SUCCEEDED(stream->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &read)) &&
                 read != 0) {
          }
        }
      }
      CoTaskMemFree(stat.pwcsName);
    }
  }
}

void ChangeSomething(IStorage* root) {
  ComPtr<IStream> stream;
  if (SUCCEEDED(root->CreateStream(u"fuzz", kCreate, 0, 0, stream.Put()))) {
    std::vector<std::uint8_t> bytes(5000, 0x5A);
    ULONG written = 0;
    stream->Write(bytes.data(), 3000, &written);
    stream->Write(bytes.data(), 2000, &written);  // past the cutoff
  }
  stream.Reset();
  ComPtr<IEnumSTATSTG> elements;
  if (FAILED(root->EnumElements(0, nullptr, 0, elements.Put()))) return;
  STATSTG stat;
  if (elements->Next(1, &stat, nullptr) == S_OK) {
    root->DestroyElement(stat.pwcsName);
    CoTaskMemFree(stat.pwcsName);
  }
  root->DestroyElement(u"fuzz");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  {
    ComPtr<IStorage> root;
    if (FAILED(StgOpenStorageOnBytes(bytes, kRead, root.Put()))) return 0;
    ReadEverything(root.Get());
  }
  ComPtr<IStorage> root;
  if (SUCCEEDED(StgOpenStorageOnBytes(bytes, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, root.Put()))) {
    ChangeSomething(root.Get());
    ReadEverything(root.Get());
  }
  return 0;
}
