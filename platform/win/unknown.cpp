/*
 * Task allocator on malloc and free; zero-byte requests get one byte.
 */
#include "platform/win/unknown.h"

#include <cstdlib>

void* CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
void CoTaskMemFree(void* block) { std::free(block); }
