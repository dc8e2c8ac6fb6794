#include "app/file_names.h"

#include <QTest>

#include "app/message_box.h"
#include "tests/app/app_test_suites.h"

class FileNamesTest : public QObject {
  Q_OBJECT

 private slots:
  void ResultPathReplacesTheNamesExtension_data() {
    QTest::addColumn<QString>("pointFile");
    QTest::addColumn<QString>("resultFile");
    // clang-format off
    QTest::newRow("extension") << "/survey/area1.txt" << "/survey/area1_tovrel.dat";
    QTest::newRow("no extension") << "/data/pts" << "/data/pts_tovrel.dat";
    QTest::newRow("dot in a folder") << "/data/set.2/pts" << "/data/set.2/pts_tovrel.dat";
    QTest::newRow("last dot counts") << "/data/set.2/pts.2024.xyz" << "/data/set.2/pts.2024_tovrel.dat";
    QTest::newRow("name ending in a dot") << "/data/pts." << "/data/pts_tovrel.dat";
    QTest::newRow("no folder") << "pts.txt" << "pts_tovrel.dat";
    QTest::newRow("multi-byte name") << "/data/Měření.txt" << "/data/Měření_tovrel.dat";
    // clang-format on
  }
  void ResultPathReplacesTheNamesExtension() {
    QFETCH(QString, pointFile);
    QFETCH(QString, resultFile);
    QCOMPARE(QString::fromStdString(ResultPathForPointFile(pointFile.toStdString())), resultFile);
  }

  void CfgPathLiesBesideTheExecutable_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("cfg");
    // clang-format off
    QTest::newRow("program") << "/work/build/bin/tovrel-density" << "/work/build/bin/tovrel-density.cfg";
    QTest::newRow("dot in a folder") << "/opt/tovrel-1.0/tovrel-density" << "/opt/tovrel-1.0/tovrel-density.cfg";
    QTest::newRow("extension") << "/tools/dens.exe" << "/tools/dens.cfg";
    // clang-format on
  }
  void CfgPathLiesBesideTheExecutable() {
    QFETCH(QString, executable);
    QFETCH(QString, cfg);
    QCOMPARE(QString::fromStdString(CfgPathForExecutable(executable.toStdString())), cfg);
  }

  void ApplicationTitleComesFromTheExecutablesName_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("title");
    // clang-format off
    QTest::newRow("program") << "/work/build/bin/tovrel-density" << "tovrel-density";
    QTest::newRow("cut at the first dot") << "/opt/Tovrel.Density.bin" << "Tovrel";
    QTest::newRow("all but the first lower case") << "/opt/TOVREL-DENSITY" << "Tovrel-density";
    QTest::newRow("dot in a folder") << "/opt/v1.0/Dens" << "Dens";
    // clang-format on
  }
  void ApplicationTitleComesFromTheExecutablesName() {
    QFETCH(QString, executable);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitleFor(executable), title);
  }
};

int RunFileNamesTests(int argc, char** argv) {
  FileNamesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "file_names_test.moc"
