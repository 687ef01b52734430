/*
 * Checks that ThumbnailArena::Keep copies each byte vector into storage of its own and returns a
 * pointer that stays valid while later copies are kept, even copies bigger than a block, and that
 * an empty vector gives nullptr.
 */
#include "store/thumbnail_arena.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ThumbnailArena, KeepsEveryCopyWholeAcrossBlocksAndOversizedOnes) {
  ThumbnailArena arena;
  // 400 of 3,000 bytes fill more than one block; 2 MB needs a block of its own.
  std::vector<size_t> sizes(400, 3000);
  sizes.push_back(size_t{2} << 20);
  sizes.push_back(10);
  std::vector<std::vector<BYTE>> originals;
  std::vector<const BYTE*> kept;
  for (size_t i = 0; i < sizes.size(); ++i) {
    std::vector<BYTE> bytes(sizes[i]);
    // Each copy's bytes depend on its index, so one copy written over another would show.
    for (size_t j = 0; j < bytes.size(); ++j) bytes[j] = static_cast<BYTE>(i * 31 + j);
    kept.push_back(arena.Keep(bytes));
    ASSERT_NE(kept.back(), nullptr);
    originals.push_back(std::move(bytes));
  }
  for (size_t i = 0; i < sizes.size(); ++i)
    EXPECT_EQ(std::vector<BYTE>(kept[i], kept[i] + sizes[i]), originals[i]) << i;
  EXPECT_EQ(arena.Keep({}), nullptr);
}

}  // namespace
