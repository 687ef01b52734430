// DWG drawings through the converter: recognised by their first bytes, their blocks and pictures
// against the DXF of the same drawing, the converter's faults mended, and every way a conversion
// fails ending as a drawing that doesn't open, with nothing left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/com/com.h"
#include "platform/drawing/components.h"
#include "platform/drawing/dwg_converter.h"
#include "platform/drawing/file_bytes.h"
#include "tests/common/dwg_route.h"
#include "tests/platform/drawing/dib_surface.h"

namespace {

using drawing::kNotADrawing;

struct Version {
  // Without a reference DXF, only the ink count of the DWG picture is checked.
  const char* name;   // fixture without extension; the DXF of the same name is the reference
  const char* block;  // the block whose pictures are compared
  bool hasReference;
};
const Version kVersions[] = {
    {"r11_entities-2d", "Main", true}, {"r14_v", "Main", false},
    {"sample_2000", "Main", true},     {"2004_Leader", "Main", true},
    {"2007_Text", "Main", true},       {"2010_gh209_1", "symbol_border", true},
    {"2013_Leader", "Main", true},     {"sample_2018", "Main", true},
};

// The side of the square picture in pixels. `Picture` leaves a 5-pixel margin on each side.
constexpr int kSide = 160;

class DwgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegisterDrawingComponents(), S_OK);
    CoCreateInstance(CLSID_DrawingDisplay, nullptr, CLSCTX_ALL, IID_IDrawingDisplay,
                     reinterpret_cast<void**>(display_.Put()));
    // The creation result is not checked; the pointer being set is what the tests need.
    ASSERT_TRUE(display_);
  }
  // Converter limits are set by a free function, so they are reset to defaults after each test so
  // they cannot reach the next one.
  void TearDown() override { drawing::SetConverterLimits({}); }

  static ComPtr<IDrawingDocument> NewDocument() {
    ComPtr<IDrawingDocument> doc;
    CoCreateInstance(CLSID_DrawingDocument, nullptr, CLSCTX_ALL, IID_IDrawingDocument,
                     reinterpret_cast<void**>(doc.Put()));
    return doc;
  }
  static HRESULT Open(IDrawingDocument* doc, const std::string& path) {
    Bstr name = Bstr::FromAnsi(path.c_str());
    return doc->OpenDrawing(name);
  }
  static std::vector<std::u16string> BlockNames(IDrawingDocument* doc) {
    LONG count = 0;
    doc->GetBlockCount(&count);
    std::vector<std::u16string> names;
    for (LONG i = 0; i < count; ++i) {
      BSTR name = nullptr;
      doc->GetBlockInfo(i, &name, 0, 0, nullptr, nullptr, nullptr, nullptr);
      // A null name becomes an empty string (`SysStringLen` of null is 0), so the list keeps one
      // entry per index.
      names.emplace_back(name ? name : u"", SysStringLen(name));
      SysFreeString(name);
    }
    return names;
  }
  // The inked pixels of a block drawn to fit a square.
  std::vector<bool> Picture(IDrawingDocument* doc, const std::u16string& block) {
    const std::vector<std::u16string> names = BlockNames(doc);
    // When the block is missing, the index equals `names.size()`. The `EXPECT` reports it but the
    // picture is still drawn.
    const LONG index =
        static_cast<LONG>(std::find(names.begin(), names.end(), block) - names.begin());
    EXPECT_LT(index, static_cast<LONG>(names.size()));
    // The block mode is set before the current block is chosen, and both are set before the
    // block's size is read and drawn.
    doc->SetBlockMode(1);
    doc->SetCurrentBlock(index);
    double w = 0, h = 0;
    doc->GetBlockInfo(index, nullptr, 0, 0, nullptr, &w, &h, nullptr);
    // Fits the larger side into 150 pixels. For example, a block 300 wide and 100 high gets scale
    // 0.5 and is drawn 150 by 50 at (5,5). The 1e-9 floor avoids dividing by zero for an empty
    // block.
    const double scale = (kSide - 10) / std::max({w, h, 1e-9});
    DibSurface surface(kSide, kSide);
    EXPECT_TRUE(surface.ok());
    display_->DrawDocument(surface.dc(), doc, 0, 5, 5, static_cast<LONG>(w * scale),
                           static_cast<LONG>(h * scale), 0, 0, scale, scale);
    std::vector<bool> inked(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        inked[y * kSide + x] = surface.Pixel(x, y) != RGB(255, 255, 255);
    return inked;
  }

  ComPtr<IDrawingDisplay> display_;
};

// Inked pixels of one picture that the other leaves blank, a pixel's slack either way, over all
// inked pixels.
double Mismatch(const std::vector<bool>& a, const std::vector<bool>& b) {
  // A pixel counts as matched if the other picture has ink anywhere in its 3 x 3 neighbourhood,
  // clipped at the edges.
  auto near = [](const std::vector<bool>& p, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < kSide && ny < kSide && p[ny * kSide + nx]) return true;
      }
    return false;
  };
  int inked = 0, missed = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const bool ia = a[y * kSide + x], ib = b[y * kSide + x];
      // `inked` counts ink from both pictures, so the ratio is over their sum. For example, 100
      // ink pixels in each with 3 unmatched gives 3 / 200 = 0.015.
      inked += ia + ib;
      missed += (ia && !near(b, x, y)) + (ib && !near(a, x, y));
    }
  // Two blank pictures score 1.0, a full mismatch, so blank output fails the comparison instead of
  // passing it.
  return inked == 0 ? 1.0 : static_cast<double>(missed) / inked;
}

}  // namespace

TEST(DwgSignature, TellsDwgByItsFirstBytes) {
  // Text after the signature does not matter. Lower case, too few characters, a letter where a
  // digit is expected and the start of a DXF are all refused.
  for (const char* dwg :
       {"AC1009", "AC1012", "AC1015", "AC1032", "AC1.40", "AC2.10", "MC0.0", "AC1500 and more"})
    EXPECT_TRUE(drawing::LooksLikeDwg(dwg)) << dwg;
  for (const char* other : {"", "AC10", "AC10x5", "  0\r\nSECTION", "AC2.1", "ac1015", "AC1A15"})
    EXPECT_FALSE(drawing::LooksLikeDwg(other)) << other;
}

TEST_F(DwgTest, EveryVersionOpensWithTheBlocksAndPicturesOfItsDxf) {
  for (const Version& v : kVersions) {
    SCOPED_TRACE(v.name);
    OwnTempFolder temp;
    ComPtr<IDrawingDocument> dwg = NewDocument();
    ASSERT_EQ(Open(dwg.Get(), DwgFixture(std::string(v.name) + ".dwg")), S_OK);
    // Opening must leave nothing in the temporary folder.
    EXPECT_TRUE(temp.Empty());
    const std::vector<std::u16string> names = BlockNames(dwg.Get());
    const std::u16string block(v.block, v.block + std::char_traits<char>::length(v.block));
    const std::vector<bool> picture = Picture(dwg.Get(), block);
    // More than 100 inked pixels shows that the converted block actually drew something.
    EXPECT_GT(std::count(picture.begin(), picture.end(), true), 100);
    if (!v.hasReference) continue;

    ComPtr<IDrawingDocument> dxf = NewDocument();
    ASSERT_EQ(Open(dxf.Get(), DwgFixture(std::string(v.name) + ".dxf")), S_OK);
    // Every block of the reference DXF must appear in the DWG's list; the DWG may have more.
    for (const std::u16string& name : BlockNames(dxf.Get()))
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
    // Under 2% of all inked pixels may lack a match within one pixel.
    EXPECT_LT(Mismatch(picture, Picture(dxf.Get(), block)), 0.02);
  }
}

TEST_F(DwgTest, LayersAreOnAsTheDrawingHasThem) {
  // The converter's own writer would give every layer here a negative colour: all of them off.
  std::string dxf;
  // Converts and reads directly, without a document, so the layers can be inspected.
  ASSERT_EQ(drawing::ConvertDwg(DwgFixture("sample_2018.dwg"), &dxf), S_OK);
  drawing::Drawing converted;
  ASSERT_EQ(drawing::ReadConvertedDxf(dxf, &converted), S_OK);
  ASSERT_FALSE(converted.layers.empty());
  for (const drawing::Layer& layer : converted.layers) EXPECT_FALSE(layer.off) << layer.name;
}

TEST_F(DwgTest, AFailedConversionIsADrawingThatDoesNotOpenAndLeavesNothing) {
  const std::string whole = FileBytes(DwgFixture("sample_2018.dwg"));
  TempFolder inputs;
  const std::string half = inputs.File("half.dwg");
  // A real drawing cut in half keeps a valid signature but cannot be converted.
  WriteBytes(half, whole.substr(0, whole.size() / 2));
  const std::string forged = inputs.File("forged.dwg");
  std::string noise = "AC1032";
  // Fixed pseudo-random bytes behind a valid signature pass the signature check but are not a
  // drawing. They are the same on every run.
  for (int i = 0; i < 20000; ++i) noise += static_cast<char>((i * 7919 + i / 13) & 0xFF);
  WriteBytes(forged, noise);
  const std::string real = DwgFixture("sample_2018.dwg");
  const std::string noPrograms = inputs.File("bin");
  std::filesystem::create_directory(noPrograms);

  struct Case {
    const char* what;
    std::string drawing;
    std::string script;  // empty: the real converter; "-": no converter at all
    bool withNode;
    drawing::ConverterLimits limits;
    HRESULT expected;
  };
  // `fast` keeps a 2 GiB memory limit (2LL << 30) but allows only 400 ms. `small` allows 60 s but
  // only 40 MiB (40LL << 20).
  const auto fast = drawing::ConverterLimits{std::chrono::milliseconds(400), 2LL << 30};
  const auto small = drawing::ConverterLimits{std::chrono::milliseconds(60'000), 40LL << 20};
  const Case cases[] = {
      {"cut in half", half, "", true, {}, kNotADrawing},
      {"random bytes behind a signature", forged, "", true, {}, kNotADrawing},
      {"node not on PATH", real, "", false, {}, kDrawingConverterMissing},
      {"no converter", real, "-", true, {}, kDrawingConverterMissing},
      {"killed by its timeout", real, "setInterval(() => {}, 1000);", true, fast, kNotADrawing},
      {"over its memory", real, "", true, small, kNotADrawing},
      {"trapped",
       real,
       "throw new WebAssembly.RuntimeError('table index is out of bounds');",
       true,
       {},
       kNotADrawing},
      {"crashed", real, "process.kill(process.pid, 'SIGSEGV');", true, {}, kNotADrawing},
      {"wrote half a DXF",
       real,
       "import fs from 'node:fs'; fs.writeFileSync(process.argv[3], '  0\\nSECTION\\n  2\\n');",
       true,
       {},
       kNotADrawing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<ConverterStandIn> converter;
    std::optional<EnvScope> nowhere;
    if (c.script == "-") {
      // Pointing the converter variable at a folder that does not exist leaves no converter to
      // run.
      nowhere.emplace("KV_DWG_CONVERTER", inputs.File("no-such-folder"));
    } else {
      converter.emplace(c.script, c.withNode);
      // `PATH` is pointed at an empty folder so node cannot be found.
      if (!c.withNode) nowhere.emplace("PATH", noPrograms);
    }
    OwnTempFolder temp;
    drawing::SetConverterLimits(c.limits);
    ComPtr<IDrawingDocument> doc = NewDocument();
    const auto started = std::chrono::steady_clock::now();
    // Every case must give its expected failure code, not success and not some other error.
    EXPECT_EQ(Open(doc.Get(), c.drawing), c.expected);
    // 20 seconds bounds every case; the looping script must be stopped by its 400 ms limit rather
    // than run on.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    LONG count = -1;
    // After a failed open, asking for blocks is `E_UNEXPECTED`: no drawing is held.
    EXPECT_EQ(doc->GetBlockCount(&count), E_UNEXPECTED);
    EXPECT_TRUE(temp.Empty());
  }
}

TEST(ConvertedDxf, OnlyAWholeDxfIsRead) {
  // A complete DXF. The cuts are at 0, 10, 6 from the end (before the EOF line) and 3 from the end
  // (inside it). All must be refused, as must a lone "EOF" with no sections.
  const std::string whole = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
  drawing::Drawing read;
  EXPECT_EQ(drawing::ReadConvertedDxf(whole, &read), S_OK);
  for (size_t cut : {size_t{0}, size_t{10}, whole.size() - 6, whole.size() - 3})
    EXPECT_EQ(drawing::ReadConvertedDxf(whole.substr(0, cut), &read), kNotADrawing) << cut;
  EXPECT_EQ(drawing::ReadConvertedDxf("EOF", &read), kNotADrawing);
}

// Names that begin like options reach the converter as names: a converter folder and a drawing
// given relative to the working folder, both starting with "-".
TEST_F(DwgTest, NamesLikeOptionsAreNamesToTheConverter) {
  TempFolder work;
  namespace fs = std::filesystem;
  // Both names begin with "-": the folder link is named "-e" and the drawing's name looks like an
  // option with code.
  fs::create_directory_symlink(fs::canonical(drawing::ConverterFolder()), work.File("-e"));
  fs::copy_file(DwgFixture("r11_entities-2d.dwg"), work.File("--eval=process.exit(0).dwg"));
  const fs::path before = fs::current_path();
  // The working folder changes so both names can be given relatively. It is restored before any
  // check, so no early return from a failed `ASSERT` can leave it changed.
  fs::current_path(work.path());
  std::string dxf;
  HRESULT converted = E_FAIL;
  {
    // The variable is set only around the conversion, by scope.
    EnvScope folder("KV_DWG_CONVERTER", "-e");
    converted = drawing::ConvertDwg("--eval=process.exit(0).dwg", &dxf);
  }
  fs::current_path(before);
  EXPECT_EQ(converted, S_OK);
  drawing::Drawing read;
  EXPECT_EQ(drawing::ReadConvertedDxf(dxf, &read), S_OK);
}

TEST(FileStart, OnlyTheFirstBytesOfAPlainFileAreRead) {
  TempFolder folder;
  WriteBytes(folder.File("short"), "AC10");
  WriteBytes(folder.File("long"), "AC1032 and the rest of the drawing");
  // One byte past 256 MiB makes the file too large to read.
  std::filesystem::resize_file(folder.File("long"), (size_t{256} << 20) + 1);
  WriteBytes(folder.File("drawing"), "AC1032 and the rest of the drawing");
  // A named pipe is reported as not found, like a missing file or a folder, rather than being read
  // and blocking.
  ASSERT_EQ(mkfifo(folder.File("pipe").c_str(), 0600), 0);
  struct Case {
    const char* name;
    HRESULT expected;
    const char* bytes;
  };
  const Case cases[] = {
      {"short", S_OK, "AC10"},
      {"drawing", S_OK, "AC1032"},
      {"long", drawing::kFileTooLarge, ""},
      {"pipe", drawing::kFileNotFound, ""},
      {"missing", drawing::kFileNotFound, ""},
      {"", drawing::kFileNotFound, ""},  // the folder itself
  };
  for (const Case& c : cases) {
    std::string head;
    // The "drawing" case gets back only "AC1032", so no more than the signature's bytes are read.
    // A shorter file gives what it has.
    EXPECT_EQ(drawing::ReadFileStart(folder.File(c.name), drawing::kDwgSignatureBytes, &head),
              c.expected)
        << c.name;
    if (c.expected == S_OK) EXPECT_EQ(head, c.bytes) << c.name;
  }
}
