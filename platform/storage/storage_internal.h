// Entry points for tests and fuzzing: open a compound file held in memory, and check the
// engine's invariants on an open file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage/storage.h"

HRESULT StgOpenStorageOnBytes(std::vector<std::uint8_t> bytes, DWORD mode, IStorage** storage);

// Commits the file that storage belongs to, then: empty when every invariant of the engine
// holds for it; else a description of the first faults found.
std::string CheckStorageInvariants(IStorage* storage);
