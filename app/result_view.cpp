/*
 * Shows a density result as a map that can be zoomed, panned and queried by tooltip, in a window
 * with its controls. A table enters through ShowTable, which fits the controls to it; ApplyOptions
 * then turns table, controls and CRS into a picture, which the canvas paints through its data
 * window. The field and the export go through RunTask: a worker thread computes on shared constant
 * data and returns a function for the GUI thread to run. A generation number tells whether the
 * view still waits for that function. The view waits for one task at a time.
 */
#include "app/result_view.h"

#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QPointer>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>

#include "app/cfg_number_text.h"
#include "app/dialog_memory.h"
#include "app/file_dialogs.h"
#include "app/message_box.h"
#include "app/result_export.h"
#include "app/task_threads.h"
#include "points/decimal_separator.h"
#include "points/parse_locale_number.h"
#include "results/result_file_reader.h"
#include "view/picture_file.h"
#include "view/picture_layout.h"
#include "view/picture_painter.h"
#include "view/picture_text.h"

namespace {

// How near the mouse a point must be for its tooltip, in pixels.
constexpr double kPickRadius = 8;
// A saved image is at least this wide; a smaller view is scaled up.
constexpr int kMinSavedWidth = 1600;

std::optional<QString> ChooseResultToOpen(QWidget* parent, const QString& path) {
  return ChooseFileToOpen(parent, QStringLiteral("Open a result file"), path,
                          QStringLiteral("Result files (*.dat *.csv *.txt);;All files (*)"));
}

std::optional<QString> ChooseImageToSave(QWidget* parent, const QString& path) {
  return ChooseFileToSave(parent, QStringLiteral("Save image"), path,
                          QStringLiteral("PNG image (*.png);;SVG drawing (*.svg)"));
}

std::optional<QString> ChooseExport(QWidget* parent, const QString& path) {
  // The filter of the suggested name's kind comes selected.
  QString selected = path.endsWith(QStringLiteral(".csv"))   ? QStringLiteral("CSV (*.csv)")
                     : path.endsWith(QStringLiteral(".tif")) ? QStringLiteral("GeoTIFF grid (*.tif)")
                                                             : QStringLiteral("GeoPackage (*.gpkg)");
  return ChooseFileToSave(parent, QStringLiteral("Export"), path,
                          QStringLiteral("GeoPackage (*.gpkg);;CSV (*.csv);;GeoTIFF grid (*.tif)"),
                          &selected);
}

// Moves every file of `from` into `to`, each replacing the file of its name there. Returns what
// went wrong, or an empty text.
QString MoveExportedFiles(const QString& from, const QString& to) {
  // Hidden files are asked for because QDir leaves out names that start with a dot, and an export
  // may well be named so.
  for (const QFileInfo& file : QDir(from).entryInfoList(QDir::Files | QDir::Hidden)) {
    const QString target = QDir(to).filePath(file.fileName());
    std::error_code error;
    // A rename replaces the target in one step but works only within one file system, which is why
    // ExportClick makes its folder beside the target. The first failure ends the loop, and files
    // moved before it stay moved.
    std::filesystem::rename(file.absoluteFilePath().toStdString(), target.toStdString(), error);
    if (error) {
      return QStringLiteral("Error by writing file ") + target + QStringLiteral(": ") +
             QString::fromStdString(error.message());
    }
  }
  return {};
}

// "survey_tovrel.dat" gives "survey_tovrel_map.png" in the same folder.
QString SuggestedImagePath(const QString& resultPath) {
  // completeBaseName cuts at the last dot only, so "a.b.dat" suggests "a.b_map.png".
  const QFileInfo info(resultPath);
  return info.dir().filePath(info.completeBaseName() + QStringLiteral("_map.png"));
}

}  // namespace

// --- ResultCanvas ---

ResultCanvas::ResultCanvas(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setMinimumSize(600, 380);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The data window is the part of the map on show, in metres. It survives a change of colours or
// limit, but a first picture has none to keep and gets the default.
void ResultCanvas::SetPicture(ResultPicture picture, bool keepDataWindow) {
  picture_ = std::move(picture);
  if (!keepDataWindow || dataWindow_.isNull()) dataWindow_ = DefaultDataWindow(picture_);
  update();
}

// Worked out anew from the widget's present size at each call, so a resize needs no handling and
// mouse positions are converted with the same layout that painting uses.
MapTransform ResultCanvas::CurrentTransform() const {
  return MapTransform(LayOutPicture(QRectF(rect())).map, dataWindow_);
}

void ResultCanvas::ZoomAbout(const QPointF& anchor, double factor) {
  // The data point under the anchor stays under it; the window shrinks about it.
  const MapTransform transform = CurrentTransform();
  const QRectF visible = transform.VisibleData();
  const QPointF fixed = transform.ToData(anchor);
  const QPointF centre = visible.center();
  // Along one axis: with 0 to 1000 m visible, the anchor at 200 and a factor of 1.25, the centre
  // moves from 500 to 200 + 300 / 1.25 = 440 and the width becomes 800. The window is then 40 to
  // 840, and 200 still lies a fifth of the way in.
  const QPointF newCentre = fixed + (centre - fixed) / factor;
  const QSizeF newSize = visible.size() / factor;
  dataWindow_ = QRectF(newCentre - QPointF(newSize.width() / 2, newSize.height() / 2), newSize);
  update();
}

void ResultCanvas::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawResultPicture(painter, QRectF(rect()), picture_, dataWindow_);
}

// Tooltips are answered here because QWidget has no handler of their own for them. With no point
// within reach, the old tip is hidden, so that it does not stay up beside empty map.
bool ResultCanvas::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const auto index = PointAt(picture_, CurrentTransform(), help->pos(), kPickRadius);
    if (index && picture_.table) {
      QToolTip::showText(help->globalPos(),
                         QString::fromStdString(PointDescription(picture_.table->records[*index],
                                                                 picture_.table->hasSe)),
                         this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void ResultCanvas::wheelEvent(QWheelEvent* event) {
  // A wheel notch reports 120 units, so one notch forward zooms by 1.25 and one back by 0.8. Finer
  // devices send fractions: 60 units give about 1.12. A purely horizontal scroll gives 0 and is
  // left alone.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  if (!CurrentTransform().Frame().contains(event->position())) return;
  ZoomAbout(event->position(), std::pow(1.25, steps));
  event->accept();
}

void ResultCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && CurrentTransform().Frame().contains(event->position())) {
    // Holding a position is also what marks a drag as under way. One that starts outside the map's
    // frame is never begun, so the later moves and the release do nothing.
    dragFrom_ = event->position();
    setCursor(Qt::ClosedHandCursor);
  }
}

void ResultCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_) return;
  // Pixels become metres by dividing by the scale: at 0.5 pixels per metre, a move of 50 pixels to
  // the right shifts the window by -100 m in x.
  const double scale = CurrentTransform().PixelsPerMetre();
  const QPointF moved = event->position() - *dragFrom_;
  // The map follows the mouse: y grows upwards on the map, downwards on the screen.
  dataWindow_.translate(-moved.x() / scale, moved.y() / scale);
  // The start moves along with the mouse, so the next event adds just its own distance and not the
  // whole drag again.
  dragFrom_ = event->position();
  update();
}

void ResultCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dragFrom_) {
    dragFrom_.reset();
    unsetCursor();
  }
}

void ResultCanvas::mouseDoubleClickEvent(QMouseEvent* /*event*/) {
  dataWindow_ = DefaultDataWindow(picture_);
  update();
}

// --- ResultView ---

ResultView::ResultView(std::shared_ptr<const ResultTable> table, const QString& path,
                       QWidget* parent)
    : QWidget(parent, Qt::Window),
      chooseOpen_(ChooseResultToOpen),
      chooseSave_(ChooseImageToSave),
      chooseExport_(ChooseExport) {
  setObjectName(QStringLiteral("ResultView"));
  // Closing the window deletes the view. Pointers returned by Open and Show are dead after that,
  // and RunTask guards its own with a QPointer.
  setAttribute(Qt::WA_DeleteOnClose);

  btn_open = new QPushButton(QStringLiteral("&Open…"), this);
  btn_open->setObjectName(QStringLiteral("btn_open"));
  auto* colourLabel = new QLabel(QStringLiteral("&Colour by"), this);
  cmb_colour = new QComboBox(this);
  cmb_colour->setObjectName(QStringLiteral("cmb_colour"));
  // ShowTable may later add longer entries for the field, and the box has to widen for them.
  cmb_colour->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cmb_colour->addItems({QStringLiteral("d"), QStringLiteral("se(d)")});
  colourLabel->setBuddy(cmb_colour);
  chk_maxSe = new QCheckBox(QStringLiteral("&Leave out points with se(d) above"), this);
  chk_maxSe->setObjectName(QStringLiteral("chk_maxSe"));
  // A limit of 0.5, written with the user's decimal separator, as the field reads it.
  txt_maxSe = new QLineEdit(
      QStringLiteral("0") + QChar::fromLatin1(UserDecimalSeparator()) + QStringLiteral("5"), this);
  txt_maxSe->setObjectName(QStringLiteral("txt_maxSe"));
  txt_maxSe->setMaximumWidth(80);
  btn_save = new QPushButton(QStringLiteral("Save &image…"), this);
  btn_save->setObjectName(QStringLiteral("btn_save"));
  btn_export = new QPushButton(QStringLiteral("E&xport…"), this);
  btn_export->setObjectName(QStringLiteral("btn_export"));
  canvas = new ResultCanvas(this);
  canvas->setObjectName(QStringLiteral("canvas"));
  auto* fieldLabel = new QLabel(QStringLiteral("Field &radius [m]"), this);
  txt_fieldRadius = new QLineEdit(this);
  txt_fieldRadius->setObjectName(QStringLiteral("txt_fieldRadius"));
  txt_fieldRadius->setMaximumWidth(100);
  fieldLabel->setBuddy(txt_fieldRadius);
  {
    // The later of the last sweep's suggestion and the radius last used: both are kept here.
    const QVariant radius = DialogMemory()->value(QStringLiteral("field/radius"));
    if (radius.isValid()) {
      txt_fieldRadius->setText(
          QString::fromStdString(RenderCfgNumber(radius.toDouble(), UserDecimalSeparator())));
    }
  }
  btn_field = new QPushButton(QStringLiteral("&Field"), this);
  btn_field->setObjectName(QStringLiteral("btn_field"));
  btn_field->setToolTip(QStringLiteral(
      "The density field of the shown result and its Bouguer anomaly, as tovrel-density-cli "
      "--field-radius computes them"));
  bar_task = new QProgressBar(this);
  bar_task->setObjectName(QStringLiteral("bar_task"));
  bar_task->setRange(0, 1);
  bar_task->setValue(0);
  bar_task->setTextVisible(false);
  bar_task->setMaximumWidth(160);
  btn_taskStop = new QPushButton(QStringLiteral("S&top"), this);
  btn_taskStop->setObjectName(QStringLiteral("btn_taskStop"));
  btn_taskStop->setToolTip(QStringLiteral("Drops the field or the export being made"));
  btn_taskStop->setEnabled(false);

  auto* controls = new QHBoxLayout;
  controls->addWidget(btn_open);
  controls->addSpacing(16);
  controls->addWidget(colourLabel);
  controls->addWidget(cmb_colour);
  controls->addSpacing(16);
  controls->addWidget(chk_maxSe);
  controls->addWidget(txt_maxSe);
  controls->addStretch();
  controls->addWidget(btn_save);
  controls->addWidget(btn_export);
  auto* fieldControls = new QHBoxLayout;
  fieldControls->addWidget(fieldLabel);
  fieldControls->addWidget(txt_fieldRadius);
  fieldControls->addWidget(btn_field);
  fieldControls->addWidget(bar_task);
  fieldControls->addWidget(btn_taskStop);
  fieldControls->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addLayout(fieldControls);
  layout->addWidget(canvas, 1);

  // Wraps a handler so that a standard exception ends in an error box; Qt does not support
  // exceptions that leave a slot and travel through its event loop.
  const auto guarded = [this](void (ResultView::*handler)()) {
    return [this, handler] {
      try {
        (this->*handler)();
      } catch (const std::exception& error) {
        ShowErrorMessage(QString::fromStdString(error.what()));
      }
    };
  };
  connect(btn_open, &QPushButton::clicked, this, guarded(&ResultView::OpenClick));
  connect(btn_save, &QPushButton::clicked, this, guarded(&ResultView::SaveImageClick));
  connect(btn_export, &QPushButton::clicked, this, guarded(&ResultView::ExportClick));
  connect(cmb_colour, &QComboBox::currentIndexChanged, this, guarded(&ResultView::OptionsChanged));
  connect(chk_maxSe, &QCheckBox::toggled, this, guarded(&ResultView::OptionsChanged));
  connect(txt_maxSe, &QLineEdit::editingFinished, this, guarded(&ResultView::OptionsChanged));
  connect(btn_field, &QPushButton::clicked, this, guarded(&ResultView::FieldClick));
  connect(btn_taskStop, &QPushButton::clicked, this, guarded(&ResultView::StopTaskClick));

  resize(1280, 800);
  // Comes last because ShowTable works on the widgets made above. Its signal blockers keep the
  // connections just made from firing while it refills them.
  ShowTable(std::move(table), path);
}

ResultView::~ResultView() {
  // A task still running is let finish in the keeping of TaskThreads; what it makes is dropped.
  KeepTaskThread(std::move(taskWorker_), taskDone_);
}

// The file is read before a view is made, so an exception from the reader reaches the caller with
// no window left behind.
ResultView* ResultView::Open(const QString& path, QWidget* parent) {
  return Show(std::make_shared<const ResultTable>(ReadResultFile(path.toStdString())), path,
              parent);
}

ResultView* ResultView::Show(std::shared_ptr<const ResultTable> table, const QString& path,
                             QWidget* parent) {
  auto* view = new ResultView(std::move(table), path, parent);
  view->show();
  view->raise();
  view->activateWindow();
  return view;
}

void ResultView::UseCrsOf(const QString& dataPath) {
  // A CRS already known wins, whether from the result's own sidecar or from an earlier call. When
  // one is newly found, the picture is made again with the present zoom kept.
  if (crs_) return;
  crs_ = ShownResultCrs(dataPath.toStdString());
  if (crs_) ApplyOptions(true);
}

// Fills in the field without starting a computation or storing the radius; FieldClick stores it
// once it is used. The user's separator is written because FieldClick reads the text back with it.
void ResultView::SuggestFieldRadius(double radiusM) {
  txt_fieldRadius->setText(QString::fromStdString(RenderCfgNumber(radiusM, UserDecimalSeparator())));
}

void ResultView::ShowTable(std::shared_ptr<const ResultTable> table, const QString& path) {
  // The field or export of another file is not this one's.
  StopTaskClick();
  // Compared before path_ is overwritten. FieldClick passes path_ itself, so its table counts as
  // the same file and keeps a CRS given by UseCrsOf.
  const bool samePath = path == path_;
  table_ = std::move(table);
  path_ = path;
  std::optional<Crs> fileCrs = ShownResultCrs(path.toStdString());
  // The same file keeps the CRS it was given (UseCrsOf) when it has none of its own.
  if (fileCrs || !samePath) crs_ = std::move(fileCrs);
  setWindowTitle(QFileInfo(path).fileName() + QStringLiteral(" \u2014 Tovrel density result"));
  const bool hasSe = table_->hasSe;
  // Clearing and refilling the box would otherwise call OptionsChanged midway and draw from
  // half-set controls. The blockers last to the end of the method, so the picture is made once, by
  // the ApplyOptions call at the end.
  const QSignalBlocker blockColour(cmb_colour);
  const QSignalBlocker blockCheck(chk_maxSe);
  // The field's colourings are offered for a CSV that has the field's columns.
  const int wanted = cmb_colour->currentIndex();
  cmb_colour->clear();
  cmb_colour->addItems({QStringLiteral("d"), QStringLiteral("se(d)")});
  if (table_->hasField) {
    cmb_colour->addItems({QStringLiteral("density field"), QStringLiteral("Bouguer anomaly")});
  }
  // The chosen colouring carries over when the new table offers it. With index 2 chosen and a
  // table without a field, the box has two entries and falls back to 0.
  cmb_colour->setCurrentIndex(wanted >= 0 && wanted < cmb_colour->count() ? wanted : 0);
  if (!hasSe) {
    cmb_colour->setCurrentIndex(0);
    chk_maxSe->setChecked(false);
  }
  cmb_colour->setEnabled(hasSe);
  chk_maxSe->setEnabled(hasSe);
  txt_maxSe->setEnabled(hasSe);
  const QString tip = hasSe ? QString()
                            : QStringLiteral(
                                  "The file has no se(d): open the CSV of "
                                  "tovrel-density-cli --csv for it");
  for (QWidget* w : {static_cast<QWidget*>(cmb_colour), static_cast<QWidget*>(chk_maxSe),
                     static_cast<QWidget*>(txt_maxSe)}) {
    w->setToolTip(tip);
  }
  // A newly shown table starts from the default data window, also when it is the same file with
  // its field added.
  ApplyOptions(false);
}

void ResultView::ApplyOptions(bool keepDataWindow) {
  PictureOptions options;
  if (table_->hasSe) {
    // The order must match the entries ShowTable puts into the box, since the index alone links
    // them. A box without a selection reports -1, which gives d.
    constexpr ColourBy kByIndex[] = {ColourBy::D, ColourBy::SeD, ColourBy::Field,
                                     ColourBy::Bouguer};
    const int index = cmb_colour->currentIndex();
    options.colourBy = index >= 0 && index < 4 ? kByIndex[index] : ColourBy::D;
    if (chk_maxSe->isChecked()) {
      const auto limit =
          ParseLocaleNumber(txt_maxSe->text().trimmed().toStdString(), UserDecimalSeparator());
      // An unreadable text, a negative number and NaN all fail this test.
      if (limit && *limit >= 0) {
        options.maxSe = *limit;
      } else {
        // Unchecking would call this method again through OptionsChanged, hence the blocker. It
        // happens before the message because the box takes the focus, and an editingFinished sent
        // by that must not find the limit still on and complain a second time. The picture is then
        // made without a limit.
        const QSignalBlocker block(chk_maxSe);
        chk_maxSe->setChecked(false);
        ShowPlainMessage(txt_maxSe->text() + QStringLiteral(" Is not a number of 0 or more"));
      }
    }
  }
  ResultPicture picture =
      PrepareResultPicture(table_, QFileInfo(path_).fileName().toStdString(), options);
  picture.crs = crs_;
  canvas->SetPicture(std::move(picture), keepDataWindow);
}

void ResultView::OpenClick() {
  const std::optional<QString> path = chooseOpen_(this, path_);
  if (!path) return;
  std::shared_ptr<const ResultTable> table;
  // The new table is read in full before anything in the view changes, so a file that cannot be
  // read leaves the present result on show.
  try {
    table = std::make_shared<const ResultTable>(ReadResultFile(path->toStdString()));
  } catch (const std::exception& error) {
    ShowErrorMessage(QString::fromStdString(error.what()));
    return;
  }
  ShowTable(std::move(table), *path);
}

void ResultView::SaveImageClick() {
  const std::optional<QString> path = chooseSave_(this, SuggestedImagePath(path_));
  if (!path) return;
  QSize size = canvas->size();
  if (size.width() < kMinSavedWidth) {
    // The height grows in proportion: a view of 800 by 500 is saved as 1600 by 1000. The
    // multiplication goes first, as integer division would lose the ratio, and the lower bound of
    // 1 avoids dividing by zero.
    size = QSize(kMinSavedWidth, size.height() * kMinSavedWidth / std::max(size.width(), 1));
  }
  // The view's map, zoomed and panned as it is, at the saved image's size.
  const QString problem = SaveResultPicture(*path, canvas->Picture(), size, canvas->DataWindow());
  if (!problem.isEmpty()) ShowErrorMessage(problem);
}

void ResultView::ExportClick() {
  if (taskRunning_) return;
  const QFileInfo shown(path_);
  // The kind of file last exported comes first.
  const auto memory = DialogMemory();
  const QString suffix =
      memory->value(QStringLiteral("export/suffix"), QStringLiteral(".gpkg")).toString();
  const std::optional<QString> path =
      chooseExport_(this, shown.dir().filePath(shown.completeBaseName() + suffix));
  if (!path) return;
  const QFileInfo target(*path);
  // A name without a suffix says nothing about the kind of file and leaves the remembered one
  // alone.
  if (!target.suffix().isEmpty()) {
    memory->setValue(QStringLiteral("export/suffix"), QLatin1Char('.') + target.suffix());
  }
  // Written into a folder of its own beside the target and moved into place only when whole, so
  // that Stop, or a failure, leaves the target and its sidecars as they were.
  auto folder = std::make_shared<QTemporaryDir>(
      target.absoluteDir().filePath(QStringLiteral(".tovrel-export-XXXXXX")));
  if (!folder->isValid()) {
    ShowErrorMessage(QStringLiteral("Error by writing file ") + *path + QStringLiteral(": ") +
                     folder->errorString());
    return;
  }
  // The file bears its final name inside the folder, because the suffix selects the format and the
  // sidecars take their names from it.
  const std::string inFolder = QDir(folder->path()).filePath(target.fileName()).toStdString();
  const std::shared_ptr<const ResultTable> table = table_;
  const std::optional<Crs> crs = crs_;
  const QString targetPath = *path;
  // The thread writes into the folder, and the returned function moves the files on the GUI
  // thread. A Stop before that function runs therefore leaves the target untouched. Both functions
  // hold the folder's shared pointer: QTemporaryDir deletes the folder with the last of them,
  // along with whatever was not moved.
  RunTask([table, crs, folder, inFolder, targetPath]() -> std::function<void(ResultView&)> {
    const std::string problem = ExportResultTable(*table, inFolder, crs);
    return [problem, folder, targetPath](ResultView& /*view*/) {
      if (!problem.empty()) {
        // The names in the message are the user's, not the folder's.
        QString text = QString::fromStdString(problem);
        text.replace(QDir(folder->path()).filePath(QFileInfo(targetPath).fileName()), targetPath);
        ShowErrorMessage(text);
        return;
      }
      const QString moved = MoveExportedFiles(folder->path(), QFileInfo(targetPath).absolutePath());
      if (!moved.isEmpty()) ShowErrorMessage(moved);
    };
  });
}

void ResultView::OptionsChanged() { ApplyOptions(true); }

void ResultView::FieldClick() {
  if (taskRunning_) return;
  const QString text = txt_fieldRadius->text().trimmed();
  const auto radius = ParseLocaleNumber(text.toStdString(), UserDecimalSeparator());
  // Written as "not above 0" so that NaN is refused too; infinity passes that comparison and needs
  // the separate test.
  if (!radius || !(*radius > 0) || !std::isfinite(*radius)) {
    ShowPlainMessage(text + QStringLiteral(" Is not a field radius (a number above 0)"));
    return;
  }
  DialogMemory()->setValue(QStringLiteral("field/radius"), *radius);
  const std::shared_ptr<const ResultTable> table = table_;
  // The task gets copies of the view's values and a shared constant table, so it can go on after
  // the view has changed or closed.
  const double outer = runOuterRadiusM_;
  const double fieldRadius = *radius;
  RunTask([table, outer, fieldRadius]() -> std::function<void(ResultView&)> {
    std::shared_ptr<const ResultTable> withField;
    QString problem;
    // Caught here because the code runs on the worker thread. An empty table pointer tells the GUI
    // side that the computation failed and that the text is to be shown.
    try {
      withField = std::make_shared<const ResultTable>(WithDensityField(*table, fieldRadius, outer));
    } catch (const std::exception& error) {
      problem = QString::fromStdString(error.what());
    }
    return [withField, problem](ResultView& view) {
      if (!withField) {
        ShowErrorMessage(problem);
        return;
      }
      view.ShowTable(withField, view.path_);
      // The field's own colouring, where the view can colour at all.
      if (view.cmb_colour->isEnabled() && view.cmb_colour->count() > 2) {
        // Index 2 is the density field, present when the box has more than two entries.
        // ShowTable's blockers are gone by now, so a change of index redraws the map through
        // OptionsChanged.
        view.cmb_colour->setCurrentIndex(2);
      }
    };
  });
}

// Runs `work` on a thread and the function it returns on the GUI thread. Callers check
// taskRunning_ first. `work` must handle its own exceptions, since one that leaves a thread's
// function terminates the program, and it must not touch widgets.
void ResultView::RunTask(std::function<std::function<void(ResultView&)>()> work) {
  taskRunning_ = true;
  for (QWidget* w : {static_cast<QWidget*>(btn_field), static_cast<QWidget*>(btn_export),
                     static_cast<QWidget*>(btn_open)}) {
    w->setEnabled(false);
  }
  btn_taskStop->setEnabled(true);
  bar_task->setRange(0, 0);  // busy: neither the field nor the export tells a share done
  // The thread never touches the view: what it makes is handed over on the GUI thread, to the
  // view if it is still there and still waits for this task.
  const QPointer<ResultView> self(this);
  // The number names this task. StopTaskClick raises it, so a finished result that is already
  // queued no longer matches and is dropped.
  const int generation = ++taskGeneration_;
  auto done = std::make_shared<std::atomic<bool>>(false);
  taskDone_ = done;
  taskWorker_ = std::jthread([self, generation, done, work = std::move(work)] {
    std::function<void(ResultView&)> finish = work();
    // Posted to the application and not to the view, which may be gone by then; the QPointer is
    // tested on the GUI thread, where views are destroyed.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, generation, finish = std::move(finish)] {
          if (!self || self->taskGeneration_ != generation) return;
          // Comes before the result is used: the field's function calls ShowTable, which stops a
          // running task. With taskRunning_ already false that stop does nothing, and TaskEnded is
          // sent once, after the result is in place.
          self->EndTask();
          finish(*self);
          emit self->TaskEnded();
        },
        Qt::QueuedConnection);
    *done = true;
  });
}

void ResultView::StopTaskClick() {
  if (!taskRunning_) return;
  // Neither the field nor GDAL's writing can be cut short; the thread is let finish in the keeping
  // of TaskThreads and what it makes is dropped (an export's folder removed with it).
  ++taskGeneration_;
  // The thread is moved out before EndTask, which would otherwise join it and hold the GUI until
  // the work was done.
  KeepTaskThread(std::move(taskWorker_), taskDone_);
  EndTask();
  emit TaskEnded();
}

void ResultView::EndTask() {
  // On the normal path the worker has already queued its result and has little left to do but set
  // its done flag, so this join is short. After a stop there is no thread here to join.
  if (taskWorker_.joinable()) taskWorker_.join();
  taskRunning_ = false;
  for (QWidget* w : {static_cast<QWidget*>(btn_field), static_cast<QWidget*>(btn_export),
                     static_cast<QWidget*>(btn_open)}) {
    w->setEnabled(true);
  }
  btn_taskStop->setEnabled(false);
  bar_task->setRange(0, 1);
  bar_task->setValue(0);
}
