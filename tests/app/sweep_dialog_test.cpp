#include "app/sweep_dialog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/cfg_number_text.h"
#include "app/message_box.h"
#include "app/tform1.h"
#include "sweep/sweep_table.h"
#include "tests/app/app_test_suites.h"

namespace {

RunSettings SurveySettings(const QString& path) {
  RunSettings settings;
  settings.pointFilePath = path.toStdString();
  settings.columns = {0, 1, 2, 3, 4, 5};
  settings.minCount = 5;
  settings.decimalSeparator = '.';
  return settings;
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
