/*
 * A build without the storage engine: both root entry points clear the out-pointer when one is
 * given and return E_NOTIMPL.
 */
#include "platform/storage/storage.h"

HRESULT StgCreateDocfile(const OLECHAR*, DWORD, DWORD, IStorage** storage) {
  if (storage != nullptr) *storage = nullptr;
  return E_NOTIMPL;
}

HRESULT StgOpenStorage(const OLECHAR*, IStorage*, DWORD, SNB, DWORD, IStorage** storage) {
  if (storage != nullptr) *storage = nullptr;
  return E_NOTIMPL;
}
