// Block pictures against ezdxf, an independent renderer: each fixture drawing shows one thing a
// CAD program draws, and both renderers draw its block into the same square canvas. In the
// default mode each fits the block's own extents into the canvas as a symbol picture does
// (centred, one scale, a margin), so a picture at the wrong scale or place fails; a fixed
// window compares lines that have no extents of their own (rays, construction lines).
//
// The score is the share of one picture's ink that lies within a pixel or two of the other's,
// both ways: a solid line where the peer draws dashes fails on our side, a dash pattern or fill
// we leave out fails on the peer's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/com.h"
#include "platform/drawing/components.h"
#include "tests/common/temp_folder.h"
#include "tests/platform/drawing/dib_surface.h"

namespace {

constexpr int kSize = 200;            // canvas side, pixels
constexpr double kMargin = 1.0 / 20;  // of the side, on each edge
constexpr int kReach = 2;             // pixels an ink pixel may be off and still count

struct Window {
  double x0, y0, x1, y1;
};

struct PeerCase {
  const char* fixture;  // under tests/fixtures/drawing/peer
  const char* block;    // "" for the model space
  double minScore;      // of both shares
  std::optional<Window> window = std::nullopt;
};

// One row per fault a picture showed; rows for texts go here too.
const PeerCase kCases[] = {
    {"small_block.dxf", "Tiny", 0.9},
    {"attribute_definitions.dxf", "Door", 0.75, Window{-2, -2, 24, 24}},
    {"attribute_definitions.dxf", "Door", 0.9},
    {"r12_spaces.dxf", "", 0.9},
    {"texts.dxf", "Label", 0.9},
    {"texts.dxf", "Caption", 0.9},
    {"multiline_text.dxf", "Note", 0.8, Window{-2, -8, 42, 36}},
    {"wide_polylines.dxf", "Wide", 0.9},
    {"linetypes.dxf", "Dashes", 0.93},
    {"meshes.dxf", "Meshes", 0.9},
    {"ocs_extrusion.dxf", "Mirrored", 0.9},
    {"dimension.dxf", "Measured", 0.9},
    {"hatch_pattern.dxf", "Hatched", 0.9},
    {"wipeout_and_image.dxf", "Covered", 0.9},
    {"mline.dxf", "Wall", 0.9},
    {"multileader.dxf", "Callout", 0.8},
};

using Ink = std::vector<bool>;  // kSize x kSize, row by row, y down

std::string FixturePath(const char* name) {
  return std::string(KV_FIXTURES) + "/drawing/peer/" + name;
}

std::optional<Ink> ReadPgm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  in >> magic >> width >> height >> depth;
  in.get();
  if (magic != "P5" || width != kSize || height != kSize || depth != 255) return std::nullopt;
  std::vector<char> bytes(static_cast<size_t>(kSize) * kSize);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
  Ink ink(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) ink[i] = bytes[i] == 0;
  return ink;
}

// Runs the peer once for every case; false when it can't run at all.
bool DrawWithPeer(const std::string& folder, std::vector<std::string>* results) {
  const std::string jobs = folder + "/jobs.txt", answers = folder + "/answers.txt";
  {
    std::ofstream out(jobs);
    int i = 0;
    for (const PeerCase& c : kCases) {
      out << FixturePath(c.fixture) << '\t' << c.block << '\t' << folder << "/peer" << i++
          << ".pgm\t" << kSize;
      if (c.window)
        out << '\t' << c.window->x0 << ' ' << c.window->y0 << ' ' << c.window->x1 << ' '
            << c.window->y1;
      out << '\n';
    }
  }
  const std::string command = "/usr/bin/python3 '" KV_SOURCE_DIR
                              "/tests/platform/drawing/peer/draw_blocks.py' < '" +
                              jobs + "' > '" + answers + "'";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(answers);
  for (std::string line; std::getline(in, line);) results->push_back(line);
  return results->size() == std::size(kCases);
}

// Our picture of the case's block on the canvas.
std::optional<Ink> DrawOurs(const PeerCase& c, std::string* why) {
  CLSID clsid;
  ComPtr<IDrawingDisplay> display;
  ComPtr<IDrawingDocument> document;
  if (RegisterDrawingComponents() != S_OK || CLSIDFromProgID(kDisplayProgId, &clsid) != S_OK ||
      CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDrawingDisplay,
                       reinterpret_cast<void**>(display.Put())) != S_OK ||
      CoCreateInstance(CLSID_DrawingDocument, nullptr, CLSCTX_ALL, IID_IDrawingDocument,
                       reinterpret_cast<void**>(document.Put())) != S_OK) {
    *why = "no drawing components";
    return std::nullopt;
  }
  if (document->OpenDrawing(Bstr::FromAnsi(FixturePath(c.fixture))) != S_OK) {
    *why = "the drawing doesn't open";
    return std::nullopt;
  }
  // As a symbol is rendered: fills, attributes, layers, colour on white, thin lines.
  display->SetViewOptionA(2);
  display->SetViewOptionB(1);
  display->SetViewOptionC(1);
  display->SetViewOptionD(0);
  display->SetViewOptionE(0xFFFFFF);
  display->SetViewOptionF(0);
  display->SetViewOptionG(0);
  display->SetViewOptionH(1);
  document->SetBlockMode(1);
  LONG count = 0, index = -1;
  document->GetBlockCount(&count);
  for (LONG i = 0; i < count && index < 0; ++i) {
    Bstr name;
    document->GetBlockInfo(i, name.Put(), 0, 0, nullptr, nullptr, nullptr, nullptr);
    const std::string ansi = name.ToAnsi();
    if (ansi == c.block || (*c.block == '\0' && i == 0)) index = i;
  }
  if (index < 0) {
    *why = "no block of that name is listed";
    return std::nullopt;
  }
  document->SetCurrentBlock(index);
  auto* doc = static_cast<drawing::Document*>(document.Get());
  const drawing::Extents& extents = doc->ExtentsOf(doc->BlockToDraw());
  if (extents.empty) {
    *why = "the block draws nothing";
    return std::nullopt;
  }
  Window w{};
  if (c.window) {
    w = *c.window;
  } else {
    const double side = std::max({extents.Width(), extents.Height(), 1e-9}) / (1 - 2 * kMargin);
    const double cx = (extents.minX + extents.maxX) / 2, cy = (extents.minY + extents.maxY) / 2;
    w = {cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2};
  }
  const double scale = kSize / (w.x1 - w.x0);
  const double panX = (w.x0 + w.x1) / 2 - (extents.minX + extents.maxX) / 2;
  const double panY = (w.y0 + w.y1) / 2 - (extents.minY + extents.maxY) / 2;
  DibSurface surface(kSize, kSize);
  if (!surface.ok() || display->DrawDocument(surface.dc(), document.Get(), 0, 0, 0, kSize, kSize,
                                             panX, panY, scale, scale) != S_OK) {
    *why = "drawing failed";
    return std::nullopt;
  }
  Ink ink(static_cast<size_t>(kSize) * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const COLORREF p = surface.Pixel(x, y);
      ink[static_cast<size_t>(y) * kSize + x] =
          std::min({GetRValue(p), GetGValue(p), GetBValue(p)}) < 200;
    }
  return ink;
}

// Share of `from`'s ink with ink of `to` within kReach pixels; 1 when `from` has none.
double Share(const Ink& from, const Ink& to) {
  long long inked = 0, near = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      if (!from[static_cast<size_t>(y) * kSize + x]) continue;
      ++inked;
      bool found = false;
      for (int dy = -kReach; dy <= kReach && !found; ++dy)
        for (int dx = -kReach; dx <= kReach && !found; ++dx) {
          const int u = x + dx, v = y + dy;
          found =
              u >= 0 && v >= 0 && u < kSize && v < kSize && to[static_cast<size_t>(v) * kSize + u];
        }
      near += found;
    }
  return inked == 0 ? 1 : static_cast<double>(near) / static_cast<double>(inked);
}

// Both pictures at a quarter of their size, side by side: where each has ink.
std::string Sketch(const Ink& ours, const Ink& peer) {
  std::string out = "ours | ezdxf\n";
  for (int y = 0; y < kSize; y += 5) {
    for (const Ink* ink : {&ours, &peer}) {
      for (int x = 0; x < kSize; x += 4) {
        bool any = false;
        for (int v = y; v < y + 5; ++v)
          for (int u = x; u < x + 4; ++u) any = any || (*ink)[static_cast<size_t>(v) * kSize + u];
        out += any ? '#' : '.';
      }
      out += ink == &ours ? " | " : "\n";
    }
  }
  return out;
}

TEST(PeerPictures, EveryFixtureBlockLooksAsTheIndependentRendererDrawsIt) {
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::vector<std::string> results;
  ASSERT_TRUE(DrawWithPeer(folder.path(), &results))
      << "ezdxf must draw the fixtures (python3-ezdxf and python3-matplotlib)";
  int i = 0;
  for (const PeerCase& c : kCases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.block);
    const std::string peerPath = folder.File("peer" + std::to_string(i) + ".pgm");
    ASSERT_EQ(results[static_cast<size_t>(i++)], "ok");
    const std::optional<Ink> peer = ReadPgm(peerPath);
    ASSERT_TRUE(peer.has_value());
    std::string why;
    const std::optional<Ink> ours = DrawOurs(c, &why);
    ASSERT_TRUE(ours.has_value()) << why;
    const double ourShare = Share(*ours, *peer), peerShare = Share(*peer, *ours);
    EXPECT_GE(std::min(ourShare, peerShare), c.minScore)
        << "our ink near the peer's: " << ourShare << ", the peer's near ours: " << peerShare
        << "\n"
        << Sketch(*ours, *peer);
  }
}

}  // namespace
