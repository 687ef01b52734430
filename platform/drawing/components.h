// The four drawing components behind drawing_interfaces.h.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/drawing/drawing_interfaces.h"
#include "platform/drawing/drawing_model.h"
#include "platform/drawing/file_bytes.h"
#include "platform/drawing/walker.h"

namespace drawing {

// Load options are recorded for the drawings the engine loads. This engine reads only DXF and
// reads it whole, so option 2 (read the block table) and 12 (extents from the geometry, not
// the header) are what it always does; others have no effect.
class LoadSettings final : public ComObject<IDrawingLoadSettings> {
 public:
  HRESULT SetLoadOption(LONG option, LONG value) override;
  const std::map<LONG, LONG>& options() const { return options_; }

 private:
  std::map<LONG, LONG> options_;
};

// The engine keeps what it is told: the profile key of its file filters (hive 0: the current
// user) and the load settings. It reads DXF whatever the filters say.
class Engine final : public ComObject<IDrawingEngine> {
 public:
  HRESULT SetFiltersKey(LONG hive, BSTR key) override;
  HRESULT SetLoadSettings(IDrawingLoadSettings* settings) override;
  LONG filtersHive() const { return filtersHive_; }
  const std::u16string& filtersKey() const { return filtersKey_; }
  IDrawingLoadSettings* loadSettings() const { return settings_.Get(); }

 private:
  LONG filtersHive_ = 0;
  std::u16string filtersKey_;
  ComPtr<IDrawingLoadSettings> settings_;
};

// A drawing, DXF or DWG (converted to DXF first): block 0 is the model space ("Main"), then the
// named blocks in file order.
class Document final : public ComObject<IDrawingDocument> {
 public:
  HRESULT OpenDrawing(BSTR path) override;
  HRESULT CloseDrawing() override;
  HRESULT GetDocumentType(LONG* type) override;
  HRESULT GetDrawingWidth(double* width) override;
  HRESULT GetDrawingHeight(double* height) override;
  HRESULT GetBlockCount(LONG* count) override;
  HRESULT GetBlockInfo(LONG index, BSTR* name, LONG reserved1, LONG reserved2, LONG* entityCount,
                       double* width, double* height, LONG* flags) override;
  HRESULT GetUnitFactor(double* toMillimetres, double* toInches, double* toMetres) override;
  HRESULT SetBlockMode(LONG mode) override;
  HRESULT SetCurrentBlock(LONG index) override;

  // Opens DXF from bytes already in memory (what OpenDrawing does once it has read the file).
  HRESULT OpenBytes(std::string_view bytes);
  // What DrawDocument draws: the current block in block mode, else the model space; null
  // when nothing is open.
  const Block* BlockToDraw() const;
  const Drawing* drawing() const { return drawing_.get(); }
  const Extents& ExtentsOf(const Block* block);

  // The limits of one walk of the open drawing, within what all its walks may still spend
  // together, and what a walk spent: a file of many blocks that each use up a walk's budget
  // must not take hours. Once it is spent, what is left undrawn is blank.
  WalkLimits WalkBudget() const;
  void Spend(const WalkCost& cost);
  // What the walks of the next drawing opened may spend together.
  void SetWorkBudgetForTesting(const WalkLimits& total) { workBudget_ = total; }

 private:
  const Block* BlockAt(LONG index) const;
  HRESULT Adopt(std::unique_ptr<Drawing> drawing);
  // *out = value() when a drawing is open, else T{} and E_UNEXPECTED.
  template <typename T, typename Value>
  HRESULT Report(T* out, Value value);

  std::unique_ptr<Drawing> drawing_;
  std::map<const Block*, Extents> extents_;
  WalkLimits workBudget_ = DefaultWorkBudget();
  WalkLimits workLeft_;

  static WalkLimits DefaultWorkBudget();
  bool blockMode_ = false;
  LONG current_ = 0;
};

class Display final : public ComObject<IDrawingDisplay> {
 public:
  HRESULT DrawDocument(HDC dc, IDrawingDocument* document, double rotation, LONG x, LONG y,
                       LONG width, LONG height, double panX, double panY, double scaleX,
                       double scaleY) override;
  HRESULT SetViewOptionA(LONG value) override;
  HRESULT SetViewOptionB(LONG value) override;
  HRESULT SetViewOptionC(LONG value) override;
  HRESULT SetViewOptionD(LONG value) override;
  HRESULT SetViewOptionE(LONG value) override;
  HRESULT SetViewOptionF(LONG value) override;
  HRESULT SetViewOptionG(LONG value) override;
  HRESULT SetViewOptionH(LONG value) override;
  const ViewOptions& options() const { return options_; }

 private:
  ViewOptions options_;
};

}  // namespace drawing
