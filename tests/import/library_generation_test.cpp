/*
 * Tests GenerateSymbolLibrary against doubles of the drawing components, whose behaviour a
 * Scenario sets: its blocks, open result, unit factor and a hook called on component calls. The
 * fixture's Generate installs the doubles only for that call. RecordingProgress keeps every count
 * pair and counts pictures, and MessageCapture collects each message shown. Results are read back
 * through the store, and file bytes are compared before and after to show that a failed run left
 * an existing library as it was. The first test covers the name proposal and the checks on the
 * new-library fields.
 */
#include "import/library_generation.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/win/messagebox.h"
#include "store/library_store.h"
#include "store/symlib_format.h"
#include "tests/import/component_doubles.h"
#include "tests/import/library_fixture.h"
#include "tests/store/library_builder.h"

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RecordingProgress : public GenerationProgress {
 public:
  std::vector<std::pair<LONG, LONG>> counts;
  int pictures = 0;
  void ShowCounts(LONG total, LONG processed) override { counts.push_back({total, processed}); }
  void ShowPicture(HENHMETAFILE picture, HBRUSH background) override {
    EXPECT_NE(picture, nullptr);
    EXPECT_NE(background, nullptr);
    ++pictures;
  }
};

class LibraryGeneration : public testing::Test {
 protected:
  // The library name has no extension, and the output is Doors.kvsl in the temp folder.
  void SetUp() override { fields = {"/drawings/Doors.dwg", "My doors", folder.File("Doors")}; }
  bool Generate() {
    // The doubles are in place only for the length of this call.
    DoubleComponents doubles(&scenario);
    return GenerateSymbolLibrary(fields, &progress);
  }

  TempFolder folder;
  NewLibraryFields fields;
  Scenario scenario;
  RecordingProgress progress;
  MessageCapture capture;
  // This is an alias of capture.texts, so clearing messages clears what was captured.
  std::vector<std::string>& messages = capture.texts;
};

using Counts = std::vector<std::pair<LONG, LONG>>;

}  // namespace

TEST(NewLibraryFields, ProposalAndValidation) {
  std::string name;
  // The proposal takes the file name after the last backslash, drops only the last extension and
  // puts the result under the folder.
  EXPECT_TRUE(ProposeLibraryName("/libs", {"C:\\Dwg\\Doors.old.dwg", "", ""}, &name));
  EXPECT_EQ(name, "/libs/Doors.old");
  // There is no proposal when a library name is already given or when no drawing is named.
  EXPECT_FALSE(ProposeLibraryName("/libs", {"/d/Doors.dwg", "", "Mine"}, &name));
  EXPECT_FALSE(ProposeLibraryName("/libs", {"", "", ""}, &name));

  // The checks run in the order drawing, description, name, and a description of one space passes.
  EXPECT_STREQ(CheckNewLibraryFields({"", "", ""}), "Need a drawing file to process");
  EXPECT_STREQ(CheckNewLibraryFields({"a.dwg", "", ""}), "Description can't be empty");
  EXPECT_STREQ(CheckNewLibraryFields({"a.dwg", " ", ""}),
               "Destination symbol library file name not given!");
  EXPECT_EQ(CheckNewLibraryFields({"a.dwg", " ", "x"}), nullptr);
}

TEST_F(LibraryGeneration, BlocksBecomeSymbolsAndTheHeaderComesLast) {
  scenario.documentType = 3;
  scenario.unitFactor = 2;
  scenario.blocks = {{u"A", 4000, 2000}, {u"Main", 10, 10}, {u"B", 10, 20}};
  ASSERT_TRUE(Generate());
  // The left-out "Main" shows nothing: "Processed:" goes from 1 straight to 3.
  EXPECT_EQ(progress.counts, (Counts{{3, 0}, {3, 1}, {3, 3}}));
  // There is one picture per stored symbol: A and B, but not Main.
  EXPECT_EQ(progress.pictures, 2);
  EXPECT_TRUE(messages.empty());
  // The double logged CloseDrawing, so the drawing is closed after a successful run too.
  EXPECT_TRUE(scenario.Logged("CloseDrawing"));

  std::map<std::string, StoredSymbol> symbols = ReadLibrary(folder.File("Doors.kvsl"));
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_DOUBLE_EQ(symbols["A"].scale, 0.5);
  EXPECT_EQ(symbols["B"].thumbnail.size(), size_t{THUMBNAIL_RAW_SIZE});

  CLibraryStore store;
  ASSERT_TRUE(store.ScanFolder(folder.path().c_str()));
  EXPECT_STREQ(store.GetLibraryDescription(0), "My doors");
  EXPECT_STREQ(store.GetLibrary(0).company, "Kestrova Software a.s");
  EXPECT_EQ(store.GetLibraryCount(), 1);  // built under another name, renamed into place
  EXPECT_FALSE(std::filesystem::exists(folder.File("Doors.kvsl.new")));
}

// Main on its own is not left out: it becomes the one symbol, named after the drawing file
// Doors.dwg.
TEST_F(LibraryGeneration, ADrawingOfOnlyMainGivesOneSymbolNamedAfterTheFile) {
  scenario.blocks = {{u"Main", 10, 10}};
  ASSERT_TRUE(Generate());
  EXPECT_EQ(progress.counts, (Counts{{1, 0}, {1, 1}}));
  std::map<std::string, StoredSymbol> symbols = ReadLibrary(folder.File("Doors.kvsl"));
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_TRUE(symbols.count("Doors"));
}

TEST_F(LibraryGeneration, NoBlocksGiveALibraryOfOnlyTheHeader) {
  ASSERT_TRUE(Generate());
  // With no blocks, the only count reported is 0 of 0, and the library holds just its header.
  EXPECT_EQ(progress.counts, (Counts{{0, 0}}));
  EXPECT_TRUE(ReadLibrary(folder.File("Doors.kvsl")).empty());
}

TEST_F(LibraryGeneration, AStreamThatCannotBeMadeLeavesItsBlockOut) {
  // Two blocks share a 31-character name. The second gets the suffix ~1 and its stream can't be
  // made, so that name is the one message, and the library keeps the first block and C.
  const std::u16string name31(31, u'n');
  scenario.blocks = {{name31, 10, 10}, {name31, 10, 10}, {u"C", 10, 10}};
  ASSERT_TRUE(Generate());
  EXPECT_EQ(messages, std::vector<std::string>{std::string(31, 'n') + "~1"});
  EXPECT_EQ(ReadLibrary(folder.File("Doors.kvsl")).size(), 2u);
}

TEST_F(LibraryGeneration, EarlyEndsWriteNothing) {
  // A failed open ends with "File not found" as the only message and returns false.
  scenario.openResult = E_FAIL;
  EXPECT_FALSE(Generate());
  EXPECT_EQ(messages, std::vector<std::string>{"File not found"});

  scenario = Scenario();
  messages.clear();
  // The scenario is reset first. A library in a folder that doesn't exist then gives two messages,
  // the second being "Can't create library", and no folder is created along the way.
  fields.libraryName = folder.File("missing/sub/Doors");
  EXPECT_FALSE(Generate());
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], "Can't create library");
  EXPECT_FALSE(std::filesystem::exists(folder.File("missing")));
}

TEST_F(LibraryGeneration, AHeaderThatCannotBeWrittenIsNoSuccessAndTheOldLibraryStays) {
  const std::string path = folder.File("Doors.kvsl");
  ASSERT_TRUE(CreateEmptyLibrary(path, "Kept"));
  const std::string before = FileText(path);
  // The disk fills up once the file and its storages exist: the header can't follow.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // SIGXFSZ is ignored, so a write beyond the limit fails with an error instead of ending the test
  // process.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  bool limited = false;
  // The limit is lowered from the scenario's hook at the first SetViewOption call, by which point
  // the file and its storages exist.
  scenario.onCall = [&](const std::string& entry) {
    if (entry.starts_with("SetViewOption") && !limited) {
      limited = true;
      rlimit full = old;
      // Space the file reserved ahead doesn't count: nothing past its header sector fits (a
      // commit reuses the sectors the commit before it freed, so the first few would hold it).
      full.rlim_cur = 512;
      setrlimit(RLIMIT_FSIZE, &full);
    }
  };
  bool generated = Generate();
  // The limit and the signal handler are restored before any assertion, so a failing check cannot
  // leave them set.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(generated);
  EXPECT_EQ(messages,
            std::vector<std::string>{"An error occurred while writing the symbol library file."});
  // The old library must be unchanged byte for byte, with no .new build file left beside it.
  EXPECT_EQ(FileText(path), before);
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

TEST_F(LibraryGeneration, ALibraryAnotherProgramHoldsIsNotReplaced) {
  const std::string path = folder.File("Doors.kvsl");
  ASSERT_TRUE(CreateEmptyLibrary(path, "Kept"));
  const std::string before = FileText(path);
  scenario.blocks = {{u"Main", 10, 10}};
  {
    // While the file is held, the root storage can't be created. That gives the two messages below
    // and a false result, and the old bytes are kept.
    FileHolder holder(path);  // the other program is adding to it, say
    ASSERT_TRUE(holder.holding());
    EXPECT_FALSE(Generate());
  }
  EXPECT_EQ(messages,
            (std::vector<std::string>{"Error Creating Root Storage File", "Can't create library"}));
  EXPECT_EQ(FileText(path), before);
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));

  // Let go, it is replaced; what a killed run left beside it goes, what a live run builds stays.
  std::ofstream(folder.File("Old.kvsl.new")) << "left";
  // Live.kvsl.new is a real library that stays held open, unlike the plain text in Old.kvsl.new.
  CreateEmptyLibrary(folder.File("Live.kvsl.new"), "Building");
  FileHolder live(folder.File("Live.kvsl.new"));
  ASSERT_TRUE(live.holding());
  messages.clear();
  EXPECT_TRUE(Generate());
  // Once the file is released, generation succeeds and replaces the library.
  EXPECT_NE(FileText(path), before);
  EXPECT_FALSE(std::filesystem::exists(folder.File("Old.kvsl.new")));
  EXPECT_TRUE(std::filesystem::exists(folder.File("Live.kvsl.new")));
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}
