/*
 * Drives the import dialog through its own widgets and checks what comes out: the command line
 * made from its choices, or the status, report, problem label and files of a real import. A test
 * typically loads a table, sets widgets as a user would, then either compares ImportArguments or
 * calls WaitForImport and reads LastStatus and the report. State carried between tests is limited
 * to the dialog memory, which init clears, and the temporary folder, which init replaces; the
 * exact file lists rely on that folder starting empty. A QApplication has to exist before these
 * tests run, because they create widgets.
 */
#include "app/import_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <memory>

#include "app/dialog_memory.h"
#include "app/import_choices.h"
#include "import/import_options.h"
#include "import/import_run.h"
#include "tests/app/app_test_suites.h"
#include "tests/app/test_files.h"

namespace {

// The macro has to expand to a string literal, since QStringLiteral joins it with the file name at
// compile time.
const QString kSouthernAfrica = QStringLiteral(TOVREL_EXAMPLES "/southern-africa-gravity.csv");
const QString kSouthernAfricaDem =
    QStringLiteral(TOVREL_EXAMPLES "/southern-africa-topography-10arcmin.tif");

// The name is appended at run time as Latin-1, so a file name outside that character set would
// come out wrong.
QString Data(const char* name) {
  return QStringLiteral(TOVREL_TEST_DATA "/") + QLatin1String(name);
}

// The header texts from left to right. Each column needs a header item: Qt returns null for one
// never set, and this reads its text unchecked.
QStringList Header(const QTableWidget* table) {
  QStringList header;
  for (int c = 0; c < table->columnCount(); ++c) header << table->horizontalHeaderItem(c)->text();
  return header;
}

// Hidden files are listed too, so a temporary file left under a dotted name would also show up.
// The list is sorted by name, which lets callers compare it with a fixed list.
QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Runs one import and waits for its end. True means only that Finished arrived within 60 s, not
// that the import succeeded: callers check LastStatus for that.
bool WaitForImport(ImportDialog& dialog) {
  QSignalSpy finished(&dialog, &ImportDialog::Finished);
  dialog.StartImport();
  // The wait runs an event loop, so slots and calls queued to the dialog's thread are served
  // meanwhile. It counts only signals that come after it begins: a Finished emitted inside
  // StartImport itself would not end it.
  return finished.wait(60000);
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot named with _data at
// its end supplies the rows for the slot of the same name. Because this Q_OBJECT class is declared
// in a source file, the generated .moc has to be included after it.
class ImportDialogTest : public QObject {
  Q_OBJECT

 private:
  // The folder of the current test; replacing or destroying the object deletes the folder with its
  // contents.
  std::unique_ptr<QTemporaryDir> dir_;

 private slots:
  // Runs before each test function, and before each data row of one. If the folder cannot be made,
  // Qt Test skips that function instead of letting it write elsewhere.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // Without this a dialog would open with the choices an earlier test left, and checks of the
    // defaults would depend on the order of the tests.
    DialogMemory()->remove(QStringLiteral("import"));
  }

  // The dialogs after these start without their choices.
  void cleanupTestCase() { DialogMemory()->remove(QStringLiteral("import")); }

  // The columns are picked from the header, and the dialog's choices are the importer's
  // command line.
  void ColumnsComeFromTheHeader() {
    ImportDialog dialog;
    dialog.LoadTable(kSouthernAfrica);
    QCOMPARE(Header(dialog.tbl_preview),
             QStringList({"longitude", "latitude", "height_sea_level_m", "gravity_mgal"}));
    // The preview holds the first 20 rows of the table.
    QCOMPARE(dialog.tbl_preview->rowCount(), 20);
    QCOMPARE(dialog.tbl_preview->item(0, 0)->text(), QStringLiteral("18.34444"));
    QVERIFY(dialog.rad_lonlat->isChecked());
    // The table has no free-air column for the header matching to pick, so the box stays at its
    // first entry.
    QCOMPARE(dialog.cmb_faa->currentIndex(), 0);
    // The entries of the box stand in the order of ImportTarget, so the enum's value serves as the
    // index, here and in the tests below.
    dialog.cmb_target->setCurrentIndex(static_cast<int>(ImportTarget::kUtm));
    // An empty list of missing values and the first entry for repeats add no option, which is why
    // the expected command line holds neither.
    dialog.txt_missing->clear();
    dialog.cmb_repeats->setCurrentIndex(0);
    // A bare name does no harm here: this test only builds the arguments and never starts an
    // import.
    dialog.txt_pointFile->setText(QStringLiteral("sa.txt"));
    // The whole list is compared, so the order counts too: the options first, then the table and
    // the point file as the two positional arguments.
    const std::vector<std::string> expected = {"--lon",
                                               "longitude",
                                               "--lat",
                                               "latitude",
                                               "--crs-to",
                                               "utm",
                                               "--height",
                                               "height_sea_level_m",
                                               "--gravity",
                                               "gravity_mgal",
                                               kSouthernAfrica.toStdString(),
                                               "sa.txt"};
    QCOMPARE(ImportArguments(dialog.Choices()), expected);
    // A column chosen by hand and a CRS given as text.
    dialog.cmb_nte->setCurrentIndex(dialog.cmb_nte->findText(QStringLiteral("height_sea_level_m")));
    dialog.cmb_target->setCurrentIndex(static_cast<int>(ImportTarget::kCrsText));
    dialog.txt_crs->setText(QStringLiteral("EPSG:32734"));
    // The label shows the name found for the code, so the user can see which CRS was typed.
    QVERIFY(dialog.lbl_crsName->text().contains(QStringLiteral("UTM zone 34S")));
    const std::vector<std::string> arguments = ImportArguments(dialog.Choices());
    // Index 5 is the value after --crs-to: --lon, longitude, --lat and latitude take 0 to 3, and
    // --crs-to itself is 4.
    QCOMPARE(arguments[5], std::string("EPSG:32734"));
    QVERIFY(std::find(arguments.begin(), arguments.end(), "--nte") != arguments.end());
  }

  void SeparatorAndDecimalMarkAreDetected_data() {
    // Each row below gives its values in the order of these columns, and the types must be those
    // that QFETCH names. "column" is the preview column whose first cell is compared with "first".
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("decimal");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("first");
    QTest::newRow("comma") << kSouthernAfrica << "comma-separated" << 0 << 0 << "18.34444";
    // Column 1 is checked because column 0 holds the station's name; 22,5 must stay one cell, with
    // its comma taken as the decimal mark (index 1).
    QTest::newRow("semicolon, decimal comma")
        << Data("import_semicolons_decimal_comma.csv") << "semicolon-separated" << 1 << 1 << "22,5";
    QTest::newRow("semicolon, decimal point, BOM, CR LF")
        << Data("import_bom_semicolons_crlf.csv") << "semicolon-separated" << 0 << 1 << "22";
    QTest::newRow("blanks") << Data("import_blank_separated.txt") << "blank-separated" << 0 << 0
                            << "500";
  }

  void SeparatorAndDecimalMarkAreDetected() {
    QFETCH(QString, table);
    QFETCH(QString, separator);
    QFETCH(int, decimal);
    QFETCH(int, column);
    QFETCH(QString, first);
    ImportDialog dialog;
    dialog.LoadTable(table);
    // Detection leaves the box at its first entry and writes the separator it found into that
    // entry's text.
    QCOMPARE(dialog.cmb_separator->currentIndex(), 0);
    QVERIFY(dialog.cmb_separator->currentText().contains(separator));
    QCOMPARE(dialog.cmb_decimal->currentIndex(), decimal);
    QCOMPARE(dialog.tbl_preview->item(0, column)->text(), first);
    // isHidden tells whether the label itself was hidden. isVisible would be false for any label
    // here, as the tests do not show the dialog.
    QVERIFY(dialog.lbl_problem->isHidden());
  }

  // A separator chosen by hand reads the preview, and the import, with it.
  void AChosenSeparatorReadsTheTable() {
    ImportDialog dialog;
    dialog.LoadTable(Data("import_semicolons_decimal_comma.csv"));
    QCOMPARE(dialog.tbl_preview->columnCount(), 5);
    dialog.cmb_separator->setCurrentIndex(1);  // comma
    // Read with commas, the header has none to split at and becomes a single column.
    QCOMPARE(Header(dialog.tbl_preview), QStringList({"station;lon;lat;height;gravity"}));
    // The row starts K1;22,5; so a split at commas cuts the longitude at its decimal comma and
    // leaves K1;22 in the first cell.
    QCOMPARE(dialog.tbl_preview->item(0, 0)->text(), QStringLiteral("K1;22"));
    dialog.cmb_separator->setCurrentIndex(2);  // semicolon
    QCOMPARE(dialog.tbl_preview->columnCount(), 5);
    dialog.cmb_target->setCurrentIndex(static_cast<int>(ImportTarget::kUtm));
    const QString points = dir_->filePath(QStringLiteral("k.txt"));
    dialog.txt_pointFile->setText(points);
    const std::vector<std::string> arguments = ImportArguments(dialog.Choices());
    const std::vector<std::string> wanted = {"--separator", "semicolon"};
    // The search wants the two strings next to each other, so the option must be followed directly
    // by its value.
    QVERIFY(std::search(arguments.begin(), arguments.end(), wanted.begin(), wanted.end()) !=
            arguments.end());
    QVERIFY(WaitForImport(dialog));
    QVERIFY2(dialog.LastStatus() == kImportExitDone, qPrintable(dialog.Report()));
    QVERIFY(dialog.Report().contains(QStringLiteral("(semicolon-separated)")));
    QVERIFY(QFileInfo::exists(points));
  }

  // A table the importer cannot read says so in the dialog, from the preview and from Import.
  void ABadTableIsShownInTheDialog() {
    ImportDialog dialog;
    dialog.LoadTable(Data("import_quote_never_closed.csv"));
    QVERIFY(!dialog.lbl_problem->isHidden());
    QVERIFY(dialog.lbl_problem->text().contains(QStringLiteral("import_quote_never_closed.csv")));
    // A preview that failed does not block Import: the run starts, and the importer's own message,
    // led by its program name, then takes the place of the preview's.
    dialog.txt_pointFile->setText(dir_->filePath(QStringLiteral("points.txt")));
    QVERIFY(WaitForImport(dialog));
    QVERIFY2(dialog.LastStatus() == kImportExitError, qPrintable(dialog.Report()));
    QVERIFY(!dialog.lbl_problem->isHidden());
    QVERIFY(dialog.lbl_problem->text().startsWith(QStringLiteral("tovrel-density-import: ")));

    dialog.LoadTable(Data("import_no_usable_row.csv"));
    dialog.txt_missing->setText(QStringLiteral("NA"));
    dialog.txt_pointFile->setText(dir_->filePath(QStringLiteral("points.txt")));
    QVERIFY(WaitForImport(dialog));
    QVERIFY2(dialog.LastStatus() == kImportExitError, qPrintable(dialog.Report()));
    QVERIFY(dialog.lbl_problem->text().contains(QStringLiteral("no usable row")));
    QVERIFY(dialog.txt_report->toPlainText().contains(QStringLiteral("1 not a number")));
    // Both failed runs named this same file, so its absence covers the two of them.
    QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("points.txt"))));
  }

  // Stop after both files are written under their temporary names and before either takes its
  // name: neither is left behind.
  void StopMidImportLeavesNothing() {
    ImportDialog dialog;
    dialog.LoadTable(kSouthernAfrica);
    dialog.cmb_target->setCurrentIndex(static_cast<int>(ImportTarget::kTmerc));
    // findText gives -1 for a name that is not in the box, which would leave it with no selection
    // at all.
    dialog.cmb_station->setCurrentIndex(dialog.cmb_station->findText(QStringLiteral("longitude")));
    dialog.txt_pointFile->setText(dir_->filePath(QStringLiteral("points.txt")));
    // The comparison is exact: if the importer never reported 95, nothing would stop it and the
    // status check below would fail.
    dialog.SetProgressHook([&dialog](int percent) {
      if (percent == 95) dialog.StopImport();
    });
    QVERIFY(WaitForImport(dialog));
    QCOMPARE(dialog.LastStatus(), kImportExitStopped);
    QVERIFY(dialog.txt_report->toPlainText().contains(QStringLiteral("Stopped: nothing written")));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
  }

  // A fifth of the southern African table with the bundled DEM: the dialog's DEM and terrain
  // radius are the importer's --dem and --terrain-radius, its report says how nte stands against
  // the slab and the stations against the DEM, and the station map gets the terrain's columns.
  void TheDemGivesTheTerrain() {
    const QString table = dir_->filePath(QStringLiteral("sa.csv"));
    WriteSubsetOfSouthernAfrica(table);
    ImportDialog dialog;
    dialog.LoadTable(table);
    dialog.cmb_target->setCurrentIndex(static_cast<int>(ImportTarget::kTmerc));
    // The radius can be typed only once a DEM is named.
    QVERIFY(!dialog.txt_terrainRadius->isEnabled());
    dialog.txt_dem->setText(kSouthernAfricaDem);
    QVERIFY(dialog.txt_terrainRadius->isEnabled());
    dialog.txt_terrainRadius->setText(QStringLiteral("50000"));
    const std::vector<std::string> arguments = ImportArguments(dialog.Choices());
    const std::vector<std::string> wanted = {"--dem", kSouthernAfricaDem.toStdString(),
                                             "--terrain-radius", "50000"};
    QVERIFY(std::search(arguments.begin(), arguments.end(), wanted.begin(), wanted.end()) !=
            arguments.end());
    QVERIFY(WaitForImport(dialog));
    QVERIFY2(dialog.LastStatus() == kImportExitDone, qPrintable(dialog.Report()));
    const QString report = dialog.txt_report->toPlainText();
    // Fixed pieces of the report, without the figures that depend on the stations. At 10 arc
    // minutes a cell, 156 x 144 cells are 26° by 24°, and the 50000 m typed above appear as 50.0
    // km.
    for (const char* line : {"southern-africa-topography-10arcmin.tif: 156 x 144 cells",
                             " stations within 50.0 km in ", "nte - slab: median ",
                             "station height - DEM height: median ", "wrote the station map "}) {
      QVERIFY2(report.contains(QLatin1String(line)), line);
    }
    QCOMPARE(dialog.bar->maximum(), 100);
    QCOMPARE(dialog.bar->value(), 100);
    const QByteArray map = ReadAll(dir_->filePath(QStringLiteral("sa_points_stations.csv")));
    // The first line of the map; trimmed also drops a carriage return before the line feed.
    const QByteArray header = map.left(map.indexOf('\n')).trimmed();
    for (const char* column : {"height", "dem_height", "slab", "terrain_effect", "water_effect"}) {
      // Splitting at commas compares whole names, so dem_height cannot pass for height.
      QVERIFY2(header.split(',').contains(column), header.constData());
    }
    // No point file was typed, so the names follow the table's: sa.csv gives sa_points.txt and
    // sa_points_stations.csv beside it.
    QVERIFY(QFileInfo::exists(dir_->filePath(QStringLiteral("sa_points.txt"))));
  }

  // Stop while the terrain effect is computed (the tenth time the importer asks, after the three
  // asks of the steps before it): the terrain's workers end and neither file is written.
  void StopDuringTheTerrainLeavesNothing() {
    const QString table = dir_->filePath(QStringLiteral("sa.csv"));
    WriteSubsetOfSouthernAfrica(table);
    ImportDialog dialog;
    dialog.LoadTable(table);
    dialog.cmb_target->setCurrentIndex(static_cast<int>(ImportTarget::kTmerc));
    dialog.txt_dem->setText(kSouthernAfricaDem);
    dialog.txt_terrainRadius->clear();
    // The bar is busy while the terrain effect runs.
    std::atomic<int> asks = 0;
    // Written in the dialog's thread and read after the import has ended.
    bool busy = false;
    dialog.SetStopHook([&dialog, &asks, &busy] {
      // The atomic increment gives each ask its own number, so just one of them stops the import
      // even if several threads ask at once.
      if (++asks != 10) return;
      // The widget is read in its own thread, and the caller waits for the answer before it stops
      // the import, so the bar is seen while the work still runs. The hook must be called from
      // another thread than the dialog's, since a blocking call to one's own thread deadlocks; the
      // event loop in WaitForImport serves the call.
      QMetaObject::invokeMethod(
          &dialog, [&] { busy = dialog.bar->maximum() == 0; }, Qt::BlockingQueuedConnection);
      dialog.StopImport();
    });
    QVERIFY(WaitForImport(dialog));
    QCOMPARE(dialog.LastStatus(), kImportExitStopped);
    // More than ten asks show that the importer asked again after the stop was requested.
    QVERIFY(asks > 10);
    // A maximum of 0 is how QProgressBar shows work of unknown length; after the run it must be
    // back at 100.
    QVERIFY(busy);
    const QString report = dialog.txt_report->toPlainText();
    QVERIFY(report.contains(QStringLiteral("Stopped: nothing written")));
    QVERIFY2(!report.contains(QStringLiteral("terrain effect of")), qPrintable(report));
    QCOMPARE(dialog.lbl_problem->text(), QStringLiteral("Stopped: nothing written"));
    QCOMPARE(dialog.bar->maximum(), 100);
    // Only the input table remains, so no result and no temporary file was left.
    QCOMPARE(FilesIn(dir_->path()), QStringList({QStringLiteral("sa.csv")}));
  }

  // A DEM that GDAL cannot open and a terrain radius the importer refuses say so in the dialog,
  // in the importer's words, and nothing is written.
  void BadDemInputIsShownInTheDialog_data() {
    QTest::addColumn<QString>("dem");
    QTest::addColumn<QString>("radius");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("offTheDem");  // stations in the Arabian Sea instead of the subset
    // Input that cannot be read or used ends with kImportExitError, an option value that is
    // refused with kImportExitBadUsage.
    QTest::newRow("not a raster") << "dem.tif" << "" << kImportExitError
                                  << "cannot open the DEM " << false;
    QTest::newRow("no such file") << "none.tif" << "" << kImportExitError
                                  << "none.tif: No such file or directory" << false;
    QTest::newRow("negative radius")
        << kSouthernAfricaDem << "-5" << kImportExitBadUsage
        << "tovrel-density-import: --terrain-radius takes metres from 0 to 1000000, not '-5'"
        << false;
    QTest::newRow("radius not a number")
        << kSouthernAfricaDem << "50 km" << kImportExitBadUsage
        << "tovrel-density-import: --terrain-radius takes metres from 0 to 1000000, not '50 km'"
        << false;
    QTest::newRow("no station on the DEM")
        << kSouthernAfricaDem << "" << kImportExitError
        << "southern-africa-topography-10arcmin.tif; nothing written" << true;
  }

  void BadDemInputIsShownInTheDialog() {
    QFETCH(QString, dem);
    QFETCH(QString, radius);
    QFETCH(int, status);
    QFETCH(QString, problem);
    QFETCH(bool, offTheDem);
    const QString table = dir_->filePath(QStringLiteral("sa.csv"));
    if (offTheDem) {
      // The same header as the subset's, with two stations at about 62° E, 15° N, so the table
      // itself reads well and only the DEM fails to cover it.
      WriteAll(table, "longitude,latitude,height_sea_level_m,gravity_mgal\n"
                      "62.0,15.0,0,978400\n62.1,15.1,0,978410\n");
    } else {
      WriteSubsetOfSouthernAfrica(table, 50);
    }
    // Written for every row, also those that do not use it, so that the list of files at the end
    // is the same for all.
    WriteAll(dir_->filePath(QStringLiteral("dem.tif")), "not a raster\n");
    ImportDialog dialog;
    dialog.LoadTable(table);
    dialog.cmb_target->setCurrentIndex(static_cast<int>(ImportTarget::kTmerc));
    // A bare name lands in the temporary folder, while an absolute path, as the bundled DEM's
    // should be, passes through filePath unchanged.
    dialog.txt_dem->setText(QDir(dir_->path()).filePath(dem));
    dialog.txt_terrainRadius->setText(radius);
    QVERIFY(WaitForImport(dialog));
    QVERIFY2(dialog.LastStatus() == status, qPrintable(dialog.Report()));
    QVERIFY(!dialog.lbl_problem->isHidden());
    QVERIFY2(dialog.lbl_problem->text().contains(problem), qPrintable(dialog.lbl_problem->text()));
    QCOMPARE(FilesIn(dir_->path()), QStringList({QStringLiteral("dem.tif"), QStringLiteral("sa.csv")}));
  }

  // With x and y the dialog offers only the CRSs the importer can make of them, and a wrong
  // choice shows the importer's own reason, without the usage lines of its command line.
  void XAndYOfferOnlyTheCrsThatFits() {
    const QString table = dir_->filePath(QStringLiteral("xy.csv"));
    WriteAll(table, "x,y,height,faa\n500000,7000000,1200,-80.5\n501000,7001000,1210,-81.5\n"
                    "502000,7000500,1190,-79.0\n");
    ImportDialog dialog;
    dialog.LoadTable(table);
    QVERIFY(dialog.rad_xy->isChecked());
    QCOMPARE(dialog.cmb_target->currentIndex(), static_cast<int>(ImportTarget::kAsTheyAre));
    // Entries can be disabled one by one in a QStandardItemModel, the model a QComboBox has by
    // default. The pointer is used to the end of the test, so the dialog must change the items and
    // not replace the model.
    const auto* items = qobject_cast<const QStandardItemModel*>(dialog.cmb_target->model());
    QVERIFY(items != nullptr);
    for (const ImportTarget target : {ImportTarget::kUtm, ImportTarget::kTmerc}) {
      QVERIFY(!items->item(static_cast<int>(target))->isEnabled());
      // Disabling an entry stops the user but not setCurrentIndex, so the dialog itself has to put
      // the choice back.
      dialog.cmb_target->setCurrentIndex(static_cast<int>(target));
      QCOMPARE(dialog.cmb_target->currentIndex(), static_cast<int>(ImportTarget::kAsTheyAre));
    }
    QVERIFY(items->item(static_cast<int>(ImportTarget::kCrsText))->isEnabled());
    QVERIFY(items->item(static_cast<int>(ImportTarget::kAsTheyAre))->isEnabled());

    // An EPSG code needs the CRS of x and y: the importer says so, in its own words alone.
    dialog.cmb_target->setCurrentIndex(static_cast<int>(ImportTarget::kCrsText));
    dialog.txt_crs->setText(QStringLiteral("EPSG:32734"));
    dialog.txt_pointFile->setText(dir_->filePath(QStringLiteral("xy_points.txt")));
    QVERIFY(WaitForImport(dialog));
    QCOMPARE(dialog.LastStatus(), kImportExitBadUsage);
    const QString reason = QStringLiteral(
        "tovrel-density-import: --crs-to with --x and --y needs --crs-from, the CRS of x and y");
    // Compared whole, not by a part, so that any usage line left in would fail here.
    QCOMPARE(dialog.lbl_problem->text(), reason);
    QCOMPARE(dialog.txt_report->toPlainText().trimmed(), reason);

    // x and y as they are import; back at longitude and latitude the survey's own transverse
    // Mercator is offered again, and x and y as they are no more.
    dialog.cmb_target->setCurrentIndex(static_cast<int>(ImportTarget::kAsTheyAre));
    // The same dialog runs again after the refusal, with only the target changed.
    QVERIFY(WaitForImport(dialog));
    QVERIFY2(dialog.LastStatus() == kImportExitDone, qPrintable(dialog.Report()));
    dialog.rad_lonlat->setChecked(true);
    // The choice that was current no longer fits longitude and latitude, so the dialog must move
    // off it by itself.
    QCOMPARE(dialog.cmb_target->currentIndex(), static_cast<int>(ImportTarget::kTmerc));
    QVERIFY(items->item(static_cast<int>(ImportTarget::kTmerc))->isEnabled());
    QVERIFY(!items->item(static_cast<int>(ImportTarget::kAsTheyAre))->isEnabled());
  }

  // The usage lines that follow a wrong choice on the importer's command line are left out of
  // what the dialog shows; its reason stays.
  void TheReportLeavesOutTheUsageLines() {
    const std::string reason = "tovrel-density-import: --crs-to tmerc goes with --lon and --lat";
    const std::string report = DialogReport(reason + "\n" + ImportUsageText());
    // The reason keeps its line end in the report, and ImportReason drops it. A text of usage
    // lines alone gives an empty reason, and one without any passes unchanged.
    QCOMPARE(report, reason + "\n");
    QCOMPARE(ImportReason(report), reason);
    QCOMPARE(ImportReason(DialogReport(ImportUsageText())), std::string());
    QCOMPARE(DialogReport("read 3 rows\n"), std::string("read 3 rows\n"));
  }

  // The dialog's choices come back the next time it opens.
  void ChoicesAreRemembered() {
    {
      // The inner block destroys this dialog before the next is made, so the second can get the
      // choices only from the dialog memory.
      ImportDialog dialog;
      dialog.LoadTable(Data("import_no_usable_row.csv"));
      dialog.cmb_target->setCurrentIndex(static_cast<int>(ImportTarget::kCrsText));
      dialog.txt_crs->setText(QStringLiteral("EPSG:32734"));
      dialog.txt_missing->setText(QStringLiteral("NA,-9999"));
      dialog.cmb_repeats->setCurrentIndex(1);
      dialog.txt_pointFile->setText(dir_->filePath(QStringLiteral("points.txt")));
      // Only the end of the run is asked for, not its success: the choices must be kept even when
      // the table yields no points.
      QVERIFY(WaitForImport(dialog));
    }
    ImportDialog again;
    // No table is loaded into this dialog: its constructor alone must bring the choices back.
    QCOMPARE(again.txt_table->text(), Data("import_no_usable_row.csv"));
    QCOMPARE(again.cmb_target->currentIndex(), static_cast<int>(ImportTarget::kCrsText));
    QCOMPARE(again.txt_crs->text(), QStringLiteral("EPSG:32734"));
    QCOMPARE(again.txt_missing->text(), QStringLiteral("NA,-9999"));
    QCOMPARE(again.cmb_repeats->currentIndex(), 1);
  }
};

int RunImportDialogTests(int argc, char** argv) {
  // The test object is local, so its last temporary folder is deleted before the next suite
  // starts.
  ImportDialogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "import_dialog_test.moc"
