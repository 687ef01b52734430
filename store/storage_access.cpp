/*
 * Thin wrappers that turn the store's 8-bit names and paths into UTF-16 for the structured-storage
 * calls and return owning pointers that are empty on any failure, so a caller tests one pointer.
 * The read and write helpers loop over partial transfers in bounded chunks. EnumeratedElement
 * holds one enumerated STATSTG and frees its name before each fetch and on destruction.
 */
#include "store/storage_access.h"

#include <algorithm>

#include "platform/win/codepage.h"

std::u16string ElementNameToWide(const char* name) {
  // A null name counts as empty; element names use the thread's code page, while paths below use
  // the system one.
  return AnsiToWide(name != nullptr ? name : "", CP_THREAD_ACP);
}

std::u16string PathToWide(const char* path) {
  // Paths are ANSI text, as the A functions take them; the storage calls take UTF-16.
  return AnsiToWide(path != nullptr ? path : "", CP_ACP);
}

ComPtr<IStorage> OpenRootFile(const char* path, DWORD mode) {
  ComPtr<IStorage> root;
  // Any result but S_OK, a success code included, counts as failure and drops whatever pointer the
  // call left.
  if (StgOpenStorage(PathToWide(path).c_str(), nullptr, mode, nullptr, 0, root.Put()) != S_OK) {
    root.Reset();
  }
  return root;
}

ComPtr<IStorage> OpenChildStorage(IStorage* parent, const char* name, DWORD mode) {
  ComPtr<IStorage> child;
  if (parent == nullptr) return child;
  if (FAILED(parent->OpenStorage(ElementNameToWide(name).c_str(), nullptr, mode, nullptr, 0,
                                 child.Put()))) {
    child.Reset();
  }
  return child;
}

ComPtr<IStream> OpenChildStream(IStorage* parent, const char* name, DWORD mode) {
  ComPtr<IStream> stream;
  if (parent == nullptr) return stream;
  if (FAILED(parent->OpenStream(ElementNameToWide(name).c_str(), nullptr, mode, 0, stream.Put()))) {
    stream.Reset();
  }
  return stream;
}

ComPtr<IStream> CreateChildStream(IStorage* parent, const char* name, DWORD mode) {
  ComPtr<IStream> stream;
  if (parent == nullptr) return stream;
  if (FAILED(parent->CreateStream(ElementNameToWide(name).c_str(), mode, 0, 0, stream.Put()))) {
    stream.Reset();
  }
  return stream;
}

bool StreamSize(IStream* stream, ULONGLONG* size) {
  STATSTG stat{};
  // STATFLAG_NONAME asks for no name; the free below covers any name regardless, and freeing null
  // does nothing.
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return false;
  CoTaskMemFree(stat.pwcsName);
  *size = stat.cbSize.QuadPart;
  return true;
}

bool ReadExactly(IStream* stream, void* buffer, std::size_t count) {
  auto* out = static_cast<BYTE*>(buffer);
  while (count > 0) {
    // Each Read asks for at most 1 GiB so the count fits a ULONG; a 3 GiB request takes at least
    // three calls.
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(count, 1u << 30));
    ULONG got = 0;
    // A read that brings no bytes means the stream ended early, and stopping there keeps the loop
    // from spinning forever.
    if (FAILED(stream->Read(out, chunk, &got)) || got == 0) return false;
    out += got;
    count -= got;
  }
  return true;
}

bool ReadWholeStream(IStream* stream, std::size_t limit, std::vector<BYTE>* bytes) {
  ULONGLONG size = 0;
  if (!StreamSize(stream, &size)) return false;
  // A stream longer than limit yields only its first limit bytes and still true: 10 MB with a 1 MB
  // limit reads 1 MB.
  bytes->resize(static_cast<std::size_t>(std::min<ULONGLONG>(size, limit)));
  return ReadExactly(stream, bytes->data(), bytes->size());
}

bool WriteAll(IStream* stream, const void* data, std::size_t count) {
  const auto* in = static_cast<const BYTE*>(data);
  while (count > 0) {
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(count, 1u << 30));
    ULONG written = 0;
    // Zero bytes written counts as failure, since the loop would otherwise never end.
    if (FAILED(stream->Write(in, chunk, &written)) || written == 0) return false;
    in += written;
    count -= written;
  }
  return true;
}

HRESULT EnumeratedElement::Next(IEnumSTATSTG* enumerator) {
  // The previous name is freed and the record cleared first, so a failing fetch leaves no stale
  // pointer for the destructor to free again.
  CoTaskMemFree(stat_.pwcsName);
  stat_ = STATSTG{};
  ULONG fetched = 0;
  HRESULT hr = enumerator->Next(1, &stat_, &fetched);
  if (FAILED(hr)) return hr;
  // A success with nothing fetched marks the end of the enumeration.
  return fetched == 1 ? S_OK : S_FALSE;
}

std::string EnumeratedElement::AnsiName() const {
  return stat_.pwcsName != nullptr ? WideToAnsi(stat_.pwcsName, CP_THREAD_ACP) : std::string();
}

bool EnumeratedElement::NameRoundTrips() const {
  if (stat_.pwcsName == nullptr) return false;
  // A character the code page can't hold is replaced in the ANSI form, so the two wide forms
  // differ and false comes back.
  return ElementNameToWide(AnsiName().c_str()) == std::u16string_view(stat_.pwcsName);
}
