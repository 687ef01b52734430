/*
 * Checks that GHND zero-fills the requested size and that locks nest: the first unlock returns
 * TRUE while a lock remains, the second FALSE, and a successful free returns null.
 */
#include "platform/win/globalmem.h"

#include <gtest/gtest.h>

TEST(GlobalMemory, ZeroFilledLockedAndFreed) {
  HGLOBAL block = GlobalAlloc(GHND, 3368);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 3368u);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 3368; ++i) ASSERT_EQ(bytes[i], 0);
  EXPECT_EQ(GlobalLock(block), bytes);
  EXPECT_TRUE(GlobalUnlock(block));
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
}
