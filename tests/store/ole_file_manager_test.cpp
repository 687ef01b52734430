/*
 * Drives COleFileManager through a real compound file in a temporary folder. Each test creates or
 * opens a root storage, adds sub-storages and streams through the manager, then closes it and
 * checks the file from outside with RootElements, ReadElement and directory listings.
 * MessageCapture collects the error texts the manager reports, so tests check return values and
 * exact messages together. Several tests cover compaction after removals: the file must shrink,
 * stay at its own path, leave no copy beside it, and be refused while the caller still holds a
 * storage.
 */
#include "store/ole_file_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/storage_access.h"
#include "tests/common/code_page_scope.h"
#include "tests/store/library_builder.h"

namespace {

// Copies the string's characters into a byte vector so stream contents can be compared directly.
std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

// Names of the root's elements, as the file holds them.
std::vector<std::string> RootElements(const std::string& path) {
  // Stays empty when the file can't be opened or enumerated, so a bad file fails the comparison
  // instead of crashing the test.
  std::vector<std::string> names;
  ComPtr<IStorage> root = OpenRootFile(path.c_str(), kReadMode);
  ComPtr<IEnumSTATSTG> enumerator;
  if (!root || root->EnumElements(0, nullptr, 0, enumerator.Put()) != S_OK) return names;
  EnumeratedElement element;
  while (element.Next(enumerator.Get()) == S_OK) names.push_back(element.AnsiName());
  // Sorting makes comparisons independent of the order the enumerator returns elements in.
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets its own folder and message capture, so files and messages never carry over
// between tests.
class OleFileManagerTest : public ::testing::Test {
 protected:
  std::string Path() const { return folder.File("new.kvsl"); }
  TestFolder folder;
  MessageCapture messages;
};

}  // namespace

TEST_F(OleFileManagerTest, WritesANewLibraryTheWayTheNewLibraryDialogDoes) {
  // A file already sits at the path; the element list checked at the end shows that creation
  // replaced it.
  std::ofstream(Path()) << "an older file of that name";
  {
    COleFileManager manager;
    ASSERT_TRUE(manager.CreateRootStorage(Path().c_str(), FALSE));
    EXPECT_TRUE(manager.IsOpen());
    // This first sub-storage is released by the caller further down, while the second one is left
    // to the manager; GetSubStorageCount counts both.
    IStorage* symbols = manager.CreateSubStorage(kSymbolLibraryStorage);
    ASSERT_NE(symbols, nullptr);
    IStorage* data = manager.CreateSecondSubStorage(kSymbolDataStorage);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(manager.GetSubStorageCount(), 2);

    TestSymbol s = MakeSymbol("Door", 1);
    std::unique_ptr<COleStreamFile> file;
    // The same unique_ptr is reused for the second stream; CreateStreamFile hands back a new
    // object in it.
    ASSERT_TRUE(manager.CreateStreamFile(symbols, "Door", &file));
    ASSERT_TRUE(file->Write(s.stream.data(), static_cast<UINT>(s.stream.size())));
    file->Close();
    ASSERT_TRUE(manager.CreateStreamFile(data, "Door", &file));
    ASSERT_TRUE(file->Write(s.picture.data(), static_cast<UINT>(s.picture.size())));
    file->Close();
    BYTE header[SYMLIB_HEADER_SIZE];
    EncodeSymlibHeader(MakeSymlibHeader("New", "Kestrova Software a.s", "now"), header);
    ASSERT_TRUE(manager.WriteStream(symbols, kSymlibHeaderStream, header, sizeof header));
    COleFileManager::ReleaseInterface(&symbols);  // the first storage is the caller's
    // ReleaseInterface also nulls the caller's pointer.
    EXPECT_EQ(symbols, nullptr);
  }
  // The manager's destructor ran at the end of the block above, so the file must be complete and
  // closed before these reads reopen it.
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(RootElements(Path()), (std::vector<std::string>{"Symbol Data", "Symbol Library"}));
  EXPECT_EQ(ReadElement(Path(), kSymbolDataStorage, "Door"), MakeSymbol("Door", 1).picture);
  EXPECT_EQ(ReadElement(Path(), kSymbolLibraryStorage, kSymlibHeaderStream).size(), 340u);
}

TEST_F(OleFileManagerTest, RootCreationAndOpening) {
  COleFileManager manager;
  // Close on a manager with nothing open is allowed.
  manager.Close();  // nothing open: nothing happens
  ASSERT_TRUE(manager.CreateRootStorage(Path().c_str(), TRUE));
  ASSERT_NE(manager.CreateSubStorage("One"), nullptr);
  ASSERT_NE(manager.CreateSubStorage("Two"), nullptr);  // the first is released
  EXPECT_EQ(manager.GetSubStorageCount(), 2);

  // A failed creation still closes what was open, and keeps the earlier path.
  EXPECT_FALSE(manager.CreateRootStorage(folder.File("no/such/folder.kvsl").c_str(), FALSE));
  // Exactly one message is reported for the failed creation.
  EXPECT_EQ(messages.texts, std::vector<std::string>{"Error Creating Root Storage File"});
  EXPECT_FALSE(manager.IsOpen());
  EXPECT_EQ(manager.GetSubStorageCount(), 0);
  // The path of the last successful creation is still reported after the failure.
  EXPECT_EQ(manager.GetPath(), Path());
  // With nothing open, no sub-storage can be made, and WriteStream with a null storage fails
  // without scrambling the caller's byte.
  EXPECT_EQ(manager.CreateSubStorage("Three"), nullptr);
  BYTE byte = 1;
  EXPECT_FALSE(manager.WriteStream(nullptr, "S", &byte, 1));
  EXPECT_EQ(byte, 1);

  // Opening fails without touching what is open, succeeds by replacing it.
  ASSERT_TRUE(manager.OpenRootStorage(Path().c_str()));
  // A failed open leaves the previous root open and reports its own message.
  EXPECT_FALSE(manager.OpenRootStorage(folder.File("missing").c_str()));
  EXPECT_TRUE(manager.IsOpen());
  EXPECT_EQ(messages.texts.back(), "Error OPENING Root Storage File");
  // Sub-storage lookups ignore case: "one" finds "One" and "TWO" finds "Two".
  EXPECT_TRUE(manager.SubStorageExists("one"));
  EXPECT_NE(manager.OpenSubStorage("TWO"), nullptr);
  EXPECT_EQ(manager.OpenSubStorage("Three"), nullptr);
}

TEST_F(OleFileManagerTest, StreamsScramblingAndRefusedNames) {
  COleFileManager manager;
  ASSERT_TRUE(manager.CreateRootStorage(Path().c_str(), TRUE));
  IStorage* storage = manager.CreateSubStorage("S");
  ASSERT_NE(storage, nullptr);

  EXPECT_TRUE(manager.WriteStream(storage, "Empty", nullptr, 0));
  std::vector<BYTE> buffer = Bytes("plain");
  // WriteStream scrambles the buffer in place and leaves it that way.
  ASSERT_TRUE(manager.WriteStream(storage, "Twice", buffer.data(), 5));
  EXPECT_NE(buffer, Bytes("plain"));  // the caller's buffer holds the scrambled bytes
  // Same name, so this replaces the first stream; scrambling the already scrambled bytes gives
  // back the original text.
  ASSERT_TRUE(manager.WriteStream(storage, "Twice", buffer.data(), 5));
  EXPECT_EQ(buffer, Bytes("plain"));

  std::unique_ptr<COleStreamFile> file;
  // A 32-character name is refused.
  EXPECT_FALSE(manager.CreateStreamFile(storage, std::string(32, 'x').c_str(), &file));
  ASSERT_NE(file, nullptr);  // handed back all the same, with no stream
  EXPECT_FALSE(file->IsOpen());
  // A null storage makes stream creation fail.
  EXPECT_FALSE(manager.CreateStreamFile(nullptr, "x", &file));
  // A name containing '/' is refused and no storage is returned.
  EXPECT_EQ(manager.CreateSubStorage("bad/name"), nullptr);
  manager.Close();

  bool found = false;
  // found tells an empty stream apart from a missing one.
  EXPECT_TRUE(ReadElement(Path(), "S", "Empty", &found).empty());
  EXPECT_TRUE(found);
  EXPECT_EQ(ReadElement(Path(), "S", "Twice"), Bytes("plain"));
}

TEST_F(OleFileManagerTest, FirstStreamAndSubStorageLookup) {
  COleFileManager manager;
  ASSERT_TRUE(manager.CreateRootStorage(Path().c_str(), FALSE));
  BYTE byte = 7;
  // The root itself can be passed as the storage, putting a stream directly under it.
  ASSERT_TRUE(manager.WriteStream(manager.GetRoot(), "A stream", &byte, 1));
  IStorage* empty = manager.CreateSubStorage("Empty");
  // A storage with no elements has no first stream.
  EXPECT_EQ(manager.OpenFirstStream(empty), nullptr);
  IStorage* nested = manager.CreateSubStorage("Nested");
  ComPtr<IStorage> inner;
  ASSERT_EQ(nested->CreateStorage(u"Inner", kCreateWriteMode, 0, 0, inner.Put()), S_OK);
  // Released right away; only the inner storage element matters for the lookup below.
  inner.Reset();
  EXPECT_EQ(manager.OpenFirstStream(nested), nullptr);  // its first element is a storage

  IStorage* single = manager.CreateSubStorage("Single");
  ASSERT_TRUE(manager.WriteStream(single, "Only", &byte, 1));
  COleStreamFile* first = manager.OpenFirstStream(single);
  ASSERT_NE(first, nullptr);
  BYTE read = 0;
  EXPECT_EQ(first->Read(&read, 1), 1u);
  EXPECT_EQ(read, 7);

  // A stream among the root's elements doesn't hide the storages.
  EXPECT_TRUE(manager.SubStorageExists("nested"));
  // A stream with that exact name is not reported as a sub-storage.
  EXPECT_FALSE(manager.SubStorageExists("A stream"));
  EXPECT_FALSE(manager.SubStorageExists("Missing"));
}

TEST_F(OleFileManagerTest, RemovingAndReplacingCompactTheFile) {
  const std::string source = folder.File("source.bin");
  // 200000 bytes, so dropping one imported copy shrinks the file by a clearly measurable amount.
  std::ofstream(source, std::ios::binary) << std::string(200000, 'i');
  const std::string empty = folder.File("empty.bin");
  // Zero-length file, used for the read failures below.
  std::ofstream(empty, std::ios::binary).flush();

  COleFileManager manager;
  ASSERT_TRUE(manager.CreateRootStorage(Path().c_str(), FALSE));
  IStorage* keep = manager.CreateSubStorage("Keep");
  ASSERT_TRUE(manager.ImportFile(keep, "Imported", source.c_str()));
  ASSERT_NE(manager.CreateSubStorage("Big"), nullptr);
  ASSERT_TRUE(manager.ImportFile(manager.OpenSubStorage("Big"), "Blob", source.c_str()));
  // File size with both imported copies, compared after the removal.
  const auto grown = FileBytes(Path()).size();

  // Removal ignores case and leaves the manager open, and compaction makes the file smaller than
  // before.
  ASSERT_TRUE(manager.RemoveSubStorage("BIG"));
  EXPECT_TRUE(manager.IsOpen());
  EXPECT_LT(FileBytes(Path()).size(), grown);
  // The sub-storage is already gone, so a second removal fails.
  EXPECT_FALSE(manager.RemoveSubStorage("Big"));
  manager.Close();
  EXPECT_EQ(RootElements(Path()), std::vector<std::string>{"Keep"});
  ASSERT_TRUE(manager.OpenRootStorage(Path().c_str()));

  keep = manager.OpenSubStorage("Keep");
  ASSERT_NE(keep, nullptr);
  // An empty file fails with the READ message and a missing one with the OPEN message; both end
  // with the path after a newline.
  EXPECT_FALSE(manager.ImportFile(keep, "E", empty.c_str()));
  EXPECT_EQ(messages.texts.back(), "Unable to READ the file:\n" + empty);
  EXPECT_FALSE(manager.ImportFile(keep, "E", folder.File("missing").c_str()));
  EXPECT_EQ(messages.texts.back(), "unable to OPEN the file:\n" + folder.File("missing"));

  // Replacing fails when no stream of that name exists.
  EXPECT_FALSE(manager.ReplaceStreamFromFile(keep, "Missing", source.c_str()));
  // A file that can't be read leaves the stream as it was.
  EXPECT_FALSE(manager.ReplaceStreamFromFile(keep, "Imported", empty.c_str()));
  // The truncating ofstream cuts the source down to 5 bytes.
  std::ofstream(source, std::ios::binary) << "short";
  ASSERT_TRUE(manager.ReplaceStreamFromFile(keep, "Imported", source.c_str()));
  manager.Close();
  // The stream holds exactly the new 5 bytes, nothing left over from the 200000-byte content.
  EXPECT_EQ(ReadElement(Path(), "Keep", "Imported"), Bytes("short"));

  ASSERT_TRUE(manager.OpenRootStorage(Path().c_str()));
  // Removing an element that doesn't exist fails.
  EXPECT_FALSE(manager.RemoveElement(manager.OpenSubStorage("Keep"), "Missing"));
  ASSERT_TRUE(manager.RemoveElement(manager.OpenSubStorage("Keep"), "Imported"));
  manager.Close();
  bool found = true;
  ReadElement(Path(), "Keep", "Imported", &found);
  EXPECT_FALSE(found);
  // No compacted copy is left beside the file.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // Exactly the test's files and "tmp" remain.
  EXPECT_EQ(names, (std::vector<std::string>{"empty.bin", "new.kvsl", "source.bin", "tmp"}));
}

TEST_F(OleFileManagerTest, CompactingAFileOpenedLaterReplacesThatFileOnly) {
  const std::string other = folder.File("other.kvsl");
  COleFileManager manager;
  // The second CreateRootStorage closes this first file.
  ASSERT_TRUE(manager.CreateRootStorage(other.c_str(), FALSE));
  ASSERT_NE(manager.CreateSubStorage("Other"), nullptr);
  ASSERT_TRUE(manager.CreateRootStorage(Path().c_str(), FALSE));
  IStorage* keep = manager.CreateSubStorage("Keep");
  BYTE byte = 1;
  ASSERT_TRUE(manager.WriteStream(keep, "Gone", &byte, 1));
  ASSERT_TRUE(manager.WriteStream(keep, "Stays", &byte, 1));

  // The root now comes from another file than the one the manager created.
  ASSERT_TRUE(manager.OpenRootStorage(other.c_str()));
  // The returned pointer is tested as a truth value.
  ASSERT_TRUE(manager.CreateSubStorage("Scratch"));
  ASSERT_TRUE(manager.RemoveSubStorage("Scratch"));
  ASSERT_TRUE(manager.OpenRootStorage(Path().c_str()));
  ASSERT_TRUE(manager.RemoveElement(manager.OpenSubStorage("Keep"), "Gone"));
  manager.Close();
  // Compaction after the removal at 223 rewrote other.kvsl, not the file the manager created: each
  // file keeps only its own elements.
  EXPECT_EQ(RootElements(other), std::vector<std::string>{"Other"});
  EXPECT_EQ(RootElements(Path()), std::vector<std::string>{"Keep"});
  bool found = false;
  // The element that stays survives compaction while the removed one is absent.
  EXPECT_EQ(ReadElement(Path(), "Keep", "Stays", &found), Bytes("\1"));
  ReadElement(Path(), "Keep", "Gone", &found);
  EXPECT_FALSE(found);
}

TEST_F(OleFileManagerTest, CompactingWhileTheCallerHoldsAStorageKeepsTheFile) {
  COleFileManager manager;
  ASSERT_TRUE(manager.CreateRootStorage(Path().c_str(), FALSE));
  IStorage* library = manager.CreateSubStorage("Symbol Library");
  IStorage* data = manager.CreateSecondSubStorage("Symbol Data");
  ASSERT_NE(library, nullptr);
  BYTE byte = 1;
  ASSERT_TRUE(manager.WriteStream(data, "Old", &byte, 1));
  // The caller's storage keeps the file open: a compacted copy put in its place would take
  // none of what is written through it afterwards.
  EXPECT_FALSE(manager.RemoveElement(data, "Old"));
  // Exactly one message, reporting the refused compaction.
  EXPECT_EQ(messages.texts, std::vector<std::string>{"Unable to defragment file"});
  std::unique_ptr<COleStreamFile> file;
  // Writes through the held storage still reach the file, since it was not swapped for a copy.
  ASSERT_TRUE(manager.CreateStreamFile(library, "Late", &file));
  ASSERT_TRUE(file->Write(&byte, 1));
  file->Close();
  // Released before Close so the manager can close the file.
  COleFileManager::ReleaseInterface(&library);
  manager.Close();
  bool found = false;
  EXPECT_EQ(ReadElement(Path(), "Symbol Library", "Late", &found), Bytes("\1"));
  // The element is gone even though RemoveElement returned false; only the compaction was skipped.
  ReadElement(Path(), "Symbol Data", "Old", &found);
  EXPECT_FALSE(found);
}

TEST_F(OleFileManagerTest, ALibraryInAFolderNamedOutsideAsciiIsMadeAndCompactedInPlace) {
  // Sets code page 1252 for the rest of the test.
  CodePageScope codePage(1252);
  // hostFolder and the names checked below spell the folder in the filesystem's byte form;
  // ansiPath and source spell the same names as code-page bytes, which the manager has to convert
  // to reach these files.
  const std::string hostFolder = folder.File("T\xC3\xBCren");
  std::filesystem::create_directory(hostFolder);
  const std::string ansiPath = folder.File("T\xFCren/caf\xE9.kvsl");
  // Written through the filesystem spelling, then imported by the manager through the code-page
  // spelling.
  std::ofstream(hostFolder + "/d\xC3\xA9.bin", std::ios::binary) << std::string(100000, 'i');
  const std::string source = folder.File("T\xFCren/d\xE9.bin");

  COleFileManager manager;
  ASSERT_TRUE(manager.CreateRootStorage(ansiPath.c_str(), FALSE));
  ASSERT_TRUE(manager.ImportFile(manager.CreateSubStorage("Big"), "Blob", source.c_str()));
  ASSERT_NE(manager.CreateSubStorage("Keep"), nullptr);
  ASSERT_TRUE(manager.RemoveSubStorage("Big"));
  manager.Close();

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(hostFolder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // Only the library and the source remain: compaction left no copy and made no second file under
  // a differently converted name.
  EXPECT_EQ(names, (std::vector<std::string>{"caf\xC3\xA9.kvsl", "d\xC3\xA9.bin"}));
  EXPECT_EQ(RootElements(ansiPath), std::vector<std::string>{"Keep"});
  // Under 100000 bytes, so the imported data really left the file.
  EXPECT_LT(std::filesystem::file_size(hostFolder + "/caf\xC3\xA9.kvsl"), 100000u);
}
