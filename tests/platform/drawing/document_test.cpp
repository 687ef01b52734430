/*
 * Tests the drawing document component through its COM interfaces. `SetUp` registers the
 * components, makes a private temporary folder and creates a fresh document. `Write` puts text
 * built by `DxfText` into that folder, `Open` hands its path to `OpenDrawing`, and `Count` and
 * `Name` read back the block list. The tests cover creation by ProgID and CLSID, files that must
 * be refused, the block list and its extents, name encodings, a walk budget shared by all blocks,
 * unit factors, what the engine and settings record, and the argument checks of `DrawDocument`.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>

#include "platform/com/com.h"
#include "platform/drawing/components.h"
#include "platform/drawing/drawing_interfaces.h"
#include "tests/platform/drawing/dxf_text.h"

namespace {

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The components must be registered before any `CoCreateInstance` in the tests can find them.
    ASSERT_EQ(RegisterDrawingComponents(), S_OK);
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp ? tmp : "/tmp") + "/kvdrawXXXXXX";
    // `mkdtemp` rewrites the trailing XXXXXX in place, so after the call `pattern` holds the name
    // of the folder it created.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    ASSERT_EQ(CoCreateInstance(CLSID_DrawingDocument, nullptr, CLSCTX_ALL, IID_IDrawingDocument,
                               reinterpret_cast<void**>(doc_.Put())),
              S_OK);
  }
  // Removes the folder and everything the test wrote into it, including the named pipe.
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  HRESULT Open(const std::string& path) { return doc_->OpenDrawing(Bstr::FromAnsi(path)); }
  LONG Count() {
    // Starting at -1 lets a failed `GetBlockCount` that writes nothing show up as -1 rather than
    // as an empty document.
    LONG count = -1;
    doc_->GetBlockCount(&count);
    return count;
  }
  std::string Name(LONG index) {
    Bstr name;
    // Only the name is requested; the zeros and nulls leave the other outputs unasked.
    doc_->GetBlockInfo(index, name.Put(), 0, 0, nullptr, nullptr, nullptr, nullptr);
    return name.ToAnsi();
  }

  std::string folder_;
  ComPtr<IDrawingDocument> doc_;
};

// Builds a drawing whose header claims units code 6 and extents of ±1000, with a layer "Frozen"
// given an extra flag and used by one model-space line. It has the model-space block, two named
// blocks (Door, Window) and an anonymous one (*U3, flag 1). The model space holds two lines and an
// arc, so the expected list is Main, Door, Window.
std::string Sample() {
  return DxfText()
      .Add({{0, "SECTION"},
            {2, "HEADER"},
            {9, "$INSUNITS"},
            {70, "6"},
            {9, "$EXTMIN"},
            {10, "-1000"},
            {20, "-1000"},
            {9, "$EXTMAX"},
            {10, "1000"},
            {20, "1000"},
            {0, "ENDSEC"}})  // stale extents in the header are not believed
      .BeginTables()
      .Layer("0", 7)
      .Layer("Frozen", 1, 1)
      .EndTables()
      .BeginBlocks()
      .Block("*Model_Space")
      .EndBlock()
      .Block("Door")
      .Line(0, 0, 4, 0)
      .Line(0, 0, 0, 8)
      .EndBlock()
      .Block("*U3", 1)
      .Line(0, 0, 1, 1)
      .EndBlock()
      .Block("Window", 0, 5, 5)
      .Circle(5, 5, 2)
      .EndBlock()
      .EndSection()
      .BeginEntities()
      .Line(10, 20, 40, 60)
      .Line(-500, -500, 500, 500, 256, "Frozen")
      .Add({{0, "ARC"}, {8, "0"}, {10, "40"}, {20, "20"}, {40, "10"}, {50, "0"}, {51, "90"}})
      .EndSection()
      .End();
}

}  // namespace

TEST_F(DocumentTest, ComponentsAreFoundByProgIdAndClsid) {
  // Each public ProgID must resolve to a CLSID that creates an object.
  for (const char16_t* progId : {kEngineProgId, kDisplayProgId, kLoadSettingsProgId}) {
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(object.Put())),
              S_OK);
  }
  // A document asked for the engine interface must answer `E_NOINTERFACE` rather than hand back
  // some other object.
  ComPtr<IDrawingEngine> wrong;
  EXPECT_EQ(CoCreateInstance(CLSID_DrawingDocument, nullptr, CLSCTX_ALL, IID_IDrawingEngine,
                             reinterpret_cast<void**>(wrong.Put())),
            E_NOINTERFACE);
}

TEST_F(DocumentTest, RefusesMissingUnreadableAndForeignFiles) {
  // Each path must fail to open and leave the document with no blocks. The paths are a missing
  // file, a folder, plain text, an empty file, a DWG signature with too few bytes, and a named
  // pipe.
  const std::string paths[] = {
      folder_ + "/missing.dxf",
      folder_,  // a folder
      Write("notes.dxf", "Just some notes\nabout a door\n"),
      Write("empty.dxf", ""),
      Write("picture.dwg", std::string("AC1015\0\0\0\0\0\0\x01\x02", 14)),
      folder_ + "/pipe.dxf",  // a named pipe nobody writes to: refused, not waited on
  };
  // The pipe is created only now; the array entry is just its path.
  ASSERT_EQ(mkfifo(paths[5].c_str(), 0600), 0);
  for (const std::string& path : paths) {
    EXPECT_LT(Open(path), 0) << path;
    EXPECT_EQ(Count(), 0) << path;
  }
  // A null path is refused like the rest.
  EXPECT_LT(doc_->OpenDrawing(nullptr), 0);
}

TEST_F(DocumentTest, MainThenNamedBlocksWithExtentsFromGeometry) {
  ASSERT_EQ(Open(Write("sample.dxf", Sample())), S_OK);
  LONG type = 0;
  doc_->GetDocumentType(&type);
  EXPECT_EQ(type, 4);
  ASSERT_EQ(Count(), 3);
  EXPECT_EQ(Name(0), "Main");
  EXPECT_EQ(Name(1), "Door");
  EXPECT_EQ(Name(2), "Window");

  // Model space: the line (10,20)-(40,60) and the arc's quarter up to (40,30), frozen layer
  // left out, header extents ignored.
  double width = 0, height = 0;
  // The expected 40 x 40 comes from x running from the line's 10 to the arc's 40 + 10 = 50 at 0
  // degrees, and y from 20 to the line's 60. The arc's y range, 20..30, lies inside that.
  doc_->GetDrawingWidth(&width);
  doc_->GetDrawingHeight(&height);
  EXPECT_NEAR(width, 40, 1e-9);
  EXPECT_NEAR(height, 40, 1e-9);

  LONG entities = 0, flags = -1;
  // Door's two lines (0,0)-(4,0) and (0,0)-(0,8) give 2 entities spanning 4 by 8.
  doc_->GetBlockInfo(1, nullptr, 0, 0, &entities, &width, &height, &flags);
  EXPECT_EQ(entities, 2);
  EXPECT_EQ(width, 4);
  EXPECT_EQ(height, 8);
  // Window holds a circle of radius 2, so its width is 4 whatever its base point.
  doc_->GetBlockInfo(2, nullptr, 0, 0, nullptr, &width, &height, nullptr);
  EXPECT_NEAR(width, 4, 1e-9);

  // The name is preset to a non-null value so the test can see that a refused index also clears
  // the output.
  BSTR name = reinterpret_cast<BSTR>(1);
  EXPECT_EQ(doc_->GetBlockInfo(3, &name, 0, 0, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(name, nullptr);
  // Valid indices are 0..2 here; one past the end and negative indices are both refused.
  EXPECT_EQ(doc_->SetCurrentBlock(3), E_INVALIDARG);
  EXPECT_EQ(doc_->SetCurrentBlock(-1), E_INVALIDARG);
  // After `CloseDrawing` the block list is empty again.
  EXPECT_EQ(doc_->CloseDrawing(), S_OK);
  EXPECT_EQ(Count(), 0);
}

TEST_F(DocumentTest, BlockNamesInTheFilesEncoding) {
  // AutoCAD 2007 writes UTF-8, earlier versions the ANSI code page (1252 here).
  const struct {
    std::string version;
    std::string name;
    std::u16string expected;
  } cases[] = {{"AC1021",
                "Dve\xC5\x99"
                "e",
                u"Dve\u0159e"},
               {"AC1015", "Caf\xE9", u"Caf\u00E9"}};
  // The same document and file name are reused, so each `Open` must replace the previous drawing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const std::string text =
        DxfText()
            .Add({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, c.version}, {0, "ENDSEC"}})
            .BeginBlocks()
            .Block(c.name)
            .Line(0, 0, 1, 1)
            .EndBlock()
            .EndSection()
            .End();
    ASSERT_EQ(Open(Write("names.dxf", text)), S_OK);
    // The count is 2: Main plus the one named block.
    ASSERT_EQ(Count(), 2);
    Bstr name;
    doc_->GetBlockInfo(1, name.Put(), 0, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(name.View(), c.expected);
  }
}

TEST_F(DocumentTest, AllWalksOfADrawingShareABudget) {
  // Three blocks of 100 x 100 copies of an empty block, then a line: each walk looks at 10002
  // things. With room for two such walks, the third block comes out blank.
  DxfText text;
  text.BeginBlocks().Block("Empty").EndBlock();
  for (const char* name : {"A", "B", "C"}) {
    text.Block(name)
        .Add(
            {{0, "INSERT"}, {8, "0"}, {2, "Empty"}, {10, "0"}, {20, "0"}, {70, "100"}, {71, "100"}})
        .Line(0, 0, 1, 1)
        .EndBlock();
  }
  const std::string path = Write("arrays.dxf", text.EndSection().End());
  // The budget setter exists only on the concrete class, so the interface pointer is cast down to
  // it. The cast must succeed for the test to mean anything.
  auto* document = dynamic_cast<drawing::Document*>(doc_.Get());
  ASSERT_NE(document, nullptr);
  drawing::WalkLimits budget;
  // The budget allows exactly two walks of 10002: A and B each use one, leaving nothing for C.
  budget.maxVisits = 2 * 10002;
  document->SetWorkBudgetForTesting(budget);
  ASSERT_EQ(Open(path), S_OK);
  // In index order: Main, Empty, A, B, C. The loop below checks indices 2..4.
  ASSERT_EQ(Count(), 5);  // Main, Empty, A, B, C
  for (LONG i = 2; i <= 4; ++i) {
    double width = -1;
    doc_->GetBlockInfo(i, nullptr, 0, 0, nullptr, &width, nullptr, nullptr);
    // A and B get width 1 from their line (0,0)-(1,1). C, walked after the budget is spent,
    // reports 0.
    EXPECT_EQ(width, i < 4 ? 1 : 0) << i;
  }
}

TEST_F(DocumentTest, UnitFactorToMillimetres) {
  // Pairs of (units code, millimetres per unit). Codes 99 and -3 fall back to 1, the same as 0.
  const std::pair<int, double> cases[] = {{0, 1},    {1, 25.4}, {2, 304.8}, {4, 1}, {5, 10},
                                          {6, 1000}, {14, 100}, {99, 1},    {-3, 1}};
  for (const auto& [units, factor] : cases) {
    ASSERT_EQ(Open(Write("u.dxf", DxfText().Header(units).BeginEntities().EndSection().End())),
              S_OK);
    double mm = 0, inches = 0, metres = 0;
    doc_->GetUnitFactor(&mm, &inches, &metres);
    EXPECT_DOUBLE_EQ(mm, factor) << units;
    // The metre factor is the millimetre factor over 1000. For example, code 2 gives 304.8 mm and
    // 0.3048 m.
    EXPECT_DOUBLE_EQ(metres, factor / 1000) << units;
  }
}

TEST_F(DocumentTest, EngineAndSettingsRecordWhatTheyAreTold) {
  drawing::Engine engine;
  engine.AddRef();
  drawing::LoadSettings settings;
  settings.AddRef();
  // Option 12 is read back from `options()`. Option 2 is set only so that more than one option is
  // on record.
  settings.SetLoadOption(2, 1);
  settings.SetLoadOption(12, 1);
  EXPECT_EQ(settings.options().at(12), 1);
  Bstr key(u"Software\\Kestrova\\RaDIZ\\KvFilters");
  EXPECT_EQ(engine.SetFiltersKey(0, key), S_OK);
  EXPECT_EQ(engine.SetLoadSettings(&settings), S_OK);
  // The key is compared by its text, not by the pointer passed in.
  EXPECT_EQ(engine.filtersKey(), u"Software\\Kestrova\\RaDIZ\\KvFilters");
  EXPECT_EQ(engine.loadSettings(), &settings);
  // `settings` is declared after `engine` and so is destroyed first. The engine's hold on it is
  // dropped here, before that happens.
  engine.SetLoadSettings(nullptr);
}

TEST_F(DocumentTest, DrawDocumentRefusesBadArguments) {
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(kDisplayProgId, &clsid), S_OK);
  ComPtr<IDrawingDisplay> display;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDrawingDisplay,
                             reinterpret_cast<void**>(display.Put())),
            S_OK);
  ASSERT_EQ(Open(Write("s.dxf", Sample())), S_OK);
  HDC notChecked = reinterpret_cast<HDC>(0x10);  // refused before it is used
  // Each call breaks one argument: first the DC, then the document, then the last two arguments
  // (the scales) as NaN, infinity and zero.
  EXPECT_EQ(display->DrawDocument(nullptr, doc_.Get(), 0, 0, 0, 10, 10, 0, 0, 1, 1), E_INVALIDARG);
  EXPECT_EQ(display->DrawDocument(notChecked, nullptr, 0, 0, 0, 10, 10, 0, 0, 1, 1), E_INVALIDARG);
  EXPECT_EQ(display->DrawDocument(notChecked, doc_.Get(), 0, 0, 0, 10, 10, 0, 0, NAN, 1),
            E_INVALIDARG);
  EXPECT_EQ(display->DrawDocument(notChecked, doc_.Get(), 0, 0, 0, 10, 10, 0, 0, 1, INFINITY),
            E_INVALIDARG);
  EXPECT_EQ(display->DrawDocument(notChecked, doc_.Get(), 0, 0, 0, 10, 10, 0, 0, 0, 1),
            E_INVALIDARG);
}
