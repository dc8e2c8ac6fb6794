// The import dialog's controls and their layout: the table with its preview and how to read it,
// the columns, the point file's CRS, DEM, placeholders and repeats, the progress and buttons and
// the report; and the handlers they are connected to.

#include "app/import_dialog.h"

#include <QComboBox>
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
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/file_dialogs.h"
#include "app/header_column_box.h"
#include "import/import_options.h"

namespace {

// The narrow "..." button beside a file's name.
QPushButton* BrowseButton(QWidget* parent, const char* name) {
  auto* button = new QPushButton(QStringLiteral("..."), parent);
  button->setObjectName(QString::fromUtf8(name));
  // Push buttons in a QDialog are auto-default, so Return in a line edit could otherwise press
  // this one.
  button->setAutoDefault(false);
  button->setFixedWidth(32);
  return button;
}

}  // namespace

// The builders create the widgets and hand back their rows; the layout below then sets the order
// on screen. BuildReadingRow also makes tbl_preview, and BuildReport makes lbl_problem and
// txt_report, so both must run before those are added.
void ImportDialog::BuildControls() {
  QHBoxLayout* const tableRow = BuildTableRow();
  QHBoxLayout* const readRow = BuildReadingRow();
  QGroupBox* const columns = BuildColumns();
  QGroupBox* const target = BuildPointFileGroup();
  QHBoxLayout* const buttons = BuildButtonsRow();
  BuildReport();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tableRow);
  // The preview and the report carry the stretch, so they share the height gained when the dialog
  // grows.
  layout->addWidget(tbl_preview, 1);
  layout->addLayout(readRow);
  layout->addWidget(lbl_problem);
  layout->addWidget(columns);
  layout->addWidget(target);
  layout->addLayout(buttons);
  layout->addWidget(txt_report, 1);
  resize(900, 760);
  // Connected last, because adding the first item to a combo box already changes its index. An
  // earlier connection would run the handlers while some of their widgets do not exist yet.
  ConnectControls();
}

QHBoxLayout* ImportDialog::BuildTableRow() {
  txt_table = new QLineEdit(this);
  txt_table->setObjectName(QStringLiteral("txt_table"));
  btn_table = BrowseButton(this, "btn_table");
  auto* tableRow = new QHBoxLayout;
  tableRow->addWidget(new QLabel(QStringLiteral("Station &table"), this));
  tableRow->addWidget(txt_table, 1);
  tableRow->addWidget(btn_table);
  // Item 0 is the label added first, and the cast relies on that. The buddy makes the label's "&t"
  // shortcut move the focus to the field.
  static_cast<QLabel*>(tableRow->itemAt(0)->widget())->setBuddy(txt_table);
  return tableRow;
}

// The preview of the table and the row of how to read it.
QHBoxLayout* ImportDialog::BuildReadingRow() {
  tbl_preview = new QTableWidget(this);
  tbl_preview->setObjectName(QStringLiteral("tbl_preview"));
  // The cells only show what was read; an edit would not reach the file.
  tbl_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tbl_preview->setMinimumHeight(150);
  tbl_preview->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  cmb_separator = new QComboBox(this);
  cmb_separator->setObjectName(QStringLiteral("cmb_separator"));
  // Positions matter here, not the words: ShowPreview and Choices map the index to a delimiter
  // through tables of their own, which must be changed together with this list.
  cmb_separator->addItems({QStringLiteral("as the header shows"), QStringLiteral("comma"),
                           QStringLiteral("semicolon"), QStringLiteral("tab"),
                           QStringLiteral("blanks")});
  // ShowPreview later adds the delimiter's name to the first item, and the box has to widen with
  // it.
  cmb_separator->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cmb_decimal = new QComboBox(this);
  cmb_decimal->setObjectName(QStringLiteral("cmb_decimal"));
  // Index 1 means a decimal comma, both where ShowPreview sets it and where Choices reads it.
  cmb_decimal->addItems({QStringLiteral("point (12.5)"), QStringLiteral("comma (12,5)")});
  cmb_encoding = new QComboBox(this);
  cmb_encoding->setObjectName(QStringLiteral("cmb_encoding"));
  // ShowPreview rewrites the first item with what it detected. Choices reads 1 and 2 as encodings
  // to force.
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
  return readRow;
}

QGroupBox* ImportDialog::BuildColumns() {
  auto* columns = new QGroupBox(QStringLiteral("Columns"), this);
  // Both radio buttons have the group box as parent, which makes them exclude each other without a
  // QButtonGroup.
  rad_lonlat = new QRadioButton(QStringLiteral("&Longitude and latitude"), columns);
  rad_lonlat->setObjectName(QStringLiteral("rad_lonlat"));
  rad_xy = new QRadioButton(QStringLiteral("&x and y"), columns);
  rad_xy->setObjectName(QStringLiteral("rad_xy"));
  // Set before the signals are connected, so it calls no handler; the constructor brings the
  // dependent controls into line afterwards.
  rad_lonlat->setChecked(true);
  cmb_lon = new HeaderColumnBox("cmb_lon", columns);
  cmb_lat = new HeaderColumnBox("cmb_lat", columns);
  cmb_x = new HeaderColumnBox("cmb_x", columns);
  cmb_y = new HeaderColumnBox("cmb_y", columns);
  cmb_height = new HeaderColumnBox("cmb_height", columns);
  cmb_gravity = new HeaderColumnBox("cmb_gravity", columns);
  cmb_faa = new HeaderColumnBox("cmb_faa", columns);
  cmb_nte = new HeaderColumnBox("cmb_nte", columns);
  cmb_pom = new HeaderColumnBox("cmb_pom", columns);
  cmb_station = new HeaderColumnBox("cmb_station", columns);
  txt_crsFrom = new QLineEdit(columns);
  txt_crsFrom->setObjectName(QStringLiteral("txt_crsFrom"));
  txt_crsFrom->setPlaceholderText(QStringLiteral("EPSG:4326 (WGS 84) when empty"));
  auto* grid = new QGridLayout(columns);
  int row = 0;
  // Each radio button spans the caption and the box of the pair of columns it governs, 0 and 1 or
  // 2 and 3.
  grid->addWidget(rad_lonlat, row, 0, 1, 2);
  grid->addWidget(rad_xy, row, 2, 1, 2);
  ++row;
  // Puts a caption in `column` and its box in the next one, so columns 0, 2 and 4 start the three
  // pairs. `row` is captured by reference, and each ++row moves the calls after it down a line.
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
  // Spans columns 3 to 5, as no third pair stands in this row.
  grid->addWidget(txt_crsFrom, row, 3, 1, 3);
  return columns;
}

// The point file's CRS, DEM, placeholders, repeats and name.
QGroupBox* ImportDialog::BuildPointFileGroup() {
  auto* target = new QGroupBox(QStringLiteral("The point file"), this);
  cmb_target = new QComboBox(target);
  cmb_target->setObjectName(QStringLiteral("cmb_target"));
  // In the order of ImportTarget, since the index is cast to it and back. UpdateCoordinateChoice
  // greys out those that do not fit the coordinates.
  cmb_target->addItems({QStringLiteral("UTM zone of the survey's centre"),
                        QStringLiteral("The survey's own transverse Mercator"),
                        QStringLiteral("EPSG code or PROJ text"),
                        QStringLiteral("x and y as they are")});
  txt_crs = new QLineEdit(target);
  txt_crs->setObjectName(QStringLiteral("txt_crs"));
  txt_crs->setPlaceholderText(QStringLiteral("EPSG:32734 or +proj=tmerc +lon_0=22 +datum=WGS84"));
  lbl_crsName = new QLabel(target);
  lbl_crsName->setObjectName(QStringLiteral("lbl_crsName"));
  // The message about an unknown CRS can be long; it wraps and does not force the dialog wider.
  lbl_crsName->setWordWrap(true);
  txt_dem = new QLineEdit(target);
  txt_dem->setObjectName(QStringLiteral("txt_dem"));
  txt_dem->setPlaceholderText(QStringLiteral("none: nte from a column, or the Bouguer slab"));
  btn_dem = BrowseButton(target, "btn_dem");
  // The default appears as a placeholder and not as text, so an untouched field reads as empty and
  // no radius is passed.
  txt_terrainRadius = new QLineEdit(target);
  txt_terrainRadius->setObjectName(QStringLiteral("txt_terrainRadius"));
  // The importer's own default.
  txt_terrainRadius->setPlaceholderText(QString::number(ImportOptions().terrainRadiusM, 'g', 10));
  txt_terrainRadius->setMaximumWidth(90);
  txt_missing = new QLineEdit(target);
  txt_missing->setObjectName(QStringLiteral("txt_missing"));
  // An example and not a default: left empty, the field passes no placeholders to the importer.
  txt_missing->setPlaceholderText(QStringLiteral("NA,-9999"));
  cmb_repeats = new QComboBox(target);
  cmb_repeats->setObjectName(QStringLiteral("cmb_repeats"));
  // Index 1 sets meanRepeats, which becomes "--repeats mean"; index 0 adds no argument.
  cmb_repeats->addItems(
      {QStringLiteral("keep each reading"), QStringLiteral("average each group")});
  txt_pointFile = new QLineEdit(target);
  txt_pointFile->setObjectName(QStringLiteral("txt_pointFile"));
  btn_pointFile = BrowseButton(target, "btn_pointFile");
  auto* form = new QFormLayout(target);
  auto* crsRow = new QHBoxLayout;
  crsRow->addWidget(cmb_target);
  crsRow->addWidget(txt_crs, 1);
  form->addRow(QStringLiteral("CRS"), crsRow);
  // The empty caption places the CRS's name under the field it explains.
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
  return target;
}

QHBoxLayout* ImportDialog::BuildButtonsRow() {
  bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("bar"));
  // Percent. A run with a DEM switches to the busy range for a time, and ImportEnded restores this
  // one.
  bar->setRange(0, 100);
  bar->setValue(0);
  btn_import = new QPushButton(QStringLiteral("&Import"), this);
  btn_import->setObjectName(QStringLiteral("btn_import"));
  btn_stop = new QPushButton(QStringLiteral("&Stop"), this);
  btn_stop->setObjectName(QStringLiteral("btn_stop"));
  // StartImport and ImportEnded swap the enabled states, so Stop can be pressed only while an
  // import runs.
  btn_stop->setEnabled(false);
  btn_close = new QPushButton(QStringLiteral("Close"), this);
  btn_close->setObjectName(QStringLiteral("btn_close"));
  // Return pressed in a line edit must not start an import or close the dialog. In the table's
  // field it loads the file named there.
  for (QPushButton* b : {btn_import, btn_stop, btn_close}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(bar, 1);
  buttons->addWidget(btn_import);
  buttons->addWidget(btn_stop);
  buttons->addWidget(btn_close);
  return buttons;
}

// The line of a problem with the choices (hidden while there is none) and the importer's report.
void ImportDialog::BuildReport() {
  lbl_problem = new QLabel(this);
  lbl_problem->setObjectName(QStringLiteral("lbl_problem"));
  lbl_problem->setWordWrap(true);
  lbl_problem->setStyleSheet(QStringLiteral("color: #b00020"));
  // A hidden widget takes no room in the layout, so the line appears only along with a problem.
  lbl_problem->hide();
  txt_report = new QPlainTextEdit(this);
  txt_report->setObjectName(QStringLiteral("txt_report"));
  txt_report->setReadOnly(true);
  txt_report->setPlaceholderText(QStringLiteral("The importer's report"));
  txt_report->setMinimumHeight(110);
}

void ImportDialog::ConnectControls() {
  connect(btn_table, &QPushButton::clicked, this, &ImportDialog::BrowseTable);
  // The chooser is looked up at the click, so one set after construction takes effect. A cancelled
  // choice leaves the name as it was.
  connect(btn_pointFile, &QPushButton::clicked, this, [this] {
    if (const auto path = choosePointFile_(this, txt_pointFile->text()))
      txt_pointFile->setText(*path);
  });
  // Fires on Return or when the focus leaves, not at each letter, so a half-typed path is not
  // opened. LoadTable's own setText does not fire it, which rules out a loop.
  connect(txt_table, &QLineEdit::editingFinished, this, [this] {
    if (!txt_table->text().isEmpty()) LoadTable(txt_table->text());
  });
  connect(btn_dem, &QPushButton::clicked, this, [this] {
    if (const auto path =
            ChooseFileToOpen(this, QStringLiteral("DEM"), txt_dem->text(),
                             QStringLiteral("Rasters (*.tif *.tiff *.nc *.grd *.asc);;All files (*)"))) {
      txt_dem->setText(*path);
    }
  });
  // Reads the same file again with the new separator and guesses the columns anew. Without a table
  // named, ShowPreview would report a file it cannot read.
  connect(cmb_separator, &QComboBox::currentIndexChanged, this, [this] {
    if (!txt_table->text().isEmpty()) ShowPreview();
  });
  // One button's signal is enough: the two exclude each other, so choosing either toggles this
  // one.
  connect(rad_lonlat, &QRadioButton::toggled, this, [this] { UpdateCoordinateChoice(); });
  connect(cmb_target, &QComboBox::currentIndexChanged, this, [this] { UpdateCrsName(); });
  // Matters while the target is kCrsText; for the others UpdateCrsName writes the same label
  // again.
  connect(txt_crs, &QLineEdit::textChanged, this, [this] { UpdateCrsName(); });
  // The importer takes a terrain radius only with a DEM.
  connect(txt_dem, &QLineEdit::textChanged, this,
          [this] { txt_terrainRadius->setEnabled(!txt_dem->text().trimmed().isEmpty()); });
  // The field for the DEM starts empty and has sent no signal yet. If Recall finds a remembered
  // DEM, its setText fires the connection above and enables the radius.
  txt_terrainRadius->setEnabled(false);
  connect(btn_import, &QPushButton::clicked, this, &ImportDialog::StartImport);
  // StopImport only raises the flag. The buttons change back once the importer has noticed it and
  // ImportEnded runs.
  connect(btn_stop, &QPushButton::clicked, this, &ImportDialog::StopImport);
  // Goes through the dialog's own reject, so Close during an import asks for a stop first and the
  // window stays until the import has ended.
  connect(btn_close, &QPushButton::clicked, this, &ImportDialog::reject);
}
