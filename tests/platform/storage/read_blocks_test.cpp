// The blocks under a file opened for reading: every read gives the file's bytes (zeros past its
// end), and only reads that run forward through the file are served from blocks.
#include "platform/storage/read_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "tests/platform/storage/storage_test_util.h"

namespace {

using cfb::ReadBlocks;

// A file in memory that counts the reads made of it.
struct CountedFile {
  std::vector<std::uint8_t> bytes;
  int reads = 0;
  bool failing = false;

  ReadBlocks::Source Source() {
    return [this](std::uint64_t offset, void* buffer, std::size_t count) -> HRESULT {
      ++reads;
      if (failing) return STG_E_READFAULT;
      auto* out = static_cast<std::uint8_t*>(buffer);
      std::size_t have =
          offset < bytes.size() ? std::min<std::size_t>(count, bytes.size() - offset) : 0;
      if (have != 0) std::memcpy(out, bytes.data() + offset, have);
      std::memset(out + have, 0, count - have);
      return S_OK;
    };
  }
  std::vector<std::uint8_t> Expected(std::uint64_t offset, std::size_t count) const {
    std::vector<std::uint8_t> out(count, 0);
    for (std::size_t i = 0; i < count; ++i)
      if (offset + i < bytes.size()) out[i] = bytes[offset + i];
    return out;
  }
};

std::vector<std::uint8_t> Read(ReadBlocks* blocks, std::uint64_t offset, std::size_t count,
                               HRESULT* hr = nullptr) {
  std::vector<std::uint8_t> out(count, 0xEE);
  HRESULT result = blocks->Read(offset, out.data(), count);
  if (hr != nullptr) *hr = result;
  return out;
}

TEST(ReadBlocks, EveryReadGivesTheFilesBytes) {
  constexpr std::size_t kBlock = ReadBlocks::kBlockSize;
  for (std::size_t size : {std::size_t{0}, std::size_t{1000}, std::size_t{ReadBlocks::kWholeLimit},
                           std::size_t{ReadBlocks::kWholeLimit + 1}, 40 * kBlock + 123}) {
    CountedFile file;
    file.bytes = Pattern(size, 7);
    ReadBlocks blocks(size, file.Source());
    std::mt19937 random(static_cast<unsigned>(size));
    std::uint64_t offset = 0;
    for (int i = 0; i < 3000; ++i) {
      // Runs forward in small steps, with jumps back and ahead, reads across block edges, reads
      // of a block or more and reads past the end.
      switch (random() % 8) {
        case 0:
          offset = random() % (size + 2 * kBlock);
          break;
        case 1:
          offset = (offset / kBlock + 1) * kBlock - random() % 64;
          break;
        default:
          offset += random() % 300;
      }
      const std::size_t count = random() % 16 == 0 ? kBlock + random() % kBlock : random() % 700;
      ASSERT_EQ(Read(&blocks, offset, count), file.Expected(offset, count))
          << "size " << size << " read " << i << " at " << offset << " of " << count;
    }
  }
}

TEST(ReadBlocks, ReadsThatRunForwardShareBlocksAndScatteredOnesGoStraightToTheFile) {
  constexpr std::size_t kBlock = ReadBlocks::kBlockSize;
  CountedFile file;
  file.bytes = Pattern(64 * kBlock, 3);
  {
    ReadBlocks blocks(file.bytes.size(), file.Source());
    // 100-byte pieces 300 bytes apart across eight blocks: a read for the first piece, then one
    // per block.
    for (std::uint64_t at = 0; at + 100 <= 8 * kBlock; at += 300) Read(&blocks, at, 100);
    EXPECT_EQ(file.reads, 1 + 8);
  }
  file.reads = 0;
  {
    ReadBlocks blocks(file.bytes.size(), file.Source());
    // Backwards, two blocks apart: each read alone, of its own bytes.
    for (std::uint64_t block = 60; block >= 2; block -= 2) Read(&blocks, block * kBlock + 7, 100);
    EXPECT_EQ(file.reads, 30);
  }
  file.reads = 0;
  {
    // A small file is read whole at the first read, and never again.
    CountedFile small;
    small.bytes = Pattern(ReadBlocks::kWholeLimit, 5);
    ReadBlocks blocks(small.bytes.size(), small.Source());
    Read(&blocks, 5000, 10);
    Read(&blocks, 0, 512);
    Read(&blocks, 100, ReadBlocks::kWholeLimit);
    EXPECT_EQ(small.reads, 1);
  }
}

TEST(ReadBlocks, AFailedReadIsReportedAndTriedAgain) {
  for (std::size_t size : {std::size_t{5000}, 8 * ReadBlocks::kBlockSize}) {
    CountedFile file;
    file.bytes = Pattern(size, 9);
    ReadBlocks blocks(size, file.Source());
    file.failing = true;
    HRESULT hr = S_OK;
    Read(&blocks, 0, 100, &hr);
    EXPECT_EQ(hr, STG_E_READFAULT);
    Read(&blocks, 100, 100, &hr);  // forward: a block that can't be read
    EXPECT_EQ(hr, STG_E_READFAULT);
    file.failing = false;
    EXPECT_EQ(Read(&blocks, 150, 100, &hr), file.Expected(150, 100)) << size;
    EXPECT_EQ(hr, S_OK);
  }
}

}  // namespace
