// Movable global memory blocks, as the packed thumbnail DIBs travel in them.
#pragma once

#include <cstddef>

#include "platform/win/types.h"

struct GlobalBlock;
using HGLOBAL = GlobalBlock*;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Null when the memory can't be had. Blocks are always zero-filled here.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Null for a null block; counts locks.
void* GlobalLock(HGLOBAL block);
// TRUE while the block is still locked.
BOOL GlobalUnlock(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
// Null on success, the block itself on failure (as Windows).
HGLOBAL GlobalFree(HGLOBAL block);

// RAII owner of a global block for code that frees it at scope end.
class GlobalBlockOwner {
 public:
  explicit GlobalBlockOwner(HGLOBAL block = nullptr) : block_(block) {}
  ~GlobalBlockOwner() { GlobalFree(block_); }
  GlobalBlockOwner(const GlobalBlockOwner&) = delete;
  GlobalBlockOwner& operator=(const GlobalBlockOwner&) = delete;
  HGLOBAL get() const { return block_; }
  HGLOBAL release() {
    HGLOBAL b = block_;
    block_ = nullptr;
    return b;
  }

 private:
  HGLOBAL block_;
};
