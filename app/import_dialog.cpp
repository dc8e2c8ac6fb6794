/*
 * Previews a station table, gathers the controls into ImportChoices and runs the import on a
 * worker thread. Loading a table leads through ShowPreview, which fills the column boxes from the
 * header; starting leads from Choices and ImportArguments to RunImportTask on the worker. Progress
 * and the outcome come back as queued calls, so the widgets and running_ are touched on the
 * dialog's thread, while stop_ is atomic because both sides use it. ImportEnded joins the worker
 * and shows the result. The controls must be built before Recall or any handler runs.
 */
#include "app/import_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <algorithm>
#include <string_view>
#include <vector>

#include "app/dialog_memory.h"
#include "app/file_dialogs.h"
#include "app/header_column_box.h"
#include "app/import_task.h"
#include "crs/crs.h"
#include "import/import_run.h"

namespace {

// The preview's rows, and how much of the table it reads for them.
constexpr std::size_t kPreviewRows = 20;
// 65536 bytes, so the cost of a preview does not grow with the table. Where lines are very long,
// fewer than kPreviewRows rows may fit.
constexpr qint64 kPreviewBytes = 1 << 16;
// The share that the importer reports once the stations are read, before the terrain effect.
constexpr int kTerrainStarts = 80;

}  // namespace

ImportDialog::ImportDialog(QWidget* parent)
    : QDialog(parent),
      chooseTable_([](QWidget* p, const QString& path) {
        return ChooseFileToOpen(
            p, QStringLiteral("Station table"), path,
            QStringLiteral("Station tables (*.csv *.txt *.tsv *.dat);;All files (*)"));
      }),
      choosePointFile_([](QWidget* p, const QString& path) {
        return ChooseFileToSave(p, QStringLiteral("Point file"), path,
                                QStringLiteral("Point files (*.txt);;All files (*)"));
      }) {
  setObjectName(QStringLiteral("ImportDialog"));
  setWindowTitle(QStringLiteral("Import a station table"));
  // Recall fills widgets that BuildControls creates. The two updates come last because a combo box
  // set to the index it already has sends no signal: with a remembered target of 0 nothing else
  // would name the CRS.
  BuildControls();
  Recall();
  UpdateCoordinateChoice();
  UpdateCrsName();
}

// worker_ is the last member declared, so it is destroyed first, and its destructor joins. Setting
// stop_ beforehand lets the import end early, while the hooks and flags the worker uses still
// exist. The worker watches stop_ and not the jthread's own stop token.
ImportDialog::~ImportDialog() { stop_ = true; }

void ImportDialog::BrowseTable() {
  if (const auto path = chooseTable_(this, txt_table->text())) LoadTable(*path);
}

void ImportDialog::LoadTable(const QString& path) {
  txt_table->setText(path);
  {
    // Going back to index 0 would fire currentIndexChanged and so ShowPreview, and the table would
    // be read twice. The block ends before the call below. A new table thus starts with the
    // separator its header shows.
    const QSignalBlocker block(cmb_separator);
    cmb_separator->setCurrentIndex(0);
  }
  ShowPreview();
}

void ImportDialog::ShowPreview() {
  const QString path = txt_table->text();
  lbl_problem->hide();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    lbl_problem->setText(QStringLiteral("cannot read ") + path + QStringLiteral(": ") +
                         file.errorString());
    lbl_problem->show();
    return;
  }
  const QByteArray start = file.read(kPreviewBytes);
  // In the order of cmb_separator's items after the first: index 2, semicolon, picks kChosen[1].
  constexpr TableDelimiter kChosen[] = {TableDelimiter::kComma, TableDelimiter::kSemicolon,
                                        TableDelimiter::kTab, TableDelimiter::kWhitespace};
  const int chosen = cmb_separator->currentIndex();
  const TablePreview preview = PreviewTable(
      std::string_view(start.constData(), static_cast<std::size_t>(start.size())), kPreviewRows,
      chosen > 0 ? std::optional<TableDelimiter>(kChosen[chosen - 1]) : std::nullopt);
  // Header names and guesses are decoded the same way, which lets Offer find the guess among the
  // items.
  const auto text = [&](const std::string& bytes) {
    return preview.utf8 ? QString::fromStdString(bytes) : QString::fromLatin1(bytes.c_str());
  };
  // With a separator chosen by hand, preview.delimiter repeats that choice and says nothing of the
  // header. Changing an item's text leaves the index alone, so this does not call ShowPreview
  // again.
  if (chosen == 0) {
    cmb_separator->setItemText(0, QStringLiteral("as the header shows (") +
                                      QString::fromLatin1(DelimiterName(preview.delimiter)) +
                                      QStringLiteral(")"));
  }
  // Each preview overwrites the decimal mark and the encoding, also after a mere change of
  // separator.
  cmb_decimal->setCurrentIndex(preview.decimalSeparator == ',' ? 1 : 0);
  cmb_encoding->setCurrentIndex(0);
  cmb_encoding->setItemText(0, preview.utf8 ? QStringLiteral("as detected (UTF-8)")
                                            : QStringLiteral("as detected (Windows-1252)"));
  if (!preview.problem.empty()) {
    lbl_problem->setText(path + QStringLiteral(": ") + QString::fromStdString(preview.problem));
    lbl_problem->show();
  }
  tbl_preview->clear();
  tbl_preview->setColumnCount(static_cast<int>(preview.header.size()));
  tbl_preview->setRowCount(static_cast<int>(preview.rows.size()));
  QStringList header;
  for (const std::string& name : preview.header) header << text(name);
  tbl_preview->setHorizontalHeaderLabels(header);
  for (std::size_t r = 0; r < preview.rows.size(); ++r) {
    // Fields beyond the header's columns are left out, and a short row leaves its last cells
    // empty: 3 fields under 5 names fill 3 cells.
    for (std::size_t c = 0; c < preview.rows[r].size() && c < preview.header.size(); ++c) {
      // The table widget takes ownership of the item.
      tbl_preview->setItem(static_cast<int>(r), static_cast<int>(c),
                           new QTableWidgetItem(text(preview.rows[r][c])));
    }
  }
  const std::pair<HeaderColumnBox*, const char*> boxes[] = {
      {cmb_lon, "lon"},       {cmb_lat, "lat"},         {cmb_x, "x"},     {cmb_y, "y"},
      {cmb_height, "height"}, {cmb_gravity, "gravity"}, {cmb_faa, "faa"}, {cmb_nte, "nte"},
      {cmb_pom, "pom"},       {cmb_station, "station"}};
  for (const auto& [box, quantity] : boxes) {
    const std::string guess = GuessColumn(preview.header, quantity);
    box->Offer(header, guess.empty() ? QString() : text(guess));
  }
  rad_xy->setChecked(cmb_lon->currentIndex() <= 0 && cmb_x->currentIndex() > 0);
  rad_lonlat->setChecked(!rad_xy->isChecked());
  const QFileInfo info(path);
  // Only the last suffix goes: "survey.v2.csv" suggests "survey.v2_points.txt" in the same
  // directory. Each preview replaces the name in the field.
  txt_pointFile->setText(
      info.dir().filePath(info.completeBaseName() + QStringLiteral("_points.txt")));
}

ImportChoices ImportDialog::Choices() const {
  ImportChoices c;
  c.table = txt_table->text().toStdString();
  c.pointFile = txt_pointFile->text().toStdString();
  c.geographic = rad_lonlat->isChecked();
  c.lon = cmb_lon->Chosen();
  c.lat = cmb_lat->Chosen();
  c.x = cmb_x->Chosen();
  c.y = cmb_y->Chosen();
  c.height = cmb_height->Chosen();
  c.gravity = cmb_gravity->Chosen();
  c.faa = cmb_faa->Chosen();
  c.nte = cmb_nte->Chosen();
  c.pom = cmb_pom->Chosen();
  c.station = cmb_station->Chosen();
  c.crsFrom = txt_crsFrom->text().trimmed().toStdString();
  // The index is the enum's value, so the items of cmb_target must keep the order of ImportTarget:
  // index 1 is kTmerc.
  c.target = static_cast<ImportTarget>(cmb_target->currentIndex());
  c.crsText = txt_crs->text().trimmed().toStdString();
  c.decimalSeparator = cmb_decimal->currentIndex() == 1 ? ',' : '.';
  // The importer's words for cmb_separator's items; the empty one makes ImportArguments leave the
  // option out. The clamp turns index -1 into 0.
  constexpr const char* kSeparators[] = {"", "comma", "semicolon", "tab", "blank"};
  c.separator = kSeparators[std::clamp(cmb_separator->currentIndex(), 0, 4)];
  // Index 0 leaves the encoding empty, so the importer detects it by itself.
  if (cmb_encoding->currentIndex() == 1) c.encoding = "utf-8";
  if (cmb_encoding->currentIndex() == 2) c.encoding = "windows-1252";
  c.missing = txt_missing->text().trimmed().toStdString();
  c.meanRepeats = cmb_repeats->currentIndex() == 1;
  c.dem = txt_dem->text().trimmed().toStdString();
  c.terrainRadius = txt_terrainRadius->text().trimmed().toStdString();
  return c;
}

void ImportDialog::UpdateCoordinateChoice() {
  const bool geographic = rad_lonlat->isChecked();
  // cmb_lat is not switched, since ImportArguments passes the latitude column with x and y too.
  cmb_lon->setEnabled(geographic);
  cmb_x->setEnabled(!geographic);
  cmb_y->setEnabled(!geographic);
  // The choices of CRS that cannot be made from these coordinates are not offered; one chosen
  // before gives way to the nearest that can.
  auto* items = qobject_cast<QStandardItemModel*>(cmb_target->model());
  for (int i = 0; i < cmb_target->count(); ++i) {
    if (QStandardItem* item = items != nullptr ? items->item(i) : nullptr) {
      item->setEnabled(TargetFits(static_cast<ImportTarget>(i), geographic));
    }
  }
  // After a change to x and y, kUtm and kTmerc become kAsTheyAre; after a change to longitude and
  // latitude, kAsTheyAre becomes kTmerc. kCrsText fits both and stays. The new index fires
  // UpdateCrsName.
  if (!TargetFits(static_cast<ImportTarget>(cmb_target->currentIndex()), geographic)) {
    cmb_target->setCurrentIndex(
        static_cast<int>(geographic ? ImportTarget::kTmerc : ImportTarget::kAsTheyAre));
  }
}

void ImportDialog::UpdateCrsName() {
  const auto target = static_cast<ImportTarget>(cmb_target->currentIndex());
  // The two updates call each other, but not without end: the target picked there fits, so the
  // nested call passes this test and writes the label.
  if (!TargetFits(target, rad_lonlat->isChecked())) {
    UpdateCoordinateChoice();  // chooses one that fits, and so names it
    return;
  }
  txt_crs->setEnabled(target == ImportTarget::kCrsText);
  QString name;
  switch (target) {
    case ImportTarget::kUtm:
      name = QStringLiteral("WGS 84 / UTM, the zone of the survey's centre (named in the report)");
      break;
    case ImportTarget::kTmerc:
      name = QStringLiteral("A transverse Mercator centred on the survey (named in the report)");
      break;
    case ImportTarget::kCrsText: {
      const std::string text = txt_crs->text().trimmed().toStdString();
      if (text.empty()) {
        name = QStringLiteral("Give an EPSG code or PROJ text");
        break;
      }
      std::string problem;
      // Runs at each change of the text, so a half-typed definition shows as unknown, with the
      // message left in `problem`, until it is complete.
      const std::optional<Crs> crs = Crs::FromDefinition(CrsDefinition(text), problem);
      name = crs ? QString::fromStdString(crs->Label())
                 : QStringLiteral("Not a CRS PROJ knows: ") + QString::fromStdString(problem);
      break;
    }
    case ImportTarget::kAsTheyAre:
      name = QStringLiteral("x and y as the table has them");
      break;
  }
  lbl_crsName->setText(name);
}

void ImportDialog::StartImport() {
  if (running_) return;
  const ImportChoices choices = Choices();
  lbl_problem->hide();
  if (choices.table.empty() || choices.pointFile.empty()) {
    lbl_problem->setText(QStringLiteral("Choose the station table and name the point file"));
    lbl_problem->show();
    return;
  }
  // Stored before the run, so the choices are kept even if the import fails or is stopped.
  Remember();
  running_ = true;
  // Must precede the thread's start: a Stop left over from the last import would end this one at
  // once.
  stop_ = false;
  btn_import->setEnabled(false);
  btn_stop->setEnabled(true);
  bar->setValue(0);
  txt_report->clear();
  const std::vector<std::string> arguments = ImportArguments(choices);
  // The worker gets copies made here, so it reads no widget, and editing the field during the run
  // does not change which file ImportEnded announces.
  const QString pointFile = txt_pointFile->text();
  const bool terrain = !choices.dem.empty();
  worker_ = std::jthread([this, arguments, pointFile, terrain] {
    ImportWatch watch;
    watch.progress = [this, terrain](int percent) {
      if (progressHook_) progressHook_(percent);
      // Called on the import's side; the queued connection moves the work on the bar to the
      // dialog's thread.
      QMetaObject::invokeMethod(
          this,
          [this, percent, terrain] {
            // The terrain effect follows the stations read and tells no share of its own: the
            // bar is busy while it runs.
            const bool busy = terrain && percent == kTerrainStarts;
            // A range from 0 to 0 makes a QProgressBar show a busy state. With a DEM, 80 sets it
            // and the next other percentage brings back 0 to 100.
            bar->setRange(0, busy ? 0 : 100);
            if (!busy) bar->setValue(percent);
          },
          Qt::QueuedConnection);
    };
    watch.stop = [this] {
      if (stopHook_) stopHook_();
      return stop_.load();
    };
    const ImportTaskOutcome outcome = RunImportTask(arguments, watch);
    const int status = outcome.status;
    const QString report = QString::fromStdString(outcome.report);
    // The worker's last act. Queued, because ImportEnded joins this very thread and could not do
    // so from inside it.
    QMetaObject::invokeMethod(
        this, [this, status, report, pointFile] { ImportEnded(status, report, pointFile); },
        Qt::QueuedConnection);
  });
}

void ImportDialog::ImportEnded(int status, const QString& report, const QString& pointFile) {
  // Assigning an empty jthread joins the old one, which has nothing left to do but return.
  worker_ = std::jthread();
  running_ = false;
  btn_import->setEnabled(true);
  btn_stop->setEnabled(false);
  // The import may end while the bar is still busy, and a value means nothing until the range is
  // restored.
  bar->setRange(0, 100);
  report_ = QString::fromStdString(DialogReport(report.toStdString()));
  lastStatus_ = status;
  txt_report->setPlainText(report_);
  if (status == kImportExitDone) {
    bar->setValue(100);
    // The CRS the point file got, by name, from the .prj the importer wrote beside it.
    try {
      // The point file is already written, so an exception here costs no more than the name: the
      // label stays as it was and Imported is still emitted.
      if (const std::optional<Crs> crs = ReadCrsSidecar(pointFile.toStdString())) {
        lbl_crsName->setText(QStringLiteral("The point file's CRS: ") +
                             QString::fromStdString(crs->Label()));
      }
    } catch (const std::exception&) {
    }
    emit Imported(pointFile);
  } else {
    bar->setValue(0);
    // A stop is the user's own doing and gets a fixed text; other failures show the line
    // ImportReason picks from the filtered report.
    lbl_problem->setText(status == kImportExitStopped
                             ? QStringLiteral("Stopped: nothing written")
                             : QString::fromStdString(ImportReason(report_.toStdString())));
    lbl_problem->show();
  }
  // Sent after running_, the report and the status are set, so a receiver can read them from the
  // dialog.
  emit Finished(status);
  if (closeWhenEnded_) QDialog::reject();
}

void ImportDialog::reject() {
  // A running import is stopped first; the dialog closes once it has ended.
  if (running_) {
    StopImport();
    closeWhenEnded_ = true;
    return;
  }
  QDialog::reject();
}

// The columns and the point file's name are not stored: ShowPreview derives them again from the
// table.
void ImportDialog::Remember() const {
  const auto memory = DialogMemory();
  memory->beginGroup(QStringLiteral("import"));
  memory->setValue(QStringLiteral("table"), txt_table->text());
  memory->setValue(QStringLiteral("target"), cmb_target->currentIndex());
  memory->setValue(QStringLiteral("crs"), txt_crs->text());
  memory->setValue(QStringLiteral("crsFrom"), txt_crsFrom->text());
  memory->setValue(QStringLiteral("missing"), txt_missing->text());
  memory->setValue(QStringLiteral("repeats"), cmb_repeats->currentIndex());
  memory->setValue(QStringLiteral("dem"), txt_dem->text());
  memory->setValue(QStringLiteral("terrainRadius"), txt_terrainRadius->text());
  memory->endGroup();
}

void ImportDialog::Recall() {
  const auto memory = DialogMemory();
  memory->beginGroup(QStringLiteral("import"));
  // The clamp keeps a stored index within the items: 7 becomes 3.
  cmb_target->setCurrentIndex(
      std::clamp(memory->value(QStringLiteral("target"), static_cast<int>(ImportTarget::kTmerc)).toInt(), 0, cmb_target->count() - 1));
  txt_crs->setText(memory->value(QStringLiteral("crs")).toString());
  txt_crsFrom->setText(memory->value(QStringLiteral("crsFrom")).toString());
  txt_missing->setText(memory->value(QStringLiteral("missing")).toString());
  cmb_repeats->setCurrentIndex(
      std::clamp(memory->value(QStringLiteral("repeats"), 0).toInt(), 0, 1));
  txt_dem->setText(memory->value(QStringLiteral("dem")).toString());
  txt_terrainRadius->setText(memory->value(QStringLiteral("terrainRadius")).toString());
  const QString table = memory->value(QStringLiteral("table")).toString();
  memory->endGroup();
  // Comes last, since the table's coordinates may change the target just recalled. A remembered 3
  // does not fit the longitude and latitude checked at first and turns into kTmerc; a table with x
  // and no longitude then turns it back into kAsTheyAre. A file that has gone leaves the field
  // empty.
  if (!table.isEmpty() && QFileInfo(table).isFile()) LoadTable(table);
}
