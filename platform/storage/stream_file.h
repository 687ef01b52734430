// A stream object in the framework's shape: create or open a stream in a storage by its ANSI
// name, write, close.
#pragma once

#include "platform/storage/storage.h"

class COleStreamFile {
 public:
  COleStreamFile() = default;
  COleStreamFile(const COleStreamFile&) = delete;
  COleStreamFile& operator=(const COleStreamFile&) = delete;
  // Destroying an open object does not close it (no commit), but its stream is released so
  // nothing stays open behind it.
  ~COleStreamFile();

  // name is ANSI text in the thread's code page. FALSE at once for a missing storage or when a
  // stream is already open; else the storage's CreateStream / OpenStream with mode unchanged.
  // error is accepted for the framework's shape and ignored.
  BOOL CreateStream(IStorage* storage, const char* name, DWORD mode, void* error = nullptr);
  BOOL OpenStream(IStorage* storage, const char* name, DWORD mode, void* error = nullptr);

  // Writes all bytes; nothing for a count of 0. FALSE when no stream is open or the stream
  // reports a failure (where the framework would throw its file exception).
  BOOL Write(const void* data, UINT count);
  // The count of bytes read (0 when no stream is open or on failure).
  UINT Read(void* data, UINT count);
  // Commits the stream and releases it; nothing when none is open. FALSE when the commit failed.
  BOOL Close();

  BOOL IsOpen() const { return stream_ != nullptr; }
  IStream* GetStream() const { return stream_; }

 private:
  IStream* stream_ = nullptr;
};
