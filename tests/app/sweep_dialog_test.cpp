#include "app/sweep_dialog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/cfg_number_text.h"
#include "app/message_box.h"
#include "app/tform1.h"
#include "app/sweep_task.h"
#include "gis/csv_table.h"
#include "import/import_run.h"
#include "sweep/sweep_run.h"
#include "sweep/sweep_table.h"
#include "tests/app/app_test_suites.h"
#include "tests/app/test_files.h"

namespace {

RunSettings SurveySettings(const QString& path) {
  RunSettings settings;
  settings.pointFilePath = path.toStdString();
  settings.columns = {0, 1, 2, 3, 4, 5};
  settings.minCount = 5;
  settings.decimalSeparator = '.';
  return settings;
}

// tovrel-density-sweep's standard error, as text, of a run with `arguments`; its status in
// `status`.
std::string RunSweepProgram(const std::vector<std::string>& arguments, int& status) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* err = open_memstream(&buffer, &size);
  std::FILE* out = std::fopen("/dev/null", "w");
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  status = RunSweep(views, out, err, false);
  std::fclose(out);
  std::fclose(err);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

bool WaitForSweep(SweepDialog& dialog) {
  if (!dialog.Running()) return true;
  QSignalSpy finished(&dialog, &SweepDialog::Finished);
  return finished.wait(120000);
}

}  // namespace

class SweepDialogTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QString survey_;

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    survey_ = dir_->filePath(QStringLiteral("survey.txt"));
    QVERIFY(QFile::copy(QStringLiteral(TOVREL_EXAMPLE_SURVEY), survey_));
    SetMessageHook([](MessageKind, const QString&, const QString&) {});
  }

  void cleanup() { SetMessageHook({}); }

  // Sweep... in the window sweeps its point file; "Use these radii" puts the suggested pair into
  // the radius fields as the settings file renders a radius.
  void UseTheseRadiiFillsTheRadiusFields() {
    TForm1 form(dir_->filePath(QStringLiteral("tovrel-density.cfg")).toStdString());
    form.show();
    form.txt_poc->setText(survey_);
    form.btn_sweep->click();
    auto* dialog = form.findChild<SweepDialog*>();
    QVERIFY(dialog != nullptr);
    QVERIFY(WaitForSweep(*dialog));
    QVERIFY(dialog->Outcome().has_value());
    const SweepTaskOutcome& outcome = *dialog->Outcome();
    QVERIFY(outcome.suggestion.has_value());
    // The table as the sweep writes it, one row per pair, the suggested one selected.
    QCOMPARE(dialog->tbl_pairs->rowCount(), static_cast<int>(outcome.pairs.size()));
    QCOMPARE(dialog->tbl_pairs->columnCount(), static_cast<int>(kSweepTableColumns.size()));
    QCOMPARE(dialog->tbl_pairs->horizontalHeaderItem(0)->text(), QStringLiteral("inner"));
    QCOMPARE(dialog->tbl_pairs->selectedRanges().first().topRow(),
             static_cast<int>(outcome.suggestion->pair));
    QVERIFY(dialog->lbl_suggestion->text().startsWith(QStringLiteral("suggested radii ")));
    QVERIFY(dialog->btn_use->isEnabled());
    const RadiusPair pair = outcome.pairs[outcome.suggestion->pair];
    dialog->btn_use->click();
    QCOMPARE(form.txt_inradius->text(), QString::fromStdString(RenderCfgNumber(pair.innerM, '.')));
    QCOMPARE(form.txt_outradius->text(), QString::fromStdString(RenderCfgNumber(pair.outerM, '.')));
  }

  // The window's sweep is tovrel-density-sweep's: the same table (figures, criterion and field
  // radius of every pair), the same picture byte for byte, and the same notes (the spacing and
  // the suggestion with its reason), on the example survey and on a fifth of the southern African
  // one imported with the bundled DEM.
  void TheWindowSuggestsWhatTheSweepDoes_data() {
    QTest::addColumn<bool>("southernAfrica");
    QTest::newRow("example survey") << false;
    QTest::newRow("southern Africa with its DEM") << true;
  }

  void TheWindowSuggestsWhatTheSweepDoes() {
    QFETCH(bool, southernAfrica);
    QString points = survey_;
    if (southernAfrica) {
      const QString table = dir_->filePath(QStringLiteral("sa.csv"));
      WriteSubsetOfSouthernAfrica(table);
      points = dir_->filePath(QStringLiteral("sa.txt"));
      const std::vector<std::string> arguments = {
          "--lon", "longitude", "--lat", "latitude", "--height", "height_sea_level_m",
          "--gravity", "gravity_mgal", "--crs-to", "tmerc", "--dem",
          TOVREL_EXAMPLES "/southern-africa-topography-10arcmin.tif", table.toStdString(),
          points.toStdString()};
      const std::vector<std::string_view> views(arguments.begin(), arguments.end());
      std::FILE* sink = std::fopen("/dev/null", "w");
      const int status = RunImport(views, sink, sink);
      std::fclose(sink);
      QCOMPARE(status, kImportExitDone);
    }
    const SweepTaskOutcome window = RunSweepTask(SurveySettings(points), [](double) { return true; });
    QVERIFY(window.suggestion.has_value());
    const QString tablePath = dir_->filePath(QStringLiteral("sweep.csv"));
    const QString plotPath = dir_->filePath(QStringLiteral("sweep.png"));
    int status = -1;
    const std::string err = RunSweepProgram(
        {points.toStdString(), "--table", tablePath.toStdString(), "--plot", plotPath.toStdString()},
        status);
    QCOMPARE(status, 0);
    QVERIFY(window.notes.find("suggested radii ") != std::string::npos);
    std::size_t start = 0;
    for (std::size_t end; (end = window.notes.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const std::string line = "tovrel-density-sweep: " + window.notes.substr(start, end - start);
      QVERIFY2(err.find(line + "\n") != std::string::npos, (line + "\n" + err).c_str());
    }
    const CsvTable program = ReadCsvTable(tablePath.toStdString());
    QVERIFY(program.Column("field_radius").has_value());
    QCOMPARE(window.table.columns, program.columns);
    QCOMPARE(window.table.rows, program.rows);
    const QString windowPlotPath = dir_->filePath(QStringLiteral("window.png"));
    QCOMPARE(QString::fromStdString(SaveSweepPlot(windowPlotPath.toStdString(), window.plot)),
             QString());
    QFile programPlot(plotPath), windowPlot(windowPlotPath);
    QVERIFY(programPlot.open(QIODevice::ReadOnly) && windowPlot.open(QIODevice::ReadOnly));
    QVERIFY(windowPlot.readAll() == programPlot.readAll());
  }

  // Stop once every pair is worked out (the last of the asks): the figures are made, but there is
  // no suggestion and no table.
  void StopWhileJudgingSuggestsNothing() {
    int whole = 0;
    const SweepTaskOutcome all = RunSweepTask(SurveySettings(survey_), [&whole](double share) {
      whole += share == 1;
      return true;
    });
    QVERIFY(all.suggestion.has_value());
    int asks = 0;
    const SweepTaskOutcome outcome = RunSweepTask(
        SurveySettings(survey_), [&](double share) { return share < 1 || ++asks < whole; });
    QVERIFY(outcome.stopped);
    QVERIFY(!outcome.figures.empty());
    QVERIFY(!outcome.suggestion.has_value());
    QVERIFY(outcome.table.rows.empty());
  }

  // A stop at an earlier ask, after the last block of points or after the first, ends the sweep
  // without figures, a suggestion, a table or a picture.
  void AStopAtAnEarlierAskSuggestsNothing_data() {
    QTest::addColumn<int>("fromEnd");  // the ask that stops, counted back from the last (0)
    QTest::newRow("after the last block of points") << 1;
    QTest::newRow("after the first block") << -1;
  }

  void AStopAtAnEarlierAskSuggestsNothing() {
    QFETCH(int, fromEnd);
    int asks = 0;
    const SweepTaskOutcome all = RunSweepTask(SurveySettings(survey_), [&asks](double) {
      ++asks;
      return true;
    });
    QVERIFY(all.suggestion.has_value());
    QVERIFY(asks > 2);
    const int stopAt = fromEnd < 0 ? 1 : asks - fromEnd;
    int ask = 0;
    const SweepTaskOutcome outcome =
        RunSweepTask(SurveySettings(survey_), [&](double) { return ++ask < stopAt; });
    QCOMPARE(ask, stopAt);
    QVERIFY(outcome.stopped);
    QVERIFY(outcome.figures.empty());
    QVERIFY(!outcome.suggestion.has_value());
    QVERIFY(outcome.table.rows.empty());
    QVERIFY(outcome.plot.pairs.empty());
  }

  // Another row chosen in the table gives its radii.
  void AnotherRowGivesItsRadii() {
    SweepDialog dialog(SurveySettings(survey_));
    QVERIFY(WaitForSweep(dialog));
    QSignalSpy chosen(&dialog, &SweepDialog::RadiiChosen);
    dialog.tbl_pairs->selectRow(0);
    dialog.btn_use->click();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().at(0).toDouble(), dialog.Outcome()->pairs[0].innerM);
    QCOMPARE(chosen.first().at(1).toDouble(), dialog.Outcome()->pairs[0].outerM);
  }

  // Stop ends the sweep after the block in hand: no radii, nothing written beside the survey.
  void StopMidSweepLeavesNothing() {
    SweepDialog dialog(SurveySettings(survey_));
    dialog.btn_stop->click();
    QVERIFY(WaitForSweep(dialog));
    QVERIFY(!dialog.Outcome().has_value());
    QCOMPARE(dialog.lbl_suggestion->text(), QStringLiteral("Stopped: no radii suggested"));
    QVERIFY(!dialog.btn_use->isEnabled());
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("survey.txt")}));
  }

  // A sweep stopped from the window says so and leaves the window as it was: its next sweep runs
  // whole and its radii reach the radius fields.
  void AStoppedSweepLeavesTheWindowUsable() {
    TForm1 form(dir_->filePath(QStringLiteral("tovrel-density.cfg")).toStdString());
    form.show();
    form.txt_poc->setText(survey_);
    form.btn_sweep->click();
    QPointer<SweepDialog> stopped = form.findChild<SweepDialog*>();
    QVERIFY(stopped != nullptr);
    stopped->btn_stop->click();
    QVERIFY(WaitForSweep(*stopped));
    QCOMPARE(stopped->lbl_suggestion->text(), QStringLiteral("Stopped: no radii suggested"));
    QVERIFY(!stopped->btn_use->isEnabled());
    QVERIFY(form.btn_sweep->isEnabled() && form.btn_calc->isEnabled());
    QCOMPARE(form.txt_inradius->text(), QStringLiteral("1000"));
    QCOMPARE(form.txt_outradius->text(), QStringLiteral("5000"));
    form.btn_sweep->click();
    QTRY_VERIFY(!stopped || !stopped->isVisible());
    SweepDialog* again = nullptr;
    for (SweepDialog* open : form.findChildren<SweepDialog*>()) {
      if (open != stopped.data()) again = open;
    }
    QVERIFY(again != nullptr);
    QVERIFY(WaitForSweep(*again));
    QVERIFY(again->Outcome() && again->Outcome()->suggestion);
    QVERIFY(again->btn_use->isEnabled());
    const RadiusPair pair = again->Outcome()->pairs[again->Outcome()->suggestion->pair];
    again->btn_use->click();
    QCOMPARE(form.txt_inradius->text(), QString::fromStdString(RenderCfgNumber(pair.innerM, '.')));
    QCOMPARE(form.txt_outradius->text(), QString::fromStdString(RenderCfgNumber(pair.outerM, '.')));
  }

  // A point file that cannot be read is said in the dialog, in the sweep's words.
  void AnUnreadablePointFileIsShownInTheDialog() {
    SweepDialog dialog(SurveySettings(dir_->filePath(QStringLiteral("missing.txt"))));
    QVERIFY(WaitForSweep(dialog));
    QVERIFY(!dialog.Outcome().has_value());
    QVERIFY(dialog.lbl_suggestion->text().contains(QStringLiteral("missing.txt")));
  }
};

int RunSweepDialogTests(int argc, char** argv) {
  SweepDialogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "sweep_dialog_test.moc"
