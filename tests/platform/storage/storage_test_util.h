// Shared helpers of the storage tests: a private temporary folder and short stream calls.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/storage/storage.h"
#include "platform/storage/storage_internal.h"
#include "platform/win/codepage.h"
#include "tests/common/temp_folder.h"

// Every mode here includes STGM_SHARE_EXCLUSIVE. The two create modes replace an element of the
// same name. kRead is the mode GetStream and Tree use to open elements for reading.
constexpr DWORD kCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;   // 0x1012
constexpr DWORD kCreateWrite = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE;  // 0x1011
constexpr DWORD kReadWrite = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;              // 0x12
constexpr DWORD kRead = STGM_SHARE_EXCLUSIVE | STGM_READ;                        // 0x10

// Element names go to the storage API as UTF-16, so test names written in UTF-8 are converted here
// with the UTF-8 code page.
inline std::u16string W(const std::string& text) { return AnsiToWide(text, CP_UTF8); }

// The same size and seed always give the same bytes, so a test can rebuild the expected content to
// compare with what it reads back. Different seeds give different contents.
inline std::vector<std::uint8_t> Pattern(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  // The seed is spread over 32 bits, and the +1 keeps seed 0 from starting at x = 0. Unsigned
  // arithmetic wraps modulo 2^32.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    // Each byte comes from bits 16 to 23 of the state, because the low bits of this recurrence
    // repeat with short periods.
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

// The whole buffer goes to a single Write call, and its HRESULT is returned.
inline HRESULT WriteAll(IStream* stream, const std::vector<std::uint8_t>& bytes) {
  ULONG written = 0;
  return stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
}

inline std::vector<std::uint8_t> ReadAll(IStream* stream) {
  LARGE_INTEGER zero{};
  // Seeking to the start first returns the whole stream even when a write has just left the
  // position at the end.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[7000];
  for (;;) {
    ULONG read = 0;
    // The loop ends on a failed read or at end of stream. Bytes read before a failure are kept.
    if (FAILED(stream->Read(chunk, sizeof chunk, &read)) || read == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + read);
  }
  return bytes;
}

// The stream is created (replacing any existing one by default) and then written. The first
// failing HRESULT is returned, and the stream is released when `stream` goes out of scope.
inline HRESULT PutStream(IStorage* storage, const std::string& name,
                         const std::vector<std::uint8_t>& bytes, DWORD mode = kCreate) {
  ComPtr<IStream> stream;
  HRESULT hr = storage->CreateStream(W(name).c_str(), mode, 0, 0, stream.Put());
  if (FAILED(hr)) return hr;
  return WriteAll(stream.Get(), bytes);
}

inline std::vector<std::uint8_t> GetStream(IStorage* storage, const std::string& name) {
  ComPtr<IStream> stream;
  // A stream that cannot be opened gives an empty vector, so a missing stream and an empty one
  // look the same to callers.
  if (FAILED(storage->OpenStream(W(name).c_str(), nullptr, kRead, 0, stream.Put()))) return {};
  return ReadAll(stream.Get());
}

inline std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives an empty vector.
  if (f == nullptr) return bytes;
  std::uint8_t chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return bytes;
}

inline void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // The file is truncated or created by "wb", so an empty vector leaves an empty file.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// One line per element, depth first in enumeration order: "path type size".
inline std::string Tree(IStorage* storage, const std::string& prefix = "") {
  std::string out;
  ComPtr<IEnumSTATSTG> elements;
  // On failure the result is this marker rather than partial text, so a test comparing the tree
  // sees the failure.
  if (FAILED(storage->EnumElements(0, nullptr, 0, elements.Put()))) return "<enum failed>";
  STATSTG stat;
  while (elements->Next(1, &stat, nullptr) == S_OK) {
    std::string name = WideToAnsi(stat.pwcsName, CP_UTF8);
    // The enumerator allocates the name, and COM requires the caller to free it with
    // CoTaskMemFree.
    CoTaskMemFree(stat.pwcsName);
    // A storage gives a line like "lib/" and a stream gives "lib/data 12". Here 12 is the stream
    // size in bytes, and "lib/" comes from the prefix.
    out += prefix + name +
           (stat.type == STGTY_STORAGE ? "/" : " " + std::to_string(stat.cbSize.QuadPart)) + "\n";
    if (stat.type == STGTY_STORAGE) {
      ComPtr<IStorage> sub;
      // Substorages are opened read-only and listed under the extended prefix. If one cannot be
      // opened, only its own line appears.
      if (SUCCEEDED(storage->OpenStorage(W(name).c_str(), nullptr, kRead, nullptr, 0, sub.Put())))
        out += Tree(sub.Get(), prefix + name + "/");
    }
  }
  return out;
}
