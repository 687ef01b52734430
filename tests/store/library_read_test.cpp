/*
 * Tests the reading side of CLibraryStore on libraries made by the builder helpers. ScanFolder
 * lists and orders library files and reads their headers. LoadSymbols fills the symbol records,
 * and GetThumbnail, GetPicture and ShareThumbnails hand out symbol data. Several tests damage a
 * library after writing it, by replacing a stream through WriteElement or by patching raw file
 * bytes, and check that the store keeps what it can read and leaves out the rest. ScanFolder comes
 * first, and LoadSymbols must run before symbols or pictures are available.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win/codepage.h"
#include "store/library_store.h"
#include "store/storage_access.h"
#include "store/symlib_format.h"
#include "tests/common/code_page_scope.h"
#include "tests/store/library_builder.h"

namespace {

// Writes the text as raw bytes, replacing any file there. It serves both for files that aren't
// libraries and for putting back a patched compound file.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Unpacks the stored thumbnail into a string so that a failed EXPECT_EQ prints a readable
// difference. A missing thumbnail and one that won't unpack both give an empty string.
std::string Thumbnail(const CLibraryStore& store, int library, int symbol) {
  int stored = 0;
  int raw = 0;
  const BYTE* bytes = store.GetThumbnail(library, symbol, &stored, &raw);
  std::vector<BYTE> plain;
  if (bytes == nullptr || !UnpackSymbolBlob(bytes, stored, raw, &plain)) return "";
  return std::string(plain.begin(), plain.end());
}

std::string AsString(const std::vector<BYTE>& v) { return std::string(v.begin(), v.end()); }

// Compares the display name from GetSymbolName, not the element name, case-sensitively. It returns
// -1 when absent, so callers assert a non-negative index before using it.
int FindSymbol(const CLibraryStore& store, int library, const char* name) {
  for (int i = 0; i < store.GetSymbolCount(library); ++i) {
    if (std::strcmp(store.GetSymbolName(library, i), name) == 0) return i;
  }
  return -1;
}

}  // namespace

// Of the six entries only A.KVSL and b.kvsl qualify. The extension matches regardless of case,
// while a file that isn't a compound file, another extension, a directory named like a library and
// a library without a header are all passed over. ab.kvsl sorts between the two whether or not
// case is ignored, so a skipped file in the middle must not leave a gap in the indexes.
TEST(ScanFolder, RecordsEveryLibraryOfTheFolderInNameOrder) {
  TestFolder folder;
  LibrarySpec spec;
  spec.description = "Doors";
  WriteLibrary(folder.File("b.kvsl"), spec);
  spec.description = "Windows";
  WriteLibrary(folder.File("A.KVSL"), spec);
  WriteText(folder.File("ab.kvsl"), "not a compound file");  // between the two
  WriteText(folder.File("c.txt"), "other");
  std::filesystem::create_directory(folder.File("dir.kvsl"));
  spec.withHeader = false;
  WriteLibrary(folder.File("c.kvsl"), spec);  // unfinished: no header yet

  // Both spellings of the folder, with and without a trailing slash, must give paths with a single
  // slash, equal to folder.File.
  for (const std::string& given : {folder.path(), folder.path() + "/"}) {
    CLibraryStore store;
    ASSERT_EQ(store.ScanFolder(given.c_str()), TRUE) << given;
    ASSERT_EQ(store.GetLibraryCount(), 2);
    EXPECT_STREQ(store.GetLibraryDescription(0), "Windows");
    EXPECT_EQ(std::string(store.GetLibraryPath(0)), folder.File("A.KVSL"));
    EXPECT_STREQ(store.GetLibraryDescription(1), "Doors");
    EXPECT_EQ(std::string(store.GetLibraryPath(1)), folder.File("b.kvsl"));
    EXPECT_STREQ(store.GetLibrary(1).company, "Kestrova Software a.s");
    // Scanning reads only headers: until LoadSymbols runs, the symbol count is zero and the
    // records pointer null.
    EXPECT_EQ(store.GetSymbolCount(1), 0);
    EXPECT_EQ(store.GetLibrary(1).symbols, nullptr);
  }
}

TEST(ScanFolder, NamesOutsideAsciiAreReachedByTheirAnsiPaths) {
  // The folder comes from the profile or the folder dialog as ANSI text; the host names its
  // files in UTF-8.
  CodePageScope codePage(1252);
  TestFolder folder;
  // The folder and both file names are written as UTF-8 bytes, the form in which the host names
  // its files.
  const std::string hostFolder = folder.File("T\xC3\xBCren");
  std::filesystem::create_directory(hostFolder);
  LibrarySpec spec;
  spec.description = "Doors";
  spec.symbols = {MakeSymbol("S", 1)};
  for (const char* hostName : {"caf\xC3\xA9.kvsl", "\xCE\xA9.kvsl"}) {  // the second: omega
    // Each library is written under a plain name and only then renamed through std::filesystem to
    // its host name.
    WriteLibrary(folder.File("made.kvsl"), spec);
    std::filesystem::rename(folder.File("made.kvsl"), hostFolder + "/" + hostName);
  }

  // The same folder spelled in code page 1252 bytes, the form in which the store receives it.
  const std::string ansiFolder = folder.File("T\xFCren");
  CLibraryStore store;
  ASSERT_TRUE(store.ScanFolder(ansiFolder.c_str()));
  // A name the code page can't spell has no path: listed as "?.kvsl", a save would make a file.
  ASSERT_EQ(store.GetLibraryCount(), 1);
  // The reported path keeps the ANSI spelling, both for the folder and for the file name.
  EXPECT_EQ(std::string(store.GetLibraryPath(0)), ansiFolder + "/caf\xE9.kvsl");
  ASSERT_TRUE(store.LoadSymbols(0));
  EXPECT_EQ(store.GetSymbolCount(0), 1);
  EXPECT_EQ(Thumbnail(store, 0, 0), AsString(SeedThumbnail(1)));
  // Saving through the ANSI path must reach the existing file. The second store reads the new
  // description back, and the listing still shows exactly the two original names.
  store.SetLibraryDescription(0, "T\xFCren");
  EXPECT_EQ(store.SaveLibrary(0), 1);
  EXPECT_FALSE(store.IsLibraryModified(0));

  CLibraryStore again;
  ASSERT_TRUE(again.ScanFolder(ansiFolder.c_str()));
  EXPECT_STREQ(again.GetLibraryDescription(0), "T\xFCren");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(hostFolder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"caf\xC3\xA9.kvsl", "\xCE\xA9.kvsl"}));
}

// An empty folder and a folder that doesn't exist both give FALSE and no libraries.
TEST(ScanFolder, NothingFoundAndTheLibraryCap) {
  TestFolder folder;
  CLibraryStore empty;
  EXPECT_EQ(empty.ScanFolder(folder.path().c_str()), FALSE);
  EXPECT_EQ(empty.GetLibraryCount(), 0);
  EXPECT_EQ(empty.ScanFolder(folder.File("missing").c_str()), FALSE);

  // Paths that don't fit a record and files cut short are passed over.
  LibrarySpec spec;
  spec.symbols = {MakeSymbol("S", 1)};
  // 250 characters plus the extension make a 255-character name. The library is written once to
  // get its bytes, whose first 1536 become cut.kvsl, then written again. The folder then holds one
  // library whose path is too long and one cut short, and the reused store must record neither.
  const std::string longName = std::string(250, 'n') + ".kvsl";
  WriteLibrary(folder.File(longName), spec);
  std::vector<BYTE> whole = FileBytes(folder.File(longName));
  std::filesystem::remove(folder.File(longName));
  std::ofstream(folder.File("cut.kvsl"), std::ios::binary)
      .write(reinterpret_cast<const char*>(whole.data()), 1536);
  WriteLibrary(folder.File(longName), spec);
  EXPECT_EQ(empty.ScanFolder(folder.path().c_str()), FALSE);
  std::filesystem::remove(folder.File(longName));
  std::filesystem::remove(folder.File("cut.kvsl"));

  spec.symbols.clear();
  // Two more libraries than MAX_LIBRARIES, numbered with two digits so that name order matches
  // numeric order. Each description is its own file name, so the kept entries can be checked one
  // by one.
  for (int i = 0; i < MAX_LIBRARIES + 2; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "lib%02d.kvsl", i);
    spec.description = name;
    WriteLibrary(folder.File(name), spec);
  }
  CLibraryStore store;
  // A full list still counts as success; the last two files in name order are left out.
  EXPECT_EQ(store.ScanFolder(folder.path().c_str()), TRUE);
  ASSERT_EQ(store.GetLibraryCount(), MAX_LIBRARIES);
  for (int i = 0; i < MAX_LIBRARIES; ++i) {  // the first ones in name order, in that order
    char name[32];
    std::snprintf(name, sizeof name, "lib%02d.kvsl", i);
    EXPECT_STREQ(store.GetLibraryDescription(i), name);
  }
}

// a.kvsl's header is SYMLIB_HEADER_SIZE bytes of 'D' with no NUL anywhere, so each text has to
// stop at its field: 199 characters of description and 63 of company. b.kvsl's header is a stream
// of only 12 bytes, which yields four 'E's of description and an empty company.
TEST(ScanFolder, DamagedHeadersGiveTextsCutToTheirFields) {
  TestFolder folder;
  LibrarySpec spec;
  WriteLibrary(folder.File("a.kvsl"), spec);
  std::vector<BYTE> header(SYMLIB_HEADER_SIZE, 'D');
  WriteElement(folder.File("a.kvsl"), kSymbolLibraryStorage, kSymlibHeaderStream, header);
  WriteLibrary(folder.File("b.kvsl"), spec);
  WriteElement(folder.File("b.kvsl"), kSymbolLibraryStorage, kSymlibHeaderStream,
               std::vector<BYTE>(12, 'E'));

  CLibraryStore store;
  ASSERT_EQ(store.ScanFolder(folder.path().c_str()), TRUE);
  ASSERT_EQ(store.GetLibraryCount(), 2);
  EXPECT_EQ(std::string(store.GetLibraryDescription(0)), std::string(199, 'D'));
  EXPECT_EQ(std::string(store.GetLibrary(0).company), std::string(63, 'D'));
  EXPECT_EQ(std::string(store.GetLibraryDescription(1)), "EEEE");
  EXPECT_STREQ(store.GetLibrary(1).company, "");
}

// The second symbol's element name is the first 29 characters of a 40-character name. The full
// name comes from the name field: GetSymbolName returns it, while streamName keeps the element
// name.
TEST(LoadSymbols, ReadsEveryFieldOfEverySymbol) {
  TestFolder folder;
  LibrarySpec spec;
  const std::string longName(40, 'L');
  spec.symbols = {
      MakeSymbol("Plain", 1),
      MakeSymbol(longName.substr(0, 29), 2,
                 SYMF_NAME | SYMF_HYPERLINK | SYMF_DESCRIPTION | SYMF_PARTID | SYMF_SCALE, longName,
                 "http://k", "A door", "D-1", 0.25),
  };
  WriteLibrary(folder.File("a.kvsl"), spec);
  // A second header in other case is the header too.
  WriteElement(folder.File("a.kvsl"), kSymbolLibraryStorage, "symlib header",
               std::vector<BYTE>(SYMLIB_HEADER_SIZE, 0));

  CLibraryStore store;
  ASSERT_TRUE(store.ScanFolder(folder.path().c_str()));
  ASSERT_EQ(store.LoadSymbols(0), TRUE);
  // Two symbols, so the lower-case header stream of zeros written above isn't read as a symbol.
  ASSERT_EQ(store.GetSymbolCount(0), 2);
  const int plain = FindSymbol(store, 0, "Plain");
  const int full = FindSymbol(store, 0, longName.c_str());
  ASSERT_GE(plain, 0);
  ASSERT_GE(full, 0);
  EXPECT_STREQ(store.GetLibrary(0).symbols[full].streamName, longName.substr(0, 29).c_str());
  EXPECT_STREQ(store.GetSymbolHyperlink(0, full), "http://k");
  EXPECT_STREQ(store.GetSymbolDescription(0, full), "A door");
  EXPECT_STREQ(store.GetSymbolPartId(0, full), "D-1");
  EXPECT_EQ(store.GetSymbolScale(0, full), 0.25);
  // Plain was made with no field bits, so it reads a scale of 0.0 and an empty description.
  EXPECT_EQ(store.GetSymbolScale(0, plain), 0.0);
  EXPECT_STREQ(store.GetSymbolDescription(0, plain), "");
  EXPECT_EQ(Thumbnail(store, 0, plain), AsString(SeedThumbnail(1)));
  EXPECT_EQ(Thumbnail(store, 0, full), AsString(SeedThumbnail(2)));
  EXPECT_EQ(store.IsSymbolDeleted(0, plain), 0);
  EXPECT_EQ(store.IsLibraryModified(0), FALSE);

  // A second LoadSymbols on a loaded library returns TRUE without reading again; the records array
  // stays at the same address.
  const SymbolRecord* first = store.GetLibrary(0).symbols;
  EXPECT_EQ(store.LoadSymbols(0), TRUE);  // read once
  EXPECT_EQ(store.GetLibrary(0).symbols, first);
}

TEST(LoadSymbols, SharedThumbnailsOutliveTheLibraryAndTheStore) {
  TestFolder folder;
  LibrarySpec spec;
  spec.symbols = {MakeSymbol("A", 1), MakeSymbol("B", 2)};
  WriteLibrary(folder.File("a.kvsl"), spec);
  // shared keeps the thumbnail arena alive after the store lets go of it, and bytes points into
  // that arena.
  std::shared_ptr<const ThumbnailArena> shared;
  const BYTE* bytes = nullptr;
  int stored = 0, raw = 0;
  std::vector<BYTE> held;
  {
    CLibraryStore store;
    ASSERT_TRUE(store.ScanFolder(folder.path().c_str()));
    // No arena can be shared before the library is loaded.
    EXPECT_EQ(store.ShareThumbnails(0), nullptr) << "not loaded yet";
    ASSERT_EQ(store.LoadSymbols(0), TRUE);
    shared = store.ShareThumbnails(0);
    ASSERT_NE(shared, nullptr);
    bytes = store.GetThumbnail(0, FindSymbol(store, 0, "B"), &stored, &raw);
    ASSERT_NE(bytes, nullptr);
    held.assign(bytes, bytes + stored);
    // The rescan drops the loaded library, so the store has nothing to share any more.
    ASSERT_TRUE(store.ScanFolder(folder.path().c_str()));  // frees the loaded library
    EXPECT_EQ(store.ShareThumbnails(0), nullptr);
  }
  // The store is destroyed by now, yet the bytes are unchanged and still unpack to seed 2's
  // thumbnail, because shared holds the arena.
  EXPECT_EQ(std::vector<BYTE>(bytes, bytes + stored), held);
  std::vector<BYTE> plain;
  ASSERT_TRUE(UnpackSymbolBlob(bytes, stored, raw, &plain));
  EXPECT_EQ(plain, SeedThumbnail(2));
}

TEST(LoadSymbols, EmptyLibrariesSubStoragesAndVanishedFiles) {
  TestFolder folder;
  LibrarySpec spec;
  WriteLibrary(folder.File("a.kvsl"), spec);
  spec.symbols = {MakeSymbol("S", 1)};
  spec.subStorages = {"Nested"};
  WriteLibrary(folder.File("b.kvsl"), spec);
  WriteLibrary(folder.File("c.kvsl"), spec);

  CLibraryStore store;
  ASSERT_EQ(store.ScanFolder(folder.path().c_str()), TRUE);
  // A library with no symbols still counts as loaded: its records pointer is non-null with a count
  // of zero, which tells it apart from an unloaded library.
  EXPECT_EQ(store.LoadSymbols(0), TRUE);
  EXPECT_EQ(store.GetSymbolCount(0), 0);
  EXPECT_NE(store.GetLibrary(0).symbols, nullptr);  // loaded, with no symbols

  // A storage among the symbols is no symbol: no empty record shows for it.
  EXPECT_EQ(store.LoadSymbols(1), TRUE);
  ASSERT_EQ(store.GetSymbolCount(1), 1);
  EXPECT_STREQ(store.GetSymbolName(1, 0), "S");

  // With the file gone, LoadSymbols still returns TRUE but leaves the library unloaded, so a later
  // call reads it once the file is back.
  std::filesystem::rename(folder.File("c.kvsl"), folder.File("c.moved"));
  EXPECT_EQ(store.LoadSymbols(2), TRUE);
  EXPECT_EQ(store.GetSymbolCount(2), 0);
  EXPECT_EQ(store.GetLibrary(2).symbols, nullptr);
  std::filesystem::rename(folder.File("c.moved"), folder.File("c.kvsl"));
  EXPECT_EQ(store.LoadSymbols(2), TRUE);  // tried again
  EXPECT_EQ(store.GetSymbolCount(2), 1);
}

TEST(LoadSymbols, DamagedStreamsLoadWhatTheyHold) {
  TestFolder folder;
  LibrarySpec spec;
  TestSymbol beyond = MakeSymbol("Beyond", 1, SYMF_DESCRIPTION, "", "", "kept?");
  // Bytes 4 to 7, the stored thumbnail size, become 65535 on a little-endian host. The description
  // after the thumbnail then can't be reached and reads as empty.
  std::memcpy(beyond.stream.data() + 4, "\xFF\xFF\x00\x00", 4);  // thumbnail past the end
  // A three-byte stream with no picture is too short for a header, so it gives no thumbnail and a
  // stored size of 0.
  TestSymbol tiny{"Tiny", {1, 2, 3}, {}, false};
  std::string longText(300, 'x');
  // 300-character texts are cut to their fields: 199 characters for the name, 259 for the
  // hyperlink and 63 for the part id. The symbol is then looked up by its cut name.
  TestSymbol wide = MakeSymbol("Wide", 2, SYMF_NAME | SYMF_HYPERLINK | SYMF_PARTID, longText,
                               longText, "", longText);
  // The 12 bytes removed are the scale's 4-byte length and 8-byte double, which come last. A scale
  // field of the wrong length then reads as 0.0, while the part id before it still reads "P".
  TestSymbol oddScale = MakeSymbol("Odd", 3, SYMF_SCALE | SYMF_PARTID, "", "", "", "P", 2.0);
  // The scale field of 12 bytes: a length of 12 and 12 bytes.
  oddScale.stream.resize(oddScale.stream.size() - 12);
  const BYTE twelve[] = {12, 0, 0, 0};
  oddScale.stream.insert(oddScale.stream.end(), twelve, twelve + 4);
  oddScale.stream.insert(oddScale.stream.end(), 12, 0x40);
  spec.symbols = {beyond, tiny, wide, oddScale};
  WriteLibrary(folder.File("a.kvsl"), spec);

  CLibraryStore store;
  ASSERT_TRUE(store.ScanFolder(folder.path().c_str()));
  ASSERT_EQ(store.LoadSymbols(0), TRUE);
  ASSERT_EQ(store.GetSymbolCount(0), 4);
  const int b = FindSymbol(store, 0, "Beyond");
  int stored = 0;
  int raw = 0;
  EXPECT_EQ(store.GetThumbnail(0, b, &stored, &raw), nullptr);
  EXPECT_STREQ(store.GetSymbolDescription(0, b), "");

  const int t = FindSymbol(store, 0, "Tiny");
  EXPECT_EQ(store.GetThumbnail(0, t, &stored, &raw), nullptr);
  EXPECT_EQ(stored, 0);

  const int w = FindSymbol(store, 0, std::string(199, 'x').c_str());
  ASSERT_GE(w, 0);
  EXPECT_EQ(std::string(store.GetSymbolHyperlink(0, w)), std::string(259, 'x'));
  EXPECT_EQ(std::string(store.GetSymbolPartId(0, w)), std::string(63, 'x'));

  const int o = FindSymbol(store, 0, "Odd");
  EXPECT_EQ(store.GetSymbolScale(0, o), 0.0);
  EXPECT_STREQ(store.GetSymbolPartId(0, o), "P");
}

TEST(GetPicture, ReadOnceFromATemporaryCopyThenHeld) {
  TestFolder folder;
  LibrarySpec spec;
  spec.symbols = {MakeSymbol("S", 4)};
  WriteLibrary(folder.File("a.kvsl"), spec);
  CLibraryStore store;
  ASSERT_TRUE(store.ScanFolder(folder.path().c_str()));

  // stored and raw start at -1, to show that GetPicture writes them even when it returns null.
  int stored = -1;
  int raw = -1;
  EXPECT_EQ(store.GetPicture(0, 0, &stored, &raw), nullptr);  // not loaded
  EXPECT_EQ(stored, 0);

  ASSERT_TRUE(store.LoadSymbols(0));
  const BYTE* first = store.GetPicture(0, 0, &stored, &raw);
  ASSERT_NE(first, nullptr);
  std::vector<BYTE> plain;
  ASSERT_TRUE(UnpackSymbolBlob(first, stored, raw, &plain));
  EXPECT_EQ(plain, SeedPicture(4));
  // Whatever temporary copy the read made under TMPDIR is gone again when GetPicture returns.
  EXPECT_TRUE(folder.TempFiles().empty());

  std::filesystem::remove(folder.File("a.kvsl"));  // held pictures never touch the file again
  // With the file removed, the same pointer comes back, so the bytes from the first call are kept
  // by the store.
  EXPECT_EQ(store.GetPicture(0, 0, &stored, &raw), first);
  EXPECT_TRUE(folder.TempFiles().empty());
}

TEST(GetPicture, MissingAndForgedPicturesGiveNothing) {
  TestFolder folder;
  LibrarySpec spec;
  // Three ways for a picture to fail: no picture stream, a picture stream cut to half its packed
  // length, and a header whose bytes 16 to 19, the raw picture size, claim 0x7FFFFFFF.
  TestSymbol noStream = MakeSymbol("NoStream", 1);
  noStream.withPicture = false;
  TestSymbol shortStream = MakeSymbol("Short", 2);
  shortStream.picture.resize(shortStream.picture.size() / 2);
  TestSymbol forged = MakeSymbol("Forged", 3);
  std::memcpy(forged.stream.data() + 16, "\xFF\xFF\xFF\x7F", 4);  // raw size
  spec.symbols = {noStream, shortStream, forged};
  WriteLibrary(folder.File("a.kvsl"), spec);

  CLibraryStore store;
  ASSERT_TRUE(store.ScanFolder(folder.path().c_str()));
  ASSERT_TRUE(store.LoadSymbols(0));
  // Each one gives null with a stored size of 0, and no temporary copy is left behind.
  for (const char* name : {"NoStream", "Short", "Forged"}) {
    int stored = -1;
    int raw = -1;
    EXPECT_EQ(store.GetPicture(0, FindSymbol(store, 0, name), &stored, &raw), nullptr) << name;
    EXPECT_EQ(stored, 0) << name;
  }
  EXPECT_TRUE(folder.TempFiles().empty());
}

TEST(LoadSymbols, ElementNamesTheCodePageCannotHoldAreLeftOut) {
  // "?1" would be the ANSI form of both names below: a save or delete through it would address
  // the wrong element.
  SetAnsiCodePageForTesting(1252);
  TestFolder folder;
  LibrarySpec spec;
  spec.symbols = {MakeSymbol("?1", 1)};
  WriteLibrary(folder.File("a.kvsl"), spec);
  {
    // A second stream is created directly through the engine, under a wide name that code page
    // 1252 can't hold and that ends in "1", with seed 2's data.
    ComPtr<IStorage> root = OpenRootFile(folder.File("a.kvsl").c_str(), kReadWriteMode);
    ComPtr<IStorage> symbols = OpenChildStorage(root.Get(), kSymbolLibraryStorage, kReadWriteMode);
    ComPtr<IStream> stream;
    ASSERT_EQ(symbols->CreateStream(u"\u03A91", kCreateReadWriteMode, 0, 0, stream.Put()), S_OK);
    const TestSymbol omega = MakeSymbol("x", 2);
    WriteAll(stream.Get(), omega.stream.data(), omega.stream.size());
  }
  CLibraryStore store;
  ASSERT_TRUE(store.ScanFolder(folder.path().c_str()));
  ASSERT_TRUE(store.LoadSymbols(0));
  // Only the "?1" element is listed, and its seed 1 thumbnail shows that the kept record isn't the
  // other stream's.
  ASSERT_EQ(store.GetSymbolCount(0), 1);
  EXPECT_STREQ(store.GetSymbolName(0, 0), "?1");
  EXPECT_EQ(Thumbnail(store, 0, 0), AsString(SeedThumbnail(1)));
  // Puts back the default code page so later tests don't inherit 1252.
  SetAnsiCodePageForTesting(0);
}

TEST(LoadSymbols, RecordsFollowTheListingWhereverTheStreamsLieAndUnreadableOnesLeaveNoGap) {
  TestFolder folder;
  LibrarySpec spec;
  // Written from the last name to the first: the streams lie in the file against name order.
  for (int seed = 6; seed >= 1; --seed)
    spec.symbols.push_back(MakeSymbol(std::string(1, static_cast<char>('A' + seed - 1)), seed));
  const std::string path = folder.File("a.kvsl");
  WriteLibrary(path, spec);
  // "C" and "E" get a start past the end of the mini stream: they can't be read.
  std::vector<BYTE> bytes = FileBytes(path);
  int damaged = 0;
  // Walks the raw file in 128-byte compound-file directory entries after the first 512 bytes,
  // matching entries named by the single letter C or E followed by zero bytes, with 4 and 2 at
  // offsets 64 and 66.
  for (std::size_t at = 512; at + 128 <= bytes.size(); at += 128) {
    const bool named = (bytes[at] == 'C' || bytes[at] == 'E') && bytes[at + 1] == 0 &&
                       bytes[at + 2] == 0 && bytes[at + 64] == 4 && bytes[at + 66] == 2;
    if (!named) continue;
    // The symbol stream, not the picture of the same name.
    std::uint32_t size = 0;
    // Both storages hold an entry of the same name, so the size at offset 120 is compared with the
    // symbol stream's length. For 'C', bytes[at]-'A'+1 is 3, and the index is 6-3 = 3.
    std::memcpy(&size, &bytes[at + 120], 4);
    if (size != spec.symbols[static_cast<std::size_t>(6 - (bytes[at] - 'A' + 1))].stream.size())
      continue;
    std::memcpy(&bytes[at + 116], "\xF0\xFF\x00\x00", 4);
    ++damaged;
  }
  // Exactly two entries must match, one for C and one for E; otherwise the file layout differs
  // from what the loop expects.
  ASSERT_EQ(damaged, 2);
  WriteText(path, std::string(bytes.begin(), bytes.end()));

  CLibraryStore store;
  ASSERT_TRUE(store.ScanFolder(folder.path().c_str()));
  ASSERT_EQ(store.LoadSymbols(0), TRUE);
  // Four records remain, in listing order A, B, D, F, with no empty record left for C or E; each
  // thumbnail is its own seed's.
  ASSERT_EQ(store.GetSymbolCount(0), 4);
  const char* names[] = {"A", "B", "D", "F"};
  const int seeds[] = {1, 2, 4, 6};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(store.GetSymbolName(0, i), names[i]);
    EXPECT_EQ(Thumbnail(store, 0, i), AsString(SeedThumbnail(seeds[i]))) << names[i];
  }
}
