/*
 * Emulates movable global memory with a heap header that holds the requested size, a lock count
 * and a separately zeroed buffer. The handle is the header pointer, and locking only counts and
 * returns the buffer, which never moves.
 */
#include "platform/win/globalmem.h"

#include <cstdlib>
#include <new>

struct GlobalBlock {
  SIZE_T size;
  UINT locks;
  unsigned char* data;
};

HGLOBAL GlobalAlloc(UINT /*flags*/, SIZE_T bytes) {
  auto* block = new (std::nothrow) GlobalBlock{bytes, 0, nullptr};
  if (block == nullptr) return nullptr;
  // A zero-byte request still gets one byte, so data is never null while GlobalSize reports 0.
  block->data = static_cast<unsigned char*>(std::calloc(bytes == 0 ? 1 : bytes, 1));
  if (block->data == nullptr) {
    delete block;
    return nullptr;
  }
  return block;
}

void* GlobalLock(HGLOBAL block) {
  if (block == nullptr) return nullptr;
  ++block->locks;
  return block->data;
}

BOOL GlobalUnlock(HGLOBAL block) {
  if (block == nullptr || block->locks == 0) return FALSE;
  --block->locks;
  return block->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL block) { return block == nullptr ? 0 : block->size; }

HGLOBAL GlobalFree(HGLOBAL block) {
  if (block == nullptr) return nullptr;
  std::free(block->data);
  delete block;
  return nullptr;
}
