#include "import/block_name_table.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/win/codepage.h"

namespace {

// More entries than any drawing can back: a component reporting such a count is treated like a
// failed allocation rather than asking the allocator for gigabytes.
constexpr LONG kMaxEntries = 1 << 24;

}  // namespace

std::unique_ptr<BlockNameTable> BlockNameTable::Create(LONG entryCount) {
  if (entryCount < 0 || entryCount > kMaxEntries) return nullptr;
  std::unique_ptr<BlockNameEntry[]> entries(new (std::nothrow) BlockNameEntry[entryCount]());
  if (!entries && entryCount > 0) return nullptr;
  return std::unique_ptr<BlockNameTable>(new (std::nothrow)
                                             BlockNameTable(std::move(entries), entryCount));
}

void BlockNameTable::MakeUnique(std::string* name) {
  bool matched = false;
  for (LONG i = 0; i < inUse_; ++i) {
    BlockNameEntry& entry = entries_[i];
    if (MbsCompare(entry.name, name->c_str()) != 0) continue;
    matched = true;
    ++entry.useCount;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "~%d", static_cast<int>(entry.useCount));
    *name += suffix;
  }
  if (matched || inUse_ >= capacity_) return;
  BlockNameEntry& entry = entries_[inUse_++];
  size_t length = MbsFitLength(*name, sizeof entry.name - 1);
  std::memcpy(entry.name, name->data(), length);
  entry.name[length] = '\0';
}
