// End to end with the real drawing components: symbols of small DXF drawings added to a
// library, read back through the store, their thumbnails and pictures inflated and drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "import/add_symbols.h"
#include "import/dib.h"
#include "import/library_generation.h"
#include "platform/drawing/drawing_interfaces.h"
#include "platform/gdi/gdi.h"
#include "platform/win/messagebox.h"
#include "store/library_store.h"
#include "store/symlib_format.h"
#include "support/packed_dib.h"
#include "tests/common/code_page_scope.h"
#include "tests/import/dxf_fixture.h"
#include "tests/import/library_fixture.h"

namespace {

// Both entries 63 and 255 of the thumbnail's colour table are white.
bool IsWhite(BYTE index) { return index == 63 || index == 255; }

// SetUp writes Furniture.dxf with two crossed-box blocks, Door 200 × 100 and Window 100 × 300,
// which every test imports.
class DxfImport : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(RegisterDrawingComponents()));
    drawing = folder.File("Furniture.dxf");
    ASSERT_TRUE(WriteDxf(drawing, {CrossedBox("Door", 200, 100), CrossedBox("Window", 100, 300)}));
  }

  // Counts the pixels of a packed 48 x 48 DIB that are not white.
  static int InkedPixels(const std::vector<BYTE>& dib) {
    // 8-bit rows of 48 pixels need no padding, so the 2304 bytes from FindDibBits make up the
    // whole image.
    const BYTE* bits = FindDibBits(dib.data());
    int inked = 0;
    for (int i = 0; i < 48 * 48; ++i) inked += !IsWhite(bits[i]);
    return inked;
  }

  // Plays the picture into a white 48 x 48 bitmap and counts what it drew.
  static int PlayedPixels(const std::vector<BYTE>& bits) {
    // The stored picture bytes are turned back into a metafile handle and played stretched over
    // the whole 48 × 48 area.
    HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data());
    EXPECT_NE(metafile, nullptr);
    CDib dib(48, 48, 8);
    RECT all{0, 0, 48, 48};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dib.memoryDC, &all, white);
    DeleteObject(white);
    EXPECT_TRUE(PlayEnhMetaFile(dib.memoryDC, metafile, &all));
    DeleteEnhMetaFile(metafile);
    // The drawn bitmap is packed and copied out, so it can be counted the same way as a stored
    // thumbnail.
    HGLOBAL packed = dib.CreatePackedDib();
    const BYTE* block = static_cast<const BYTE*>(GlobalLock(packed));
    std::vector<BYTE> copy(block, block + GlobalSize(packed));
    GlobalUnlock(packed);
    GlobalFree(packed);
    return InkedPixels(copy);
  }

  // Counts every start position of part, overlapping ones included, because the search restarts
  // one character after each hit.
  static int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++count;
    return count;
  }

  // What emf2svg-conv makes of the picture; empty when it refuses it.
  std::string ConvertToSvg(const std::vector<BYTE>& bits, const std::string& name) {
    std::string emf = folder.File(name + ".emf");
    std::string svg = folder.File(name + ".svg");
    std::ofstream(emf, std::ios::binary)
        .write(reinterpret_cast<const char*>(bits.data()),
               static_cast<std::streamsize>(bits.size()));
    std::string command = "emf2svg-conv -i '" + emf + "' -o '" + svg + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(svg);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  void CheckSymbols(const std::string& libraryPath) {
    std::map<std::string, StoredSymbol> symbols = ReadLibrary(libraryPath);
    // There must be exactly two symbols, one per block. Each thumbnail must have the exact raw
    // size, and its header must describe a 48 × 48 8-bit image.
    ASSERT_EQ(symbols.size(), 2u);
    for (const auto& [name, symbol] : symbols) {
      SCOPED_TRACE(name);
      ASSERT_EQ(symbol.thumbnail.size(), size_t{THUMBNAIL_RAW_SIZE});
      const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(symbol.thumbnail.data());
      EXPECT_EQ(header->biWidth, 48);
      EXPECT_EQ(header->biHeight, 48);
      EXPECT_EQ(header->biBitCount, 8);
      // More than 40 non-white pixels, in both the thumbnail and the played picture, shows that
      // the box and its cross were drawn rather than an empty frame.
      EXPECT_GT(InkedPixels(symbol.thumbnail), 40);
      ASSERT_FALSE(symbol.picture.empty());
      EXPECT_GT(PlayedPixels(symbol.picture), 40);
      std::string svg = ConvertToSvg(symbol.picture, name);
      // The crossed box: four sides and two diagonals.
      EXPECT_EQ(Occurrences(svg, "<path"), 6) << svg;
      // Each symbol must carry the SYMF_SCALE flag.
      EXPECT_NE(symbol.flags & SYMF_SCALE, 0);
    }
  }

  TempFolder folder;
  std::string drawing;
};

}  // namespace

TEST_F(DxfImport, SymbolsAddedToALibraryShowTheDrawing) {
  std::string library = folder.File("Furniture.kvsl");
  ASSERT_TRUE(CreateEmptyLibrary(library, "Furniture"));
  CLibraryStore store;
  ASSERT_TRUE(store.ScanFolder(folder.path().c_str()));
  // AddSymbolsFromDrawing returns 1 here, with two symbols added, and 0 for a file that isn't a
  // drawing. It therefore reports success rather than a count.
  EXPECT_EQ(AddSymbolsFromDrawing(&store, 0, drawing.c_str()), 1);
  CheckSymbols(library);
}

TEST_F(DxfImport, ANewLibraryIsBuiltFromTheDrawing) {
  class Quiet : public GenerationProgress {
    void ShowCounts(LONG, LONG) override {}
    void ShowPicture(HENHMETAFILE, HBRUSH) override {}
  } progress;
  // The library name is given without an extension, and the file read back is New.kvsl.
  ASSERT_TRUE(GenerateSymbolLibrary({drawing, "Furniture", folder.File("New")}, &progress));
  CheckSymbols(folder.File("New.kvsl"));
}

TEST_F(DxfImport, DrawingsAndLibrariesNamedOutsideAsciiAreReachedByTheirAnsiPaths) {
  struct Case {
    UINT codePage;
    std::string host, ansi;  // one name, for a folder and the files in it
  };
  // host is the name as the file system stores it, and ansi is the same name in the code page's
  // bytes.
  const Case cases[] = {{1252, "T\xC3\xBCren", "T\xFCren"},
                        {932, "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B"}};  // "Japan"
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    CodePageScope codePage(c.codePage);
    std::filesystem::create_directory(folder.File(c.host));
    // The folder and drawing are made under the host name, but every call below is given only the
    // ansi path.
    std::filesystem::copy_file(drawing, folder.File(c.host + "/" + c.host + ".dxf"));
    const std::string ansiFolder = folder.File(c.ansi);
    const std::string ansiDrawing = ansiFolder + "/" + c.ansi + ".dxf";

    class Quiet : public GenerationProgress {
      void ShowCounts(LONG, LONG) override {}
      void ShowPicture(HENHMETAFILE, HBRUSH) override {}
    } progress;
    ASSERT_TRUE(
        GenerateSymbolLibrary({ansiDrawing, "Furniture", ansiFolder + "/" + c.ansi}, &progress));
    // The library written through the ansi path must land under the host name.
    ASSERT_TRUE(std::filesystem::exists(folder.File(c.host + "/" + c.host + ".kvsl")));
    CLibraryStore store;
    ASSERT_TRUE(store.ScanFolder(ansiFolder.c_str()));
    ASSERT_EQ(store.GetLibraryCount(), 1);
    // The store reports the path in its ansi form, as it was given.
    EXPECT_EQ(std::string(store.GetLibraryPath(0)), ansiFolder + "/" + c.ansi + ".kvsl");
    EXPECT_EQ(AddSymbolsFromDrawing(&store, 0, ansiDrawing.c_str()), 1);
    CheckSymbols(store.GetLibraryPath(0));
  }
}

TEST_F(DxfImport, AFileThatIsNotADrawingIsNotFound) {
  MessageCapture capture;
  std::string library = folder.File("Furniture.kvsl");
  ASSERT_TRUE(CreateEmptyLibrary(library, "Furniture"));
  // Plain text under a .dxf name fails to open. The one message is "File not found", and the
  // library stays without symbols.
  std::ofstream(folder.File("junk.dxf")) << "not a drawing";
  CLibraryStore store;
  store.ScanFolder(folder.path().c_str());
  EXPECT_EQ(AddSymbolsFromDrawing(&store, 0, folder.File("junk.dxf").c_str()), 0);
  EXPECT_EQ(capture.texts, std::vector<std::string>{"File not found"});
  EXPECT_TRUE(ReadLibrary(library).empty());
}
