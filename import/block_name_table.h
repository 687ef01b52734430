// The names an import run has already given its symbols, so that a repeated block name gets a
// "~n" suffix instead of replacing the earlier symbol.
#pragma once

#include <memory>
#include <string>

#include "platform/win/types.h"

struct BlockNameEntry {
  char name[80];  // NUL-terminated ANSI; never more than a stream name's 31 bytes are stored
  LONG useCount;  // how many later names have matched this entry
};

class BlockNameTable {
 public:
  // A zeroed table of one entry per pass of the run; null when it can't be allocated.
  static std::unique_ptr<BlockNameTable> Create(LONG entryCount);

  // Makes `name` unique within the run: every entry in use, from the first, that equals the
  // name as it stands appends "~<its useCount + 1>" to it. A name that matched nothing is
  // entered; a lengthened name never is.
  void MakeUnique(std::string* name);

  LONG InUse() const { return inUse_; }
  const BlockNameEntry& Entry(LONG index) const { return entries_[index]; }

 private:
  BlockNameTable(std::unique_ptr<BlockNameEntry[]> entries, LONG capacity)
      : entries_(std::move(entries)), capacity_(capacity) {}

  std::unique_ptr<BlockNameEntry[]> entries_;
  LONG capacity_;
  LONG inUse_ = 0;
};
