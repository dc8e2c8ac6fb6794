/*
 * Drives the main window and its result view through clicks, keys and events, then checks the
 * pictures, files and messages that come out. Qt Test runs init before and cleanup after each test
 * slot, so a test starts with an empty temporary folder and an empty list of messages. Dialogs are
 * replaced by hooks and chooser callbacks that answer at once, which lets the tests run
 * unattended. Several tests also run the command-line companion as a child process on the same
 * survey and compare its output with the window's. Q_OBJECT stands in a source file here, so the
 * moc output is included at the end.
 */
#include "app/result_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <vector>

#include "gdal.h"

#include "app/column_combo_box.h"
#include "app/message_box.h"
#include "app/tform1.h"
#include "crs/crs.h"
#include "tests/app/app_test_suites.h"
#include "tests/app/test_files.h"
#include "tests/child_process.h"

namespace {

// The macros must expand to quoted string literals, since the compiler joins them with the file
// name that follows.
const QString kTwelvePoints = QStringLiteral(TOVREL_TEST_DATA "/window_twelve_points.txt");
const QString kWorkedExampleResult = QStringLiteral(TOVREL_TEST_DATA "/result_worked_example.dat");
const QString kCsvWithSe = QStringLiteral(TOVREL_TEST_DATA "/result_csv_with_se.csv");
const QString kExampleSurvey = QStringLiteral(TOVREL_EXAMPLE_SURVEY);

// The figures of a picture that must agree between the window, the companion and the map program.
void CompareTrustedFigures(const ResultPicture& window, const ResultPicture& companion) {
  // A failed check returns from this helper and not from its caller: the test is marked as failed,
  // but the caller's next statements still run. The window's picture is passed first, so it
  // appears as the actual value in a failure report.
  QCOMPARE(window.summary.trust.medianSe, companion.summary.trust.medianSe);
  QCOMPARE(window.summary.trust.seLimit, companion.summary.trust.seLimit);
  QCOMPARE(window.summary.untrusted, companion.summary.untrusted);
  // Both optionals must hold a value before they are dereferenced below; the macro returns early
  // if either is empty.
  QVERIFY(window.summary.figures.has_value() && companion.summary.figures.has_value());
  const DFigures& w = *window.summary.figures;
  const DFigures& c = *companion.summary.figures;
  QCOMPARE(w.count, c.count);
  QCOMPARE(w.quartiles.lower, c.quartiles.lower);
  QCOMPARE(w.quartiles.median, c.quartiles.median);
  QCOMPARE(w.quartiles.upper, c.quartiles.upper);
  QCOMPARE(w.medianAbsoluteDeviation, c.medianAbsoluteDeviation);
  QCOMPARE(w.weightedMedian, c.weightedMedian);
  QVERIFY(window.colourRange.has_value() && companion.colourRange.has_value());
  QCOMPARE(window.colourRange->low, companion.colourRange->low);
  QCOMPARE(window.colourRange->high, companion.colourRange->high);
  // These compare the members as wholes, and a failure names just the expression, not the element
  // that differs.
  QVERIFY(window.coloured == companion.coloured);
  QVERIFY(window.untrusted == companion.untrusted);
  QVERIFY(window.grey == companion.grey);
}

// Every feature of a GeoPackage's single layer as text: its point and its fields, as GDAL reads
// them; empty when GDAL cannot open it.
QStringList GeoPackageRows(const QString& path) {
  // GDAL opens nothing until its drivers are registered; registering them again on a later call
  // does no harm.
  GDALAllRegister();
  GDALDatasetH dataset = GDALOpenEx(path.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                    nullptr, nullptr, nullptr);
  // Two unreadable files would both give an empty list and so compare equal. A caller must
  // therefore check that one list has rows before it compares the two.
  if (dataset == nullptr) return {};
  QStringList rows;
  OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
  OGR_L_ResetReading(layer);
  // The caller owns each feature handed out here and destroys it at the end of the pass. The
  // geometry is borrowed from the feature and must not be freed on its own.
  while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
    QString row;
    if (OGRGeometryH point = OGR_F_GetGeometryRef(feature)) {
      // Seventeen significant digits identify a double exactly, so equal text means equal
      // coordinates: 0.1 is written as 0.10000000000000001.
      row = QString::number(OGR_G_GetX(point, 0), 'g', 17) + QLatin1Char(' ') +
            QString::number(OGR_G_GetY(point, 0), 'g', 17);
    }
    // The separator goes before each field, so a feature at 1.5, 2 with the fields 7 and unset
    // gives "1.5 2|7|null". Without a geometry the row starts with the separator. The text GDAL
    // returns is valid only for a short time, so it is copied into the row at once.
    for (int i = 0; i < OGR_F_GetFieldCount(feature); ++i) {
      row += QLatin1Char('|') + QString::fromUtf8(OGR_F_IsFieldSetAndNotNull(feature, i)
                                                      ? OGR_F_GetFieldAsString(feature, i)
                                                      : "null");
    }
    // Rows keep the order in which the layer yields them, so a comparison of two lists also
    // compares the order of the features.
    rows << row;
    OGR_F_Destroy(feature);
  }
  // The layer belongs to the dataset, and its handle is invalid after this call.
  GDALClose(dataset);
  return rows;
}

}  // namespace

// The Map button of the window and the result view it opens.
class ResultViewTest : public QObject {
  Q_OBJECT

 private:
  // Replaced in init, which deletes the previous test's folder along with its contents.
  std::unique_ptr<QTemporaryDir> dir_;
  // Texts of the messages raised since init, in order. Tests compare the whole list, so an
  // unexpected extra message fails them too.
  QStringList errors_;

  // The path given to the form lies in the test's own folder, so init must have run first. The
  // form is shown because the focus and keyboard tests need a visible window.
  std::unique_ptr<TForm1> MakeForm() {
    auto form = std::make_unique<TForm1>(
        dir_->filePath(QStringLiteral("tovrel-density.cfg")).toStdString());
    form->show();
    return form;
  }

  // Null when no view has been opened. The search yields a single match, so a test that opens a
  // second view has to look through the list of children instead.
  static ResultView* ViewOf(const TForm1& form) { return form.findChild<ResultView*>(); }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // When a check fails in init, Qt Test skips the test slot itself.
    QVERIFY(dir_->isValid());
    errors_.clear();
    // Keeps the text and drops the other two arguments. The hook captures this object, so it has
    // to be taken out before the object is destroyed.
    SetMessageHook([this](MessageKind, const QString&, const QString& text) { errors_ << text; });
  }

  // Runs after a failed test too, so the hook does not stay behind.
  void cleanup() { SetMessageHook({}); }

  void MapSitsLeftOfStopAndFollowsTheFormInTheTabOrder() {
    const auto form = MakeForm();
    QCOMPARE(form->btn_map->text(), QStringLiteral("&Map"));
    QCOMPARE(form->btn_map->geometry(), QRect(425, 368, 73, 25));
    // QRect::right() is left + width - 1, here 425 + 73 - 1 = 497, so Stop has to start at 498 or
    // further right.
    QVERIFY(form->btn_map->geometry().right() < form->btn_stop->x());
    // Tab leads from the last control of the form to Map, on to Import and Sweep, and from there
    // round to the first.
    form->txt_out->setText(kWorkedExampleResult);
    // Without an active window QApplication::focusWidget() does not follow the Tab keys, so the
    // test waits for activation.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // Tab passes over disabled controls. Map takes its turn here because the output field already
    // names an existing file.
    form->btn_out->setFocus();
    QTest::keyClick(form->btn_out, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->btn_map);
    QTest::keyClick(form->btn_map, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->btn_import);
    QTest::keyClick(form->btn_import, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->btn_sweep);
    QTest::keyClick(form->btn_sweep, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->txt_poc);
    QCOMPARE(form->size(), QSize(743, 405));
  }

  // The button is read straight after each setText with no event loop in between, so the form has
  // to update it within that call.
  void MapIsEnabledWhenTheOutputFileExists() {
    const auto form = MakeForm();
    QVERIFY(!form->btn_map->isEnabled());  // the default " " names no file
    form->txt_out->setText(kWorkedExampleResult);
    QVERIFY(form->btn_map->isEnabled());
    form->txt_out->setText(dir_->filePath(QStringLiteral("missing.dat")));
    QVERIFY(!form->btn_map->isEnabled());
    form->txt_out->setText(dir_->path());  // a folder is not a file
    QVERIFY(!form->btn_map->isEnabled());
  }

  void MapIsDisabledDuringARun() {
    const auto form = MakeForm();
    const QString result = dir_->filePath(QStringLiteral("twelve_tovrel.dat"));
    // The output file exists before the run, so Map starts enabled. A disabled button during the
    // run is then due to the run and not to a missing file.
    WriteAll(result, "earlier content");
    form->txt_poc->setText(kTwelvePoints);
    form->txt_out->setText(result);
    QVERIFY(form->btn_map->isEnabled());
    std::vector<bool> during;
    // The form calls this hook while it calculates, and the hook notes the button's state at that
    // moment. The click returns after the run has ended.
    form->SetPendingMessagesHook([&] { during.push_back(form->btn_map->isEnabled()); });
    form->btn_calc->click();
    // Without this check the loop below would pass with nothing recorded.
    QVERIFY(!during.empty());
    for (const bool enabled : during) QVERIFY(!enabled);
    QVERIFY(form->btn_map->isEnabled());
    QVERIFY(errors_.isEmpty());
  }

  void MapOpensTheViewOfTheResultFile() {
    const auto form = MakeForm();
    form->txt_out->setText(kWorkedExampleResult);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // Alt+M reaches the button through the ampersand in its text, "&Map".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
    // A mnemonic clicks its button the animated way, after a moment.
    QTRY_VERIFY(ViewOf(*form) != nullptr);
    ResultView* const view = ViewOf(*form);
    QVERIFY(view->isVisible());
    QVERIFY(view->isWindow());
    QVERIFY(!view->isModal());
    QVERIFY(errors_.isEmpty());
    QCOMPARE(view->canvas->Picture().summary.points, std::size_t{1});
    QCOMPARE(view->canvas->Picture().summary.passed, std::size_t{1});
    // A file without se(d) offers colouring by d only.
    QVERIFY(!view->cmb_colour->isEnabled());
    QVERIFY(!view->chk_maxSe->isEnabled());
    // Closing the main window ends the program, its views with it.
    form->close();
    // Either outcome is accepted, a view already deleted or one that is merely hidden, so the test
    // does not depend on when Qt deletes it.
    QVERIFY(ViewOf(*form) == nullptr || !ViewOf(*form)->isVisible());
  }

  // The example survey through the window, and through the companion with --csv, whose CSV the
  // map program prepares its picture from: the window's view keeps the run's se(d), so all three
  // trust the same points and show the same colour range and figures. Without it the view trusted
  // every passed point.
  void TheWindowsViewTrustsWhatTheCompanionTrusts() {
    const auto form = MakeForm();
    const QString result = dir_->filePath(QStringLiteral("survey_tovrel.dat"));
    form->txt_poc->setText(kExampleSurvey);
    form->txt_out->setText(result);
    form->txt_inradius->setText(QStringLiteral("1000"));
    form->txt_outradius->setText(QStringLiteral("5000"));
    form->txt_min->setText(QStringLiteral("5"));
    ColumnComboBox* const boxes[] = {form->cmb_gx,  form->cmb_gy,  form->cmb_bod,
                                     form->cmb_nte, form->cmb_faa, form->cmb_pom};
    // Box i takes item i, so the order of the array matters: cmb_gx gets item 0 and cmb_pom item
    // 5.
    for (int i = 0; i < 6; ++i) boxes[i]->SetItemIndex(i);
    form->btn_calc->click();
    QVERIFY(errors_.isEmpty());
    form->btn_map->click();
    ResultView* const view = ViewOf(*form);
    QVERIFY(view != nullptr);
    QVERIFY(view->cmb_colour->isEnabled());
    // A reference to the picture held by the canvas, not a copy. It must be compared before the
    // view is closed further down.
    const ResultPicture& windowPicture = view->canvas->Picture();
    QVERIFY(windowPicture.summary.trust.seLimit.has_value());
    // At least one point has to be untrusted, or the comparison with the companion would say
    // nothing about trust.
    QVERIFY(windowPicture.summary.untrusted > 0);

    const QString companionResult = dir_->filePath(QStringLiteral("companion_tovrel.dat"));
    const QString csv = dir_->filePath(QStringLiteral("companion.csv"));
    // No radii or minimum are passed, so the comparison relies on the companion's own settings
    // agreeing with the 1000, 5000 and 5 typed into the window.
    const ChildCommand companion{
        TOVREL_CLI_PATH,
        {kExampleSurvey.toStdString(), companionResult.toStdString(), "--csv", csv.toStdString(),
         "--decimal-separator", ".", "--quiet"},
        dir_->filePath(QStringLiteral("out.txt")).toStdString(),
        dir_->filePath(QStringLiteral("err.txt")).toStdString(),
        {}};
    QCOMPARE(RunChild(companion), 0);
    // The window's result file is the companion's, byte for byte.
    QFile windowFile(result);
    QFile companionFile(companionResult);
    QVERIFY(windowFile.open(QIODevice::ReadOnly) && companionFile.open(QIODevice::ReadOnly));
    QVERIFY(windowFile.readAll() == companionFile.readAll());
    // Prepares the picture without a window, with default options, from the CSV read back from
    // disk.
    const ResultPicture companionPicture =
        PrepareResultPicture(std::make_shared<const ResultTable>(ReadResultFile(csv.toStdString())),
                             "companion.csv", {});
    CompareTrustedFigures(windowPicture, companionPicture);

    // A result file changed since the run is read as it is: without se(d), every passed point
    // trusted.
    view->close();
    QFile touched(result);
    QVERIFY(touched.open(QIODevice::ReadWrite));
    // Ten seconds ahead gives a time stamp that differs from the run's even where the file system
    // keeps coarse times. The contents stay the same, so the time alone marks the file as changed.
    // The file must be open for setFileTime to work.
    QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(10),
                                QFileDevice::FileModificationTime));
    touched.close();
    form->btn_map->click();
    // The closed view may still be a child of the form. Children are listed in the order they were
    // added, so the last one is the new view.
    ResultView* const again = form->findChildren<ResultView*>(Qt::FindDirectChildrenOnly).back();
    QVERIFY(!again->cmb_colour->isEnabled());
    QVERIFY(!again->canvas->Picture().summary.trust.seLimit.has_value());
  }

  // The window's own run exported with its density field is the companion's CSV of the same run
  // at the same settings, byte for byte, its .csvt too: the points' x, y, nte, faa and pom and the
  // six means as the run had them, not as the result file rounds them to three decimals, and so
  // the field's Bouguer anomalies as well. The survey's values have more decimals than the result
  // file keeps.
  void TheWindowsExportIsTheCompanionsCsv() {
    QFile survey(kExampleSurvey);
    QVERIFY(survey.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString points = dir_->filePath(QStringLiteral("fine.txt"));
    QFile fine(points);
    QVERIFY(fine.open(QIODevice::WriteOnly | QIODevice::Text));
    // The first line is copied unchanged.
    fine.write(survey.readLine());
    for (int row = 0; row < 600 && !survey.atEnd(); ++row) {
      // Splitting at single spaces makes a doubled space show up as an empty field, which the size
      // check then catches.
      QList<QByteArray> fields = survey.readLine().trimmed().split(' ');
      QCOMPARE(fields.size(), 6);
      // Appends digits as text, from 3 in row 0 to 99 in row 96, then 3 again: 123.45 becomes
      // 123.453. This adds decimals only to a value that has a decimal point, since 12 would turn
      // into 123. Column 2 is left as it is.
      for (const int column : {0, 1, 3, 4, 5}) fields[column] += QByteArray::number(row % 97 + 3);
      fine.write(fields.join(' ') + '\n');
    }
    // Closing flushes the rows to disk before the form reads the file.
    fine.close();
    const auto form = MakeForm();
    form->txt_poc->setText(points);
    form->txt_out->setText(dir_->filePath(QStringLiteral("fine_tovrel.dat")));
    form->txt_inradius->setText(QStringLiteral("1500"));
    form->txt_outradius->setText(QStringLiteral("6000"));
    form->txt_min->setText(QStringLiteral("5"));
    ColumnComboBox* const boxes[] = {form->cmb_gx,  form->cmb_gy,  form->cmb_bod,
                                     form->cmb_nte, form->cmb_faa, form->cmb_pom};
    for (int i = 0; i < 6; ++i) boxes[i]->SetItemIndex(i);
    form->btn_calc->click();
    QVERIFY(errors_.isEmpty());
    form->btn_map->click();
    ResultView* const view = ViewOf(*form);
    QVERIFY(view != nullptr);
    view->txt_fieldRadius->setText(QStringLiteral("12000"));
    // The spy has to exist before the click, or it could miss the signal.
    QSignalSpy ended(view, &ResultView::TaskEnded);
    view->btn_field->click();
    // wait() runs the event loop and counts signals that arrive while it waits, so TaskEnded must
    // not be emitted within the click itself.
    QVERIFY(ended.wait(60000));
    for (const char* name : {"window.csv", "window.gpkg"}) {
      const QString exported = dir_->filePath(QLatin1String(name));
      // The chooser captures a path local to this pass of the loop. It is replaced in the next
      // pass and must not be called after the loop.
      view->SetExportChooser([&](QWidget*, const QString&) { return std::optional(exported); });
      view->btn_export->click();
      QVERIFY(ended.wait(60000));
      QVERIFY(errors_.isEmpty());
    }

    const QString csv = dir_->filePath(QStringLiteral("companion.csv"));
    // The settings repeat those typed into the window: 1500, 6000, 5 and a field radius of 12000.
    // A change to one side needs the same change to the other.
    const ChildCommand companion{
        TOVREL_CLI_PATH,
        {points.toStdString(), dir_->filePath(QStringLiteral("companion.dat")).toStdString(),
         "--inner", "1500", "--outer", "6000", "--min", "5", "--csv", csv.toStdString(),
         "--gpkg", dir_->filePath(QStringLiteral("companion.gpkg")).toStdString(), "--field-radius",
         "12000", "--decimal-separator", ".", "--quiet"},
        dir_->filePath(QStringLiteral("out.txt")).toStdString(),
        dir_->filePath(QStringLiteral("err.txt")).toStdString(),
        {}};
    QCOMPARE(RunChild(companion), 0);
    for (const char* suffix : {".csv", ".csvt"}) {
      QFile window(dir_->filePath(QStringLiteral("window") + QLatin1String(suffix)));
      QFile other(dir_->filePath(QStringLiteral("companion") + QLatin1String(suffix)));
      QVERIFY(window.open(QIODevice::ReadOnly) && other.open(QIODevice::ReadOnly));
      const QList<QByteArray> windowRows = window.readAll().split('\n');
      const QList<QByteArray> companionRows = other.readAll().split('\n');
      QCOMPARE(windowRows.size(), companionRows.size());
      // Comparing row by row stops at the first difference and prints it. The equal row counts
      // checked above keep the index within both lists.
      for (qsizetype i = 0; i < windowRows.size(); ++i) QCOMPARE(windowRows[i], companionRows[i]);
    }
    // The GeoPackages hold the same points and values.
    const QStringList windowFeatures = GeoPackageRows(dir_->filePath(QStringLiteral("window.gpkg")));
    // Rules out two empty lists, which would compare equal. The point file has up to 600 rows, so
    // the bound also requires that most of them were exported.
    QVERIFY(windowFeatures.size() > 500);
    QCOMPARE(windowFeatures, GeoPackageRows(dir_->filePath(QStringLiteral("companion.gpkg"))));
    // The survey's values are finer than the result file's, so the CSV shows that it took them
    // from the run.
    const ResultTable rounded = ReadResultFile(form->txt_out->text().toStdString());
    const ResultTable whole = ReadResultFile(csv.toStdString());
    QVERIFY(whole.hasField);
    QCOMPARE(rounded.records.size(), whole.records.size());
    // The two values differ because the result file rounds to three decimals while the CSV keeps
    // the appended digits. Record 10 stands as a sample and must be the same point in both files.
    QVERIFY(rounded.records[10].point.x != whole.records[10].point.x);
    QVERIFY(rounded.records[10].result.P_faa != whole.records[10].result.P_faa);
  }

  // A window run's result file has no .prj; the point file's, as the importer writes it beside
  // the point file, names the CRS of the run's map, so that the view draws its graticule.
  void TheWindowsRunTakesItsCrsFromThePointFile() {
    const auto form = MakeForm();
    const QString points = dir_->filePath(QStringLiteral("survey.txt"));
    // The survey is copied so that the .prj can lie beside it in the temporary folder and the test
    // data stays untouched.
    QVERIFY(QFile::copy(kExampleSurvey, points));
    QFile prj(dir_->filePath(QStringLiteral("survey.prj")));
    QVERIFY(prj.open(QIODevice::WriteOnly));
    prj.write(QByteArray::fromStdString(
        ParseCrsOption("+proj=tmerc +lon_0=22 +datum=WGS84 +units=m").Wkt()));
    prj.close();
    form->txt_poc->setText(points);
    form->txt_out->setText(dir_->filePath(QStringLiteral("survey_tovrel.dat")));
    ColumnComboBox* const boxes[] = {form->cmb_gx,  form->cmb_gy,  form->cmb_bod,
                                     form->cmb_nte, form->cmb_faa, form->cmb_pom};
    for (int i = 0; i < 6; ++i) boxes[i]->SetItemIndex(i);
    form->btn_calc->click();
    QVERIFY(errors_.isEmpty());
    form->btn_map->click();
    ResultView* const view = ViewOf(*form);
    QVERIFY(view != nullptr);
    QVERIFY(view->canvas->Picture().crs.has_value());
    // With no .prj beside the result, the CRS found above cannot have been read from there.
    QVERIFY(QFileInfo::exists(dir_->filePath(QStringLiteral("survey_tovrel.prj"))) == false);
  }

  void AFileThatIsNoResultShowsTheReadersError() {
    const auto form = MakeForm();
    form->txt_out->setText(kTwelvePoints);
    // Map is enabled because the file exists; its contents are looked at only after the click.
    form->btn_map->click();
    QCOMPARE(errors_, QStringList{kTwelvePoints + ", line 1: not a line of a density result file"});
    QVERIFY(ViewOf(*form) == nullptr);
    QCOMPARE(form->txt_out->text(), kTwelvePoints);
  }

  void SaveImageWritesAPng() {
    const auto form = MakeForm();
    form->txt_out->setText(kWorkedExampleResult);
    form->btn_map->click();
    ResultView* const view = ViewOf(*form);
    QVERIFY(view != nullptr);
    const QString png = dir_->filePath(QStringLiteral("map.png"));
    QString suggested;
    // Stands in for the file dialog: it notes the path the view proposes and answers with another.
    // The return type is spelled out because the lambda returns a plain QString, which has to
    // become an optional.
    view->SetSaveChooser([&](QWidget*, const QString& path) -> std::optional<QString> {
      suggested = path;
      return png;
    });
    view->btn_save->click();
    QVERIFY(errors_.isEmpty());
    // The suggestion is the result file's base name with "_map.png" added, so
    // result_worked_example.dat gives result_worked_example_map.png.
    QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("result_worked_example_map.png"));
    const QImage image(png);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() >= 1600);
  }

  void ExportWritesTheCsvAndTheGeoPackage() {
    ResultView view(std::make_shared<const ResultTable>(ReadResultFile(kCsvWithSe.toStdString())),
                    kCsvWithSe);
    QCOMPARE(view.btn_export->text(), QStringLiteral("E&xport…"));
    // The chooser below captures this variable by reference, so assigning a new path changes its
    // answer for the next export.
    QString chosen = dir_->filePath(QStringLiteral("shown.csv"));
    QString suggested;
    view.SetExportChooser([&](QWidget*, const QString& path) -> std::optional<QString> {
      suggested = path;
      return chosen;
    });
    // The export runs on a thread of its own; the view says when it has ended.
    QSignalSpy ended(&view, &ResultView::TaskEnded);
    view.btn_export->click();
    QVERIFY(ended.wait(30000));
    QVERIFY(errors_.isEmpty());
    QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("result_csv_with_se.gpkg"));
    // The CSV holds what the view shows, se(d) included.
    const ResultTable shown = ReadResultFile(kCsvWithSe.toStdString());
    const ResultTable exported = ReadResultFile(chosen.toStdString());
    QVERIFY(exported.hasSe);
    QCOMPARE(exported.records.size(), shown.records.size());
    for (std::size_t i = 0; i < shown.records.size(); ++i) {
      // Records are matched by index, so the export must also keep the order of the points.
      QCOMPARE(exported.records[i].se_d, shown.records[i].se_d);
      QCOMPARE(exported.records[i].result.d, shown.records[i].result.d);
    }
    chosen = dir_->filePath(QStringLiteral("shown.gpkg"));
    view.btn_export->click();
    QVERIFY(ended.wait(30000));
    QVERIFY(errors_.isEmpty());
    QVERIFY(QFileInfo(chosen).size() > 0);
    // A folder that does not exist: the cause, in a message.
    chosen = dir_->filePath(QStringLiteral("missing/shown.gpkg"));
    view.btn_export->click();
    // There is no wait here: the message must already have been raised when the click returns.
    QCOMPARE(errors_.size(), 1);
    QVERIFY(errors_[0].startsWith(QStringLiteral("Error by writing file ") + chosen));
  }

  void ZoomAndPanMoveTheMap() {
    ResultView view(std::make_shared<const ResultTable>(ReadResultFile(kCsvWithSe.toStdString())),
                    kCsvWithSe);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    ResultCanvas* const canvas = view.canvas;
    const QRectF before = canvas->CurrentTransform().VisibleData();
    const QPointF centre = canvas->CurrentTransform().Frame().center();
    // A vertical delta of 120 is one notch of an ordinary wheel. The event is placed at the centre
    // of the frame.
    QWheelEvent wheel(centre, canvas->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas, &wheel);
    const QRectF zoomed = canvas->CurrentTransform().VisibleData();
    // One notch in shrinks the visible width by a factor of 1.25, so 1000 becomes 800. The
    // tolerance scales with the width, here 0.001.
    QVERIFY(qAbs(zoomed.width() - before.width() / 1.25) < 1e-6 * before.width());

    const QPoint from = centre.toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    // A move event names no button that caused it but lists the left one as held, which is how Qt
    // reports a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(40, 0)),
                     canvas->mapToGlobal(QPointF(from + QPoint(40, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &move);
    // Released where the move ended, so the drag stays at 40 pixels.
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 0));
    const QRectF panned = canvas->CurrentTransform().VisibleData();
    // Dragged to the right, the map shows what lies further left.
    QVERIFY(panned.left() < zoomed.left());
    QVERIFY(qAbs(panned.width() - zoomed.width()) < 1e-6 * zoomed.width());
  }

  void TheCsvColoursBySeAndLeavesOutLargeSe() {
    const auto form = MakeForm();
    form->txt_out->setText(kWorkedExampleResult);
    form->btn_map->click();
    ResultView* const view = ViewOf(*form);
    QVERIFY(view != nullptr);
    // The same view loads the second file in place of the first, so its point count goes from 1 to
    // 5 below.
    view->SetOpenChooser(
        [](QWidget*, const QString&) { return std::optional<QString>(kCsvWithSe); });
    view->btn_open->click();
    QVERIFY(errors_.isEmpty());
    QVERIFY(view->cmb_colour->isEnabled());
    QCOMPARE(view->canvas->Picture().summary.points, std::size_t{5});

    view->cmb_colour->setCurrentIndex(1);
    QCOMPARE(view->canvas->Picture().options.colourBy, ColourBy::SeD);
    // Colouring by se(d) leaves two of the five points with a colour.
    QCOMPARE(view->canvas->Picture().coloured.size(), std::size_t{2});

    // The limit is typed before the box is checked, so that checking it finds the number.
    view->txt_maxSe->setText(QStringLiteral("1"));
    view->chk_maxSe->setChecked(true);
    QCOMPARE(view->canvas->Picture().options.maxSe, std::optional<double>(1));
    QCOMPARE(view->canvas->Picture().summary.leftOut, std::size_t{1});

    view->txt_maxSe->setText(QStringLiteral("abc"));
    // Checking a box that is already checked emits no signal, so it is cleared first. One message
    // is expected in total, so neither typing "abc" nor clearing the box may raise one.
    view->chk_maxSe->setChecked(false);
    view->chk_maxSe->setChecked(true);
    QCOMPARE(errors_, QStringList{QStringLiteral("abc Is not a number of 0 or more")});
    QVERIFY(!view->chk_maxSe->isChecked());
    // After the refused text no limit applies, and the point left out before is back.
    QCOMPARE(view->canvas->Picture().summary.leftOut, std::size_t{0});
  }
};

// A QApplication must exist before this call, because the tests create widgets. The result is 0
// when no test failed.
int RunResultViewTests(int argc, char** argv) {
  ResultViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "result_view_test.moc"
