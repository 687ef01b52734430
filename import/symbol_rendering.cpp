/*
 * Turns the current block, or the whole drawing, into a symbol. The display draws it once into an
 * enhanced metafile sized by FitPicture and once into a white 48 x 48 bitmap fitted by
 * FitThumbnail. PrepareSymbolRendering sets the display's view options and makes the reference
 * device context once per run. RenderSymbol then reads a block's name and extents, selects the
 * block, and hands both renderings a white brush it owns for that pass.
 */
#include "import/symbol_rendering.h"

#include <cstring>
#include <new>
#include <span>
#include <type_traits>

#include "import/dib.h"
#include "import/symbol_fit.h"
#include "platform/com/bstr.h"
#include "platform/win/codepage.h"
#include "store/symlib_format.h"
#include "support/path.h"

namespace {

// The metafile's application and picture names, each ended by a NUL, with a second NUL last.
constexpr char kPictureDescription[] = "Kv\0Symbol\0";
constexpr COLORREF kBackground = RGB(255, 255, 255);

bool IsBlockStructured(LONG documentType) { return documentType == 3 || documentType == 4; }

struct BrushDeleter {
  void operator()(HBRUSH brush) const { DeleteObject(brush); }
};

// Records the block into a metafile and keeps its bits; the scale follows the picture's fit.
void RenderPicture(IDrawingDocument* document, IDrawingDisplay* display, HDC referenceDC,
                   LONG documentType, HBRUSH background, const PictureObserver& observer,
                   RenderedSymbol* symbol) {
  // Undrawable extents leave picture null, pictureRawSize 0, scale 1 and no SYMF_SCALE.
  if (!HasDrawableExtents(symbol->width, symbol->height)) return;
  HDC metafileDC = CreateEnhMetaFileA(referenceDC, nullptr, nullptr, kPictureDescription);
  if (metafileDC == nullptr) return;
  PictureFit fit = FitPicture(symbol->width, symbol->height);
  display->DrawDocument(metafileDC, document, 0.0, 0, 0, fit.width, fit.height, 0.0, 0.0, fit.scale,
                        fit.scale);
  HENHMETAFILE metafile = CloseEnhMetaFile(metafileDC);
  if (metafile == nullptr) return;
  // The observer sees the metafile before it is deleted below, so it must not keep the handle.
  if (observer) observer(metafile, background);
  // With a null buffer, GetEnhMetaFileBits returns the size needed; that size is kept even when
  // the allocation below fails and picture stays null.
  symbol->pictureRawSize = GetEnhMetaFileBits(metafile, 0, nullptr);
  symbol->picture.reset(new (std::nothrow) BYTE[symbol->pictureRawSize]);
  if (symbol->picture) GetEnhMetaFileBits(metafile, symbol->pictureRawSize, symbol->picture.get());
  DeleteEnhMetaFile(metafile);

  double factor = 1.0;
  // Only document types 3 and 4 take the document's unit factor, and others use 1. Example: a
  // factor of 10 and a fit scale of 0.5 store a scale of 5.
  if (IsBlockStructured(documentType)) {
    double unused1 = 0, unused2 = 0;
    document->GetUnitFactor(&factor, &unused1, &unused2);
  }
  symbol->scale = factor * fit.scale;
  symbol->flags |= SYMF_SCALE;
}

// Draws the block into a white 48 x 48 bitmap and keeps it as a packed DIB.
void RenderThumbnail(IDrawingDocument* document, IDrawingDisplay* display, HBRUSH background,
                     RenderedSymbol* symbol) {
  CDib dib(THUMBNAIL_SIZE, THUMBNAIL_SIZE, 8);
  if (dib.memoryDC == nullptr) return;
  RECT all{0, 0, THUMBNAIL_SIZE, THUMBNAIL_SIZE};
  // The bitmap is filled first, so a block that can't be drawn still yields a blank white
  // thumbnail.
  FillRect(dib.memoryDC, &all, background);
  if (HasDrawableExtents(symbol->width, symbol->height)) {
    ThumbnailFit fit = FitThumbnail(symbol->width, symbol->height);
    display->DrawDocument(dib.memoryDC, document, 0.0, fit.x, fit.y, fit.width, fit.height, 0.0,
                          0.0, fit.scale, fit.scale);
  }
  symbol->thumbnail.reset(dib.CreatePackedDib());
  symbol->thumbnailRawSize = symbol->thumbnail ? GlobalSize(symbol->thumbnail.get()) : 0;
}

}  // namespace

HDC PrepareSymbolRendering(IDrawingDisplay* display) {
  HDC referenceDC = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  display->SetViewOptionB(1);
  display->SetViewOptionH(1);
  display->SetViewOptionC(1);
  display->SetViewOptionD(0);
  display->SetViewOptionG(0);
  display->SetViewOptionA(2);
  display->SetViewOptionE(0xFFFFFF);
  display->SetViewOptionF(0);
  return referenceDC;
}

std::optional<RenderedSymbol> RenderSymbol(IDrawingDocument* document, IDrawingDisplay* display,
                                           HDC referenceDC, LONG documentType, LONG blockCount,
                                           bool blockMode, LONG blockIndex, const char* drawingPath,
                                           const PictureObserver& observer) {
  RenderedSymbol symbol;
  if (blockMode) {
    Bstr name;
    LONG unused1 = 0, unused2 = 0;
    document->GetBlockInfo(blockIndex, name.Put(), 0, 0, &unused1, &symbol.width, &symbol.height,
                           &unused2);
    symbol.name = WideToAnsi(name.View(), CP_THREAD_ACP);
    // Ends the string where a C string would, dropping any NUL and what follows it.
    symbol.name.resize(std::strlen(symbol.name.c_str()));
    // A "Main" block, matched regardless of case, is dropped when other blocks exist; as the only
    // block it is named after the drawing's file title.
    if (MbsCompareNoCase(symbol.name.c_str(), kMainBlockName) == 0) {
      if (blockCount > 1) return std::nullopt;
      symbol.name = DrawingFileTitle(drawingPath);
    }
    document->SetCurrentBlock(blockIndex);
  } else {
    symbol.name = DrawingFileTitle(drawingPath);
    document->GetDrawingWidth(&symbol.width);
    document->GetDrawingHeight(&symbol.height);
  }

  std::unique_ptr<std::remove_pointer_t<HBRUSH>, BrushDeleter> background(
      CreateSolidBrush(kBackground));
  RenderPicture(document, display, referenceDC, documentType, background.get(), observer, &symbol);
  RenderThumbnail(document, display, background.get(), &symbol);
  return symbol;
}
