// Small owning helpers over the structured-storage calls, shared by the store's readers and
// writers. Element names are ANSI text (the thread's code page); file paths are ANSI text too
// (platform/win/host_path.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/storage/storage.h"
#include "platform/win/types.h"
#include "platform/win/unknown.h"

// STGM combinations the library file operations use.
constexpr DWORD kReadMode = STGM_READ | STGM_SHARE_EXCLUSIVE;            // 0x10
constexpr DWORD kReadWriteMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;  // 0x12
constexpr DWORD kCreateReadWriteMode =
    STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;                             // 0x1012
constexpr DWORD kCreateWriteMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE;  // 0x1011

std::u16string ElementNameToWide(const char* name);
std::u16string PathToWide(const char* path);

// A root open succeeds only with S_OK and a storage.
ComPtr<IStorage> OpenRootFile(const char* path, DWORD mode);
ComPtr<IStorage> OpenChildStorage(IStorage* parent, const char* name, DWORD mode);
ComPtr<IStream> OpenChildStream(IStorage* parent, const char* name, DWORD mode);
ComPtr<IStream> CreateChildStream(IStorage* parent, const char* name, DWORD mode);

// The stream's size as Stat tells it.
bool StreamSize(IStream* stream, ULONGLONG* size);
// Reads `count` bytes from the stream's position; false when fewer came.
bool ReadExactly(IStream* stream, void* buffer, std::size_t count);
// The whole stream from its start, at most `limit` bytes.
bool ReadWholeStream(IStream* stream, std::size_t limit, std::vector<BYTE>* bytes);
bool WriteAll(IStream* stream, const void* data, std::size_t count);

// One enumerated element; frees its name with the task allocator.
class EnumeratedElement {
 public:
  EnumeratedElement() = default;
  EnumeratedElement(const EnumeratedElement&) = delete;
  EnumeratedElement& operator=(const EnumeratedElement&) = delete;
  ~EnumeratedElement() { CoTaskMemFree(stat_.pwcsName); }

  // S_OK with an element, S_FALSE at the end, a failure otherwise.
  HRESULT Next(IEnumSTATSTG* enumerator);
  DWORD type() const { return stat_.type; }
  const OLECHAR* wideName() const { return stat_.pwcsName; }
  // The name in the thread's code page.
  std::string AnsiName() const;
  // True when the ANSI name converts back to the very element name (no character was lost),
  // so that it can address the element again.
  bool NameRoundTrips() const;

 private:
  STATSTG stat_{};
};
