#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <string>

#include "gdal.h"
#include "ogr_srs_api.h"

#include "app/column_combo_box.h"
#include "app/import_choices.h"
#include "app/import_dialog.h"
#include "app/message_box.h"
#include "app/result_view.h"
#include "app/sweep_dialog.h"
#include "app/task_threads.h"
#include "app/tform1.h"
#include "gis/csv_table.h"
#include "import/import_run.h"
#include "results/result_file_reader.h"
#include "tests/app/app_test_suites.h"
#include "tests/app/test_files.h"

namespace {

// A file GDAL opened, closed with it.
struct GdalFile {
  explicit GdalFile(const QString& path, unsigned flags) {
    GDALAllRegister();
    handle = GDALOpenEx(path.toUtf8().constData(), flags | GDAL_OF_READONLY, nullptr, nullptr,
                        nullptr);
  }
  GdalFile(const GdalFile&) = delete;
  GdalFile& operator=(const GdalFile&) = delete;
  ~GdalFile() {
    if (handle != nullptr) GDALClose(handle);
  }
  GDALDatasetH handle = nullptr;
};

// The name of a CRS GDAL read, empty for none.
std::string CrsName(OGRSpatialReferenceH crs) {
  const char* name = crs != nullptr ? OSRGetName(crs) : nullptr;
  return name != nullptr ? name : "";
}

}  // namespace

// The whole way in the window: a station table imported, the radii swept and used, the run, the
// density field in the result view and its exports, each checked in the files written.
class WindowFlowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QStringList messages_;

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    messages_.clear();
    SetMessageHook([this](MessageKind, const QString&, const QString& text) { messages_ << text; });
  }

  void cleanup() { SetMessageHook({}); }

  void FromAStationTableToAFieldAndItsFiles() {
    const QString table = dir_->filePath(QStringLiteral("southern-africa.csv"));
    WriteSubsetOfSouthernAfrica(table);
    TForm1 form(dir_->filePath(QStringLiteral("tovrel-density.cfg")).toStdString());
    form.show();

    // Import: the window's point file and columns become the new point file's.
    form.cmb_gx->SetItemIndex(7);
    form.btn_import->click();
    auto* import = form.findChild<ImportDialog*>();
    QVERIFY(import != nullptr);
    import->LoadTable(table);
    import->cmb_target->setCurrentIndex(static_cast<int>(ImportTarget::kTmerc));
    import->txt_dem->setText(
        QStringLiteral(TOVREL_EXAMPLES "/southern-africa-topography-10arcmin.tif"));
    import->txt_terrainRadius->clear();
    const QString pointFile = dir_->filePath(QStringLiteral("southern-africa_points.txt"));
    QCOMPARE(import->txt_pointFile->text(), pointFile);
    QSignalSpy imported(import, &ImportDialog::Finished);
    import->btn_import->click();
    QVERIFY(imported.wait(60000));
    QVERIFY2(import->LastStatus() == kImportExitDone, qPrintable(import->Report()));
    QVERIFY2(import->Report().contains(QStringLiteral("Transverse Mercator 22°E 26°S")),
             qPrintable(import->Report()));
    QVERIFY(import->Report().contains(QStringLiteral("station spacing")));
    QVERIFY(import->Report().contains(QStringLiteral(" stations within 166.7 km in ")));
    QVERIFY(import->Report().contains(QStringLiteral("nte - slab: median ")));
    QVERIFY(import->Report().contains(QStringLiteral("station height - DEM height: median ")));
    QCOMPARE(import->lbl_crsName->text(),
             QStringLiteral("The point file's CRS: Transverse Mercator 22°E 26°S, WGS 84"));
    QCOMPARE(form.txt_poc->text(), pointFile);
    QCOMPARE(form.txt_out->text(),
             dir_->filePath(QStringLiteral("southern-africa_points_tovrel.dat")));
    QCOMPARE(form.cmb_gx->ItemIndex(), 0);
    QVERIFY(QFileInfo::exists(dir_->filePath(QStringLiteral("southern-africa_points.prj"))));
    // The station map has the terrain's columns, and the point file's nte (after its header
    // "x y point nte faa pom") is the terrain effect the map gives for each station.
    const CsvTable stations = ReadCsvTable(
        dir_->filePath(QStringLiteral("southern-africa_points_stations.csv")).toStdString());
    for (const char* column : {"height", "dem_height", "slab", "terrain_effect", "water_effect"}) {
      QVERIFY2(stations.Column(column).has_value(), column);
    }
    const QList<QByteArray> points = ReadAll(pointFile).trimmed().split('\n');
    QCOMPARE(points.first().simplified(), QByteArray("x y point nte faa pom"));
    QCOMPARE(static_cast<std::size_t>(points.size() - 1), stations.rows.size());
    const std::size_t terrain = *stations.Column("terrain_effect");
    const std::size_t slab = *stations.Column("slab");
    int differ = 0;
    for (std::size_t i = 0; i < stations.rows.size(); ++i) {
      const QList<QByteArray> fields =
          points[static_cast<qsizetype>(i) + 1].simplified().split(' ');
      QCOMPARE(fields.size(), 6);
      QCOMPARE(fields[3].toDouble(), std::stod(stations.rows[i][terrain]));
      if (stations.rows[i][terrain] != stations.rows[i][slab]) ++differ;
    }
    QVERIFY(differ > 0);
    import->close();

    // The sweep, and its suggested radii.
    form.btn_sweep->click();
    auto* sweep = form.findChild<SweepDialog*>();
    QVERIFY(sweep != nullptr);
    QSignalSpy swept(sweep, &SweepDialog::Finished);
    QVERIFY(swept.wait(120000));
    QVERIFY(sweep->Outcome() && sweep->Outcome()->suggestion);
    const RadiusPair pair = sweep->Outcome()->pairs[sweep->Outcome()->suggestion->pair];
    // The criterion's field radius of the suggested pair, as the sweep's table gives it.
    const std::optional<double> fieldRadius =
        sweep->Outcome()->figures[sweep->Outcome()->suggestion->pair].fieldRadiusM;
    QVERIFY(fieldRadius.has_value());
    sweep->btn_use->click();
    QCOMPARE(form.txt_outradius->text().toDouble(), pair.outerM);

    // The run, and its result view.
    form.btn_calc->click();
    const ResultTable result = ReadResultFile(form.txt_out->text().toStdString());
    QVERIFY(result.records.size() > 2000);
    form.btn_map->click();
    auto* view = form.findChild<ResultView*>();
    QVERIFY(view != nullptr);
    QCOMPARE(view->txt_fieldRadius->text().toDouble(), *fieldRadius);

    // The density field, coloured.
    QSignalSpy fielded(view, &ResultView::TaskEnded);
    view->btn_field->click();
    QVERIFY(fielded.wait(60000));
    QCOMPARE(view->cmb_colour->currentText(), QStringLiteral("density field"));

    // Export: the GeoPackage, the CSV with its .prj, the GeoTIFF grid.
    for (const char* name : {"sa.gpkg", "sa.csv", "sa.tif"}) {
      const QString path = dir_->filePath(QLatin1String(name));
      view->SetExportChooser([path](QWidget*, const QString&) { return path; });
      QSignalSpy exported(view, &ResultView::TaskEnded);
      view->btn_export->click();
      QVERIFY(exported.wait(60000));
      QVERIFY2(QFileInfo(path).size() > 0, name);
    }
    // Only the exports and their sidecars are left beside the run's files.
    QCOMPARE(QDir(dir_->path())
                 .entryList({QStringLiteral(".tovrel-export-*")}, QDir::Dirs | QDir::Hidden),
             QStringList());
    const CsvTable csv = ReadCsvTable(dir_->filePath(QStringLiteral("sa.csv")).toStdString());
    QCOMPARE(csv.rows.size(), result.records.size());
    QVERIFY(csv.Column("rho_field").has_value());
    QVERIFY(csv.Column("bouguer_field").has_value());
    QVERIFY(csv.Column("field_note").has_value());
    QCOMPARE(ReadAll(dir_->filePath(QStringLiteral("sa.csvt"))).count(',') + 1,
             static_cast<qsizetype>(csv.columns.size()));
    QVERIFY(ReadAll(dir_->filePath(QStringLiteral("sa.prj"))).contains("Transverse Mercator 22"));
    // The GeoPackage: one point layer, a feature per result line with the field's columns, in
    // the point file's CRS.
    {
      const GdalFile gpkg(dir_->filePath(QStringLiteral("sa.gpkg")), GDAL_OF_VECTOR);
      QVERIFY(gpkg.handle != nullptr);
      QCOMPARE(GDALDatasetGetLayerCount(gpkg.handle), 1);
      OGRLayerH layer = GDALDatasetGetLayer(gpkg.handle, 0);
      QCOMPARE(static_cast<std::size_t>(OGR_L_GetFeatureCount(layer, 1)), result.records.size());
      OGRFeatureDefnH fields = OGR_L_GetLayerDefn(layer);
      for (const char* column : {"d", "rho_field", "bouguer_field", "field_note"}) {
        QVERIFY2(OGR_FD_GetFieldIndex(fields, column) >= 0, column);
      }
      QVERIFY2(CrsName(OGR_L_GetSpatialRef(layer)).starts_with("Transverse Mercator 22"),
               CrsName(OGR_L_GetSpatialRef(layer)).c_str());
    }
    // The grid: d, the field and its Bouguer anomaly as bands, in the same CRS.
    {
      const GdalFile grid(dir_->filePath(QStringLiteral("sa.tif")), GDAL_OF_RASTER);
      QVERIFY(grid.handle != nullptr);
      QCOMPARE(GDALGetRasterCount(grid.handle), 3);
      QCOMPARE(QByteArray(GDALGetDescription(GDALGetRasterBand(grid.handle, 2))),
               QByteArray("rho_field"));
      QCOMPARE(QByteArray(GDALGetDescription(GDALGetRasterBand(grid.handle, 3))),
               QByteArray("bouguer_field"));
      QVERIFY(GDALGetRasterXSize(grid.handle) > 10 && GDALGetRasterYSize(grid.handle) > 10);
      QVERIFY2(CrsName(GDALGetSpatialRef(grid.handle)).starts_with("Transverse Mercator 22"),
               CrsName(GDALGetSpatialRef(grid.handle)).c_str());
    }
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('\n'))));
    view->close();
  }

  // Closing the main window ends the program: its dialogs close with it, a running sweep once it
  // has stopped.
  void ClosingTheWindowClosesItsDialogs() {
    TForm1 form(dir_->filePath(QStringLiteral("tovrel-density.cfg")).toStdString());
    form.show();
    form.txt_poc->setText(QStringLiteral(TOVREL_EXAMPLE_SURVEY));
    form.btn_import->click();
    form.btn_sweep->click();
    const QPointer<ImportDialog> import = form.findChild<ImportDialog*>();
    const QPointer<SweepDialog> sweep = form.findChild<SweepDialog*>();
    QVERIFY(import && import->isVisible());
    QVERIFY(sweep && sweep->isVisible());
    form.close();
    QTRY_VERIFY(!import || !import->isVisible());
    QTRY_VERIFY(!sweep || !sweep->isVisible());
  }

  // Stop drops the field being computed: the view stays as it was, also once the field's thread
  // has finished.
  void StopDropsTheField() {
    auto table = std::make_shared<const ResultTable>(
        ReadResultFile(TOVREL_TEST_DATA "/result_csv_with_se.csv"));
    ResultView view(table, QStringLiteral(TOVREL_TEST_DATA "/result_csv_with_se.csv"));
    view.show();
    const int colourings = view.cmb_colour->count();
    view.txt_fieldRadius->setText(QStringLiteral("5000"));
    QSignalSpy ended(&view, &ResultView::TaskEnded);
    view.btn_field->click();
    QVERIFY(view.TaskRunning());
    QVERIFY(view.btn_taskStop->isEnabled());
    view.btn_taskStop->click();
    QCOMPARE(ended.count(), 1);
    QVERIFY(!view.TaskRunning());
    QTest::qWait(300);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(view.cmb_colour->count(), colourings);
    // A field asked for again is shown.
    view.btn_field->click();
    QVERIFY(ended.wait(30000));
    QCOMPARE(view.cmb_colour->count(), colourings + 2);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('\n'))));
  }

  // Stop drops the export being written, whichever its kind: no file, sidecar or folder of its
  // is left, and a file of that name already there stays as it was.
  void StopDropsTheExport_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("there");
    QTest::newRow("GeoPackage") << "stopped.gpkg" << false;
    QTest::newRow("CSV") << "stopped.csv" << false;
    QTest::newRow("GeoTIFF") << "stopped.tif" << false;
    QTest::newRow("CSV over one already there") << "stopped.csv" << true;
  }

  void StopDropsTheExport() {
    QFETCH(QString, name);
    QFETCH(bool, there);
    auto table = std::make_shared<const ResultTable>(
        ReadResultFile(TOVREL_TEST_DATA "/result_csv_with_se.csv"));
    ResultView view(table, QStringLiteral(TOVREL_TEST_DATA "/result_csv_with_se.csv"));
    view.show();
    const QString path = dir_->filePath(name);
    const QByteArray before("the file already there\n");
    if (there) WriteAll(path, before);
    const QStringList files = QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden |
                                                             QDir::NoDotAndDotDot);
    view.SetExportChooser([path](QWidget*, const QString&) { return path; });
    QSignalSpy ended(&view, &ResultView::TaskEnded);
    view.btn_export->click();
    QVERIFY(view.TaskRunning());
    view.btn_taskStop->click();
    QCOMPARE(ended.count(), 1);
    // The thread finishes on its own and takes its folder with it.
    QTRY_COMPARE(
        QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        files);
    QTest::qWait(200);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ReadAll(path), there ? before : QByteArray());
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('\n'))));
  }

  // An export that Stop dropped, or whose view went while it ran, is not left to a detached
  // thread: the program's end waits for it (JoinTaskThreads, as main does once the window is
  // gone), and then its folder is gone too, with no event loop run after.
  void TheProgramsEndWaitsForADroppedExport_data() {
    QTest::addColumn<bool>("stopped");  // else the view is deleted while the export runs
    QTest::newRow("stopped") << true;
    QTest::newRow("view deleted") << false;
  }

  void TheProgramsEndWaitsForADroppedExport() {
    QFETCH(bool, stopped);
    auto table = std::make_shared<const ResultTable>(
        ReadResultFile(TOVREL_TEST_DATA "/result_csv_with_se.csv"));
    auto view = std::make_unique<ResultView>(
        table, QStringLiteral(TOVREL_TEST_DATA "/result_csv_with_se.csv"));
    const QString path = dir_->filePath(QStringLiteral("dropped.gpkg"));
    view->SetExportChooser([path](QWidget*, const QString&) { return path; });
    view->btn_export->click();
    QVERIFY(view->TaskRunning());
    if (stopped) view->btn_taskStop->click();
    view.reset();
    JoinTaskThreads();
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('\n'))));
  }
};

int RunWindowFlowTests(int argc, char** argv) {
  WindowFlowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_flow_test.moc"
