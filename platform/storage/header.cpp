/*
 * Decodes the fixed 512-byte header into a Header. It checks the signature, byte order, version
 * and sector shift pairing, mini sector shift, cutoff and first directory sector. Encoding writes
 * a Header back, with constants for the fixed fields. The class id and transaction signature are
 * not kept: they are skipped when read and written as zero.
 */
#include "platform/storage/header.h"

#include <cstring>

#include "platform/win/byte_reader.h"
#include "platform/win/le.h"

namespace cfb {

HRESULT DecodeHeader(const std::uint8_t* bytes, Header* header) {
  // A wrong signature gives STG_E_FILEALREADYEXISTS, which marks bytes that are no compound file
  // at all, rather than STG_E_INVALIDHEADER.
  if (std::memcmp(bytes, kSignature, sizeof kSignature) != 0) return STG_E_FILEALREADYEXISTS;
  ByteReader in(bytes, kHeaderSize);
  // The four 16-bit fields from major version through mini sector shift are all read before any of
  // them is checked.
  in.Seek(kOffMajorVersion);
  header->majorVersion = in.U16();
  std::uint16_t byteOrder = in.U16();
  header->sectorShift = in.U16();
  std::uint16_t miniShift = in.U16();
  if (byteOrder != kByteOrder) return STG_E_INVALIDHEADER;
  if (header->majorVersion == kVersion3 && header->sectorShift != kSectorShift3)
    return STG_E_INVALIDHEADER;
  if (header->majorVersion == kVersion4 && header->sectorShift != kSectorShift4)
    return STG_E_INVALIDHEADER;
  // Any version other than 3 or 4 is rejected here, after the checks on the two accepted pairings.
  if (header->majorVersion != kVersion3 && header->majorVersion != kVersion4)
    return STG_E_INVALIDHEADER;
  if (miniShift != kMiniSectorShift) return STG_E_INVALIDHEADER;
  in.Seek(kOffDirSectorCount);
  header->dirSectorCount = in.U32();
  header->fatSectorCount = in.U32();
  header->firstDirSector = in.U32();
  // This read only moves the reader on to the cutoff.
  in.U32();  // transaction signature
  std::uint32_t cutoff = in.U32();
  header->firstMiniFatSector = in.U32();
  header->miniFatSectorCount = in.U32();
  header->firstDifatSector = in.U32();
  header->difatSectorCount = in.U32();
  // The DIFAT's slots fill the fixed header to its end.
  static_assert(kOffHeaderDifat + 4 * kHeaderDifatCount <= kHeaderSize);
  for (std::size_t i = 0; i < kHeaderDifatCount; ++i)
    header->difat[i] = GetU32(bytes + kOffHeaderDifat + 4 * i);
  // The reader's state is checked once, after every read.
  if (!in.ok() || cutoff != kMiniStreamCutoff) return STG_E_INVALIDHEADER;
  // Any first directory sector above kMaxRegSect is rejected, kEndOfChain and kFreeSect included.
  if (header->firstDirSector > kMaxRegSect) return STG_E_INVALIDHEADER;
  return S_OK;
}

void EncodeHeader(const Header& header, std::uint8_t* bytes) {
  // Zeroing first leaves the class id, reserved bytes and transaction fields zero wherever nothing
  // is written below.
  std::memset(bytes, 0, kHeaderSize);
  std::memcpy(bytes, kSignature, sizeof kSignature);
  PutU16(bytes + kOffMinorVersion, kMinorVersion);
  PutU16(bytes + kOffMajorVersion, header.majorVersion);
  PutU16(bytes + kOffByteOrder, kByteOrder);
  PutU16(bytes + kOffSectorShift, header.sectorShift);
  PutU16(bytes + kOffMiniSectorShift, kMiniSectorShift);
  // Version 3 stores zero in this field; only version 4 stores dirSectorCount.
  PutU32(bytes + kOffDirSectorCount, header.majorVersion == kVersion3 ? 0 : header.dirSectorCount);
  PutU32(bytes + kOffFatSectorCount, header.fatSectorCount);
  PutU32(bytes + kOffFirstDirSector, header.firstDirSector);
  PutU32(bytes + kOffTransactionSignature, 0);
  PutU32(bytes + kOffMiniStreamCutoff, kMiniStreamCutoff);
  PutU32(bytes + kOffFirstMiniFatSector, header.firstMiniFatSector);
  PutU32(bytes + kOffMiniFatSectorCount, header.miniFatSectorCount);
  PutU32(bytes + kOffFirstDifatSector, header.firstDifatSector);
  PutU32(bytes + kOffDifatSectorCount, header.difatSectorCount);
  for (std::size_t i = 0; i < kHeaderDifatCount; ++i)
    PutU32(bytes + kOffHeaderDifat + 4 * i, header.difat[i]);
}

}  // namespace cfb
