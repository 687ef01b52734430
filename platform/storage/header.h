// The compound file header: decoded, checked and encoded.
#pragma once

#include <array>
#include <cstdint>

#include "platform/storage/format.h"
#include "platform/win/hresult.h"

namespace cfb {

struct Header {
  std::uint16_t majorVersion = kVersion3;
  std::uint16_t sectorShift = kSectorShift3;
  std::uint32_t dirSectorCount = 0;  // version 4 only
  std::uint32_t fatSectorCount = 0;
  std::uint32_t firstDirSector = kEndOfChain;
  std::uint32_t firstMiniFatSector = kEndOfChain;
  std::uint32_t miniFatSectorCount = 0;
  std::uint32_t firstDifatSector = kEndOfChain;
  std::uint32_t difatSectorCount = 0;
  std::array<std::uint32_t, kHeaderDifatCount> difat{};

  std::uint32_t SectorSize() const { return 1u << sectorShift; }
};

// Checks the signature (STG_E_FILEALREADYEXISTS: not a compound file) and every field this
// engine relies on (STG_E_INVALIDHEADER). bytes holds kHeaderSize bytes.
HRESULT DecodeHeader(const std::uint8_t* bytes, Header* header);
void EncodeHeader(const Header& header, std::uint8_t* bytes);

}  // namespace cfb
