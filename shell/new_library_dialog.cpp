/*
 * Runs the new-library dialog: the user gives a drawing file, a description and a library name,
 * and a name is proposed when the name field gains focus. OnOK checks the fields, that both paths
 * have an ANSI form, and asks before replacing an existing file, then generates the library while
 * NewLibraryProgress passes counts and preview pictures back to the dialog. The library folder
 * comes from a callback read in OnInitDialog. OK closes the dialog only when generation succeeds.
 */
#include "shell/new_library_dialog.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <filesystem>
#include <string>

#include "import/library_generation.h"
#include "platform/gdi/qt_dc.h"
#include "platform/toolkit/ansi_text.h"
#include "platform/toolkit/data_exchange.h"
#include "platform/toolkit/wait_cursor.h"
#include "platform/win/host_path.h"
#include "resources/resource_ids.h"

namespace {

constexpr char kDrawingTitle[] = "Select Drawing File";
// DXF is read as well as DWG: its own entry after the DWG one, so those drawings are listed too.
constexpr char kDrawingFilter[] =
    "AutoCAD Drawings (*.dwg)|*.dwg|Drawing Exchange Files (*.dxf)|*.dxf|All Files (*.*)|*.*||";

}  // namespace

// Passes the generator's progress calls to the dialog; it does not own the dialog and lives on
// OnOK's stack only for the run.
class NewLibraryProgress : public GenerationProgress {
 public:
  explicit NewLibraryProgress(CNewLibrary* dialog) : dialog_(dialog) {}
  void ShowCounts(LONG total, LONG processed) override { dialog_->ShowCounts(total, processed); }
  void ShowPicture(HENHMETAFILE picture, HBRUSH background) override {
    dialog_->ShowPicture(picture, background);
  }

 private:
  CNewLibrary* dialog_;
};

CNewLibrary::CNewLibrary(QWidget* parent, std::function<std::string()> applicationFolder)
    : CDialog(IDD_NEW_LIBRARY, parent), applicationFolder_(std::move(applicationFolder)) {
  MapNotify(IDC_LIBRARY_NAME, EN_SETFOCUS, [this] { OnNameSetFocus(); });
}

CNewLibrary::~CNewLibrary() = default;

void CNewLibrary::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_DRAWING_FILE, drawingPath);
  DDX_Text(pDX, IDC_LIBRARY_DESCRIPTION, description);
  DDX_Text(pDX, IDC_LIBRARY_NAME, libraryName);
  // The counts are exchanged as text; ShowCounts sets these strings and pushes them to the
  // controls.
  DDX_Text(pDX, IDC_TOTAL_SYMBOLS, totalText);
  DDX_Text(pDX, IDC_PROCESSED_SYMBOLS, processedText);
  DDX_GetFilenameControl(pDX, IDC_DRAWING_FILE, fileControl, 0, kDrawingTitle, kDrawingFilter);
}

BOOL CNewLibrary::OnInitDialog() {
  CDialog::OnInitDialog();
  // An empty callback leaves libraryFolder as it was.
  if (applicationFolder_) libraryFolder = applicationFolder_();
  return TRUE;
}

void CNewLibrary::OnNameSetFocus() {
  // The controls are read first, so the proposal sees the current drawing path and description;
  // the controls are rewritten only when a name was proposed.
  UpdateData(TRUE);
  if (ProposeLibraryName(libraryFolder, {drawingPath, description, libraryName}, &libraryName))
    UpdateData(FALSE);
}

void CNewLibrary::OnOK() {
  UpdateData(TRUE);
  NewLibraryFields fields{drawingPath, description, libraryName};
  // A non-null message names the field that failed; the dialog stays open for correction.
  if (const char* message = CheckNewLibraryFields(fields)) {
    AfxMessageBox(message, MB_OK);
    return;
  }
  // A name the code page can't spell has no path: its "?" form would reach another file.
  if (!HasAnsiForm(ControlText(GetDlgItem(IDC_DRAWING_FILE)))) {
    AfxMessageBox("File not found", MB_OK);
    return;
  }
  if (!HasAnsiForm(ControlText(GetDlgItem(IDC_LIBRARY_NAME)))) {
    AfxMessageBox("Can't create library", MB_OK);
    return;
  }
  // The run replaces the file of that name: a library kept there goes only when the user says so.
  const std::string path = NewLibraryPath(fields);
  std::error_code error;
  // The error_code form returns false instead of throwing when the check fails, and then no
  // question is asked.
  if (std::filesystem::exists(HostPath(path), error)) {
    const std::string question = path + " already exists.\nDo you want to replace it?";
    // Any answer but Yes keeps the dialog open without generating.
    if (AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  }
  NewLibraryProgress progress(this);
  bool generated;
  {
    // The wait cursor lasts only for the generation, so it is gone before the dialog closes or
    // stays open.
    CWaitCursor wait;
    generated = GenerateSymbolLibrary(fields, &progress);
  }
  // A failed generation leaves the dialog open; no message is shown here.
  if (generated) CDialog::OnOK();
}

void CNewLibrary::ShowCounts(long total, long processed) {
  totalText = std::to_string(total);
  processedText = std::to_string(processed);
  // Writes every exchanged member to its control; the other members still hold what OnOK read, so
  // the edit fields keep their text.
  UpdateData(FALSE);
  // Each count control is repainted at once, because the generation holds the thread until it
  // ends.
  for (int id : {IDC_TOTAL_SYMBOLS, IDC_PROCESSED_SYMBOLS})
    if (QWidget* item = GetDlgItem(id)) item->repaint();
  // The counts reach the screen block by block; no input is taken until the run ends.
  CWaitCursor::Breathe();
}

void CNewLibrary::ShowPicture(HENHMETAFILE picture, HBRUSH background) {
  auto* frame = qobject_cast<QFrame*>(GetDlgItem(IDC_GENERATION_PREVIEW));
  if (frame == nullptr) return;
  QRect client = frame->contentsRect();
  if (client.isEmpty()) return;
  // The label is created on the first picture and reused for every later one.
  if (preview_ == nullptr) preview_ = new QLabel(frame);
  preview_->setGeometry(client);

  // The metafile is played onto an off-screen image through a painter DC, on top of the filled
  // background, and only the finished image reaches the label.
  QImage image(client.size(), QImage::Format_RGB32);
  QPainter painter(&image);
  HDC dc = CreatePainterDC(&painter);
  RECT rect{0, 0, client.width(), client.height()};
  FillRect(dc, &rect, background);
  PlayEnhMetaFile(dc, picture, &rect);
  // The DC is deleted before the painter ends, so nothing draws on the image after that.
  DeleteDC(dc);
  painter.end();
  preview_->setPixmap(QPixmap::fromImage(image));
  preview_->show();
  preview_->repaint();
}
