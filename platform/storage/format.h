// The compound file format ([MS-CFB]) as this engine reads and writes it: every constant and
// every offset of the header and of a directory entry, in one place.
//
// Layout: a 512-byte header, then sectors of 2^sectorShift bytes (512 in version 3, 4096 in
// version 4, where the header fills the first 4096 bytes); sector n starts at (n + 1) sectors.
// The FAT chains sectors; the DIFAT lists the FAT's own sectors (109 in the header, the rest in
// DIFAT sectors chained through their last entry). The directory is a chain of 128-byte entries;
// entry 0 is the root storage, whose stream is the mini stream: 64-byte mini sectors chained by
// the mini FAT, holding every stream shorter than the cutoff (4096 bytes). The children of a
// storage form a red-black tree ordered by name: shorter names first, then by upper-cased
// UTF-16 units.
#pragma once

#include <cstdint>

namespace cfb {

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Sector ids.
constexpr std::uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;

// Directory ids.
constexpr std::uint32_t kMaxRegSid = 0xFFFFFFFA;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

// Header fields (offsets in the first 512 bytes).
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kOffSignature = 0;
constexpr std::size_t kOffClsid = 8;
constexpr std::size_t kOffMinorVersion = 24;
constexpr std::size_t kOffMajorVersion = 26;
constexpr std::size_t kOffByteOrder = 28;
constexpr std::size_t kOffSectorShift = 30;
constexpr std::size_t kOffMiniSectorShift = 32;
constexpr std::size_t kOffDirSectorCount = 40;
constexpr std::size_t kOffFatSectorCount = 44;
constexpr std::size_t kOffFirstDirSector = 48;
constexpr std::size_t kOffTransactionSignature = 52;
constexpr std::size_t kOffMiniStreamCutoff = 56;
constexpr std::size_t kOffFirstMiniFatSector = 60;
constexpr std::size_t kOffMiniFatSectorCount = 64;
constexpr std::size_t kOffFirstDifatSector = 68;
constexpr std::size_t kOffDifatSectorCount = 72;
constexpr std::size_t kOffHeaderDifat = 76;
constexpr std::size_t kHeaderDifatCount = 109;

constexpr std::uint16_t kMinorVersion = 0x003E;
constexpr std::uint16_t kVersion3 = 3;
constexpr std::uint16_t kVersion4 = 4;
constexpr std::uint16_t kByteOrder = 0xFFFE;
constexpr std::uint16_t kSectorShift3 = 9;
constexpr std::uint16_t kSectorShift4 = 12;
constexpr std::uint16_t kMiniSectorShift = 6;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint32_t kMiniStreamCutoff = 4096;

// Directory entry fields (offsets in a 128-byte entry).
constexpr std::size_t kDirEntrySize = 128;
constexpr std::size_t kOffName = 0;
constexpr std::size_t kNameBytes = 64;
constexpr std::size_t kOffNameLength = 64;
constexpr std::size_t kOffObjectType = 66;
constexpr std::size_t kOffColor = 67;
constexpr std::size_t kOffLeft = 68;
constexpr std::size_t kOffRight = 72;
constexpr std::size_t kOffChild = 76;
constexpr std::size_t kOffEntryClsid = 80;
constexpr std::size_t kOffStateBits = 96;
constexpr std::size_t kOffCreationTime = 100;
constexpr std::size_t kOffModifiedTime = 108;
constexpr std::size_t kOffStartSector = 116;
constexpr std::size_t kOffStreamSize = 120;

constexpr std::size_t kMaxNameChars = 31;

enum ObjectType : std::uint8_t {
  kTypeUnused = 0,
  kTypeStorage = 1,
  kTypeStream = 2,
  kTypeRoot = 5,
};

enum Color : std::uint8_t {
  kRed = 0,
  kBlack = 1,
};

}  // namespace cfb
