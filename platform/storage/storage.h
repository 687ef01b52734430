// Structured storage: compound files ([MS-CFB]) behind IStorage, IStream and IEnumSTATSTG.
//
// Direct mode only (no transactions to revert): what a call writes becomes the file's content
// when the root's file is committed: by Commit on any of its storages, or when the last
// reference to it is released, which ends the operation. A commit is atomic: a kill or a full
// disk at any point leaves the file as the last commit made it, a complete compound file that
// any reader opens. Files are written as version 3 (512-byte sectors); versions 3 and 4 are
// read. Opening a file locks it for the holder alone, against this process and every other; an
// element opened (share-exclusive) can't be opened again until its last reference is released.
// Children keep their file open and locked while they live.
#pragma once

#include "platform/win/guid.h"
#include "platform/win/hresult.h"
#include "platform/win/types.h"
#include "platform/win/unknown.h"

// Access.
constexpr DWORD STGM_READ = 0x00000000;
constexpr DWORD STGM_WRITE = 0x00000001;
constexpr DWORD STGM_READWRITE = 0x00000002;
// Sharing (every open here behaves as share-exclusive).
constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
// Creation.
constexpr DWORD STGM_FAILIFTHERE = 0x00000000;
constexpr DWORD STGM_CREATE = 0x00001000;
constexpr DWORD STGM_CONVERT = 0x00020000;
// Transactions (only direct mode is offered; STGM_TRANSACTED is refused).
constexpr DWORD STGM_DIRECT = 0x00000000;
constexpr DWORD STGM_TRANSACTED = 0x00010000;
constexpr DWORD STGM_PRIORITY = 0x00040000;
constexpr DWORD STGM_DELETEONRELEASE = 0x04000000;

constexpr DWORD STGC_DEFAULT = 0;
constexpr DWORD STGC_OVERWRITE = 1;
constexpr DWORD STGC_ONLYIFCURRENT = 2;

constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

enum STGTY : DWORD {
  STGTY_STORAGE = 1,
  STGTY_STREAM = 2,
  STGTY_LOCKBYTES = 3,
  STGTY_PROPERTY = 4,
};

using SNB = OLECHAR**;

// What Stat and an enumeration tell of an element. pwcsName is allocated with CoTaskMemAlloc and
// belongs to the caller (CoTaskMemFree); it is null with STATFLAG_NONAME. For a root storage it
// is the file's path.
struct STATSTG {
  LPOLESTR pwcsName;
  DWORD type;  // STGTY_*
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;  // the mode it was opened with (0 from an enumeration)
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

// {0000000C-0000-0000-C000-000000000046}
constexpr IID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {0000000B-0000-0000-C000-000000000046}
constexpr IID IID_IStorage{0x0000000B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {0000000D-0000-0000-C000-000000000046}
constexpr IID IID_IEnumSTATSTG{0x0000000D, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IStream : public IUnknown {
 public:
  // Reads up to count bytes from the seek position; a read at or past the end gives 0 bytes and
  // S_OK.
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
  // Writes at the seek position, overwriting in place and growing the stream when needed.
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
  // Grows (zero-filled) or shortens the stream; the seek position is left where it is.
  virtual HRESULT SetSize(ULARGE_INTEGER newSize) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flag) = 0;

 protected:
  ~IStream() = default;
};

class IEnumSTATSTG : public IUnknown {
 public:
  // Gives up to count elements; S_FALSE when fewer than count were left.
  virtual HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;

 protected:
  ~IEnumSTATSTG() = default;
};

class IStorage : public IUnknown {
 public:
  // Element names: 1 to 31 UTF-16 units, none of '/', '\\', ':', '!' (else STG_E_INVALIDNAME);
  // they compare without regard to case. Child elements must be opened STGM_SHARE_EXCLUSIVE.
  // With STGM_CREATE an element of the same name is replaced (a replaced stream starts empty);
  // without it an existing name gives STG_E_FILEALREADYEXISTS.
  virtual HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                               IStream** stream) = 0;
  virtual HRESULT OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                             IStream** stream) = 0;
  virtual HRESULT CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                IStorage** storage) = 0;
  virtual HRESULT OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                              DWORD reserved, IStorage** storage) = 0;
  // Copies every element into dest (which may be in another file), replacing streams of the same
  // name there and merging into storages of the same name.
  virtual HRESULT CopyTo(DWORD iidExcludeCount, const IID* iidExclude, SNB exclude,
                         IStorage* dest) = 0;
  // Commits the whole file (see above) and flushes it to disk.
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                               IEnumSTATSTG** enumerator) = 0;
  // Removes an element and everything under it; an element that is open gives
  // STG_E_ACCESSDENIED.
  virtual HRESULT DestroyElement(const OLECHAR* name) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flag) = 0;

 protected:
  ~IStorage() = default;
};

// Creates a compound file at name (a UTF-16 path). A null name makes a new file with a unique
// name in the temporary folder (Stat tells it). STGM_CREATE replaces an existing file; without
// it an existing file gives STG_E_FILEALREADYEXISTS.
HRESULT StgCreateDocfile(const OLECHAR* name, DWORD mode, DWORD reserved, IStorage** storage);

// Opens the compound file at name. A file that is not a compound file gives
// STG_E_FILEALREADYEXISTS (as Windows answers), a damaged one STG_E_INVALIDHEADER or
// STG_E_DOCFILECORRUPT, a file another holder has open STG_E_SHAREVIOLATION.
HRESULT StgOpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                       DWORD reserved, IStorage** storage);
