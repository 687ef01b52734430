// The drawing components' published interfaces: an engine, a display that renders a document
// into a device context, load settings, and the document itself (a drawing with its blocks).
// Every method returns an HRESULT; BSTR arguments belong to the caller, a BSTR returned belongs
// to the caller too.
#pragma once

#include "platform/com/bstr.h"
#include "platform/gdi/gdi.h"
#include "platform/win/unknown.h"

// What OpenDrawing returns when the drawing needs a converter that is not installed (node or the
// DWG converter missing), as opposed to a drawing that doesn't open.
inline constexpr HRESULT kDrawingConverterMissing = MakeHresult(0x8007007E);

inline constexpr char16_t kEngineProgId[] = u"DaDudAde.KvEngine";
inline constexpr char16_t kDisplayProgId[] = u"RiZizuZez.KvDisplay";
inline constexpr char16_t kLoadSettingsProgId[] = u"RoZozoreVer.KvLoadSettings";

// {0A562321-486E-4407-92CB-C86C8116E421}
constexpr IID IID_IDrawingEngine{
    0x0A562321, 0x486E, 0x4407, {0x92, 0xCB, 0xC8, 0x6C, 0x81, 0x16, 0xE4, 0x21}};
// {43ECBE21-4861-49B6-B777-64FACE68D290}
constexpr IID IID_IDrawingLoadSettings{
    0x43ECBE21, 0x4861, 0x49B6, {0xB7, 0x77, 0x64, 0xFA, 0xCE, 0x68, 0xD2, 0x90}};
// {1040A3DE-5F68-4AF2-8CBF-A94BAE9DBC47}
constexpr IID IID_IDrawingDisplay{
    0x1040A3DE, 0x5F68, 0x4AF2, {0x8C, 0xBF, 0xA9, 0x4B, 0xAE, 0x9D, 0xBC, 0x47}};
// {796B8EB5-5CFD-480F-A2C7-29A3DF6A8670}
constexpr IID IID_IDrawingDocument{
    0x796B8EB5, 0x5CFD, 0x480F, {0xA2, 0xC7, 0x29, 0xA3, 0xDF, 0x6A, 0x86, 0x70}};

// {E071FB22-9859-4D78-B888-F817F0C5D0EE}: the document is created by CLSID.
constexpr CLSID CLSID_DrawingDocument{
    0xE071FB22, 0x9859, 0x4D78, {0xB8, 0x88, 0xF8, 0x17, 0xF0, 0xC5, 0xD0, 0xEE}};
// The other three are found through their ProgIDs.
// {B24492CE-5A63-444B-8BA4-AE5E593B9BBA}
constexpr CLSID CLSID_DrawingEngine{
    0xB24492CE, 0x5A63, 0x444B, {0x8B, 0xA4, 0xAE, 0x5E, 0x59, 0x3B, 0x9B, 0xBA}};
// {425AF917-FD85-40DC-885D-F5F393679E9E}
constexpr CLSID CLSID_DrawingDisplay{
    0x425AF917, 0xFD85, 0x40DC, {0x88, 0x5D, 0xF5, 0xF3, 0x93, 0x67, 0x9E, 0x9E}};
// {A807555E-D812-448F-B974-D3A64233D2AE}
constexpr CLSID CLSID_DrawingLoadSettings{
    0xA807555E, 0xD812, 0x448F, {0xB9, 0x74, 0xD3, 0xA6, 0x42, 0x33, 0xD2, 0xAE}};

class IDrawingDocument;

class IDrawingLoadSettings : public IUnknown {
 public:
  static const IID& Iid() { return IID_IDrawingLoadSettings; }
  virtual HRESULT SetLoadOption(LONG option, LONG value) = 0;

 protected:
  ~IDrawingLoadSettings() = default;
};

class IDrawingEngine : public IUnknown {
 public:
  static const IID& Iid() { return IID_IDrawingEngine; }
  // hive 0 is the current user's profile; key names where the file filters are kept.
  virtual HRESULT SetFiltersKey(LONG hive, BSTR key) = 0;
  virtual HRESULT SetLoadSettings(IDrawingLoadSettings* settings) = 0;

 protected:
  ~IDrawingEngine() = default;
};

class IDrawingDisplay : public IUnknown {
 public:
  static const IID& Iid() { return IID_IDrawingDisplay; }
  // Draws the document's current block (the whole drawing outside block mode) so that its
  // extents times the scale land in the rectangle (x, y, width, height) of dc, y pointing down.
  // rotation turns the drawing (degrees, counter-clockwise) about the centre of its extents;
  // panX and panY move the view by that many drawing units.
  virtual HRESULT DrawDocument(HDC dc, IDrawingDocument* document, double rotation, LONG x, LONG y,
                               LONG width, LONG height, double panX, double panY, double scaleX,
                               double scaleY) = 0;
  virtual HRESULT SetViewOptionA(LONG value) = 0;
  virtual HRESULT SetViewOptionB(LONG value) = 0;
  virtual HRESULT SetViewOptionC(LONG value) = 0;
  virtual HRESULT SetViewOptionD(LONG value) = 0;
  virtual HRESULT SetViewOptionE(LONG value) = 0;
  virtual HRESULT SetViewOptionF(LONG value) = 0;
  virtual HRESULT SetViewOptionG(LONG value) = 0;
  virtual HRESULT SetViewOptionH(LONG value) = 0;

 protected:
  ~IDrawingDisplay() = default;
};

class IDrawingDocument : public IUnknown {
 public:
  static const IID& Iid() { return IID_IDrawingDocument; }
  // A negative result when the file is missing, unreadable or not a drawing.
  virtual HRESULT OpenDrawing(BSTR path) = 0;
  virtual HRESULT CloseDrawing() = 0;
  // 4: made of blocks (every drawing read here is).
  virtual HRESULT GetDocumentType(LONG* type) = 0;
  // Extents of the whole drawing (the model space) in drawing units.
  virtual HRESULT GetDrawingWidth(double* width) = 0;
  virtual HRESULT GetDrawingHeight(double* height) = 0;
  // Block 0 is the model space, named "Main"; the drawing's named blocks follow.
  virtual HRESULT GetBlockCount(LONG* count) = 0;
  virtual HRESULT GetBlockInfo(LONG index, BSTR* name, LONG reserved1, LONG reserved2,
                               LONG* entityCount, double* width, double* height, LONG* flags) = 0;
  // Factors from the drawing unit to millimetres, inches and metres (1, 1/25.4 and 0.001
  // for a unitless drawing, whose unit counts as a millimetre).
  virtual HRESULT GetUnitFactor(double* toMillimetres, double* toInches, double* toMetres) = 0;
  // 1: DrawDocument draws the current block; 0: the whole drawing.
  virtual HRESULT SetBlockMode(LONG mode) = 0;
  virtual HRESULT SetCurrentBlock(LONG index) = 0;

 protected:
  ~IDrawingDocument() = default;
};

// Registers the four components under their CLSIDs and ProgIDs (once per process; later calls
// do nothing). Doubles registered afterwards through CoRegisterClassObject take precedence.
HRESULT RegisterDrawingComponents();
