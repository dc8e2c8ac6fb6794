#include "app/import_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>
#include <vector>

#include "app/dialog_memory.h"
#include "app/import_task.h"
#include "console/program_names.h"
#include "crs/crs.h"
#include "import/import_options.h"
#include "import/import_run.h"

namespace {

// The preview's rows, and how much of the table it reads for them.
constexpr std::size_t kPreviewRows = 20;
constexpr qint64 kPreviewBytes = 1 << 16;
const QString kNoColumn = QStringLiteral("(none)");
// The share that the importer reports once the stations are read, before the terrain effect.
constexpr int kTerrainStarts = 80;

std::optional<QString> ChooseFile(QWidget* parent, const QString& path, const QString& title,
                                  const QString& filter) {
  const QString chosen = QFileDialog::getOpenFileName(parent, title, path, filter, nullptr,
                                                      QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

QComboBox* ColumnBox(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QLatin1String(name));
  box->addItem(kNoColumn);
  box->setMinimumContentsLength(14);
  return box;
}

std::string ChosenColumn(const QComboBox* box) {
  return box->currentIndex() > 0 ? box->currentText().toStdString() : std::string();
}

}  // namespace

ImportDialog::ImportDialog(QWidget* parent)
    : QDialog(parent),
      chooseTable_([](QWidget* p, const QString& path) {
        return ChooseFile(
            p, path, QStringLiteral("Station table"),
            QStringLiteral("Station tables (*.csv *.txt *.tsv *.dat);;All files (*)"));
      }),
      choosePointFile_([](QWidget* p, const QString& path) -> std::optional<QString> {
        const QString chosen =
            QFileDialog::getSaveFileName(p, QStringLiteral("Point file"), path,
                                         QStringLiteral("Point files (*.txt);;All files (*)"),
                                         nullptr, QFileDialog::DontUseNativeDialog);
        if (chosen.isEmpty()) return std::nullopt;
        return chosen;
      }) {
  setObjectName(QStringLiteral("ImportDialog"));
  setWindowTitle(QStringLiteral("Import a station table"));
  BuildControls();
  Recall();
  UpdateCoordinateChoice();
  UpdateCrsName();
}

ImportDialog::~ImportDialog() { stop_ = true; }

void ImportDialog::BuildControls() {
  txt_table = new QLineEdit(this);
  txt_table->setObjectName(QStringLiteral("txt_table"));
  btn_table = new QPushButton(QStringLiteral("..."), this);
  btn_table->setObjectName(QStringLiteral("btn_table"));
  btn_table->setAutoDefault(false);
  btn_table->setFixedWidth(32);
  auto* tableRow = new QHBoxLayout;
  tableRow->addWidget(new QLabel(QStringLiteral("Station &table"), this));
  tableRow->addWidget(txt_table, 1);
  tableRow->addWidget(btn_table);
  static_cast<QLabel*>(tableRow->itemAt(0)->widget())->setBuddy(txt_table);

  tbl_preview = new QTableWidget(this);
  tbl_preview->setObjectName(QStringLiteral("tbl_preview"));
  tbl_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tbl_preview->setMinimumHeight(150);
  tbl_preview->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  cmb_separator = new QComboBox(this);
  cmb_separator->setObjectName(QStringLiteral("cmb_separator"));
  cmb_separator->addItems({QStringLiteral("as the header shows"), QStringLiteral("comma"),
                           QStringLiteral("semicolon"), QStringLiteral("tab"),
                           QStringLiteral("blanks")});
  cmb_separator->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cmb_decimal = new QComboBox(this);
  cmb_decimal->setObjectName(QStringLiteral("cmb_decimal"));
  cmb_decimal->addItems({QStringLiteral("point (12.5)"), QStringLiteral("comma (12,5)")});
  cmb_encoding = new QComboBox(this);
  cmb_encoding->setObjectName(QStringLiteral("cmb_encoding"));
  cmb_encoding->addItems(
      {QStringLiteral("as detected"), QStringLiteral("UTF-8"), QStringLiteral("Windows-1252")});
  auto* readRow = new QHBoxLayout;
  readRow->addWidget(new QLabel(QStringLiteral("Separator"), this));
  readRow->addWidget(cmb_separator);
  readRow->addSpacing(16);
  readRow->addWidget(new QLabel(QStringLiteral("Decimal mark"), this));
  readRow->addWidget(cmb_decimal);
  readRow->addSpacing(16);
  readRow->addWidget(new QLabel(QStringLiteral("Encoding"), this));
  readRow->addWidget(cmb_encoding);
  readRow->addStretch();

  auto* columns = new QGroupBox(QStringLiteral("Columns"), this);
  rad_lonlat = new QRadioButton(QStringLiteral("&Longitude and latitude"), columns);
  rad_lonlat->setObjectName(QStringLiteral("rad_lonlat"));
  rad_xy = new QRadioButton(QStringLiteral("&x and y"), columns);
  rad_xy->setObjectName(QStringLiteral("rad_xy"));
  rad_lonlat->setChecked(true);
  cmb_lon = ColumnBox(columns, "cmb_lon");
  cmb_lat = ColumnBox(columns, "cmb_lat");
  cmb_x = ColumnBox(columns, "cmb_x");
  cmb_y = ColumnBox(columns, "cmb_y");
  cmb_height = ColumnBox(columns, "cmb_height");
  cmb_gravity = ColumnBox(columns, "cmb_gravity");
  cmb_faa = ColumnBox(columns, "cmb_faa");
  cmb_nte = ColumnBox(columns, "cmb_nte");
  cmb_pom = ColumnBox(columns, "cmb_pom");
  cmb_station = ColumnBox(columns, "cmb_station");
  txt_crsFrom = new QLineEdit(columns);
  txt_crsFrom->setObjectName(QStringLiteral("txt_crsFrom"));
  txt_crsFrom->setPlaceholderText(QStringLiteral("EPSG:4326 (WGS 84) when empty"));
  auto* grid = new QGridLayout(columns);
  int row = 0;
  grid->addWidget(rad_lonlat, row, 0, 1, 2);
  grid->addWidget(rad_xy, row, 2, 1, 2);
  ++row;
  const auto add = [&](const char* caption, QComboBox* box, int column) {
    grid->addWidget(new QLabel(QString::fromUtf8(caption), columns), row, column);
    grid->addWidget(box, row, column + 1);
  };
  add("Longitude", cmb_lon, 0);
  add("x (easting)", cmb_x, 2);
  add("Height [m]", cmb_height, 4);
  ++row;
  add("Latitude", cmb_lat, 0);
  add("y (northing)", cmb_y, 2);
  add("nte (optional)", cmb_nte, 4);
  ++row;
  add("Gravity [mGal]", cmb_gravity, 0);
  add("or free-air anomaly", cmb_faa, 2);
  add("pom (optional)", cmb_pom, 4);
  ++row;
  add("Station name", cmb_station, 0);
  grid->addWidget(new QLabel(QStringLiteral("CRS of the coordinates"), columns), row, 2);
  grid->addWidget(txt_crsFrom, row, 3, 1, 3);

  auto* target = new QGroupBox(QStringLiteral("The point file"), this);
  cmb_target = new QComboBox(target);
  cmb_target->setObjectName(QStringLiteral("cmb_target"));
  cmb_target->addItems({QStringLiteral("UTM zone of the survey's centre"),
                        QStringLiteral("The survey's own transverse Mercator"),
                        QStringLiteral("EPSG code or PROJ text"),
                        QStringLiteral("x and y as they are")});
  txt_crs = new QLineEdit(target);
  txt_crs->setObjectName(QStringLiteral("txt_crs"));
  txt_crs->setPlaceholderText(QStringLiteral("EPSG:32734 or +proj=tmerc +lon_0=22 +datum=WGS84"));
  lbl_crsName = new QLabel(target);
  lbl_crsName->setObjectName(QStringLiteral("lbl_crsName"));
  lbl_crsName->setWordWrap(true);
  txt_dem = new QLineEdit(target);
  txt_dem->setObjectName(QStringLiteral("txt_dem"));
  txt_dem->setPlaceholderText(QStringLiteral("none: nte from a column, or the Bouguer slab"));
  btn_dem = new QPushButton(QStringLiteral("..."), target);
  btn_dem->setObjectName(QStringLiteral("btn_dem"));
  btn_dem->setAutoDefault(false);
  btn_dem->setFixedWidth(32);
  txt_terrainRadius = new QLineEdit(target);
  txt_terrainRadius->setObjectName(QStringLiteral("txt_terrainRadius"));
  // The importer's own default.
  txt_terrainRadius->setPlaceholderText(QString::number(ImportOptions().terrainRadiusM, 'g', 10));
  txt_terrainRadius->setMaximumWidth(90);
  txt_missing = new QLineEdit(target);
  txt_missing->setObjectName(QStringLiteral("txt_missing"));
  txt_missing->setPlaceholderText(QStringLiteral("NA,-9999"));
  cmb_repeats = new QComboBox(target);
  cmb_repeats->setObjectName(QStringLiteral("cmb_repeats"));
  cmb_repeats->addItems(
      {QStringLiteral("keep each reading"), QStringLiteral("average each group")});
  txt_pointFile = new QLineEdit(target);
  txt_pointFile->setObjectName(QStringLiteral("txt_pointFile"));
  btn_pointFile = new QPushButton(QStringLiteral("..."), target);
  btn_pointFile->setObjectName(QStringLiteral("btn_pointFile"));
  btn_pointFile->setAutoDefault(false);
  btn_pointFile->setFixedWidth(32);
  auto* form = new QFormLayout(target);
  auto* crsRow = new QHBoxLayout;
  crsRow->addWidget(cmb_target);
  crsRow->addWidget(txt_crs, 1);
  form->addRow(QStringLiteral("CRS"), crsRow);
  form->addRow(QString(), lbl_crsName);
  auto* demRow = new QHBoxLayout;
  demRow->addWidget(txt_dem, 1);
  demRow->addWidget(btn_dem);
  demRow->addWidget(new QLabel(QStringLiteral("Terrain radius [m]"), target));
  demRow->addWidget(txt_terrainRadius);
  form->addRow(QStringLiteral("DEM (optional)"), demRow);
  auto* missingRow = new QHBoxLayout;
  missingRow->addWidget(txt_missing, 1);
  missingRow->addWidget(new QLabel(QStringLiteral("Stations that share x and y"), target));
  missingRow->addWidget(cmb_repeats);
  form->addRow(QStringLiteral("Missing values"), missingRow);
  auto* pointFileRow = new QHBoxLayout;
  pointFileRow->addWidget(txt_pointFile, 1);
  pointFileRow->addWidget(btn_pointFile);
  form->addRow(QStringLiteral("Point file"), pointFileRow);

  bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("bar"));
  bar->setRange(0, 100);
  bar->setValue(0);
  btn_import = new QPushButton(QStringLiteral("&Import"), this);
  btn_import->setObjectName(QStringLiteral("btn_import"));
  btn_stop = new QPushButton(QStringLiteral("&Stop"), this);
  btn_stop->setObjectName(QStringLiteral("btn_stop"));
  btn_stop->setEnabled(false);
  btn_close = new QPushButton(QStringLiteral("Close"), this);
  btn_close->setObjectName(QStringLiteral("btn_close"));
  for (QPushButton* b : {btn_import, btn_stop, btn_close}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(bar, 1);
  buttons->addWidget(btn_import);
  buttons->addWidget(btn_stop);
  buttons->addWidget(btn_close);

  lbl_problem = new QLabel(this);
  lbl_problem->setObjectName(QStringLiteral("lbl_problem"));
  lbl_problem->setWordWrap(true);
  lbl_problem->setStyleSheet(QStringLiteral("color: #b00020"));
  lbl_problem->hide();
  txt_report = new QPlainTextEdit(this);
  txt_report->setObjectName(QStringLiteral("txt_report"));
  txt_report->setReadOnly(true);
  txt_report->setPlaceholderText(QStringLiteral("The importer's report"));
  txt_report->setMinimumHeight(110);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tableRow);
  layout->addWidget(tbl_preview, 1);
  layout->addLayout(readRow);
  layout->addWidget(lbl_problem);
  layout->addWidget(columns);
  layout->addWidget(target);
  layout->addLayout(buttons);
  layout->addWidget(txt_report, 1);
  resize(900, 760);

  connect(btn_table, &QPushButton::clicked, this, &ImportDialog::BrowseTable);
  connect(btn_pointFile, &QPushButton::clicked, this, [this] {
    if (const auto path = choosePointFile_(this, txt_pointFile->text()))
      txt_pointFile->setText(*path);
  });
  connect(txt_table, &QLineEdit::editingFinished, this, [this] {
    if (!txt_table->text().isEmpty()) LoadTable(txt_table->text());
  });
  connect(btn_dem, &QPushButton::clicked, this, [this] {
    if (const auto path =
            ChooseFile(this, txt_dem->text(), QStringLiteral("DEM"),
                       QStringLiteral("Rasters (*.tif *.tiff *.nc *.grd *.asc);;All files (*)"))) {
      txt_dem->setText(*path);
    }
  });
  connect(cmb_separator, &QComboBox::currentIndexChanged, this, [this] {
    if (!txt_table->text().isEmpty()) ShowPreview();
  });
  connect(rad_lonlat, &QRadioButton::toggled, this, [this] { UpdateCoordinateChoice(); });
  connect(cmb_target, &QComboBox::currentIndexChanged, this, [this] { UpdateCrsName(); });
  connect(txt_crs, &QLineEdit::textChanged, this, [this] { UpdateCrsName(); });
  // The importer takes a terrain radius only with a DEM.
  connect(txt_dem, &QLineEdit::textChanged, this,
          [this] { txt_terrainRadius->setEnabled(!txt_dem->text().trimmed().isEmpty()); });
  txt_terrainRadius->setEnabled(false);
  connect(btn_import, &QPushButton::clicked, this, &ImportDialog::StartImport);
  connect(btn_stop, &QPushButton::clicked, this, &ImportDialog::StopImport);
  connect(btn_close, &QPushButton::clicked, this, &ImportDialog::reject);
}

void ImportDialog::BrowseTable() {
  if (const auto path = chooseTable_(this, txt_table->text())) LoadTable(*path);
}

void ImportDialog::LoadTable(const QString& path) {
  txt_table->setText(path);
  {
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
  constexpr TableDelimiter kChosen[] = {TableDelimiter::kComma, TableDelimiter::kSemicolon,
                                        TableDelimiter::kTab, TableDelimiter::kWhitespace};
  const int chosen = cmb_separator->currentIndex();
  const TablePreview preview = PreviewTable(
      std::string_view(start.constData(), static_cast<std::size_t>(start.size())), kPreviewRows,
      chosen > 0 ? std::optional<TableDelimiter>(kChosen[chosen - 1]) : std::nullopt);
  const auto text = [&](const std::string& bytes) {
    return preview.utf8 ? QString::fromStdString(bytes) : QString::fromLatin1(bytes.c_str());
  };
  if (chosen == 0) {
    cmb_separator->setItemText(0, QStringLiteral("as the header shows (") +
                                      QString::fromLatin1(DelimiterName(preview.delimiter)) +
                                      QStringLiteral(")"));
  }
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
    for (std::size_t c = 0; c < preview.rows[r].size() && c < preview.header.size(); ++c) {
      tbl_preview->setItem(static_cast<int>(r), static_cast<int>(c),
                           new QTableWidgetItem(text(preview.rows[r][c])));
    }
  }
  const std::pair<QComboBox*, const char*> boxes[] = {
      {cmb_lon, "lon"},       {cmb_lat, "lat"},         {cmb_x, "x"},     {cmb_y, "y"},
      {cmb_height, "height"}, {cmb_gravity, "gravity"}, {cmb_faa, "faa"}, {cmb_nte, "nte"},
      {cmb_pom, "pom"},       {cmb_station, "station"}};
  for (const auto& [box, quantity] : boxes) {
    box->clear();
    box->addItem(kNoColumn);
    box->addItems(header);
    const std::string guess = GuessColumn(preview.header, quantity);
    box->setCurrentIndex(guess.empty() ? 0 : box->findText(text(guess)));
  }
  rad_xy->setChecked(cmb_lon->currentIndex() <= 0 && cmb_x->currentIndex() > 0);
  rad_lonlat->setChecked(!rad_xy->isChecked());
  const QFileInfo info(path);
  txt_pointFile->setText(
      info.dir().filePath(info.completeBaseName() + QStringLiteral("_points.txt")));
}

ImportChoices ImportDialog::Choices() const {
  ImportChoices c;
  c.table = txt_table->text().toStdString();
  c.pointFile = txt_pointFile->text().toStdString();
  c.geographic = rad_lonlat->isChecked();
  c.lon = ChosenColumn(cmb_lon);
  c.lat = ChosenColumn(cmb_lat);
  c.x = ChosenColumn(cmb_x);
  c.y = ChosenColumn(cmb_y);
  c.height = ChosenColumn(cmb_height);
  c.gravity = ChosenColumn(cmb_gravity);
  c.faa = ChosenColumn(cmb_faa);
  c.nte = ChosenColumn(cmb_nte);
  c.pom = ChosenColumn(cmb_pom);
  c.station = ChosenColumn(cmb_station);
  c.crsFrom = txt_crsFrom->text().trimmed().toStdString();
  c.target = static_cast<ImportTarget>(cmb_target->currentIndex());
  c.crsText = txt_crs->text().trimmed().toStdString();
  c.decimalSeparator = cmb_decimal->currentIndex() == 1 ? ',' : '.';
  constexpr const char* kSeparators[] = {"", "comma", "semicolon", "tab", "blank"};
  c.separator = kSeparators[std::clamp(cmb_separator->currentIndex(), 0, 4)];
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
  if (!TargetFits(static_cast<ImportTarget>(cmb_target->currentIndex()), geographic)) {
    cmb_target->setCurrentIndex(
        static_cast<int>(geographic ? ImportTarget::kTmerc : ImportTarget::kAsTheyAre));
  }
}

void ImportDialog::UpdateCrsName() {
  const auto target = static_cast<ImportTarget>(cmb_target->currentIndex());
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
  Remember();
  running_ = true;
  stop_ = false;
  btn_import->setEnabled(false);
  btn_stop->setEnabled(true);
  bar->setValue(0);
  txt_report->clear();
  const std::vector<std::string> arguments = ImportArguments(choices);
  const QString pointFile = txt_pointFile->text();
  const bool terrain = !choices.dem.empty();
  worker_ = std::jthread([this, arguments, pointFile, terrain] {
    ImportWatch watch;
    watch.progress = [this, terrain](int percent) {
      if (progressHook_) progressHook_(percent);
      QMetaObject::invokeMethod(
          this,
          [this, percent, terrain] {
            // The terrain effect follows the stations read and tells no share of its own: the
            // bar is busy while it runs.
            const bool busy = terrain && percent == kTerrainStarts;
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
    QMetaObject::invokeMethod(
        this, [this, status, report, pointFile] { ImportEnded(status, report, pointFile); },
        Qt::QueuedConnection);
  });
}

void ImportDialog::ImportEnded(int status, const QString& report, const QString& pointFile) {
  worker_ = std::jthread();
  running_ = false;
  btn_import->setEnabled(true);
  btn_stop->setEnabled(false);
  bar->setRange(0, 100);
  report_ = QString::fromStdString(DialogReport(report.toStdString()));
  lastStatus_ = status;
  txt_report->setPlainText(report_);
  if (status == kImportExitDone) {
    bar->setValue(100);
    // The CRS the point file got, by name, from the .prj the importer wrote beside it.
    try {
      if (const std::optional<Crs> crs = ReadCrsSidecar(pointFile.toStdString())) {
        lbl_crsName->setText(QStringLiteral("The point file's CRS: ") +
                             QString::fromStdString(crs->Label()));
      }
    } catch (const std::exception&) {
    }
    emit Imported(pointFile);
  } else {
    bar->setValue(0);
    lbl_problem->setText(status == kImportExitStopped
                             ? QStringLiteral("Stopped: nothing written")
                             : QString::fromStdString(ImportReason(report_.toStdString())));
    lbl_problem->show();
  }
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
  if (!table.isEmpty() && QFileInfo(table).isFile()) LoadTable(table);
}
