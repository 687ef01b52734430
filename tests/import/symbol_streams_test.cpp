/*
 * Checks WriteSymbolStreams through an in-memory sink; it stores a RenderedSymbol as one stream in
 * the library storage and one in the data storage, both under the symbol's name. The library
 * stream is read back with DecodeSymbolStream and UnpackSymbolBlob to check the header sizes, the
 * packed thumbnail, and the name and scale fields. The tests also check that the symbol's blobs
 * are released after writing. The sink's failure switches check that each kind of failure comes
 * back as its own SymbolWrite value.
 */
#include "import/symbol_streams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "store/symlib_format.h"

namespace {

// Keeps what was written per storage and name; creation fails for the names it is told.
class MemorySink : public SymbolStreamSink {
 public:
  // Streams are keyed by name, one map per storage, and a name created again is emptied first.
  std::map<std::string, std::vector<BYTE>> library, data;
  std::string failLibrary, failData;
  bool missingLibrary = false;
  bool failWrites = false;

  StreamOpen CreateStream(SymbolStorage storage, const char* name) override {
    bool isLibrary = storage == SymbolStorage::Library;
    // A failure matched by name takes precedence over missingLibrary, and missingLibrary affects
    // only the library storage.
    if (name == (isLibrary ? failLibrary : failData)) return StreamOpen::Failed;
    if (isLibrary && missingLibrary) return StreamOpen::NoStream;
    // open_ points into the map, so Write appends to the stream created last until CloseStream.
    open_ = &(isLibrary ? library : data)[name];
    open_->clear();
    return StreamOpen::Created;
  }
  HRESULT Write(const void* bytes, ULONG count) override {
    // With failWrites set, every write fails as on a full medium, after the stream has already
    // been created.
    if (failWrites) return STG_E_MEDIUMFULL;
    open_->insert(open_->end(), static_cast<const BYTE*>(bytes),
                  static_cast<const BYTE*>(bytes) + count);
    return S_OK;
  }
  void CloseStream() override { open_ = nullptr; }

 private:
  std::vector<BYTE>* open_ = nullptr;
};

// A symbol with a compressible thumbnail and a picture of noise, which does not compress.
RenderedSymbol MakeSymbol(const std::string& name) {
  RenderedSymbol symbol;
  symbol.name = name;
  symbol.thumbnailRawSize = THUMBNAIL_RAW_SIZE;
  // GHND zero-fills the block, so the thumbnail is all zeros except one 7 at byte 100, which
  // compresses well.
  symbol.thumbnail.reset(GlobalAlloc(GHND, THUMBNAIL_RAW_SIZE));
  static_cast<BYTE*>(GlobalLock(symbol.thumbnail.get()))[100] = 7;
  GlobalUnlock(symbol.thumbnail.get());
  symbol.pictureRawSize = 500;
  symbol.picture.reset(new BYTE[500]);
  // The fixed seed keeps the noise, and with it the stored sizes, the same on every run.
  std::mt19937 noise(1);
  for (UINT i = 0; i < 500; ++i) symbol.picture[i] = static_cast<BYTE>(noise());
  return symbol;
}

}  // namespace

TEST(SymbolStreams, WritesTheStoreLayoutWithPackedBlobs) {
  const std::string longName = "A block name of exactly forty bytes long";
  // The symbol's name is the first 29 of the 40 bytes of the full name. The streams are keyed by
  // this short name, while the decoded name field holds the full one.
  RenderedSymbol symbol = MakeSymbol(longName.substr(0, 29));
  symbol.fullName = longName;
  symbol.flags = SYMF_NAME | SYMF_SCALE;
  symbol.scale = 0.5;
  MemorySink sink;
  ASSERT_EQ(WriteSymbolStreams(&symbol, &sink), SymbolWrite::Written);
  EXPECT_EQ(symbol.thumbnail, nullptr);
  EXPECT_EQ(symbol.picture, nullptr);

  const std::vector<BYTE>& stream = sink.library.at(longName.substr(0, 29));
  DecodedSymbolStream decoded;
  ASSERT_TRUE(DecodeSymbolStream(stream, &decoded));
  EXPECT_TRUE(decoded.complete);
  const SymbolStreamHeader& header = decoded.fields.header;
  EXPECT_EQ(header.flags, SYMF_NAME | SYMF_SCALE);
  EXPECT_LT(header.thumbnailStoredSize, THUMBNAIL_RAW_SIZE);
  EXPECT_EQ(header.thumbnailRawSize, THUMBNAIL_RAW_SIZE);
  EXPECT_EQ(header.pictureStoredSize, 500);  // noise is stored raw
  EXPECT_EQ(header.pictureRawSize, 500);
  EXPECT_EQ(decoded.fields.name, longName);
  EXPECT_EQ(decoded.fields.scale, 0.5);
  // The name field: length 41, then the 40 bytes and a NUL.
  size_t nameAt = SYMBOL_STREAM_HEADER_SIZE + header.thumbnailStoredSize;
  // The name field follows the header and the thumbnail's stored bytes, so its offset uses the
  // packed size, not THUMBNAIL_RAW_SIZE.
  LONG nameLength;
  std::memcpy(&nameLength, &stream[nameAt], 4);
  EXPECT_EQ(nameLength, 41);
  EXPECT_EQ(stream[nameAt + 4 + 40], 0);

  std::vector<BYTE> thumbnail;
  ASSERT_TRUE(UnpackSymbolBlob(decoded.fields.thumbnail.data(), header.thumbnailStoredSize,
                               header.thumbnailRawSize, &thumbnail));
  EXPECT_EQ(thumbnail[100], 7);
  // The picture goes to the data storage, 500 raw bytes under the same short name.
  EXPECT_EQ(sink.data.at(longName.substr(0, 29)).size(), 500u);
}

TEST(SymbolStreams, MissingBlobsAreStoredEmpty) {
  RenderedSymbol symbol;
  symbol.name = "Empty";
  symbol.pictureRawSize = 1234;  // measured, but the buffer could not be had
  MemorySink sink;
  ASSERT_EQ(WriteSymbolStreams(&symbol, &sink), SymbolWrite::Written);
  DecodedSymbolStream decoded;
  ASSERT_TRUE(DecodeSymbolStream(sink.library.at("Empty"), &decoded));
  // With no thumbnail and no picture buffer, both stored sizes are 0, yet the picture's raw size
  // is kept. With no flags, the library stream is the header alone, and the data stream is created
  // but left empty.
  EXPECT_EQ(decoded.fields.header.thumbnailStoredSize, 0);
  EXPECT_EQ(decoded.fields.header.thumbnailRawSize, 0);
  EXPECT_EQ(decoded.fields.header.pictureStoredSize, 0);
  EXPECT_EQ(decoded.fields.header.pictureRawSize, 1234);
  EXPECT_EQ(sink.library.at("Empty").size(), size_t{SYMBOL_STREAM_HEADER_SIZE});
  EXPECT_TRUE(sink.data.at("Empty").empty());
}

TEST(SymbolStreams, FailuresAreToldApart) {
  {
    MemorySink sink;
    // A library stream that can't be created stops the write before anything is stored, the data
    // stream included.
    sink.failLibrary = "X";
    RenderedSymbol symbol = MakeSymbol("X");
    EXPECT_EQ(WriteSymbolStreams(&symbol, &sink), SymbolWrite::LibraryStreamFailed);
    EXPECT_TRUE(sink.library.empty());
    EXPECT_TRUE(sink.data.empty());
  }
  {
    MemorySink sink;
    // NoStream is reported apart from a failure, and again no data stream is made.
    sink.missingLibrary = true;
    RenderedSymbol symbol = MakeSymbol("X");
    EXPECT_EQ(WriteSymbolStreams(&symbol, &sink), SymbolWrite::LibraryStreamMissing);
    EXPECT_TRUE(sink.data.empty());
  }
  {
    MemorySink sink;
    // The library stream is written before the data stream is created, so it is already there when
    // the data stream fails.
    sink.failData = "X";
    RenderedSymbol symbol = MakeSymbol("X");
    EXPECT_EQ(WriteSymbolStreams(&symbol, &sink), SymbolWrite::DataStreamFailed);
    EXPECT_EQ(sink.library.count("X"), 1u);
  }
  {
    MemorySink sink;
    // The failing write is on the library stream, so the data stream is never created.
    sink.failWrites = true;
    RenderedSymbol symbol = MakeSymbol("X");
    EXPECT_EQ(WriteSymbolStreams(&symbol, &sink), SymbolWrite::WriteFailed);
    EXPECT_TRUE(sink.data.empty());
  }
}
