// The COM objects over the engine: a storage, a stream and an element enumerator.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/compound_file.h"
#include "platform/storage/storage.h"

namespace cfb {

using FileRef = std::shared_ptr<CompoundFile>;

// Reference counting shared by the three objects: the last Release deletes.
template <typename Interface>
class ComObject : public Interface {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, InterfaceId())) return E_NOINTERFACE;
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;
  virtual const IID& InterfaceId() const = 0;

 private:
  std::atomic<ULONG> refs_{1};
};

class StorageObject final : public ComObject<IStorage> {
 public:
  // Takes the element's open mark; the last Release gives it back.
  StorageObject(FileRef file, std::uint32_t id, DWORD mode);

  HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStream** out) override;
  HRESULT OpenStream(const OLECHAR* name, void*, DWORD mode, DWORD, IStream** out) override;
  HRESULT CreateStorage(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStorage** out) override;
  HRESULT OpenStorage(const OLECHAR* name, IStorage*, DWORD mode, SNB, DWORD,
                      IStorage** out) override;
  HRESULT CopyTo(DWORD, const IID*, SNB, IStorage* dest) override;
  HRESULT Commit(DWORD flags) override;
  HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override;
  HRESULT DestroyElement(const OLECHAR* name) override;
  HRESULT Stat(STATSTG* stat, DWORD flag) override;

  CompoundFile* file() const { return file_.get(); }
  std::uint32_t id() const { return id_; }
  // Opens the child stream with this entry id, or reads it (up to limit bytes) with sectors as
  // room for its chain (child_streams.cpp).
  HRESULT OpenChildStream(std::uint32_t id, DWORD mode, IStream** out);
  HRESULT ReadChildStream(std::uint32_t id, std::size_t limit, std::vector<std::uint32_t>* sectors,
                          std::vector<std::uint8_t>* bytes);
  bool ReadOnly() const { return (mode_ & 3) == STGM_READ && !file_->Writable(); }

 private:
  ~StorageObject() override;
  const IID& InterfaceId() const override { return IID_IStorage; }
  HRESULT CanChange() const;
  HRESULT CheckChildMode(DWORD mode) const;
  HRESULT CheckChildStream(std::uint32_t id, DWORD mode) const;
  // Finds name for a create: replaced when mode has STGM_CREATE, else an error.
  HRESULT PrepareCreate(const std::u16string& name, DWORD mode, std::uint8_t type,
                        std::uint32_t* id);
  HRESULT CreateChild(const OLECHAR* name, DWORD mode, std::uint8_t type, std::uint32_t* id);
  HRESULT FindChild(const OLECHAR* name, DWORD mode, std::uint8_t type, std::uint32_t* id) const;
  HRESULT MakeStream(std::uint32_t id, DWORD mode, IStream** out);

  FileRef file_;
  std::uint32_t id_;
  DWORD mode_;
};

class StreamObject final : public ComObject<IStream> {
 public:
  StreamObject(FileRef file, std::uint32_t id, DWORD mode, StreamChain chain);

  HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override;
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
  HRESULT SetSize(ULARGE_INTEGER newSize) override;
  HRESULT Commit(DWORD flags) override;
  HRESULT Stat(STATSTG* stat, DWORD flag) override;

 private:
  ~StreamObject() override;
  const IID& InterfaceId() const override { return IID_IStream; }
  HRESULT CanChange() const;

  FileRef file_;
  std::uint32_t id_;
  DWORD mode_;
  StreamChain chain_;
  std::uint64_t position_ = 0;
};

// A snapshot of a storage's children, in name order.
class EnumObject final : public ComObject<IEnumSTATSTG> {
 public:
  explicit EnumObject(std::vector<DirEntry> elements) : elements_(std::move(elements)) {}

  HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;

 private:
  const IID& InterfaceId() const override { return IID_IEnumSTATSTG; }

  std::vector<DirEntry> elements_;
  std::size_t next_ = 0;
};

// Copies every element below source into dest, replacing streams and merging storages.
HRESULT CopyTree(CompoundFile* file, std::uint32_t source, IStorage* dest);

// Fills stat from an entry; the name is copied with CoTaskMemAlloc unless flag says NONAME.
HRESULT FillStat(const DirEntry& entry, std::u16string_view name, DWORD mode, DWORD flag,
                 STATSTG* stat);

}  // namespace cfb
