/*
 * Binds the dialog's controls to its public members and moves them between the store and the
 * controls. LoadFields copies the current symbol into the members and controls; ApplyFields takes
 * the controls back, refuses a name another symbol of the library already bears, and writes every
 * field. Next, Previous and OK each apply first and do nothing more when that fails, so the user
 * stays on the symbol until the name is changed.
 */
#include "shell/symbol_properties.h"

#include "platform/gdi/gdi.h"
#include "platform/gdi/qt_dc.h"
#include "platform/toolkit/data_exchange.h"
#include "platform/win/codepage.h"
#include "resources/resource_ids.h"
#include "shell/field_text.h"
#include "shell/thumbnail_image.h"
#include "store/library_store.h"
#include "store/symlib_format.h"

CSymbolProperties::CSymbolProperties(QWidget* parent) : CDialog(IDD_SYMBOL_PROPERTIES, parent) {
  MapCommand(IDC_NEXT_SYMBOL, [this] { OnNextSymbol(); });
  MapCommand(IDC_PREVIOUS_SYMBOL, [this] { OnPreviousSymbol(); });
}

void CSymbolProperties::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_DESCRIPTION, description);
  DDX_Text(pDX, IDC_HYPERLINK, hyperlink);
  DDX_Text(pDX, IDC_SYMBOL_NAME, name);
  DDX_Text(pDX, IDC_PART_ID, partId);
  DDX_Check(pDX, IDC_DELETED, deleted);
  DDX_Text(pDX, IDC_SCALE, scale);
}

bool CSymbolProperties::HasSymbol() const {
  return store != nullptr && library >= 0 && library < store->GetLibraryCount() && symbol >= 0 &&
         symbol < store->GetSymbolCount(library);
}

void CSymbolProperties::LoadFields() {
  if (store == nullptr) return;
  if (HasSymbol()) {
    name = store->GetSymbolName(library, symbol);
    description = store->GetSymbolDescription(library, symbol);
    hyperlink = store->GetSymbolHyperlink(library, symbol);
    partId = store->GetSymbolPartId(library, symbol);
    deleted = store->IsSymbolDeleted(library, symbol);
    scale = store->GetSymbolScale(library, symbol);
    if (scale <= 0) scale = 1;  // no scale reads 0; a NaN stays as it is
  }
  // The thumbnail is redrawn for the symbol now shown; with no symbol the members keep their old
  // values and the controls show them again.
  InvalidateDlgItem(IDC_THUMBNAIL);
  UpdateData(FALSE);
}

BOOL CSymbolProperties::ApplyFields() {
  UpdateData(TRUE);  // a scale that is not a number has been reported; the old one stays
  // Without a symbol nothing is written, and TRUE lets OK close the dialog.
  if (!HasSymbol()) return TRUE;
  // Texts are cut to their record fields first, so the name tested is the name stored.
  std::string storedName = FitToField(name, sizeof(SymbolRecord::name));
  int count = store->GetSymbolCount(library);
  for (int i = 0; i < count; ++i) {
    if (i == symbol) continue;
    // Every other symbol's stored name is compared with MbsCompareNoCase; the symbol's own index
    // is skipped, so keeping its name unchanged passes.
    if (MbsCompareNoCase(storedName.c_str(), store->GetSymbolName(library, i)) == 0) {
      MessageBox("Symbol name must be unique!", nullptr, MB_OK);
      return FALSE;
    }
  }
  // Fields are written only after the whole library passed, so a refused name leaves the store
  // untouched.
  store->SetSymbolName(library, symbol, storedName.c_str());
  store->SetSymbolDescription(library, symbol,
                              FitToField(description, sizeof(SymbolRecord::description)).c_str());
  store->SetSymbolHyperlink(library, symbol,
                            FitToField(hyperlink, sizeof(SymbolRecord::hyperlink)).c_str());
  store->SetSymbolPartId(library, symbol, FitToField(partId, sizeof(SymbolRecord::partId)).c_str());
  store->SetSymbolDeleted(library, symbol, deleted);
  store->SetSymbolScale(library, symbol, scale);
  return TRUE;
}

BOOL CSymbolProperties::OnInitDialog() {
  CDialog::OnInitDialog();
  if (store != nullptr) LoadFields();
  return TRUE;
}

void CSymbolProperties::Step(int delta) {
  if (!ApplyFields()) return;
  // At either end the index stays: with 5 symbols, Next on symbol 4 applies the fields and reloads
  // symbol 4.
  int count = store != nullptr ? store->GetSymbolCount(library) : 0;
  if (delta > 0 && symbol < count - 1) ++symbol;
  if (delta < 0 && symbol > 0) --symbol;
  LoadFields();
}

void CSymbolProperties::OnNextSymbol() { Step(1); }

void CSymbolProperties::OnPreviousSymbol() { Step(-1); }

void CSymbolProperties::OnOK() {
  if (!ApplyFields()) return;
  CDialog::OnOK();
}

void CSymbolProperties::OnDrawItem(int id, DRAWITEMSTRUCT* drawItem) {
  if (id != IDC_THUMBNAIL) return CDialog::OnDrawItem(id, drawItem);
  // Only a full redraw paints; focus or selection changes draw nothing, and neither does a dialog
  // without a symbol.
  if ((drawItem->itemAction & ODA_DRAWENTIRE) == 0 || !HasSymbol()) return;
  int storedSize = 0;
  int rawSize = 0;
  const BYTE* stored = store->GetThumbnail(library, symbol, &storedSize, &rawSize);
  HDC dc = CreatePainterDC(drawItem->hDC);
  if (dc == nullptr) return;
  // Its result is not used: a missing or undrawable thumbnail draws nothing.
  DrawThumbnailCentred(dc, drawItem->rcItem, stored, storedSize, rawSize);
  DeleteDC(dc);
}
