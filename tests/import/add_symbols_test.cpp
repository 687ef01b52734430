/*
 * Tests AddSymbolsFromDrawing end to end. Each test writes an empty library into its own temporary
 * folder and fills a Scenario that the drawing-component doubles play. It then scans the folder
 * into a fresh CLibraryStore, runs the import against library 0 and reads the library back. The
 * doubles' call log shows which calls were made and in which order. The message capture holds
 * every message box text, and the symbol map or the raw file bytes show what was written. The
 * failure tests check that nothing was written, that only the expected boxes appeared and that the
 * drawing was never closed.
 */
#include "import/add_symbols.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/storage/storage.h"
#include "platform/win/codepage.h"
#include "platform/win/messagebox.h"
#include "store/library_store.h"
#include "store/symlib_format.h"
#include "tests/common/code_page_scope.h"
#include "tests/import/component_doubles.h"
#include "tests/import/library_fixture.h"

namespace {

class AddSymbols : public testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from a library named Target that holds no symbols.
    libraryPath = folder.File("Target.kvsl");
    ASSERT_TRUE(CreateEmptyLibrary(libraryPath, "Target"));
  }
  // Adds from a drawing of the scenario into the library, through a store scanned for it.
  int Add(const char* drawingPath = "/drawings/X.dwg", const AddSymbolsProgress& progress = {}) {
    // A fresh store on each call, so files written by an earlier Add are scanned again; the count
    // check guards the index 0 passed below.
    CLibraryStore store;
    store.ScanFolder(folder.path().c_str());
    EXPECT_EQ(store.GetLibraryCount(), 1);
    // The doubles are registered only for this call and play the fixture's scenario, so a test can
    // change the scenario between calls.
    DoubleComponents doubles(&scenario);
    return AddSymbolsFromDrawing(&store, 0, drawingPath, progress);
  }

  std::vector<std::string> SymbolNames() {
    std::vector<std::string> names;
    // Names come in the map's sorted key order, so expected lists are sorted rather than in
    // drawing order.
    for (const auto& [name, symbol] : ReadLibrary(libraryPath)) names.push_back(name);
    return names;
  }

  std::string FileBytes() {
    std::ifstream in(libraryPath, std::ios::binary);
    // The whole file as bytes, for comparing before and after a run that must not write.
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Declared first so it is destroyed last, after every member that may still refer to files
  // inside it.
  TempFolder folder;
  std::string libraryPath;
  Scenario scenario;
  // Every message box during a test answers IDOK, and its text lands in messages.
  MessageCapture capture;
  std::vector<std::string>& messages = capture.texts;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(AddSymbols, CreatesSetsUpAndReleasesTheComponentsInOrder) {
  scenario.documentType = 3;
  // Three blocks of a type-3 drawing: the expected symbols are the two blocks after Main, so the
  // run here goes through block mode.
  scenario.blocks = {{u"Main", 10, 10}, {u"Door", 10, 20}, {u"Window", 30, 10}};
  EXPECT_EQ(Add(), 1);
  EXPECT_EQ(SymbolNames(), (Names{"Door", "Window"}));
  EXPECT_TRUE(messages.empty());

  const Names order = {"create engine",
                       "create display",
                       "SetFiltersKey(0,Software\\Kestrova\\RaDIZ\\KvFilters)",
                       "create load settings",
                       "SetLoadOption(2,1)",
                       "SetLoadOption(12,1)",
                       "SetLoadSettings",
                       "create document",
                       "OpenDrawing",
                       "SetBlockMode(1)",
                       "SetViewOptionB(1)",
                       "CloseDrawing",
                       "release document",
                       "release load settings",
                       "release display",
                       "release engine"};
  // Each entry must come after the one before it. A missing entry gives -1, which is never greater
  // than last, so it fails as well.
  int last = -1;
  for (const std::string& entry : order) {
    int at = scenario.IndexOf(entry);
    EXPECT_GT(at, last) << entry;
    last = at;
  }
  EXPECT_EQ(scenario.openedPath, u"/drawings/X.dwg");
}

TEST_F(AddSymbols, BlockModeOrTheWholeDrawing) {
  struct Case {
    LONG type;
    std::vector<FakeBlock> blocks;
    LONG reportedCount;
    Names symbols;
  };
  // Type 2 with a reported count of 3 but no block data writes three whole-drawing symbols, the
  // later two renamed X~1 and X~2 by the name table.
  const Case cases[] = {
      // One block: the whole drawing, named after the file, whatever the block is called.
      {3, {{u"Door", 10, 10}}, -1, {"X"}},
      {4, {{u"MAIN", 10, 10}, {u"main", 10, 10}}, -1, {}},
      {2, {}, 0, {"X"}},
      {2, {}, 3, {"X", "X~1", "X~2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.symbols.size());
    // The library is made anew for each case, so symbols from the previous case do not carry over.
    ASSERT_TRUE(CreateEmptyLibrary(libraryPath, "Target"));
    scenario = Scenario();
    scenario.documentType = c.type;
    scenario.blocks = c.blocks;
    scenario.reportedBlockCount = c.reportedCount;
    EXPECT_EQ(Add(), 1);
    EXPECT_EQ(SymbolNames(), c.symbols);
    // Among these cases block mode is switched on only for type 4, yet the drawing is closed in
    // all of them.
    EXPECT_EQ(scenario.Logged("SetBlockMode(1)"), c.type == 4);
    EXPECT_TRUE(scenario.Logged("CloseDrawing"));
  }
}

TEST_F(AddSymbols, ProgressCountsEveryBlockLeftOutOrWritten) {
  scenario.blocks = {{u"Main", 1, 1}, {u"Door", 10, 10}, {u"Window", 10, 10}};
  std::vector<std::pair<LONG, LONG>> told;
  // Three blocks give three calls with a total of 3, the first block counted as done even though
  // no symbol is written for it.
  EXPECT_EQ(Add("/drawings/X.dwg", [&](LONG done, LONG total) { told.emplace_back(done, total); }),
            1);
  const std::vector<std::pair<LONG, LONG>> expected = {{1, 3}, {2, 3}, {3, 3}};
  EXPECT_EQ(told, expected);
}

TEST_F(AddSymbols, SameNamesReplaceEarlierSymbols) {
  // The table keeps Door and DOOR apart; the storage does not, so the later one stays.
  scenario.blocks = {{u"Main", 1, 1}, {u"Door", 4000, 2000}, {u"DOOR", 2000, 2000}};
  EXPECT_EQ(Add(), 1);
  std::map<std::string, StoredSymbol> symbols = ReadLibrary(libraryPath);
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols.begin()->first, "DOOR");  // the symbol is the later one, name and all
  EXPECT_DOUBLE_EQ(symbols.begin()->second.scale, 0.5);
  // The second run has a table of its own: its door replaces the first one's.
  scenario.blocks = {{u"Main", 1, 1}, {u"door", 1000, 1000}, {u"Window", 10, 10}};
  EXPECT_EQ(Add(), 1);
  symbols = ReadLibrary(libraryPath);
  ASSERT_EQ(symbols.size(), 2u);
  for (const auto& [name, symbol] : symbols)
    if (MbsCompareNoCase(name.c_str(), "door") == 0) EXPECT_DOUBLE_EQ(symbol.scale, 1.0);
  EXPECT_EQ(symbols.count("Window"), 1u);
}

TEST_F(AddSymbols, ALibraryWhoseFileNameIsNotAsciiIsFound) {
  // The store's paths are ANSI text, as the folder the user chose; the file has the host's name.
  CodePageScope codePage(1252);
  // The library made by SetUp is removed, so the store finds only the one made next.
  std::filesystem::remove(libraryPath);
  libraryPath = folder.File("T\xFCren.kvsl");
  ASSERT_TRUE(CreateEmptyLibrary(libraryPath, "Doors"));
  ASSERT_TRUE(std::filesystem::exists(folder.File("T\xC3\xBCren.kvsl")));
  scenario.blocks = {{u"Door", 10, 10}};
  EXPECT_EQ(Add(), 1);
  EXPECT_EQ(SymbolNames(), (Names{"X"}));
}

TEST_F(AddSymbols, TheHeaderSurvivesABlockNamedLikeIt) {
  scenario.blocks = {{u"Main", 1, 1}, {u"SYMLIB HEADER", 10, 10}, {u"Door", 10, 10}};
  EXPECT_EQ(Add(), 1);
  CLibraryStore store;
  ASSERT_TRUE(store.ScanFolder(folder.path().c_str()));
  EXPECT_STREQ(store.GetLibraryDescription(0), "Target");
  EXPECT_EQ(SymbolNames(), (Names{"Door", "SYMLIB HEADER"}));
}

TEST_F(AddSymbols, AStreamThatCannotBeMadeEndsTheRunAndKeepsEarlierSymbols) {
  const std::u16string name31(31, u'n');
  // A 31-byte name fits once, but its repeat gains ~1 and becomes 33 bytes. The first block and B
  // are therefore written before the third block ends the run.
  scenario.blocks = {{name31, 10, 10}, {u"B", 10, 10}, {name31, 10, 10}, {u"C", 10, 10}};
  EXPECT_EQ(Add(), 0);  // the third pass's name outgrows an element name
  std::map<std::string, StoredSymbol> symbols = ReadLibrary(libraryPath);
  ASSERT_EQ(symbols.size(), 2u);
  for (const auto& [name, symbol] : symbols) {
    // The symbols written before the failure are complete: full thumbnail and picture of the
    // recorded size.
    EXPECT_EQ(symbol.thumbnail.size(), size_t{THUMBNAIL_RAW_SIZE}) << name;
    EXPECT_EQ(symbol.picture.size(), size_t(symbol.pictureRawSize)) << name;
  }
  EXPECT_TRUE(symbols.count("B"));
  // The run ends without closing the drawing but still releases the engine.
  EXPECT_FALSE(scenario.Logged("CloseDrawing"));
  EXPECT_TRUE(scenario.Logged("release engine"));
  EXPECT_TRUE(messages.empty());
}

TEST_F(AddSymbols, EarlyEndsTellWhatWentWrong) {
  struct Case {
    const char* what;
    void (*arrange)(Scenario*, const std::string& libraryPath);
    std::vector<std::string> messages;
  };
  // Failing to make a component ends the run with no box. A missing drawing or a broken root
  // element shows exactly one box.
  const Case cases[] = {
      {"engine", [](Scenario* s, const std::string&) { s->engineFails = true; }, {}},
      {"display", [](Scenario* s, const std::string&) { s->displayFails = true; }, {}},
      {"document", [](Scenario* s, const std::string&) { s->documentFails = true; }, {}},
      {"drawing",
       [](Scenario* s, const std::string&) { s->openResult = STG_E_FILENOTFOUND; },
       {"File not found"}},
      {"library file",
       [](Scenario*, const std::string& path) { std::filesystem::remove(path); },
       {}},
      {"symbol data",
       [](Scenario*, const std::string& path) { DestroyRootElement(path, u"Symbol Data"); },
       {"Can't open symbol data"}},
      {"symbol library",
       [](Scenario*, const std::string& path) { DestroyRootElement(path, u"Symbol Library"); },
       {"Can't open symbol library"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(CreateEmptyLibrary(libraryPath, "Target"));
    scenario = Scenario();
    scenario.blocks = {{u"Main", 1, 1}, {u"Door", 10, 10}, {u"Window", 10, 10}};
    messages.clear();
    CLibraryStore store;
    store.ScanFolder(folder.path().c_str());
    // Arrange runs after the scan, so the store still lists a library whose file has been removed
    // or damaged.
    c.arrange(&scenario, libraryPath);
    // The bytes are taken after arranging, so the check is that the failed run itself wrote
    // nothing.
    std::string before = FileBytes();
    DoubleComponents doubles(&scenario);
    int result = AddSymbolsFromDrawing(&store, 0, "/drawings/X.dwg");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(FileBytes(), before);
    EXPECT_FALSE(scenario.Logged("CloseDrawing"));
  }
}

TEST_F(AddSymbols, LoadSettingsAreOptional) {
  // Without load settings the run goes on, never hands settings to the engine and writes the same
  // symbols.
  scenario.loadSettingsFail = true;
  scenario.blocks = {{u"Main", 1, 1}, {u"Door", 10, 10}, {u"Window", 10, 10}};
  EXPECT_EQ(Add(), 1);
  EXPECT_FALSE(scenario.Logged("SetLoadSettings"));
  EXPECT_EQ(SymbolNames(), (Names{"Door", "Window"}));
}

TEST_F(AddSymbols, TheLibraryFileIsHeldForTheRun) {
  CLibraryStore store;
  store.ScanFolder(folder.path().c_str());
  // Another holder of the file: the run can't open it and writes nothing.
  ComPtr<IStorage> holder;
  // An exclusive read-write open keeps any other open of the file from succeeding until holder is
  // reset.
  ASSERT_EQ(StgOpenStorage(AnsiToWide(libraryPath).c_str(), nullptr,
                           STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, holder.Put()),
            S_OK);
  scenario.blocks = {{u"Main", 1, 1}, {u"Door", 10, 10}, {u"Window", 10, 10}};
  {
    DoubleComponents doubles(&scenario);
    EXPECT_EQ(AddSymbolsFromDrawing(&store, 0, "/drawings/X.dwg"), 0);
  }
  EXPECT_TRUE(messages.empty());
  // Released first so the library can be read back.
  holder.Reset();
  EXPECT_TRUE(SymbolNames().empty());
}
