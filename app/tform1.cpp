/*
 * Lays out the main window at fixed pixel places, moves its settings between the controls and the
 * settings file, and starts the density run, the import, the sweep and the result views. Button
 * clicks reach their handlers through Guarded, so an error ends in a message box instead of
 * leaving a Qt slot. The run works on the GUI thread and calls back into the window as its
 * RunHost, so clicks and closes can arrive in the middle of it; runInProgress_, closeAfterRun_ and
 * finishingClose_ put the order right. What the run leaves in runRecords_ and the runResult fields
 * lets Map recognise its file later.
 */
#include "app/tform1.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "app/app_pictures.h"
#include "app/column_combo_box.h"
#include "app/cfg_number_text.h"
#include "app/error_text.h"
#include "app/file_dialogs.h"
#include "app/file_names.h"
#include "app/form_controls.h"
#include "app/import_dialog.h"
#include "app/message_box.h"
#include "app/result_view.h"
#include "app/sweep_dialog.h"
#include "density/density_run.h"
#include "points/decimal_separator.h"
#include "points/parse_locale_number.h"
#include "points/point_file_format.h"
#include "results/result_file_reader.h"

// Not set here; the destructor clears it if it still points to the window being destroyed.
TForm1* Form1 = nullptr;

namespace {

// The places in BuildControls are absolute pixels within this size: the rightmost controls end at
// 735 (Exit: 662 + 73), which leaves a margin of 8.
constexpr int kClientWidth = 743;
constexpr int kClientHeight = 405;
// The form was laid out for an 8-point font of 11 pixels; DejaVu Sans comes with the program's
// packages everywhere.
constexpr int kFontPixelSize = 11;
// With its left edge at 634 the picture ends at 735, in line with the group box and Exit.
constexpr int kPictureSize = 101;

const char* const kReadCfgFailedMessage = "Error by read config file - use default";
const char* const kSaveCfgFailedMessage = "Error by save config file";
const char* const kNowhereForCfgMessage =
    "The settings cannot be kept: there is no home folder (HOME is not set and the user database "
    "names none) and the program's folder is not writable. The defaults are used and changes are "
    "not saved.";
const char* const kParameterRequiredMessage = "Parameter is required";
// Appended directly to the field's text, hence the leading space: "abc" gives "abc Is not a
// number".
const char* const kNotANumberSuffix = " Is not a number";

}  // namespace

// The order matters: the font is set before the controls that inherit it are made, and the
// handlers are connected before ReadCfg fills the fields. ReadCfg may return without touching the
// output field, in which case no textChanged arrives, so the state of Map is worked out once more
// at the end.
TForm1::TForm1(std::string cfgPath, QWidget* parent)
    : QWidget(parent),
      cfgPath_(std::move(cfgPath)),
      fileDialogs_(std::make_unique<QtFileDialogs>()) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Tovrel density"));
  // A fixed dialog frame with the system menu, minimise and close, and no maximise.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  QFont font(QStringLiteral("DejaVu Sans"));
  // A size in pixels, not points, keeps the text in proportion to the fixed pixel layout whatever
  // the screen's resolution.
  font.setPixelSize(kFontPixelSize);
  setFont(font);
  setFixedSize(kClientWidth, kClientHeight);

  BuildControls();
  ConnectHandlers();
  // There may be no primary screen; the window system then places the window.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  Guarded([this] { ReadCfg(); });
  UpdateMapButton();
}

// The pointer is cleared only if it is this window's, so destroying a second window leaves Form1
// as it was.
TForm1::~TForm1() {
  if (Form1 == this) {
    Form1 = nullptr;
  }
}

// The four numbers of each control are left, top, width and height, counted from its parent: those
// in GroupBox2 start at the frame's corner, not the window's. The parent owns each control, so the
// pointer fields need no delete. No handler is connected yet, so the texts set here trigger
// nothing.
void TForm1::BuildControls() {
  Label13 =
      MakeLabel(this, "Label13", "Points of calc file (x,y,point,nte, faa, pom )", 16, 19, 196, 13);
  txt_poc = MakeEdit(this, "txt_poc", " ", 17, 38, 687, 21);
  btn_poc = MakeButton(this, "btn_poc", "...", 710, 38, 25, 21);

  GroupBox2 = Place(new CaptionOnFrameGroupBox(QStringLiteral("Columns for"), this), "GroupBox2", 8,
                    75, 727, 54);
  Label11 = MakeLabel(GroupBox2, "Label11", "1.X coordinate", 6, 22, 69, 13);
  cmb_gx = MakeColumnBox(GroupBox2, "cmb_gx", true, 0, 91, 19, 41, 21);
  Label12 = MakeLabel(GroupBox2, "Label12", "2.Y coordinate", 149, 22, 69, 13);
  cmb_gy = MakeColumnBox(GroupBox2, "cmb_gy", true, 1, 235, 19, 41, 21);
  Label4 = MakeLabel(GroupBox2, "Label4", "3.Point", 294, 22, 33, 13);
  cmb_bod = MakeColumnBox(GroupBox2, "cmb_bod", false, 2, 333, 19, 41, 21);
  Label14 = MakeLabel(GroupBox2, "Label14", "NTE", 403, 22, 22, 13);
  cmb_nte = MakeColumnBox(GroupBox2, "cmb_nte", true, 3, 447, 19, 41, 21);
  Label15 = MakeLabel(GroupBox2, "Label15", "FAA", 505, 22, 20, 13);
  cmb_faa = MakeColumnBox(GroupBox2, "cmb_faa", true, 4, 547, 19, 41, 21);
  Label1 = MakeLabel(GroupBox2, "Label1", "?pom?", 616, 22, 32, 13);
  cmb_pom = MakeColumnBox(GroupBox2, "cmb_pom", false, 5, 672, 19, 43, 21);

  Label3 = MakeLabel(this, "Label3", "Inner radius for circle search [m]", 9, 155, 150, 13);
  txt_inradius = MakeEdit(this, "txt_inradius", "1000", 201, 152, 65, 21);
  txt_inradius->setToolTip(
      QStringLiteral("Search radius for point of calculation (0 means all points)"));
  Label18 = MakeLabel(this, "Label18", "Outer radius for circle search [m]", 289, 155, 152, 13);
  txt_outradius = MakeEdit(this, "txt_outradius", "5000", 481, 152, 65, 21);
  Label5 = MakeLabel(this, "Label5", "Minimum points in radius", 8, 179, 114, 13);
  txt_min = MakeEdit(this, "txt_min", "5", 200, 176, 66, 21);

  Image1 = Place(new QLabel(this), "Image1", 634, 152, kPictureSize, kPictureSize);
  Image1->setPixmap(SurveyPointPicture(kPictureSize));

  Label2 = MakeLabel(this, "Label2",
                     "Output file ( x, y, point, nte, faa, pom, p_nte, p_faa, p_pom, P_nte, P_faa, "
                     "P_pom, d, n, N )",
                     8, 256, 425, 13);
  txt_out = MakeEdit(this, "txt_out", " ", 8, 280, 696, 21);
  btn_out = MakeButton(this, "btn_out", "...", 710, 278, 24, 25);

  Label8 = MakeLabel(this, "Label8", "Calc progress", 17, 333, 64, 13);
  ProgressBar1 = Place(new QProgressBar(this), "ProgressBar1", 99, 329, 636, 17);
  // progressMax_ already has its initial 100 from the class; SetProgressMax later changes both
  // together.
  ProgressBar1->setRange(0, progressMax_);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setFocusPolicy(Qt::NoFocus);

  btn_stop = MakeButton(this, "btn_stop", "&Stop", 504, 368, 73, 25);
  // There is nothing to stop until a run enables the button through SetButtonEnabled.
  btn_stop->setEnabled(false);
  btn_calc = MakeButton(this, "btn_calc", "&Calc", 583, 368, 73, 25);
  btn_calc->setToolTip(QStringLiteral("Calc gradients"));
  btn_exit = MakeButton(this, "btn_exit", "&Exit", 662, 368, 73, 25);
  btn_exit->setToolTip(QStringLiteral("Exit program"));
  // In the free space of the button row, left of Stop, at the gap that parts the other buttons.
  btn_map = MakeButton(this, "btn_map", "&Map", 425, 368, 73, 25);
  // Right of the point file's caption, over its browse button; right of the outer radius, short
  // of the picture.
  btn_import = MakeButton(this, "btn_import", "&Import...", 640, 12, 95, 23);
  btn_sweep = MakeButton(this, "btn_sweep", "S&weep...", 553, 151, 75, 23);

  // The labels have fixed places; one whose text is wider in the font in use than the room left of
  // its control moves left, away from the control that it names, rather than run into it.
  const std::pair<QLabel*, const QWidget*> namedControls[] = {
      {Label11, cmb_gx},  {Label12, cmb_gy},     {Label4, cmb_bod},      {Label14, cmb_nte},
      {Label15, cmb_faa}, {Label1, cmb_pom},     {Label3, txt_inradius}, {Label18, txt_outradius},
      {Label5, txt_min},  {Label8, ProgressBar1}};
  for (const auto& [label, control] : namedControls) KeepLabelClearOf(label, control);

  QWidget* const tabOrder[] = {txt_poc,  btn_poc, cmb_gx,       cmb_gy,        cmb_bod,  cmb_nte,
                               cmb_faa,  cmb_pom, txt_inradius, txt_outradius, btn_calc, btn_exit,
                               btn_stop, txt_min, txt_out,      btn_out,       btn_map,
                               btn_import, btn_sweep};
  // setTabOrder links just two controls, so the chain is built pair by pair from the first; a new
  // control has to be put into the array at its place.
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
    setTabOrder(tabOrder[i - 1], tabOrder[i]);
  }
  txt_poc->setFocus();
}

// Each lambda has this as its context object, so Qt drops the connection when the window goes.
void TForm1::ConnectHandlers() {
  connect(btn_poc, &QPushButton::clicked, this, [this] { Guarded([this] { btn_pocClick(); }); });
  connect(btn_out, &QPushButton::clicked, this, [this] { Guarded([this] { btn_outClick(); }); });
  connect(btn_stop, &QPushButton::clicked, this, [this] { Guarded([this] { btn_stopClick(); }); });
  connect(btn_exit, &QPushButton::clicked, this, [this] { Guarded([this] { btn_exitClick(); }); });
  // Not wrapped in Guarded here: RunCalc guards the run itself, because its own steps after the
  // run must happen even when the run throws.
  connect(btn_calc, &QPushButton::clicked, this, [this] { RunCalc(); });
  connect(btn_map, &QPushButton::clicked, this, [this] { Guarded([this] { btn_mapClick(); }); });
  connect(btn_import, &QPushButton::clicked, this, [this] { Guarded([this] { btn_importClick(); }); });
  connect(btn_sweep, &QPushButton::clicked, this, [this] { Guarded([this] { btn_sweepClick(); }); });
  connect(txt_out, &QLineEdit::textChanged, this, [this] { UpdateMapButton(); });
  // These three fields are checked as numbers when the focus leaves them; see eventFilter.
  for (QLineEdit* edit : {txt_inradius, txt_outradius, txt_min}) {
    edit->installEventFilter(this);
  }
}

// --- Handlers ---

void TForm1::btn_exitClick() { close(); }

// Returns only when the run is over. Meanwhile the run reads the fields, moves the progress bar
// and lets clicks through by way of the RunHost methods.
void TForm1::btn_calcClick() { RunDensity(*this, db_); }

void TForm1::btn_outClick() {
  const std::optional<QString> path = fileDialogs_->ChooseResultFile(this, txt_out->text());
  if (path) {
    txt_out->setText(*path);
  }
}

void TForm1::FormClose() { WriteCfg(); }

// Accepts an empty text as little as one that does not parse, each with its own message, and then
// puts the focus back into the field. A sender that is no QLineEdit, null included, is ignored.
void TForm1::CheckNumber(QObject* sender) {
  auto* const edit = qobject_cast<QLineEdit*>(sender);
  if (edit == nullptr) {
    return;
  }
  const QString text = edit->text();
  QString message;
  if (text.isEmpty()) {
    message = QString::fromLatin1(kParameterRequiredMessage);
  } else if (!ParseLocaleNumber(text.toStdString(), UserDecimalSeparator())) {
    message = text + QLatin1String(kNotANumberSuffix);
  } else {
    return;
  }
  ShowPlainMessage(message);
  // setFocus takes the focus from the control the user went to. If that is another checked field,
  // its FocusOut would queue a second check; the flag makes eventFilter pass over it.
  restoringFocus_ = true;
  edit->setFocus();
  restoringFocus_ = false;
}

void TForm1::ReadCfg() {
  if (cfgPath_.empty()) {
    ShowPlainMessage(QString::fromLatin1(kNowhereForCfgMessage));
    return;
  }
  CfgRecord record;
  // Starts as failed, so an exception from ReadCfgFile is reported like any other failed read.
  CfgReadResult result = CfgReadResult::kFailed;
  try {
    result = ReadCfgFile(cfgPath_, record);
  } catch (const std::exception&) {
  }
  // No file yet is no error: the controls keep the defaults from BuildControls, without a message.
  if (result == CfgReadResult::kMissing) {
    return;
  }
  if (result == CfgReadResult::kFailed) {
    ShowPlainMessage(QString::fromLatin1(kReadCfgFailedMessage));
    return;
  }
  // Kept as the base on which WriteCfg builds the next record.
  cfg_ = record;
  const CfgFields fields = CfgFieldsFromRecord(cfg_, UserDecimalSeparator());
  // Invalid UTF-8 in a path field comes back with the replacement character in its place.
  txt_poc->setText(QString::fromStdString(fields.pocPath));
  txt_out->setText(QString::fromStdString(fields.outPath));
  txt_inradius->setText(QString::fromStdString(fields.inradius));
  txt_outradius->setText(QString::fromStdString(fields.outradius));
  // The order must match fields.columns as CurrentCfgFields fills it, or the columns would change
  // places from one start to the next.
  ColumnComboBox* const boxes[] = {cmb_gx, cmb_gy, cmb_bod, cmb_nte, cmb_faa, cmb_pom};
  for (std::size_t i = 0; i < std::size(boxes); ++i) {
    boxes[i]->SetItemIndex(fields.columns[i]);
  }
  txt_min->setText(QString::fromStdString(fields.minPoints));
}

void TForm1::btn_pocClick() {
  const std::optional<QString> path = fileDialogs_->ChoosePointFile(this, txt_poc->text());
  if (!path) {
    return;
  }
  txt_poc->setText(*path);
  // Choosing a point file replaces the output path too, even one typed by hand; cancelling the
  // dialog leaves both fields alone.
  txt_out->setText(QString::fromStdString(ResultPathForPointFile(txt_poc->text().toStdString())));
}

// Only sets a flag. The click gets here during a run because ProcessPendingMessages handles
// events, and the run sees the flag when it next asks StopRequested.
void TForm1::btn_stopClick() { stopRequested_ = true; }

void TForm1::btn_mapClick() {
  const QString path = txt_out->text();
  ResultTable table;
  try {
    table = ReadResultFile(path.toStdString());
  } catch (const ResultFileReadError& error) {
    // The reader's own text, as it stands.
    ShowErrorMessage(QString::fromStdString(error.what()));
    return;
  }
  const QFileInfo file(path);
  // Canonical paths make the same file match when it is typed differently, say through a link or a
  // relative path. Size and time of change must also equal those RunCalc noted, since a file
  // rewritten since may no longer match the kept records line for line.
  const bool ownRun = !runRecords_.empty() &&
                      file.canonicalFilePath() == QFileInfo(runResultPath_).canonicalFilePath() &&
                      file.size() == runResultSize_ && file.lastModified() == runResultTime_;
  // Must come before the table is moved into the shared const object below, after which it can no
  // longer be changed.
  if (ownRun) AttachRunRecords(table, runRecords_);
  ResultView* const view =
      ResultView::Show(std::make_shared<const ResultTable>(std::move(table)), path, this);
  // The run's result file carries no CRS; its point file's .prj, as the importer writes it, does.
  if (ownRun) view->UseCrsOf(runPointPath_);
  if (ownRun) view->SetRunOuterRadius(runOuterRadiusM_);
  if (sweptFieldRadius_) view->SuggestFieldRadius(*sweptFieldRadius_);
}

void TForm1::btn_importClick() {
  // An open dialog is found as a child of this window; WA_DeleteOnClose removes a closed one, so
  // the next click makes a new one.
  if (auto* open = findChild<ImportDialog*>()) {  // one import dialog: it is brought forward
    open->raise();
    open->activateWindow();
    return;
  }
  auto* dialog = new ImportDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &ImportDialog::Imported, this, [this](const QString& pointFile) {
    // Path, output path and columns are set together, so the window is ready to calculate with the
    // imported file whatever columns the previous one used.
    txt_poc->setText(pointFile);
    txt_out->setText(QString::fromStdString(ResultPathForPointFile(pointFile.toStdString())));
    ColumnComboBox* const boxes[] = {cmb_gx, cmb_gy, cmb_bod, cmb_nte, cmb_faa, cmb_pom};
    for (std::size_t i = 0; i < std::size(boxes); ++i) boxes[i]->SetItemIndex(kPointFileColumns[i]);
  });
  dialog->show();
}

void TForm1::btn_sweepClick() {
  std::string problem;
  // The fields are read first, so unusable ones are reported even while a sweep is running.
  const std::optional<RunSettings> settings = SweepDialog::SettingsOf(*this, problem);
  if (!settings) return ShowPlainMessage(QString::fromStdString(problem));
  // A sweep already running is brought forward; finished ones give way to the new one.
  for (SweepDialog* open : findChildren<SweepDialog*>(Qt::FindDirectChildrenOnly)) {
    if (open->Running()) {
      open->raise();
      open->activateWindow();
      return;
    }
    open->close();
  }
  auto* dialog = new SweepDialog(*settings, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &SweepDialog::RadiiChosen, this, [this, dialog](double inner, double outer) {
    // Written with the user's decimal separator, the one with which CheckNumber and
    // ResultLinesBegin parse these fields.
    txt_inradius->setText(QString::fromStdString(RenderCfgNumber(inner, UserDecimalSeparator())));
    txt_outradius->setText(QString::fromStdString(RenderCfgNumber(outer, UserDecimalSeparator())));
    // Remembered only when a pair is chosen; a sweep closed without a choice leaves the earlier
    // suggestion in place.
    sweptFieldRadius_ = dialog->SuggestedFieldRadius();
  });
  dialog->show();
}

void TForm1::UpdateMapButton() {
  // isFile is false for a missing file and for a folder. During a run Map stays off even if the
  // file exists, as it may be only partly written.
  btn_map->setEnabled(!runInProgress_ && QFileInfo(txt_out->text()).isFile());
}

// --- The settings file ---

CfgFields TForm1::CurrentCfgFields() const {
  CfgFields fields;
  fields.pocPath = txt_poc->text().toStdString();
  fields.outPath = txt_out->text().toStdString();
  fields.inradius = txt_inradius->text().toStdString();
  fields.outradius = txt_outradius->text().toStdString();
  fields.minPoints = txt_min->text().toStdString();
  // Same order as the boxes in ReadCfg.
  fields.columns = {cmb_gx->ItemIndex(),  cmb_gy->ItemIndex(),  cmb_bod->ItemIndex(),
                    cmb_nte->ItemIndex(), cmb_faa->ItemIndex(), cmb_pom->ItemIndex()};
  return fields;
}

void TForm1::WriteCfg() {
  if (cfgPath_.empty()) return;  // told at the start
  bool saved = false;
  try {
    // Works on a copy: cfg_ takes the new record only once it has been both filled and written, so
    // a failed save leaves the last good one.
    CfgRecord record = cfg_;
    if (FillCfgRecord(CurrentCfgFields(), UserDecimalSeparator(), record) &&
        WriteCfgFile(cfgPath_, record)) {
      cfg_ = record;
      saved = true;
    }
  } catch (const std::exception&) {
  }
  if (!saved) {
    ShowPlainMessage(QString::fromLatin1(kSaveCfgFailedMessage));
  }
}

// --- Running, closing, errors ---

void TForm1::RunCalc() {
  // Set before the run starts, so that a close arriving during it is put off by closeEvent.
  runInProgress_ = true;
  UpdateMapButton();
  runRecords_.clear();
  // ResultLinesBegin sets the path again. If the run ends before that, it stays empty, and no size
  // or time is noted below.
  runResultPath_.clear();
  Guarded([this] { btn_calcClick(); });
  if (!runResultPath_.isEmpty()) {
    // Read after the run has returned, so that size and time are those of the file as the run left
    // it.
    const QFileInfo file(runResultPath_);
    runResultSize_ = file.size();
    runResultTime_ = file.lastModified();
  }
  runInProgress_ = false;
  UpdateMapButton();
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    // Tells closeEvent that the settings were written when the user closed the window, so they are
    // not written twice.
    finishingClose_ = true;
    close();
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (finishingClose_) {
    event->accept();
    CloseResultViews();
    return;
  }
  // Guarded, so settings that cannot be saved give a message but do not keep the window open.
  Guarded([this] { FormClose(); });
  if (runInProgress_) {
    // The settings are written; the window stays until the run has finished.
    closeAfterRun_ = true;
    event->ignore();
    return;
  }
  event->accept();
  CloseResultViews();
}

void TForm1::CloseResultViews() {
  // Closing the main window ends the program, result views and all.
  for (ResultView* view : findChildren<ResultView*>(Qt::FindDirectChildrenOnly)) {
    view->close();
  }
  // The dialogs too; one with a task running closes once its task has stopped.
  for (QDialog* dialog : findChildren<ImportDialog*>(Qt::FindDirectChildrenOnly)) dialog->close();
  for (QDialog* dialog : findChildren<SweepDialog*>(Qt::FindDirectChildrenOnly)) dialog->close();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // Only watches: the event goes on to the base class in every case, so the field still handles
  // its own loss of focus.
  if (event->type() == QEvent::FocusOut && !restoringFocus_ && isVisible()) {
    // Only a move to another control of the window counts, not the window losing its focus.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      // Checked once the focus has settled: a message box must not open in the middle of a
      // focus change.
      const QPointer<QObject> field(watched);
      QMetaObject::invokeMethod(
          this,
          [this, field] {
            if (field && isVisible()) {
              Guarded([this, field] { CheckNumber(field); });
            }
          },
          Qt::QueuedConnection);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::changeEvent(QEvent* event) {
  // The output file may have come or gone while the user was in another program.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) UpdateMapButton();
  QWidget::changeEvent(event);
}

// The error is carried out of the catch block and shown afterwards, so no exception is still being
// handled while the box is up. The second try is needed because an exception leaving a noexcept
// function ends the program.
void TForm1::Guarded(const std::function<void()>& handler) noexcept {
  std::exception_ptr error;
  try {
    handler();
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    try {
      ShowErrorMessage(QString::fromStdString(ErrorBoxText(error)));
    } catch (...) {
    }
  }
}

// --- Seams ---

void TForm1::SetFileDialogs(std::unique_ptr<FileDialogs> dialogs) {
  // Takes ownership and destroys the previous dialogs. Must not be null: the browse handlers call
  // through it without a test.
  fileDialogs_ = std::move(dialogs);
}

void TForm1::SetPendingMessagesHook(std::function<void()> hook) {
  // An empty function switches the hook off, as ProcessPendingMessages tests it before the call.
  pendingMessagesHook_ = std::move(hook);
}
