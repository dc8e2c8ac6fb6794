#include "app/import_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "app/import_choices.h"
#include "import/import_run.h"
#include "tests/app/app_test_suites.h"

namespace {

const QString kSouthernAfrica = QStringLiteral(TOVREL_EXAMPLES "/southern-africa-gravity.csv");

QString Data(const char* name) {
  return QStringLiteral(TOVREL_TEST_DATA "/") + QLatin1String(name);
}

QStringList Header(const QTableWidget* table) {
  QStringList header;
  for (int c = 0; c < table->columnCount(); ++c) header << table->horizontalHeaderItem(c)->text();
  return header;
}

bool WaitForImport(ImportDialog& dialog) {
  QSignalSpy finished(&dialog, &ImportDialog::Finished);
  dialog.StartImport();
  return finished.wait(60000);
}

}  // namespace

class ImportDialogTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
  }

  // The columns are picked from the header, and the dialog's choices are the importer's
  // command line.
  void ColumnsComeFromTheHeader() {
    ImportDialog dialog;
    dialog.LoadTable(kSouthernAfrica);
    QCOMPARE(Header(dialog.tbl_preview),
             QStringList({"longitude", "latitude", "height_sea_level_m", "gravity_mgal"}));
    QCOMPARE(dialog.tbl_preview->rowCount(), 20);
    QCOMPARE(dialog.tbl_preview->item(0, 0)->text(), QStringLiteral("18.34444"));
    QVERIFY(dialog.rad_lonlat->isChecked());
    QCOMPARE(dialog.cmb_faa->currentIndex(), 0);
    dialog.cmb_target->setCurrentIndex(static_cast<int>(ImportTarget::kUtm));
    dialog.txt_missing->clear();
    dialog.cmb_repeats->setCurrentIndex(0);
    dialog.txt_pointFile->setText(QStringLiteral("sa.txt"));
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
    QVERIFY(dialog.lbl_crsName->text().contains(QStringLiteral("UTM zone 34S")));
    const std::vector<std::string> arguments = ImportArguments(dialog.Choices());
    QCOMPARE(arguments[5], std::string("EPSG:32734"));
    QVERIFY(std::find(arguments.begin(), arguments.end(), "--nte") != arguments.end());
  }

  void SeparatorAndDecimalMarkAreDetected_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("decimal");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("first");
    QTest::newRow("comma") << kSouthernAfrica << "comma-separated" << 0 << 0 << "18.34444";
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
    QCOMPARE(dialog.cmb_separator->currentIndex(), 0);
    QVERIFY(dialog.cmb_separator->currentText().contains(separator));
    QCOMPARE(dialog.cmb_decimal->currentIndex(), decimal);
    QCOMPARE(dialog.tbl_preview->item(0, column)->text(), first);
    QVERIFY(dialog.lbl_problem->isHidden());
  }

  // A separator chosen by hand reads the preview, and the import, with it.
  void AChosenSeparatorReadsTheTable() {
    ImportDialog dialog;
    dialog.LoadTable(Data("import_semicolons_decimal_comma.csv"));
    QCOMPARE(dialog.tbl_preview->columnCount(), 5);
    dialog.cmb_separator->setCurrentIndex(1);  // comma
    QCOMPARE(Header(dialog.tbl_preview), QStringList({"station;lon;lat;height;gravity"}));
    QCOMPARE(dialog.tbl_preview->item(0, 0)->text(), QStringLiteral("K1;22"));
    dialog.cmb_separator->setCurrentIndex(2);  // semicolon
    QCOMPARE(dialog.tbl_preview->columnCount(), 5);
    dialog.cmb_target->setCurrentIndex(static_cast<int>(ImportTarget::kUtm));
    const QString points = dir_->filePath(QStringLiteral("k.txt"));
    dialog.txt_pointFile->setText(points);
    const std::vector<std::string> arguments = ImportArguments(dialog.Choices());
    const std::vector<std::string> wanted = {"--separator", "semicolon"};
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
    QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("points.txt"))));
  }

  // Stop after both files are written under their temporary names and before either takes its
  // name: neither is left behind.
  void StopMidImportLeavesNothing() {
    ImportDialog dialog;
    dialog.LoadTable(kSouthernAfrica);
    dialog.cmb_target->setCurrentIndex(static_cast<int>(ImportTarget::kTmerc));
    dialog.cmb_station->setCurrentIndex(dialog.cmb_station->findText(QStringLiteral("longitude")));
    dialog.txt_pointFile->setText(dir_->filePath(QStringLiteral("points.txt")));
    dialog.SetProgressHook([&dialog](int percent) {
      if (percent == 95) dialog.StopImport();
    });
    QVERIFY(WaitForImport(dialog));
    QCOMPARE(dialog.LastStatus(), kImportExitStopped);
    QVERIFY(dialog.txt_report->toPlainText().contains(QStringLiteral("Stopped: nothing written")));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
  }

  // The dialog's choices come back the next time it opens.
  void ChoicesAreRemembered() {
    {
      ImportDialog dialog;
      dialog.LoadTable(Data("import_no_usable_row.csv"));
      dialog.cmb_target->setCurrentIndex(static_cast<int>(ImportTarget::kCrsText));
      dialog.txt_crs->setText(QStringLiteral("EPSG:32734"));
      dialog.txt_missing->setText(QStringLiteral("NA,-9999"));
      dialog.cmb_repeats->setCurrentIndex(1);
      dialog.txt_pointFile->setText(dir_->filePath(QStringLiteral("points.txt")));
      QVERIFY(WaitForImport(dialog));
    }
    ImportDialog again;
    QCOMPARE(again.txt_table->text(), Data("import_no_usable_row.csv"));
    QCOMPARE(again.cmb_target->currentIndex(), static_cast<int>(ImportTarget::kCrsText));
    QCOMPARE(again.txt_crs->text(), QStringLiteral("EPSG:32734"));
    QCOMPARE(again.txt_missing->text(), QStringLiteral("NA,-9999"));
    QCOMPARE(again.cmb_repeats->currentIndex(), 1);
  }
};

int RunImportDialogTests(int argc, char** argv) {
  ImportDialogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "import_dialog_test.moc"
