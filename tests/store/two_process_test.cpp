// Another program at the same library file: a save never overwrites what it wrote since the
// symbols were loaded, and compacting never puts its copy over a file it put at the path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "store/library_store.h"
#include "store/ole_file_manager.h"
#include "store/symlib_format.h"
#include "tests/store/library_builder.h"

namespace {

// Index of the named symbol in library 0, or -1 when it has none.
int FindSymbol(const CLibraryStore& store, const char* name) {
  for (int i = 0; i < store.GetSymbolCount(0); ++i)
    if (std::strcmp(store.GetSymbolName(0, i), name) == 0) return i;
  return -1;
}

// A store that has scanned the folder and loaded library 0's symbols, or null when either step
// fails.
std::unique_ptr<CLibraryStore> Loaded(const std::string& folder) {
  auto store = std::make_unique<CLibraryStore>();
  if (!store->ScanFolder(folder.c_str()) || !store->LoadSymbols(0)) store.reset();
  return store;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(TwoProcesses, ASaveLeavesAFileAnotherProgramWroteSinceLoadingAndKeepsTheEdits) {
  TestFolder folder;
  MessageCapture messages;
  LibrarySpec spec;
  spec.description = "Doors";
  spec.symbols = {MakeSymbol("A", 1), MakeSymbol("B", 2)};
  const std::string path = folder.File("a.kvsl");
  WriteLibrary(path, spec);
  std::unique_ptr<CLibraryStore> mine = Loaded(folder.path());
  ASSERT_TRUE(mine);
  mine->SetSymbolDescription(0, FindSymbol(*mine, "A"), "mine");

  // The other program saves an edit of its own and adds a symbol.
  ASSERT_TRUE(InChild([&] {
    std::unique_ptr<CLibraryStore> theirs = Loaded(folder.path());
    if (!theirs) return false;
    theirs->SetSymbolDescription(0, FindSymbol(*theirs, "B"), "theirs");
    theirs->SaveLibrary(0);
    // A symbol written straight into the file without a store, as a second change since mine was
    // loaded.
    WriteElement(path, kSymbolLibraryStorage, "C", MakeSymbol("C", 3).stream);
    // The child reports success only if its own save left its library unmodified.
    return !theirs->IsLibraryModified(0);
  }));
  // The file as the other program left it; mine's save must not change a byte of it.
  const std::vector<BYTE> written = FileBytes(path);
  // Mine's save is refused with one message, and its edit stays in memory, still marked modified.
  EXPECT_EQ(mine->SaveLibrary(0), 1);
  EXPECT_EQ(messages.texts, std::vector<std::string>{
                                "Library \"Doors\" was changed by another program since it was "
                                "opened: the changes are not saved."});
  EXPECT_TRUE(mine->IsLibraryModified(0));
  EXPECT_STREQ(mine->GetSymbolDescription(0, FindSymbol(*mine, "A")), "mine");
  EXPECT_EQ(FileBytes(path), written);

  // Loaded again, the library saves, and saves again after its own save.
  mine = Loaded(folder.path());
  ASSERT_TRUE(mine);
  EXPECT_STREQ(mine->GetSymbolDescription(0, FindSymbol(*mine, "B")), "theirs");
  EXPECT_NE(FindSymbol(*mine, "C"), -1);
  // Once reloaded, repeated saves go through: a save's own write is not taken for another
  // program's change.
  for (const char* text : {"first", "second"}) {
    mine->SetSymbolDescription(0, FindSymbol(*mine, "A"), text);
    mine->SaveLibrary(0);
    EXPECT_FALSE(mine->IsLibraryModified(0)) << text;
  }
  mine = Loaded(folder.path());
  EXPECT_STREQ(mine->GetSymbolDescription(0, FindSymbol(*mine, "A")), "second");
  // Only the first refusal produced a message.
  EXPECT_EQ(messages.texts.size(), 1u);
}

TEST(TwoProcesses, CompactingNeverPutsItsCopyOverAFileAnotherProgramPutAtThePath) {
  TestFolder folder;
  MessageCapture messages;
  const std::string path = folder.File("a.kvsl");
  COleFileManager manager;
  ASSERT_TRUE(manager.CreateRootStorage(path.c_str(), FALSE));
  IStorage* storage = manager.CreateSubStorage("Mine");
  BYTE byte = 1;
  ASSERT_TRUE(manager.WriteStream(storage, "Gone", &byte, 1));
  // While the manager holds its file, the other program renames a library of its own over it.
  ASSERT_TRUE(InChild([&] {
    LibrarySpec theirs;
    theirs.description = "Theirs";
    WriteLibrary(folder.File("theirs.tmp"), theirs);
    return std::rename(folder.File("theirs.tmp").c_str(), path.c_str()) == 0;
  }));
  // The file at the path is now the other program's. Removing an element compacts the file, so it
  // fails with a message and leaves that file untouched.
  const std::vector<BYTE> theirs = FileBytes(path);
  EXPECT_FALSE(manager.RemoveElement(storage, "Gone"));
  EXPECT_EQ(messages.texts, std::vector<std::string>{"Unable to defragment file"});
  EXPECT_EQ(FileBytes(path), theirs);
  // No copy is left beside the library: the folder holds just these two entries.
  EXPECT_EQ(FolderNames(folder.path()), (std::vector<std::string>{"a.kvsl", "tmp"}));
}

TEST(Leftovers, CompactingRemovesTheCopiesKilledRunsLeftAndNothingElse) {
  TestFolder folder;
  MessageCapture messages;
  LibrarySpec spec;
  WriteLibrary(folder.File("kvdBEEF.tmp"), spec);  // a live run's copy: held
  FileHolder live(folder.File("kvdBEEF.tmp"));
  ASSERT_TRUE(live.holding());
  // Of three unheld files starting with kvd, only kvd1A2B.tmp is taken for a killed run's copy and
  // removed; kvd-notes.tmp and kvd12345.tmp differ from it in form and stay.
  for (const char* name : {"kvd1A2B.tmp", "kvd-notes.tmp", "kvd12345.tmp"})
    std::fclose(std::fopen(folder.File(name).c_str(), "w"));
  COleFileManager manager;
  ASSERT_TRUE(manager.CreateRootStorage(folder.File("a.kvsl").c_str(), FALSE));
  ASSERT_NE(manager.CreateSubStorage("Scratch"), nullptr);
  // Removing a sub-storage compacts the file. By the time the manager is closed, the leftover is
  // gone, the held copy is still there, and no message was shown.
  ASSERT_TRUE(manager.RemoveSubStorage("Scratch"));
  manager.Close();
  EXPECT_EQ(
      FolderNames(folder.path()),
      (std::vector<std::string>{"a.kvsl", "kvd-notes.tmp", "kvd12345.tmp", "kvdBEEF.tmp", "tmp"}));
  EXPECT_TRUE(messages.texts.empty());
}
