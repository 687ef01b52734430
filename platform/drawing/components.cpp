/*
 * Implements the four drawing components and registers their class factories. Document opens a
 * file, converting DWG to DXF text first and reading anything else as DXF, keeps the parsed
 * Drawing, caches each block's extents and answers queries about blocks; Display draws the chosen
 * block onto a device context through DcPainter. Every walk of an open drawing, for extents or for
 * drawing, takes its limits from WalkBudget and pays through Spend, so all the walks share one
 * total that is reset at each open.
 */
#include "platform/drawing/components.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/drawing/dc_painter.h"
#include "platform/drawing/dwg_converter.h"
#include "platform/drawing/dxf_reader.h"
#include "platform/win/codepage.h"

namespace drawing {
namespace {

constexpr LONG kBlockStructured = 4;
constexpr char16_t kModelSpaceName[] = u"Main";

// A high surrogate followed by a low one becomes one code point; a lone surrogate is written as
// three bytes. U+00E9 gives 0xC3 0xA9.
std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

template <typename T>
void Put(T* out, T value) {
  if (out != nullptr) *out = value;
}

}  // namespace

// ---- Load settings and engine ----

HRESULT LoadSettings::SetLoadOption(LONG option, LONG value) {
  // Any option is accepted; setting one again replaces its value.
  options_[option] = value;
  return S_OK;
}

HRESULT Engine::SetFiltersKey(LONG hive, BSTR key) {
  filtersHive_ = hive;
  // A null key becomes empty, since SysStringLen gives 0 for it; NULs inside the key are kept.
  filtersKey_.assign(key ? key : u"", SysStringLen(key));
  return S_OK;
}

HRESULT Engine::SetLoadSettings(IDrawingLoadSettings* settings) {
  settings_ = ComPtr<IDrawingLoadSettings>(settings);
  return S_OK;
}

// ---- Document ----

HRESULT Document::OpenDrawing(BSTR path) {
  // Closing first means a failed open leaves no drawing open.
  CloseDrawing();
  if (path == nullptr || SysStringLen(path) == 0) return kFileNotFound;
  const std::string hostPath = Utf16ToUtf8({path, SysStringLen(path)});
  // The first bytes tell a DWG drawing, which the converter reads: this file is not read whole.
  std::string head;
  HRESULT hr = ReadFileStart(hostPath, kDwgSignatureBytes, &head);
  if (FAILED(hr)) return hr;
  // Not DWG: the whole file goes to OpenBytes, which parses it as DXF.
  if (!LooksLikeDwg(head)) {
    std::string bytes;
    hr = ReadWholeFile(hostPath, &bytes);
    return FAILED(hr) ? hr : OpenBytes(bytes);
  }
  std::string dxf;
  hr = ConvertDwg(hostPath, &dxf);
  if (FAILED(hr)) return hr;
  auto drawing = std::make_unique<Drawing>();
  hr = ReadConvertedDxf(dxf, drawing.get());
  return FAILED(hr) ? hr : Adopt(std::move(drawing));
}

HRESULT Document::OpenBytes(std::string_view bytes) {
  CloseDrawing();
  auto drawing = std::make_unique<Drawing>();
  // A parse failure drops the partly read drawing and leaves the document closed.
  if (!ReadDxf(bytes, drawing.get())) return kNotADrawing;
  return Adopt(std::move(drawing));
}

HRESULT Document::Adopt(std::unique_ptr<Drawing> drawing) {
  drawing_ = std::move(drawing);
  // Each drawing starts with the full total, so SetWorkBudgetForTesting takes effect at the next
  // open.
  workLeft_ = workBudget_;
  return S_OK;
}

HRESULT Document::CloseDrawing() {
  const bool wasOpen = drawing_ != nullptr;
  drawing_.reset();
  // The cache is keyed by Block pointers into the dropped drawing, so it must go with it.
  extents_.clear();
  blockMode_ = false;
  current_ = 0;
  return wasOpen ? S_OK : S_FALSE;
}

template <typename T, typename Value>
HRESULT Document::Report(T* out, Value value) {
  // A null out gives E_POINTER even with nothing open; value() runs only with a drawing open, so
  // the lambdas may read drawing_.
  if (out == nullptr) return E_POINTER;
  *out = drawing_ ? value() : T{};
  return drawing_ ? S_OK : E_UNEXPECTED;
}

HRESULT Document::GetDocumentType(LONG* type) {
  return Report(type, [] { return kBlockStructured; });
}

HRESULT Document::GetDrawingWidth(double* width) {
  return Report(width, [this] { return ExtentsOf(&drawing_->modelSpace).Width(); });
}

HRESULT Document::GetDrawingHeight(double* height) {
  return Report(height, [this] { return ExtentsOf(&drawing_->modelSpace).Height(); });
}

HRESULT Document::GetBlockCount(LONG* count) {
  // Model space plus each reported block: three reported blocks give 4.
  return Report(count, [this] { return static_cast<LONG>(1 + drawing_->reported.size()); });
}

const Block* Document::BlockAt(LONG index) const {
  // Valid indices are 0 through reported.size(); reported holds positions in blocks, so reported
  // {5, 2} maps index 1 to blocks[5] and index 2 to blocks[2].
  if (!drawing_ || index < 0 || static_cast<size_t>(index) > drawing_->reported.size())
    return nullptr;
  if (index == 0) return &drawing_->modelSpace;
  return &drawing_->blocks[static_cast<size_t>(drawing_->reported[index - 1])];
}

HRESULT Document::GetBlockInfo(LONG index, BSTR* name, LONG, LONG, LONG* entityCount, double* width,
                               double* height, LONG* flags) {
  // Cleared first so a failure never leaves a stale string behind.
  Put<BSTR>(name, nullptr);
  const Block* block = BlockAt(index);
  // E_UNEXPECTED when nothing is open, E_INVALIDARG for an index out of range.
  if (block == nullptr) return drawing_ ? E_INVALIDARG : E_UNEXPECTED;
  if (name != nullptr) {
    // Names are UTF-8 in files of AutoCAD 2007 and later, ANSI before.
    const std::u16string text =
        index == 0 ? kModelSpaceName : AnsiToWide(block->name, drawing_->utf8 ? CP_UTF8 : CP_ACP);
    *name = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (*name == nullptr) return E_OUTOFMEMORY;
  }
  // Extents are computed and cached, spending budget, even when width and height are not asked
  // for.
  const Extents& extents = ExtentsOf(block);
  Put<LONG>(entityCount, static_cast<LONG>(block->entities.size()));
  Put(width, extents.Width());
  Put(height, extents.Height());
  Put<LONG>(flags, block->flags);
  return S_OK;
}

HRESULT Document::GetUnitFactor(double* toMillimetres, double* toInches, double* toMetres) {
  // With nothing open, the factors for 1 mm are still written (toInches 1/25.4) alongside
  // E_UNEXPECTED.
  const double mm = drawing_ ? UnitToMillimetres(drawing_->insUnits) : 1;
  Put(toMillimetres, mm);
  Put(toInches, mm / 25.4);
  Put(toMetres, mm / 1000);
  return drawing_ ? S_OK : E_UNEXPECTED;
}

HRESULT Document::SetBlockMode(LONG mode) {
  // Any nonzero mode turns block mode on; the current block is kept.
  blockMode_ = mode != 0;
  return S_OK;
}

HRESULT Document::SetCurrentBlock(LONG index) {
  // Checked against the open drawing, and CloseDrawing sets it back to 0, so BlockToDraw always
  // finds it.
  if (BlockAt(index) == nullptr) return drawing_ ? E_INVALIDARG : E_UNEXPECTED;
  current_ = index;
  return S_OK;
}

const Block* Document::BlockToDraw() const { return blockMode_ ? BlockAt(current_) : BlockAt(0); }

const Extents& Document::ExtentsOf(const Block* block) {
  // Each block is walked once per open drawing and the walk's cost is paid; later calls reuse the
  // cached value. Once the budget is spent a walk gets limits of zero, and whatever it returns is
  // cached.
  auto it = extents_.find(block);
  if (it == extents_.end()) {
    WalkCost cost;
    const Extents extents = BlockExtents(*drawing_, *block, WalkBudget(), &cost);
    Spend(cost);
    it = extents_.emplace(block, extents).first;
  }
  return it->second;
}

WalkLimits Document::DefaultWorkBudget() {
  // As much as fifty walks at their limits: far beyond what drawing every block of a large
  // library takes.
  constexpr long long kWalks = 50;
  const WalkLimits walk;
  WalkLimits total = walk;
  // Each of the three limits is fifty times one walk's default.
  total.maxPrimitives *= kWalks;
  total.maxVisits *= kWalks;
  total.maxPoints *= kWalks;
  return total;
}

WalkLimits Document::WalkBudget() const {
  WalkLimits walk;
  // Each limit is the smaller of one walk's default and what is left, so the last walks get less.
  walk.maxPrimitives = std::min(walk.maxPrimitives, workLeft_.maxPrimitives);
  walk.maxVisits = std::min(walk.maxVisits, workLeft_.maxVisits);
  walk.maxPoints = std::min(walk.maxPoints, workLeft_.maxPoints);
  return walk;
}

void Document::Spend(const WalkCost& cost) {
  // Clamped at zero: a walk that spends more than was left leaves zero, not a negative amount.
  workLeft_.maxPrimitives = std::max(0LL, workLeft_.maxPrimitives - cost.primitives);
  workLeft_.maxVisits = std::max(0LL, workLeft_.maxVisits - cost.visits);
  workLeft_.maxPoints = std::max(0LL, workLeft_.maxPoints - cost.points);
}

// ---- Display ----

HRESULT Display::DrawDocument(HDC dc, IDrawingDocument* document, double rotation, LONG x, LONG y,
                              LONG width, LONG height, double panX, double panY, double scaleX,
                              double scaleY) {
  // Only this module's Document is accepted; any other IDrawingDocument gives E_INVALIDARG.
  auto* doc = dynamic_cast<Document*>(document);
  if (dc == nullptr || doc == nullptr) return E_INVALIDARG;
  for (double v : {rotation, panX, panY, scaleX, scaleY})
    if (!std::isfinite(v)) return E_INVALIDARG;
  // Zero and negative scales are rejected.
  if (!(scaleX > 0 && scaleY > 0)) return E_INVALIDARG;
  const Block* block = doc->BlockToDraw();
  // No block means nothing is open.
  if (block == nullptr) return E_UNEXPECTED;
  const Extents& extents = doc->ExtentsOf(block);
  // Empty extents: nothing to draw, and success.
  if (extents.empty) return S_OK;
  const Matrix toDevice =
      ViewMatrix(extents, rotation, x, y, width, height, panX, panY, scaleX, scaleY);
  // The painter's destructor, at return, draws any held dots and gives the context back its
  // objects and state.
  DcPainter painter(dc, options_.text);
  // The walk's cost is paid once it has drawn; the cached extents are passed along.
  doc->Spend(WalkBlock(*doc->drawing(), *block, toDevice, options_, false, &painter,
                       doc->WalkBudget(), &extents));
  return S_OK;
}

HRESULT Display::SetViewOptionA(LONG value) {
  // Clamped to 0-2: 5 gives 2, -1 gives 0.
  options_.text = value < 0 ? 0 : value > 2 ? 2 : static_cast<int>(value);
  return S_OK;
}
HRESULT Display::SetViewOptionB(LONG value) {
  options_.fills = value != 0;
  return S_OK;
}
HRESULT Display::SetViewOptionC(LONG value) {
  options_.honourLayers = value != 0;
  return S_OK;
}
HRESULT Display::SetViewOptionD(LONG value) {
  options_.monochrome = value != 0;
  return S_OK;
}
HRESULT Display::SetViewOptionE(LONG value) {
  // Only the low 24 bits are kept: 0x01FF0000 gives 0x00FF0000.
  options_.background = static_cast<COLORREF>(value) & 0xFFFFFF;
  return S_OK;
}
HRESULT Display::SetViewOptionF(LONG value) {
  options_.lineWeights = value != 0;
  return S_OK;
}
HRESULT Display::SetViewOptionG(LONG value) {
  options_.paperSpace = value != 0;
  return S_OK;
}
HRESULT Display::SetViewOptionH(LONG value) {
  options_.attributes = value != 0;
  return S_OK;
}

}  // namespace drawing

HRESULT RegisterDrawingComponents() {
  // Runs once per process; later calls get the first result, even a failure.
  static const HRESULT result = [] {
    struct Class {
      const CLSID& clsid;
      const char16_t* progId;
      ComPtr<IClassFactory> factory;
    };
    const Class classes[] = {
        {CLSID_DrawingEngine, kEngineProgId, MakeClassFactory<drawing::Engine>()},
        {CLSID_DrawingDisplay, kDisplayProgId, MakeClassFactory<drawing::Display>()},
        {CLSID_DrawingLoadSettings, kLoadSettingsProgId, MakeClassFactory<drawing::LoadSettings>()},
        {CLSID_DrawingDocument, nullptr, MakeClassFactory<drawing::Document>()},
    };
    for (const Class& c : classes) {
      DWORD cookie = 0;  // registered for the life of the process
      const HRESULT hr = CoRegisterClassObject(c.clsid, c.factory.Get(), CLSCTX_INPROC_SERVER,
                                               REGCLS_MULTIPLEUSE, &cookie);
      // A failure stops here; classes registered before it stay registered.
      if (FAILED(hr)) return hr;
      // A class without a ProgID, here the document, is reached only by its CLSID.
      if (c.progId != nullptr) RegisterProgID(c.progId, c.clsid);
    }
    return S_OK;
  }();
  return result;
}
