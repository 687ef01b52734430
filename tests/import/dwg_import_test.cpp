// End to end with the real drawing components and the DWG converter: a new library made from
// each sample DWG holds the blocks of the same drawing's DXF, and a DWG that can't be converted
// takes the path of a drawing that doesn't open: its message, no file left, no library changed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>

#include "import/add_symbols.h"
#include "import/library_generation.h"
#include "platform/drawing/drawing_interfaces.h"
#include "store/library_store.h"
#include "tests/common/dwg_route.h"
#include "tests/import/library_fixture.h"

namespace {

// This progress sink discards counts and pictures, because these tests check only results and
// messages.
class Quiet : public GenerationProgress {
  void ShowCounts(LONG, LONG) override {}
  void ShowPicture(HENHMETAFILE, HBRUSH) override {}
};

class DwgImport : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(RegisterDrawingComponents())); }
  // Resets the converter limits to their defaults, so the short timeout set by one case cannot
  // carry into the next test.
  void TearDown() override { drawing::SetConverterLimits({}); }

  // The names of the symbols of a new library made from the drawing, in the folder.
  std::set<std::string> NewLibrary(const std::string& drawing, const std::string& name) {
    // Generation writes folder.File(name) + ".kvsl". Every symbol read back must have a non-empty
    // picture, and only the names are returned, so the two sources can be compared.
    Quiet progress;
    EXPECT_TRUE(GenerateSymbolLibrary({drawing, "Samples", folder.File(name)}, &progress));
    std::set<std::string> names;
    for (const auto& [symbol, stored] : ReadLibrary(folder.File(name + ".kvsl"))) {
      names.insert(symbol);
      EXPECT_FALSE(stored.picture.empty()) << symbol;
    }
    return names;
  }

  TempFolder folder;
};

}  // namespace

TEST_F(DwgImport, ANewLibraryFromEachSampleHoldsTheBlocksOfItsDxf) {
  struct Sample {
    const char* name;
    bool hasReference;
  };
  // r14_v has no DXF beside it, so it is only checked for holding at least one symbol.
  const Sample samples[] = {{"r11_entities-2d", true}, {"r14_v", false},     {"sample_2000", true},
                            {"2004_Leader", true},     {"2007_Text", true},  {"2010_gh209_1", true},
                            {"2013_Leader", true},     {"sample_2018", true}};
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.name);
    // temp watches the temporary folder while the drawing is converted, and it must be empty once
    // generation has finished.
    OwnTempFolder temp;
    // Copied, so that the symbol named after the drawing file is named alike for both.
    const std::string dwg = folder.File(std::string(s.name) + ".dwg");
    std::filesystem::copy_file(DwgFixture(std::string(s.name) + ".dwg"), dwg);
    const std::set<std::string> fromDwg = NewLibrary(dwg, std::string(s.name) + "-dwg");
    EXPECT_TRUE(temp.Empty());
    EXPECT_FALSE(fromDwg.empty());
    if (!s.hasReference) continue;
    const std::string dxf = folder.File(std::string(s.name) + ".dxf");
    std::filesystem::copy_file(DwgFixture(std::string(s.name) + ".dxf"), dxf);
    // Only one direction is checked: each DXF symbol must be among the DWG's, which may hold more.
    for (const std::string& name : NewLibrary(dxf, std::string(s.name) + "-dxf"))
      EXPECT_TRUE(fromDwg.count(name)) << name;
  }
}

TEST_F(DwgImport, ADwgThatCantBeConvertedLeavesNoFileAndNoLibraryChanged) {
  const std::string whole = FileBytes(DwgFixture("sample_2000.dwg"));
  const std::string half = folder.File("Half.dwg");
  // The truncated file keeps the real start of the drawing but ends halfway through.
  WriteBytes(half, whole.substr(0, whole.size() / 2));
  const std::string forged = folder.File("Forged.dwg");
  // The forged file is a short signature string followed by 30000 computed bytes.
  std::string noise = "AC1015";
  for (int i = 0; i < 30000; ++i) noise += static_cast<char>((i * 40503 >> 7) & 0xFF);
  WriteBytes(forged, noise);
  const std::string real = folder.File("Real.dwg");
  WriteBytes(real, whole);
  // An empty folder is used as PATH, so the converter's runtime cannot be found.
  const std::string noPrograms = folder.File("bin");
  std::filesystem::create_directory(noPrograms);

  struct Case {
    const char* what;
    std::string drawing;
    std::optional<std::string> script;  // a stand-in for the converter
    bool withNode;
    std::chrono::milliseconds timeout;
    const char* message;
  };
  const char* notFound = "File not found";
  const char* noConverter = "Can't open DWG drawings: the DWG converter is not installed";
  const std::chrono::milliseconds usual(60'000), short_(400);
  const Case cases[] = {
      {"cut in half", half, std::nullopt, true, usual, notFound},
      {"random bytes behind a signature", forged, std::nullopt, true, usual, notFound},
      {"node not on PATH", real, "", false, usual, noConverter},
      {"killed by its timeout", real, "setInterval(() => {}, 1000);", true, short_, notFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<ConverterStandIn> converter;
    std::optional<EnvScope> path;
    // When a case has a script, the converter is set up to run it. When withNode is false, PATH
    // points at the empty folder, which gives the not-installed message.
    if (c.script) converter.emplace(*c.script, c.withNode);
    if (!c.withNode) path.emplace("PATH", noPrograms);
    OwnTempFolder temp;
    // Each case sets its own timeout: 400 ms is what ends the endless script, and the other cases
    // allow a minute.
    drawing::SetConverterLimits({c.timeout, 2LL << 30});

    MessageCapture generating;
    Quiet progress;
    EXPECT_FALSE(GenerateSymbolLibrary({c.drawing, "Samples", folder.File("New")}, &progress));
    // Exactly one message is shown, and it is the same one the adding route below must show.
    EXPECT_EQ(generating.texts, std::vector<std::string>{c.message});
    // After the failure, neither the library nor its .new build file may exist.
    EXPECT_FALSE(std::filesystem::exists(folder.File("New.kvsl")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("New.kvsl.new")));

    // A separate existing library checks the adding route, and its bytes must stay unchanged. It
    // is removed at the end so that the next case creates it afresh.
    const std::string library = folder.File("Kept.kvsl");
    ASSERT_TRUE(CreateEmptyLibrary(library, "Kept"));
    const std::string before = FileBytes(library);
    CLibraryStore store;
    ASSERT_TRUE(store.ScanFolder(folder.path().c_str()));
    MessageCapture adding;
    // AddSymbolsFromDrawing returns 0 for each of these failures.
    EXPECT_EQ(AddSymbolsFromDrawing(&store, 0, c.drawing.c_str()), 0);
    EXPECT_EQ(adding.texts, std::vector<std::string>{c.message});
    EXPECT_EQ(FileBytes(library), before);
    std::filesystem::remove(library);
    EXPECT_TRUE(temp.Empty());
  }
}
