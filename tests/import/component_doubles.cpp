/*
 * Implements the four drawing-component doubles and the factories that hand them out.
 * DoubleComponents first points the shared theScenario at the test's scenario. It then registers
 * one ScenarioFactory per class id, plus a ProgID for every class except the document. Each
 * factory logs its creation and fails it when the scenario's flag says so. The doubles answer from
 * the scenario, add each call to its log through Log, which also calls onCall, and log their
 * release when their last reference goes. Because theScenario is shared, a later DoubleComponents
 * redirects every double to its own scenario.
 */
#include "tests/import/component_doubles.h"

#include <algorithm>

#include "platform/com/com_object.h"
#include "platform/gdi/gdi.h"
#include "platform/win/codepage.h"

namespace {

// Set by DoubleComponents and not cleared here; doubles and factories read it at call time, not at
// creation.
Scenario* theScenario = nullptr;

void Log(const std::string& entry) {
  // onCall runs after the entry is in the log, so a hook sees it there with IndexOf.
  theScenario->log.push_back(entry);
  if (theScenario->onCall) theScenario->onCall(entry);
}

// Every double logs its release when its last reference goes.
template <typename Interface>
class LoggedObject : public ComObject<Interface> {
 public:
  explicit LoggedObject(const char* what) : what_(what) {}
  // Release is logged from the destructor, so the entry appears only when the last reference is
  // gone, which is what the order test checks.
  ~LoggedObject() override { Log(std::string("release ") + what_); }

 private:
  const char* what_;
};

class FakeLoadSettings final : public LoggedObject<IDrawingLoadSettings> {
 public:
  FakeLoadSettings() : LoggedObject("load settings") {}
  HRESULT SetLoadOption(LONG option, LONG value) override {
    Log("SetLoadOption(" + std::to_string(option) + "," + std::to_string(value) + ")");
    return S_OK;
  }
};

class FakeEngine final : public LoggedObject<IDrawingEngine> {
 public:
  FakeEngine() : LoggedObject("engine") {}
  HRESULT SetFiltersKey(LONG hive, BSTR key) override {
    Log("SetFiltersKey(" + std::to_string(hive) + "," + WideToAnsi(key) + ")");
    return S_OK;
  }
  HRESULT SetLoadSettings(IDrawingLoadSettings* settings) override {
    // A null settings object is logged differently, so a test can tell a null hand-over from a
    // missing call.
    Log(settings ? "SetLoadSettings" : "SetLoadSettings(null)");
    return S_OK;
  }
};

class FakeDocument;

class FakeDisplay final : public LoggedObject<IDrawingDisplay> {
 public:
  FakeDisplay() : LoggedObject("display") {}
  HRESULT DrawDocument(HDC dc, IDrawingDocument* document, double, LONG x, LONG y, LONG width,
                       LONG height, double, double, double scaleX, double scaleY) override;
  HRESULT SetViewOptionA(LONG v) override { return Option('A', v); }
  HRESULT SetViewOptionB(LONG v) override { return Option('B', v); }
  HRESULT SetViewOptionC(LONG v) override { return Option('C', v); }
  HRESULT SetViewOptionD(LONG v) override { return Option('D', v); }
  HRESULT SetViewOptionE(LONG v) override { return Option('E', v); }
  HRESULT SetViewOptionF(LONG v) override { return Option('F', v); }
  HRESULT SetViewOptionG(LONG v) override { return Option('G', v); }
  HRESULT SetViewOptionH(LONG v) override { return Option('H', v); }

 private:
  HRESULT Option(char which, LONG value) {
    Log(std::string("SetViewOption") + which + "(" + std::to_string(value) + ")");
    return S_OK;
  }
};

class FakeDocument final : public LoggedObject<IDrawingDocument> {
 public:
  FakeDocument() : LoggedObject("document") {}
  // Stays -1 until SetCurrentBlock; DrawDocument records it as the block being drawn.
  LONG currentBlock = -1;

  HRESULT OpenDrawing(BSTR path) override {
    Log("OpenDrawing");
    theScenario->openedPath = path ? std::u16string(path) : u"";
    return theScenario->openResult;
  }
  HRESULT CloseDrawing() override {
    Log("CloseDrawing");
    return S_OK;
  }
  HRESULT GetDocumentType(LONG* type) override {
    *type = theScenario->documentType;
    return S_OK;
  }
  HRESULT GetDrawingWidth(double* width) override {
    *width = theScenario->drawingWidth;
    return S_OK;
  }
  HRESULT GetDrawingHeight(double* height) override {
    *height = theScenario->drawingHeight;
    return S_OK;
  }
  HRESULT GetBlockCount(LONG* count) override {
    *count = theScenario->reportedBlockCount >= 0 ? theScenario->reportedBlockCount
                                                  : static_cast<LONG>(theScenario->blocks.size());
    return S_OK;
  }
  HRESULT GetBlockInfo(LONG index, BSTR* name, LONG, LONG, LONG*, double* width, double* height,
                       LONG*) override {
    Log("GetBlockInfo(" + std::to_string(index) + ")");
    if (index < 0 || index >= static_cast<LONG>(theScenario->blocks.size())) return E_INVALIDARG;
    const FakeBlock& block = theScenario->blocks[index];
    *name = SysAllocStringLen(block.name.data(), static_cast<UINT>(block.name.size()));
    *width = block.width;
    *height = block.height;
    return S_OK;
  }
  HRESULT GetUnitFactor(double* toMillimetres, double* toInches, double* toMetres) override {
    Log("GetUnitFactor");
    *toMillimetres = theScenario->unitFactor;
    *toInches = 0;
    *toMetres = 0;
    return S_OK;
  }
  HRESULT SetBlockMode(LONG mode) override {
    Log("SetBlockMode(" + std::to_string(mode) + ")");
    return S_OK;
  }
  HRESULT SetCurrentBlock(LONG index) override {
    Log("SetCurrentBlock(" + std::to_string(index) + ")");
    currentBlock = index;
    return S_OK;
  }
};

HRESULT FakeDisplay::DrawDocument(HDC dc, IDrawingDocument* document, double, LONG x, LONG y,
                                  LONG width, LONG height, double, double, double scaleX,
                                  double scaleY) {
  auto* fake = static_cast<FakeDocument*>(document);
  // Records whether the target is an enhanced-metafile DC, so tests can tell metafile drawing from
  // drawing into any other DC.
  theScenario->draws.push_back({fake->currentBlock, GetObjectType(dc) == OBJ_ENHMETADC, x, y, width,
                                height, scaleX, scaleY});
  // A black box over the whole rectangle, so the pixels show what was drawn.
  HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Rectangle(dc, x, y, x + width, y + height);
  // The previous brush is put back so the caller's DC is left as it was.
  SelectObject(dc, old);
  return S_OK;
}

// A factory that logs the creation and fails it when the scenario says so.
template <typename T>
class ScenarioFactory final : public ComObject<IClassFactory> {
 public:
  ScenarioFactory(const char* what, bool Scenario::*fails) : what_(what), fails_(fails) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    *object = nullptr;
    Log(std::string("create ") + what_);
    // A pointer to member lets one factory class serve all four flags. The flag is read at
    // creation, so a test may set it after the doubles are registered.
    if (theScenario->*fails_) return E_FAIL;
    // A successful creation is passed on to ClassFactory<T>; this factory adds only the creation
    // log and the failure.
    return ClassFactory<T>().CreateInstance(outer, iid, object);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  const char* what_;
  bool Scenario::*fails_;
};

template <typename T>
ComPtr<IClassFactory> Factory(const char* what, bool Scenario::*fails, const char16_t* progId,
                              REFCLSID clsid) {
  // A null ProgID skips registration; the document double is registered without one.
  if (progId != nullptr) RegisterProgID(progId, clsid);
  return ComPtr<IClassFactory>(new ScenarioFactory<T>(what, fails));
}

}  // namespace

int Scenario::Count(const std::string& entry) const {
  // Counts whole-entry matches only, so Logged needs the full text, arguments included.
  return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

int Scenario::IndexOf(const std::string& entry) const {
  auto found = std::find(log.begin(), log.end(), entry);
  return found == log.end() ? -1 : static_cast<int>(found - log.begin());
}

// The comma expression sets theScenario before the first factory is made, so it is in place before
// any double can be created.
DoubleComponents::DoubleComponents(Scenario* scenario)
    : engine_(
          (theScenario = scenario, CLSID_DrawingEngine),
          Factory<FakeEngine>("engine", &Scenario::engineFails, kEngineProgId, CLSID_DrawingEngine)
              .Get()),
      display_(CLSID_DrawingDisplay, Factory<FakeDisplay>("display", &Scenario::displayFails,
                                                          kDisplayProgId, CLSID_DrawingDisplay)
                                         .Get()),
      loadSettings_(CLSID_DrawingLoadSettings,
                    Factory<FakeLoadSettings>("load settings", &Scenario::loadSettingsFail,
                                              kLoadSettingsProgId, CLSID_DrawingLoadSettings)
                        .Get()),
      document_(CLSID_DrawingDocument, Factory<FakeDocument>("document", &Scenario::documentFails,
                                                             nullptr, CLSID_DrawingDocument)
                                           .Get()) {}

DoubleComponents::~DoubleComponents() = default;
