/*
 * Checks the symbol library's byte formats. These are a symbol's stream (a 20-byte header, the
 * stored thumbnail bytes, then a length-prefixed record for each field whose flag is set), the
 * fixed-layout library header, the stream name a symbol's name maps to, and the packed blobs that
 * hold thumbnails and pictures. Encoders and decoders are checked against each other and against
 * literal bytes. The decoders are also fed cut, forged and damaged input to show they stop at the
 * data's end and refuse sizes no symbol can have. Through hasThumbnail and complete they report
 * how far they got.
 */
#include "store/symlib_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/win/codepage.h"

namespace {

std::vector<BYTE> Bytes(std::string_view s) { return std::vector<BYTE>(s.begin(), s.end()); }

std::string AsString(const std::vector<BYTE>& v) { return std::string(v.begin(), v.end()); }

// Builds a header with every field flag set, the thumbnail's stored size taken from the vector,
// and three further header values that are distinct so each lands at its own place in the encoded
// bytes.
SymbolStreamFields AllFields(const std::vector<BYTE>& thumbnail) {
  SymbolStreamFields f;
  f.header = {SYMF_NAME | SYMF_HYPERLINK | SYMF_DESCRIPTION | SYMF_PARTID | SYMF_SCALE,
              static_cast<LONG>(thumbnail.size()), 10, 7, 9};
  f.thumbnail = thumbnail;
  f.name = "Long name";
  f.hyperlink = "http://x";
  f.description = "Desc";
  f.partId = "P-1";
  f.scale = 0.5;
  return f;
}

}  // namespace

TEST(SymbolStream, EncodesNameFirstThenTheOtherFieldsInBitOrder) {
  std::vector<BYTE> thumb = {0xAA, 0xBB};
  std::vector<BYTE> bytes = EncodeSymbolStream(AllFields(thumb));
  // After the 20 header bytes and the 2 thumbnail bytes, each text record is a 4-byte length that
  // counts the trailing NUL (10 for the 9 letters of "Long name"), then the text and that NUL; the
  // scale record carries 8 bytes. Each piece gives its length because the literals hold embedded
  // zero bytes.
  const std::string expected =
      std::string("\x1F\0\0\0\x02\0\0\0\x0A\0\0\0\x07\0\0\0\x09\0\0\0", 20) + "\xAA\xBB" +
      std::string("\x0A\0\0\0Long name\0", 14) + std::string("\x09\0\0\0http://x\0", 13) +
      std::string("\x05\0\0\0Desc\0", 9) + std::string("\x04\0\0\0P-1\0", 8) +
      std::string("\x08\0\0\0\0\0\0\0\0\0\xE0\x3F", 12);
  EXPECT_EQ(AsString(bytes), expected);

  DecodedSymbolStream d;
  ASSERT_TRUE(DecodeSymbolStream(bytes, &d));
  EXPECT_TRUE(d.complete);
  EXPECT_TRUE(d.hasThumbnail);
  EXPECT_EQ(d.fields.name, "Long name");
  EXPECT_EQ(d.fields.hyperlink, "http://x");
  EXPECT_EQ(d.fields.description, "Desc");
  EXPECT_EQ(d.fields.partId, "P-1");
  EXPECT_EQ(d.fields.scale, 0.5);
  // The fifth header value, 9 in AllFields, is the one decoded as pictureRawSize.
  EXPECT_EQ(d.fields.header.pictureRawSize, 9);
}

TEST(SymbolStream, StreamWithoutFlagsEndsAfterTheThumbnailAndOldTailsAreNeverRead) {
  std::vector<BYTE> thumb = {1, 2, 3};
  SymbolStreamFields f;
  f.header = {0, 3, 3, 0, 0};
  f.thumbnail = thumb;
  std::vector<BYTE> bytes = EncodeSymbolStream(f);
  // No flags, so the stream is only the 20-byte header and the 3 thumbnail bytes: 23 in all.
  EXPECT_EQ(bytes.size(), 23u);
  // A rewrite shorter than the earlier content leaves the old tail behind.
  std::vector<BYTE> tail = EncodeSymbolStream(AllFields(thumb));
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  DecodedSymbolStream d;
  ASSERT_TRUE(DecodeSymbolStream(bytes, &d));
  EXPECT_TRUE(d.complete);
  // With no flag set, nothing after the thumbnail is read, so the appended encoding's name and
  // scale never reach the result.
  EXPECT_TRUE(d.fields.name.empty());
  EXPECT_EQ(d.fields.scale, 0.0);
}

TEST(SymbolStream, AStreamStartsWithAnEncodingOnlyWhenItHoldsEveryByteOfIt) {
  const std::vector<BYTE> thumb = {0xAA, 0xBB};
  const SymbolStreamFields f = AllFields(thumb);
  const std::vector<BYTE> bytes = EncodeSymbolStream(f);
  std::vector<BYTE> longer = bytes;
  longer.insert(longer.end(), {1, 2, 3});  // an old tail a shorter rewrite left
  // The check is a byte-prefix match: trailing bytes are accepted, but a stream one byte short, or
  // an empty one, is not.
  EXPECT_TRUE(SymbolStreamStartsWith(bytes, f));
  EXPECT_TRUE(SymbolStreamStartsWith(longer, f));
  EXPECT_FALSE(SymbolStreamStartsWith({bytes.data(), bytes.size() - 1}, f));
  EXPECT_FALSE(SymbolStreamStartsWith({}, f));
  // Flipping bit 0x40 in any single byte, whether header, thumbnail or record, must break the
  // match, so every byte of the encoding is compared.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::vector<BYTE> changed = bytes;
    changed[i] ^= 0x40;
    EXPECT_FALSE(SymbolStreamStartsWith(changed, f)) << "byte " << i;
  }
  // Default fields with no flags encode to exactly the 20 header bytes, all of them zero, which a
  // 20-byte zero stream matches.
  SymbolStreamFields bare;
  EXPECT_TRUE(SymbolStreamStartsWith(std::vector<BYTE>(20, 0), bare));
}

TEST(SymbolStream, DamagedStreamsDecodeWhatFitsAndStop) {
  std::vector<BYTE> thumb = {0xAA, 0xBB};
  const std::vector<BYTE> good = EncodeSymbolStream(AllFields(thumb));
  // Cut at every length: never a read past the end, and what was decoded is a prefix.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<BYTE> bytes(good.begin(), good.begin() + cut);
    DecodedSymbolStream d;
    // Decoding succeeds once the whole 20-byte header is there. With 2 thumbnail bytes after it,
    // hasThumbnail can only be true from a cut of 22. No cut is complete because the scale's last
    // byte is always missing.
    EXPECT_EQ(DecodeSymbolStream(bytes, &d), cut >= 20) << cut;
    EXPECT_FALSE(d.complete) << cut;
    if (cut < 22) EXPECT_FALSE(d.hasThumbnail) << cut;
  }

  // Each case overwrites one int32 of a good stream: offset 4 is the thumbnail's stored size,
  // offset 8 its raw size, and 22 the name record's length, just past the 20 header and 2
  // thumbnail bytes.
  struct Case {
    const char* what;
    std::size_t at;  // offset of an int32 to forge
    LONG value;
    bool hasThumbnail;
    bool complete;
  } cases[] = {
      {"thumbnail beyond the stream", 4, 1000, false, false},
      {"negative thumbnail size", 4, -2, false, false},
      {"raw size below stored size", 8, 1, false, true},
      {"raw size no symbol has", 8, 0x7FFFFFFF, false, true},
      {"negative name length", 22, -1, true, false},
      {"name length beyond the stream", 22, 0x7FFFFFF0, true, false},
  };
  // A forged stored size loses the thumbnail and everything after it. A bad raw size drops only
  // the thumbnail, and the records still decode to the end. A bad name length keeps the thumbnail
  // but stops there. Decode returns true in all of these because the header is whole.
  for (const Case& c : cases) {
    std::vector<BYTE> bytes = good;
    std::memcpy(bytes.data() + c.at, &c.value, 4);
    DecodedSymbolStream d;
    ASSERT_TRUE(DecodeSymbolStream(bytes, &d)) << c.what;
    EXPECT_EQ(d.hasThumbnail, c.hasThumbnail) << c.what;
    EXPECT_EQ(d.complete, c.complete) << c.what;
  }
}

TEST(SymbolStream, TextsStopAtTheirNulAndOddScaleLengthsArePassedOver) {
  std::string bytes(20, '\0');
  bytes[0] = SYMF_NAME | SYMF_SCALE | SYMF_PARTID;
  bytes += std::string("\x06\0\0\0ab\0cd\0", 10);     // name with bytes after its NUL
  bytes += std::string("\x03\0\0\0xyz", 7);           // part id without a NUL
  bytes += std::string("\x04\0\0\0\0\0\x80\x3F", 8);  // a 4-byte scale
  const std::vector<BYTE> stream = Bytes(bytes);
  DecodedSymbolStream d;
  ASSERT_TRUE(DecodeSymbolStream(stream, &d));
  // The 4-byte scale record is skipped rather than read, so scale stays 0.0, and the stream still
  // counts as complete.
  EXPECT_TRUE(d.complete);
  EXPECT_EQ(d.fields.name, "ab");
  EXPECT_EQ(d.fields.partId, "xyz");
  EXPECT_EQ(d.fields.scale, 0.0);
}

TEST(SymlibHeaderFormat, LayoutAndDamagedTexts) {
  // Description sits at offset 8, company at 208 and date at 272, so the first two fields hold 200
  // and 64 bytes.
  SymlibHeader h = MakeSymlibHeader("Doors", "Kestrova Software a.s", "1/2/2026 - 10:00");
  BYTE bytes[SYMLIB_HEADER_SIZE];
  EncodeSymlibHeader(h, bytes);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[336], 1);
  EXPECT_STREQ(reinterpret_cast<char*>(bytes + 8), "Doors");
  EXPECT_STREQ(reinterpret_cast<char*>(bytes + 208), "Kestrova Software a.s");
  EXPECT_STREQ(reinterpret_cast<char*>(bytes + 272), "1/2/2026 - 10:00");
  EXPECT_EQ(bytes[8 + 5 + 1], 0);  // cleared after the NUL

  // Texts without their NUL are cut to their field; a short header reads as zeroes.
  std::memset(bytes + 8, 'D', 200);
  std::memset(bytes + 208, 'C', 64);
  SymlibHeader back = DecodeSymlibHeader({bytes, sizeof bytes});
  // A text filling its whole field loses its last byte to the terminator: 199 of 200 and 63 of 64.
  EXPECT_EQ(std::string(back.description), std::string(199, 'D'));
  EXPECT_EQ(std::string(back.company), std::string(63, 'C'));
  // Only 20 bytes are given: the description field starting at 8 gets 12 of them and the company
  // at 208 gets none.
  SymlibHeader shortOne = DecodeSymlibHeader({bytes, 20});
  EXPECT_EQ(std::string(shortOne.description), std::string(12, 'D'));
  EXPECT_STREQ(shortOne.company, "");
}

TEST(StreamName, LongNamesAndTheHeaderName) {
  struct Case {
    std::string name;
    std::string streamName;
    bool nameField;
  } cases[] = {
      {std::string(31, 'a'), std::string(31, 'a'), false},
      {std::string(32, 'b'), std::string(29, 'b'), true},
      {"Symlib Header", "Symlib Header~1", true},
      {"sYMLIB hEADER", "sYMLIB hEADER~1", true},
      {"Symlib Headers", "Symlib Headers", false},
      {"Door/Left", "Door_Left", true},
      {"A\\B:C!D", "A_B_C_D", true},
  };
  for (const Case& c : cases) {
    SymbolStreamName n = DeriveStreamName(c.name);
    EXPECT_EQ(n.streamName, c.streamName) << c.name;
    EXPECT_EQ(n.needsNameField, c.nameField) << c.name;
  }
  // The header name matches in any letter case, and its "~1" form is not taken for it.
  EXPECT_TRUE(IsHeaderStreamName("symlib header"));
  EXPECT_FALSE(IsHeaderStreamName("Symlib Header~1"));
}

TEST(StreamName, CutNeverSplitsADoubleByteCharacter) {
  SetAnsiCodePageForTesting(932);
  // 28 single bytes then double-byte characters: the 29th byte would be a lead byte.
  std::string name = std::string(28, 'x') + "\x82\xA0\x82\xA0\x82\xA0";
  // Byte 29 would start a double-byte character, so the cut falls back to 28 bytes rather than
  // splitting it.
  SymbolStreamName n = DeriveStreamName(name);
  EXPECT_EQ(n.streamName, std::string(28, 'x'));
  EXPECT_TRUE(n.needsNameField);
  // The field has room for 3 bytes and a NUL. "a" plus a double-byte character fits, but after
  // "ab" the character would need the fourth byte, so it is dropped whole.
  char field[4];
  // A trail byte that is a backslash stays: it is no separator there.
  EXPECT_EQ(DeriveStreamName("\x83\x5C").streamName, "\x83\x5C");
  CopyTextToField(field, "a\x82\xA0");
  EXPECT_STREQ(field, "a\x82\xA0");
  CopyTextToField(field, "ab\x82\xA0");
  EXPECT_STREQ(field, "ab");
  // Changed back at the end so tests run after this one in the same process don't see code page
  // 932.
  SetAnsiCodePageForTesting(0);
}

TEST(Blob, StoredCompressedWhenShorterElseRaw) {
  // Uniform bytes shrink, so they are stored packed and inflate back to exactly THUMBNAIL_RAW_SIZE
  // bytes.
  std::vector<BYTE> plain(THUMBNAIL_RAW_SIZE, 7);
  std::vector<BYTE> packed = PackSymbolBlob(plain.data(), plain.size());
  EXPECT_LT(packed.size(), plain.size());
  std::vector<BYTE> back;
  ASSERT_TRUE(
      UnpackSymbolBlob(packed.data(), static_cast<LONG>(packed.size()), THUMBNAIL_RAW_SIZE, &back));
  EXPECT_EQ(back, plain);

  // Seeded random bytes don't shrink, so the packed form is the input itself, and a stored size
  // equal to the raw size reads it back raw.
  std::vector<BYTE> noise(THUMBNAIL_RAW_SIZE);
  std::mt19937 random(1);
  for (BYTE& b : noise) b = static_cast<BYTE>(random());
  packed = PackSymbolBlob(noise.data(), noise.size());
  EXPECT_EQ(packed, noise);
  ASSERT_TRUE(UnpackSymbolBlob(packed.data(), THUMBNAIL_RAW_SIZE, THUMBNAIL_RAW_SIZE, &back));
  EXPECT_EQ(back, noise);
}

TEST(Blob, ForgedSizesAndDamagedBytesAreRefused) {
  std::vector<BYTE> plain(1000, 3);
  std::vector<BYTE> packed = PackSymbolBlob(plain.data(), plain.size());
  const LONG stored = static_cast<LONG>(packed.size());
  std::vector<BYTE> out;
  // The raw size must match exactly. One byte less or more, a size no symbol has, a negative
  // stored size, null data and a damaged middle byte are all refused.
  EXPECT_FALSE(UnpackSymbolBlob(packed.data(), stored, 999, &out));         // too short
  EXPECT_FALSE(UnpackSymbolBlob(packed.data(), stored, 1001, &out));        // too long
  EXPECT_FALSE(UnpackSymbolBlob(packed.data(), stored, 0x7FFFFFFF, &out));  // no sane symbol
  EXPECT_FALSE(UnpackSymbolBlob(packed.data(), -1, 1000, &out));
  EXPECT_FALSE(UnpackSymbolBlob(nullptr, stored, 1000, &out));
  packed[packed.size() / 2] ^= 0xFF;
  EXPECT_FALSE(UnpackSymbolBlob(packed.data(), stored, 1000, &out));
  // After a failed unpack the output is left empty.
  EXPECT_TRUE(out.empty());

  // IsSaneBlob takes the stored size, then the raw size. It refuses a raw size beyond what deflate
  // can give from 10 bytes, and also a stored size above the raw one.
  EXPECT_TRUE(IsSaneBlob(10, 10000));
  EXPECT_FALSE(IsSaneBlob(10, 100000));  // more than deflate can give from 10 bytes
  EXPECT_FALSE(IsSaneBlob(11, 10));
}

TEST(Blob, LargeBlobsInflateWholeWhileTheBufferGrows) {
  // These sizes sit at 64 KiB, one byte past it, and at 3 MiB; each must inflate whole to exactly
  // its size.
  for (std::size_t size :
       {std::size_t{64 << 10}, std::size_t{(64 << 10) + 1}, std::size_t{3 << 20}}) {
    SCOPED_TRACE(size);
    std::vector<BYTE> plain(size);
    for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<BYTE>(i * 7 / 13);
    std::vector<BYTE> packed = PackSymbolBlob(plain.data(), plain.size());
    const LONG stored = static_cast<LONG>(packed.size());
    ASSERT_LT(packed.size(), size);
    std::vector<BYTE> back;
    ASSERT_TRUE(UnpackSymbolBlob(packed.data(), stored, static_cast<LONG>(size), &back));
    EXPECT_EQ(back, plain);
    // A raw size off by one either way fails, and back, which held the previous good result, is
    // left empty.
    EXPECT_FALSE(UnpackSymbolBlob(packed.data(), stored, static_cast<LONG>(size + 1), &back));
    EXPECT_FALSE(UnpackSymbolBlob(packed.data(), stored, static_cast<LONG>(size - 1), &back));
    EXPECT_TRUE(back.empty());
  }
}

TEST(Blob, ThumbnailsBeyondTheirCapAreRefusedWherePicturesAreNot) {
  // At the cap and one byte past it, the general unpack accepts both sizes, while the thumbnail
  // unpack accepts only the size at the cap.
  for (LONG size : {MAX_THUMBNAIL_RAW_SIZE, MAX_THUMBNAIL_RAW_SIZE + 1}) {
    std::vector<BYTE> plain(static_cast<std::size_t>(size), 1);
    std::vector<BYTE> packed = PackSymbolBlob(plain.data(), plain.size());
    const LONG stored = static_cast<LONG>(packed.size());
    std::vector<BYTE> back;
    EXPECT_TRUE(UnpackSymbolBlob(packed.data(), stored, size, &back));
    EXPECT_EQ(UnpackThumbnailBlob(packed.data(), stored, size, &back),
              size <= MAX_THUMBNAIL_RAW_SIZE);
  }
}
