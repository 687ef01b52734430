/*
 * Tests the writing side of CLibraryStore: the setters, SaveLibrary and CopySymbolToLibrary, on
 * libraries made with the builder helpers. The OneLibrary fixture writes a.kvsl, and Rescan
 * replaces the store with a fresh one that scans the folder and loads every library, so checks
 * after a save read what reached the file. Failures are provoked by another process holding a file
 * open, by a file-size limit that makes growing writes fail, by a TMPDIR that doesn't exist and by
 * damaged streams. The tests then check that the library stays modified, or that the destination
 * file is unchanged.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/win/codepage.h"
#include "store/library_store.h"
#include "store/symlib_format.h"
#include "tests/store/library_builder.h"

namespace {

// Linear search by display name, case-sensitive; -1 when no symbol carries the name.
int FindSymbol(const CLibraryStore& store, int library, const char* name) {
  for (int i = 0; i < store.GetSymbolCount(library); ++i) {
    if (std::strcmp(store.GetSymbolName(library, i), name) == 0) return i;
  }
  return -1;
}

// One library "a.kvsl" holding the given symbols, scanned and loaded.
class OneLibrary : public ::testing::Test {
 protected:
  // Libraries already written to the folder are scanned and loaded by the same Rescan, which is
  // how the copy tests get their destinations.
  void Load(std::vector<TestSymbol> symbols, const std::string& fileName = "a.kvsl") {
    LibrarySpec spec;
    spec.description = "Doors";
    spec.company = "Acme";
    spec.symbols = std::move(symbols);
    WriteLibrary(folder.File(fileName), spec);
    Rescan();
  }
  void Rescan() {
    // The old store is destroyed first, along with any unsaved edits. An ASSERT failure here
    // returns from Rescan only.
    store = std::make_unique<CLibraryStore>();
    ASSERT_TRUE(store->ScanFolder(folder.path().c_str()));
    for (int i = 0; i < store->GetLibraryCount(); ++i) ASSERT_TRUE(store->LoadSymbols(i));
  }
  std::string Path() const { return folder.File("a.kvsl"); }
  // Reads the records array directly, for fields such as flags that have no getter; valid only
  // while library 0 is loaded.
  const SymbolRecord& Record(int symbol) const { return store->GetLibrary(0).symbols[symbol]; }

  TestFolder folder;
  std::unique_ptr<CLibraryStore> store;
};

// While it lives no file of this process may grow past `bytes`: writes that would grow one fail
// as on a full disk.
class FileSizeLimit {
 public:
  // Only the soft limit changes, so the saved limits can be restored. SIGXFSZ is ignored first, so
  // a write past the limit fails with an error instead of ending the process.
  explicit FileSizeLimit(std::size_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit old_{};
  void (*previous_)(int) = nullptr;
};

using Setters = OneLibrary;
using SaveLibrary = OneLibrary;
using CopySymbol = OneLibrary;

}  // namespace

TEST_F(Setters, ChangeOnlyWhatDiffersAndSetTheFieldsBit) {
  // The symbol starts with the description bit set and the text "Door", so setting "door" differs
  // only in case.
  Load({MakeSymbol("S", 1, SYMF_DESCRIPTION, "", "", "Door")});
  using Setter = void (CLibraryStore::*)(int, int, const char*);
  struct Case {
    Setter set;
    const char* (CLibraryStore::*get)(int, int) const;
    LONG bit;
  } cases[] = {
      {&CLibraryStore::SetSymbolName, &CLibraryStore::GetSymbolName, SYMF_NAME},
      {&CLibraryStore::SetSymbolDescription, &CLibraryStore::GetSymbolDescription,
       SYMF_DESCRIPTION},
      {&CLibraryStore::SetSymbolHyperlink, &CLibraryStore::GetSymbolHyperlink, SYMF_HYPERLINK},
      {&CLibraryStore::SetSymbolPartId, &CLibraryStore::GetSymbolPartId, SYMF_PARTID},
  };
  for (const Case& c : cases) {
    // Each case starts from a freshly loaded library, so flags and the modified state don't carry
    // over from the last case.
    Rescan();
    const std::string current = (store.get()->*c.get)(0, 0);
    const LONG flags = Record(0).flags;
    (store.get()->*c.set)(0, 0, current.c_str());
    EXPECT_EQ(Record(0).flags, flags) << c.bit;
    EXPECT_FALSE(store->IsLibraryModified(0)) << c.bit;

    (store.get()->*c.set)(0, 0, "door");  // differs at least in case
    EXPECT_STREQ((store.get()->*c.get)(0, 0), "door");
    // A differing text adds the setter's own bit to the flags the record had.
    EXPECT_EQ(Record(0).flags, flags | c.bit);
    EXPECT_TRUE(store->IsLibraryModified(0));

    (store.get()->*c.set)(0, 0, std::string(400, 'z').c_str());  // cut to the field
    EXPECT_EQ(std::strlen((store.get()->*c.get)(0, 0)) + 1, c.bit == SYMF_HYPERLINK ? 260u
                                                            : c.bit == SYMF_PARTID  ? 64u
                                                                                    : 200u);
  }
}

TEST_F(Setters, LongTextsAreNeverCutInsideADoubleByteCharacter) {
  Load({MakeSymbol("S", 1)});
  // In code page 932, 0x82 0xA0 is one double-byte character. The part id keeps 63 bytes, so the
  // lead byte would be the 63rd with no room for its trail byte, and the whole character is
  // dropped, leaving 62 'p'.
  SetAnsiCodePageForTesting(932);
  std::string text = std::string(62, 'p') + "\x82\xA0";  // the 63rd byte opens a character
  store->SetSymbolPartId(0, 0, text.c_str());
  EXPECT_EQ(std::string(store->GetSymbolPartId(0, 0)), std::string(62, 'p'));
  SetAnsiCodePageForTesting(0);
}

TEST_F(Setters, ScaleDeletedAndLibraryDescription) {
  Load({MakeSymbol("S", 1)});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double stored;
    double given;
    bool changes;
  } cases[] = {{0.0, 0.0, false}, {0.0, -0.0, false}, {0.0, 1.0, true}, {nan, nan, true}};
  for (const Case& c : cases) {
    Rescan();
    // The stored scale is forced into the record, bypassing the setter, to set up each case.
    const_cast<SymbolRecord&>(Record(0)).scale = c.stored;
    store->SetSymbolScale(0, 0, c.given);
    EXPECT_EQ(store->IsLibraryModified(0), c.changes) << c.given;
    EXPECT_EQ((Record(0).flags & SYMF_SCALE) != 0, c.changes) << c.given;
  }

  Rescan();
  // Clearing the deleted mark of a live symbol is no change. Setting it marks the library modified
  // but sets no field bit.
  store->SetSymbolDeleted(0, 0, 0);
  EXPECT_FALSE(store->IsLibraryModified(0));
  store->SetSymbolDeleted(0, 0, 1);
  EXPECT_TRUE(store->IsLibraryModified(0));
  EXPECT_EQ(store->IsSymbolDeleted(0, 0), 1);
  EXPECT_EQ(Record(0).flags, 0);

  Rescan();
  store->DeleteSymbol(0, 0);
  store->SaveLibrary(0);
  // The deletion was already saved, yet deleting again still marks the library modified.
  store->DeleteSymbol(0, 0);  // already deleted: still a change
  EXPECT_TRUE(store->IsLibraryModified(0));

  Rescan();
  // Unlike the symbol setters, the library description setter marks the library modified even when
  // the text is the same.
  store->SetLibraryDescription(0, store->GetLibraryDescription(0));
  EXPECT_TRUE(store->IsLibraryModified(0));
}

TEST_F(SaveLibrary, RewritesHeaderAndSymbolsInPlace) {
  Load({MakeSymbol("Keep", 1, SYMF_DESCRIPTION | SYMF_PARTID | SYMF_SCALE, "", "",
                   "a long description that will be shortened", "P-1", 3.0),
        MakeSymbol("Gone", 2)});
  const int keep = FindSymbol(*store, 0, "Keep");
  // Size before the edits, to show later that the shorter rewrite keeps it.
  const std::size_t oldSize = ReadElement(Path(), kSymbolLibraryStorage, "Keep").size();
  store->SetSymbolDescription(0, keep, "short");
  store->SetSymbolPartId(0, keep, "");
  store->SetLibraryDescription(0, "Doors 2");
  store->DeleteSymbol(0, FindSymbol(*store, 0, "Gone"));
  EXPECT_EQ(store->SaveLibrary(0), 1);
  EXPECT_FALSE(store->IsLibraryModified(0));

  const std::vector<BYTE> header = ReadElement(Path(), kSymbolLibraryStorage, kSymlibHeaderStream);
  ASSERT_EQ(header.size(), static_cast<std::size_t>(SYMLIB_HEADER_SIZE));
  BYTE expected[SYMLIB_HEADER_SIZE];
  // The expected header carries an empty third field, the form the save writes.
  EncodeSymlibHeader(MakeSymlibHeader("Doors 2", "Acme", ""), expected);
  EXPECT_EQ(std::memcmp(header.data(), expected, sizeof expected), 0);

  // The shorter rewrite keeps the stream's size; the empty part id is stored as a single NUL.
  const std::vector<BYTE> stream = ReadElement(Path(), kSymbolLibraryStorage, "Keep");
  EXPECT_EQ(stream.size(), oldSize);
  DecodedSymbolStream d;
  ASSERT_TRUE(DecodeSymbolStream(stream, &d));
  // SYMF_PARTID stays set although the part id is now empty.
  EXPECT_EQ(d.fields.header.flags, SYMF_DESCRIPTION | SYMF_SCALE | SYMF_PARTID);
  EXPECT_EQ(d.fields.partId, "");
  // After the 20-byte header and the thumbnail, the description takes a 4-byte length plus "short"
  // and NUL, 6 bytes. The part id's length follows, here 1, and its single NUL comes 4 bytes
  // later.
  const std::size_t partIdAt = 20 + d.fields.header.thumbnailStoredSize + 4 + 6;
  EXPECT_EQ(stream[partIdAt], 1);  // length 1: the NUL alone
  EXPECT_EQ(stream[partIdAt + 4], 0);

  bool found = true;
  // The deleted symbol's stream is gone, while its picture in the data storage remains.
  ReadElement(Path(), kSymbolLibraryStorage, "Gone", &found);
  EXPECT_FALSE(found);
  ReadElement(Path(), kSymbolDataStorage, "Gone", &found);
  EXPECT_TRUE(found);  // pictures are never touched

  Rescan();
  // The deletion holds after a rescan, and the unedited scale and company come back as they were.
  ASSERT_EQ(store->GetSymbolCount(0), 1);
  EXPECT_STREQ(store->GetLibraryDescription(0), "Doors 2");
  EXPECT_STREQ(store->GetSymbolDescription(0, 0), "short");
  EXPECT_EQ(store->GetSymbolScale(0, 0), 3.0);
  EXPECT_STREQ(store->GetLibrary(0).company, "Acme");
}

TEST_F(SaveLibrary, UnloadedHeldElsewhereAndDamagedThumbnails) {
  TestSymbol damaged = MakeSymbol("Damaged", 1, SYMF_DESCRIPTION, "", "", "old");
  std::memcpy(damaged.stream.data() + 4, "\x00\x10\x00\x00", 4);  // 4096: past the end
  // Damaged and Untouched carry the same damage, but only Damaged and Fine are edited below.
  TestSymbol untouched = damaged;
  untouched.streamName = "Untouched";
  Load({damaged, untouched, MakeSymbol("Fine", 2)});
  const std::vector<BYTE> before = ReadElement(Path(), kSymbolLibraryStorage, "Untouched");

  // A store that never loaded the symbols can't save: SaveLibrary returns 0 and the library stays
  // modified.
  CLibraryStore unloaded;
  ASSERT_TRUE(unloaded.ScanFolder(folder.path().c_str()));
  unloaded.SetLibraryDescription(0, "x");
  EXPECT_EQ(unloaded.SaveLibrary(0), 0);
  EXPECT_TRUE(unloaded.IsLibraryModified(0));

  // An edit reaches the file even where the stream was cut inside the thumbnail: the symbol is
  // written without it. A symbol like it that wasn't edited stays as it was.
  store->SetSymbolDescription(0, FindSymbol(*store, 0, "Damaged"), "new");
  store->SetSymbolDescription(0, FindSymbol(*store, 0, "Fine"), "new");
  {
    // While another process holds the file open, SaveLibrary still returns 1 but leaves the file
    // byte for byte unchanged and the library modified, so the save is offered again.
    FileHolder holder(Path());
    ASSERT_TRUE(holder.holding());
    const std::vector<BYTE> file = FileBytes(Path());
    EXPECT_EQ(store->SaveLibrary(0), 1);
    EXPECT_TRUE(store->IsLibraryModified(0));
    EXPECT_EQ(FileBytes(Path()), file);
  }
  // Once the holder has exited, the same edits are written.
  EXPECT_EQ(store->SaveLibrary(0), 1);
  EXPECT_FALSE(store->IsLibraryModified(0));
  // The unedited symbol with the same damage is byte for byte as before.
  EXPECT_EQ(ReadElement(Path(), kSymbolLibraryStorage, "Untouched"), before);
  Rescan();
  EXPECT_STREQ(store->GetSymbolDescription(0, FindSymbol(*store, 0, "Fine")), "new");
  const int edited = FindSymbol(*store, 0, "Damaged");
  EXPECT_STREQ(store->GetSymbolDescription(0, edited), "new");
  int stored = -1;
  int raw = -1;
  // The edited damaged symbol was written without a thumbnail, so both sizes read 0.
  EXPECT_EQ(store->GetThumbnail(0, edited, &stored, &raw), nullptr);
  EXPECT_EQ(stored, 0);
  EXPECT_EQ(raw, 0);
}

TEST_F(CopySymbol, WritesThumbnailPictureAndNameOnly) {
  const std::string name31(31, 'n');
  const std::string name32 = std::string(31, 'n') + "X";
  // name32 and other32 share 31 bytes, so their 29-byte element names are equal; in the source,
  // other32 sits under that prefix with a "b" appended.
  const std::string other32 = std::string(31, 'n') + "Y";  // same first 29 bytes as name32
  Load({MakeSymbol(name31, 1, SYMF_HYPERLINK | SYMF_DESCRIPTION | SYMF_PARTID | SYMF_SCALE, "",
                   "http://k", "desc", "P1", 4.0),
        MakeSymbol(name32.substr(0, 29), 2, SYMF_NAME, name32),
        MakeSymbol(other32.substr(0, 29) + "b", 3, SYMF_NAME, other32), MakeSymbol("Dest", 4)});
  LibrarySpec dest;
  // The destination b.kvsl already holds a symbol named name31, with seed 9, which the first copy
  // replaces.
  dest.symbols = {MakeSymbol(name31, 9)};
  WriteLibrary(folder.File("b.kvsl"), dest);
  Rescan();

  // Arguments are the store, destination library 1 (b.kvsl in name order), source library 0 and
  // the source symbol's index.
  ASSERT_EQ(CopySymbolToLibrary(store.get(), 1, 0, FindSymbol(*store, 0, name31.c_str())), 1);
  ASSERT_EQ(CopySymbolToLibrary(store.get(), 1, 0, FindSymbol(*store, 0, name32.c_str())), 1);
  ASSERT_EQ(CopySymbolToLibrary(store.get(), 1, 0, FindSymbol(*store, 0, other32.c_str())), 1);

  const std::string b = folder.File("b.kvsl");
  const std::vector<BYTE> copied = ReadElement(b, kSymbolLibraryStorage, name31);
  DecodedSymbolStream d;
  ASSERT_TRUE(DecodeSymbolStream(copied, &d));
  // The copy carries no field bits, and the stream ends right after the 20-byte header and the
  // thumbnail, so hyperlink, description, part id and scale are dropped.
  EXPECT_EQ(d.fields.header.flags, 0);
  EXPECT_EQ(copied.size(), 20u + d.fields.header.thumbnailStoredSize);
  const TestSymbol original = MakeSymbol(name31, 1);
  // The picture under name31 is now seed 1's, from the source.
  EXPECT_EQ(ReadElement(b, kSymbolDataStorage, name31), original.picture);  // replaced

  // Both long names land under the same 29-byte element name, the second copy replacing the first.
  const std::vector<BYTE> longCopy = ReadElement(b, kSymbolLibraryStorage, name32.substr(0, 29));
  ASSERT_TRUE(DecodeSymbolStream(longCopy, &d));
  EXPECT_EQ(d.fields.header.flags, SYMF_NAME);
  EXPECT_EQ(d.fields.name, other32);  // the later copy of two names sharing 29 bytes
  const std::size_t nameAt = 20 + d.fields.header.thumbnailStoredSize;
  // The name field's length is 33: other32's 32 characters plus NUL.
  EXPECT_EQ(longCopy[nameAt], 33);

  Rescan();
  // b.kvsl ends with two symbols: name31 and the shared 29-byte element.
  EXPECT_EQ(store->GetSymbolCount(1), 2);
  EXPECT_STREQ(store->GetSymbolHyperlink(1, FindSymbol(*store, 1, name31.c_str())), "");
  EXPECT_EQ(store->GetSymbolScale(1, FindSymbol(*store, 1, name31.c_str())), 0.0);
}

TEST_F(CopySymbol, FailuresLeaveTheDestinationAlone) {
  TestSymbol noPicture = MakeSymbol("NoPicture", 1);
  noPicture.withPicture = false;
  TestSymbol damaged = MakeSymbol("Damaged", 2);
  std::memcpy(damaged.stream.data() + 4, "\x00\x10\x00\x00", 4);
  LibrarySpec dest;
  // b.kvsl has no data storage, and c.kvsl is a default library. Load writes a.kvsl last and
  // rescans, so the indexes in name order are a 0, b 1, c 2.
  dest.withSymbolData = false;
  WriteLibrary(folder.File("b.kvsl"), dest);
  WriteLibrary(folder.File("c.kvsl"), LibrarySpec{});
  Load({noPicture, damaged, MakeSymbol("Symlib Header~0", 3)});
  // The source symbol is renamed to the header's name, in upper case, to test a name clash in the
  // destination.
  store->SetSymbolName(0, FindSymbol(*store, 0, "Symlib Header~0"), "SYMLIB HEADER");
  const CLibraryStore& s = *store;
  const std::string b = folder.File("b.kvsl");
  const std::string c = folder.File("c.kvsl");

  MessageCapture messages;
  const std::vector<BYTE> before = FileBytes(b);
  // Copying into a library without a data storage shows one message and leaves b.kvsl byte for
  // byte unchanged.
  EXPECT_EQ(CopySymbolToLibrary(store.get(), 1, 0, FindSymbol(s, 0, "NoPicture")), 0);
  EXPECT_EQ(messages.texts, std::vector<std::string>{"Can't open symbol data"});
  EXPECT_EQ(FileBytes(b), before);

  messages.texts.clear();
  // A source whose stored thumbnail size reaches past its stream fails the copy without any
  // message.
  EXPECT_EQ(CopySymbolToLibrary(store.get(), 2, 0, FindSymbol(s, 0, "Damaged")), 0);
  EXPECT_TRUE(messages.texts.empty());
  {
    FileHolder holder(c);
    ASSERT_TRUE(holder.holding());
    const std::vector<BYTE> held = FileBytes(c);
    // A destination held open by another process fails with its own message, and the file stays
    // unchanged.
    EXPECT_EQ(CopySymbolToLibrary(store.get(), 2, 0, FindSymbol(s, 0, "NoPicture")), 0);
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Can't open symbol library"});
    EXPECT_EQ(FileBytes(c), held);
  }

  // A picture that can't be had: the copy records no picture. A symbol named like the header
  // gets another element name and keeps its name in the name field.
  EXPECT_EQ(CopySymbolToLibrary(store.get(), 2, 0, FindSymbol(s, 0, "NoPicture")), 1);
  EXPECT_EQ(CopySymbolToLibrary(store.get(), 2, 0, FindSymbol(s, 0, "SYMLIB HEADER")), 1);
  bool found = false;
  EXPECT_TRUE(ReadElement(c, kSymbolDataStorage, "NoPicture", &found).empty());
  EXPECT_TRUE(found);
  DecodedSymbolStream d;
  const std::vector<BYTE> copied = ReadElement(c, kSymbolLibraryStorage, "NoPicture");
  ASSERT_TRUE(DecodeSymbolStream(copied, &d));
  EXPECT_EQ(d.fields.header.pictureStoredSize, 0);
  EXPECT_EQ(d.fields.header.pictureRawSize, 0);
  // The header stream is still whole, so the renamed symbol didn't overwrite it.
  EXPECT_EQ(ReadElement(c, kSymbolLibraryStorage, kSymlibHeaderStream).size(),
            static_cast<std::size_t>(SYMLIB_HEADER_SIZE));

  Rescan();
  // The description still comes from the original header. The copied symbol keeps its name while
  // its element gets the suffix "~1".
  EXPECT_STREQ(store->GetLibraryDescription(2), "Library");
  EXPECT_GE(FindSymbol(*store, 2, "SYMLIB HEADER"), 0);
  EXPECT_STREQ(store->GetLibrary(2).symbols[FindSymbol(*store, 2, "SYMLIB HEADER")].streamName,
               "SYMLIB HEADER~1");
}

TEST_F(SaveLibrary, WritesThatFailKeepTheLibraryModified) {
  std::vector<TestSymbol> symbols;
  for (int i = 0; i < 8; ++i) symbols.push_back(MakeSymbol("S" + std::to_string(i), i + 1));
  Load(symbols);
  // 259-character hyperlinks make every stream grow, so with the file capped at its current size,
  // every symbol write fails while SaveLibrary still returns 1.
  for (int i = 0; i < 8; ++i) store->SetSymbolHyperlink(0, i, std::string(259, 'h').c_str());
  {
    FileSizeLimit limit(FileBytes(Path()).size());
    EXPECT_EQ(store->SaveLibrary(0), 1);
  }
  EXPECT_TRUE(store->IsLibraryModified(0));  // still offered for saving
  // ... and the next save writes every edit.
  EXPECT_EQ(store->SaveLibrary(0), 1);
  EXPECT_FALSE(store->IsLibraryModified(0));
  Rescan();
  // After the second save every hyperlink reads back in full.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(std::string(store->GetSymbolHyperlink(0, i)), std::string(259, 'h')) << i;
}

// A save leaves a stream alone only while it already holds what the save would write: the
// skipped streams are byte for byte the same, a stream that decodes to other bytes is written as
// before, and an edit after a save is saved too.
TEST_F(SaveLibrary, StreamsThatHoldWhatASaveWritesAreLeftAlone) {
  TestSymbol odd = MakeSymbol("Odd", 3, SYMF_DESCRIPTION, "", "", "abc");
  // The description field announces 9 bytes, "abc", NUL, "junk", NUL: it reads as "abc", which
  // a save writes as 4 bytes.
  odd.stream.resize(odd.stream.size() - 8);
  // This field takes the place of the last 8 bytes, the 4-byte length and "abc" with its NUL.
  const BYTE field[] = {9, 0, 0, 0, 'a', 'b', 'c', 0, 'j', 'u', 'n', 'k', 0};
  odd.stream.insert(odd.stream.end(), field, field + sizeof field);
  Load({MakeSymbol("Plain", 1, SYMF_DESCRIPTION, "", "", "plain"), odd});
  const std::vector<BYTE> plain = ReadElement(Path(), kSymbolLibraryStorage, "Plain");

  store->SetLibraryDescription(0, "Doors 2");
  // Only the library description was edited. Plain is left byte for byte, while Odd is written
  // again because its stored field differs from what a save would write.
  ASSERT_EQ(store->SaveLibrary(0), 1);
  EXPECT_EQ(ReadElement(Path(), kSymbolLibraryStorage, "Plain"), plain);
  const std::vector<BYTE> rewritten = ReadElement(Path(), kSymbolLibraryStorage, "Odd");
  ASSERT_EQ(rewritten.size(), odd.stream.size());  // written from the start, not shortened
  const std::size_t at = odd.stream.size() - sizeof field;
  // The rewritten field has length 4, with "abc" and NUL at the same offset; the stream keeps its
  // size because it isn't shortened.
  EXPECT_EQ(rewritten[at], 4);
  EXPECT_EQ(std::string(rewritten.begin() + at + 4, rewritten.begin() + at + 8),
            std::string("abc\0", 4));

  // Two edits in turn, each saved and then read back by a separate store, show that a stream
  // skipped once is still written when edited later.
  for (const char* text : {"first", "second"}) {
    store->SetSymbolDescription(0, FindSymbol(*store, 0, "Plain"), text);
    ASSERT_EQ(store->SaveLibrary(0), 1);
    CLibraryStore reader;
    ASSERT_TRUE(reader.ScanFolder(folder.path().c_str()));
    ASSERT_TRUE(reader.LoadSymbols(0));
    EXPECT_STREQ(reader.GetSymbolDescription(0, FindSymbol(reader, 0, "Plain")), text);
  }
}

TEST_F(CopySymbol, ADestinationThatCannotTakeTheSymbolFailsTheCopy) {
  // A picture of 64 KiB that doesn't compress, stored raw.
  TestSymbol big = MakeSymbol("Big", 1);
  big.picture.resize(64 * 1024);
  std::uint32_t x = 12345;
  // A linear congruential sequence whose top byte fills each picture byte, giving bytes that don't
  // compress.
  for (BYTE& b : big.picture) b = static_cast<BYTE>((x = x * 1103515245u + 12345u) >> 24);
  const LONG size = static_cast<LONG>(big.picture.size());
  // Bytes 12 and 16 hold the packed and raw picture sizes; both are set to 65536 to match the raw
  // picture.
  std::memcpy(big.stream.data() + 12, &size, 4);
  std::memcpy(big.stream.data() + 16, &size, 4);
  Load({big});
  WriteLibrary(folder.File("b.kvsl"), LibrarySpec{});
  Rescan();
  int stored = 0;
  int raw = 0;
  // Reading the picture first means that, under the limit, only writes to the destination can
  // fail.
  ASSERT_NE(store->GetPicture(0, 0, &stored, &raw), nullptr);  // held before the limit
  {
    // Room for the new elements, not for the picture.
    FileSizeLimit limit(FileBytes(folder.File("b.kvsl")).size() + 8192);
    // The copy must report failure, 0, when the destination can't take the picture.
    EXPECT_EQ(CopySymbolToLibrary(store.get(), 1, 0, 0), 0);  // a move must keep the source
  }
}

TEST_F(CopySymbol, APictureThatCannotBeReadForNowFailsTheCopy) {
  Load({MakeSymbol("Door", 1)});
  WriteLibrary(folder.File("b.kvsl"), LibrarySpec{});
  Rescan();
  const std::vector<BYTE> before = FileBytes(folder.File("b.kvsl"));
  // TMPDIR is set here, because the fixture's TestFolder pointed it at its tmp subfolder.
  const std::string tmpdir = std::getenv("TMPDIR");
  setenv("TMPDIR", folder.File("missing").c_str(), 1);      // no temporary copy can be made
  EXPECT_EQ(CopySymbolToLibrary(store.get(), 1, 0, 0), 0);  // a move must keep the source
  setenv("TMPDIR", tmpdir.c_str(), 1);
  // The failed copy left the destination byte for byte as it was.
  EXPECT_EQ(FileBytes(folder.File("b.kvsl")), before);

  // With TMPDIR back, the same copy succeeds and writes seed 1's packed picture.
  ASSERT_EQ(CopySymbolToLibrary(store.get(), 1, 0, 0), 1);
  EXPECT_EQ(ReadElement(folder.File("b.kvsl"), kSymbolDataStorage, "Door"),
            MakeSymbol("Door", 1).picture);
}

TEST_F(SaveLibrary, ASymbolRestoredAfterItsDeletionWasSavedComesBack) {
  Load({MakeSymbol("Kept", 1), MakeSymbol("Restored", 2, SYMF_DESCRIPTION, "", "", "desc")});
  const int restored = FindSymbol(*store, 0, "Restored");
  store->DeleteSymbol(0, restored);
  // The deletion reaches the file: the symbol stream is removed, while its picture stays in the
  // data storage.
  store->SaveLibrary(0);
  store->SetSymbolDeleted(0, restored, 0);
  // Clearing the deleted mark and saving again has to write the stream back from the record,
  // description and thumbnail included.
  store->SaveLibrary(0);

  Rescan();
  const int again = FindSymbol(*store, 0, "Restored");
  ASSERT_GE(again, 0);
  EXPECT_STREQ(store->GetSymbolDescription(0, again), "desc");
  int stored = 0;
  int raw = 0;
  EXPECT_NE(store->GetThumbnail(0, again, &stored, &raw), nullptr);
  EXPECT_NE(store->GetPicture(0, again, &stored, &raw), nullptr);  // never left "Symbol Data"
}
