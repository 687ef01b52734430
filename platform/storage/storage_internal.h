// Entry points for tests and fuzzing: open a compound file held in memory, and check the
// engine's invariants on an open file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage/storage.h"

HRESULT StgOpenStorageOnBytes(std::vector<std::uint8_t> bytes, DWORD mode, IStorage** storage);

// Empty when every invariant of the engine holds for the file that storage belongs to; else a
// description of the first faults found.
std::string CheckStorageInvariants(IStorage* storage);
