/*
 * Adapts an IStream to a framework-style file object: CreateStream and OpenStream turn an ANSI
 * name into UTF-16 and keep the stream the storage returns, Write and Read pass through to it, and
 * Close commits it before releasing it.
 */
#include "platform/storage/stream_file.h"

#include <string>

#include "platform/win/codepage.h"

COleStreamFile::~COleStreamFile() {
  // Released without a commit, unlike Close.
  if (stream_ != nullptr) stream_->Release();
}

namespace {

std::u16string WideName(const char* name) {
  return name != nullptr ? AnsiToWide(name, CP_THREAD_ACP) : std::u16string();
}

}  // namespace

BOOL COleStreamFile::CreateStream(IStorage* storage, const char* name, DWORD mode, void*) {
  if (storage == nullptr || stream_ != nullptr) return FALSE;
  std::u16string wide = WideName(name);
  // A storage that reports success yet returns no stream still gives FALSE.
  return SUCCEEDED(storage->CreateStream(wide.c_str(), mode, 0, 0, &stream_)) && stream_ != nullptr;
}

BOOL COleStreamFile::OpenStream(IStorage* storage, const char* name, DWORD mode, void*) {
  if (storage == nullptr || stream_ != nullptr) return FALSE;
  std::u16string wide = WideName(name);
  return SUCCEEDED(storage->OpenStream(wide.c_str(), nullptr, mode, 0, &stream_)) &&
         stream_ != nullptr;
}

BOOL COleStreamFile::Write(const void* data, UINT count) {
  if (stream_ == nullptr) return FALSE;
  if (count == 0) return TRUE;
  ULONG written = 0;
  // A short write counts as a failure.
  return SUCCEEDED(stream_->Write(data, count, &written)) && written == count;
}

UINT COleStreamFile::Read(void* data, UINT count) {
  if (stream_ == nullptr || count == 0) return 0;
  ULONG read = 0;
  // On failure any bytes already read are reported as 0.
  return SUCCEEDED(stream_->Read(data, count, &read)) ? read : 0;
}

BOOL COleStreamFile::Close() {
  if (stream_ == nullptr) return TRUE;
  HRESULT hr = stream_->Commit(0);
  // Released and cleared even when the commit failed, so the object can open another stream.
  stream_->Release();
  stream_ = nullptr;
  return SUCCEEDED(hr);
}
