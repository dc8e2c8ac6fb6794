/*
 * Checks how file names are derived from other names: the result file from the point file, the
 * settings file from the executable, and the application title from the executable's name. For the
 * settings file the tests build small folder trees in temporary directories, since the answer
 * depends on whether a desktop entry lies at the installed place and whether the program's folder
 * can be written. XDG_CONFIG_HOME and the home folder are mostly passed as arguments; one test
 * goes through the process environment instead.
 */
#include "app/file_names.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "app/message_box.h"
#include "tests/app/app_test_suites.h"

namespace {

// Relative to the folder of the executable: from usr/bin it leads to usr/share/applications, where
// MakeInstalledPrefix puts the entry.
const char kDesktopEntry[] = "../share/applications/tovrel-density.desktop";

// A folder laid out as the install rules lay out a prefix: bin/ with the programs and the desktop
// entry under share/applications.
QString MakeInstalledPrefix(const QTemporaryDir& dir) {
  const QString prefix = dir.filePath(QStringLiteral("usr"));
  QDir().mkpath(prefix + QStringLiteral("/bin"));
  QDir().mkpath(prefix + QStringLiteral("/share/applications"));
  QFile entry(prefix + QStringLiteral("/share/applications/tovrel-density.desktop"));
  // Opening for writing creates the entry, and an empty file is enough. An empty return value
  // means the layout could not be made, so callers check it before they build a path on it.
  if (!entry.open(QIODevice::WriteOnly)) return QString();
  return prefix;
}

}  // namespace

class FileNamesTest : public QObject {
  Q_OBJECT

 private slots:
  void ResultPathReplacesTheNamesExtension_data() {
    QTest::addColumn<QString>("pointFile");
    QTest::addColumn<QString>("resultFile");
    // clang-format off
    QTest::newRow("extension") << "/survey/area1.txt" << "/survey/area1_tovrel.dat";
    QTest::newRow("no extension") << "/data/pts" << "/data/pts_tovrel.dat";
    // Only a dot in the name itself starts an extension; with the folder's dot taken for one, the
    // result would be "/data/set_tovrel.dat".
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
    // An extension is replaced, not added to: "dens.bin" gives "dens.cfg", not "dens.bin.cfg".
    QTest::newRow("extension") << "/opt/tools/dens.bin" << "/opt/tools/dens.cfg";
    // clang-format on
  }
  void CfgPathLiesBesideTheExecutable() {
    QFETCH(QString, executable);
    QFETCH(QString, cfg);
    QCOMPARE(QString::fromStdString(CfgPathForExecutable(executable.toStdString())), cfg);
  }

  void CfgStaysBesideAWritableExecutable() {
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("bin"))));
    const std::string executable = dir.filePath(QStringLiteral("bin/tovrel-density")).toStdString();
    // The folder is writable and has no desktop entry at the relative path, so the file stays
    // beside the program although both a configuration and a home folder are offered.
    QCOMPARE(CfgPathFor(executable, kDesktopEntry, "/xdg", "/home/user"), executable + ".cfg");
  }

  void AnInstalledCopyKeepsTheCfgWithTheUser_data() {
    QTest::addColumn<bool>("xdgSet");
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("cfg");
    const QString kName = QStringLiteral("/tovrel-density/tovrel-density.cfg");
    QTest::newRow("XDG_CONFIG_HOME")
        << true << QByteArray("/cfg home") << QByteArray("/home/u") << "/cfg home" + kName;
    QTest::newRow("unset") << false << QByteArray() << QByteArray("/home/u")
                           << "/home/u/.config" + kName;
    // An empty variable counts as unset, and the slash that ends this home folder must not be
    // doubled in the path.
    QTest::newRow("empty") << true << QByteArray("") << QByteArray("/home/u/")
                           << "/home/u/.config" + kName;
    // A relative XDG_CONFIG_HOME is passed over in favour of the home folder, so the settings
    // never depend on the current directory.
    QTest::newRow("relative") << true << QByteArray("cfg") << QByteArray("/home/u")
                              << "/home/u/.config" + kName;
  }
  void AnInstalledCopyKeepsTheCfgWithTheUser() {
    QFETCH(bool, xdgSet);
    QFETCH(QByteArray, xdg);
    QFETCH(QByteArray, home);
    QFETCH(QString, cfg);
    QTemporaryDir dir;
    const QString prefix = MakeInstalledPrefix(dir);
    QVERIFY(!prefix.isEmpty());
    const std::string executable = (prefix + QStringLiteral("/bin/tovrel-density")).toStdString();
    // constData() of a null QByteArray still points to an empty string, so only the separate flag
    // can tell an unset variable from an empty one.
    QCOMPARE(QString::fromStdString(CfgPathFor(
                 executable, kDesktopEntry, xdgSet ? xdg.constData() : nullptr, home.constData())),
             cfg);
  }

  // The build's own install layout and the process's environment.
  void TheProgramsLookupFollowsTheInstallLayout() {
    QTemporaryDir dir;
    const QString prefix = MakeInstalledPrefix(dir);
    QVERIFY(!prefix.isEmpty());
    // The variable is put back before the comparisons, because a failing QCOMPARE leaves the
    // function at once and would let the changed value reach later tests.
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/cfg home");
    const std::string installed = CfgPathFor((prefix + QStringLiteral("/bin/x")).toStdString());
    // This executable lies directly in the temporary folder, outside usr, so no desktop entry is
    // found for it and its settings stay beside it.
    const std::string built = CfgPathFor(dir.filePath(QStringLiteral("x")).toStdString());
    qputenv("XDG_CONFIG_HOME", previous);
    QCOMPARE(installed, std::string("/cfg home/tovrel-density/tovrel-density.cfg"));
    QCOMPARE(QString::fromStdString(built), dir.filePath(QStringLiteral("x.cfg")));
  }

  // Neither XDG_CONFIG_HOME nor a home folder: never a path under "/".
  void WithoutAHomeTheCfgStaysBesideTheProgramOrNowhere() {
    QCOMPARE(UserCfgPath(nullptr, nullptr), std::string());
    QCOMPARE(UserCfgPath("", ""), std::string());
    QCOMPARE(UserCfgPath("relative", nullptr), std::string());
    QCOMPARE(UserCfgPath(nullptr, "/"), std::string("/.config/tovrel-density/tovrel-density.cfg"));
    // Value initialization leaves pw_dir null, so the same record serves in turn for a null, an
    // empty and a usable folder. The environment's value wins over the record whenever it is not
    // empty.
    passwd user{};
    QVERIFY(HomeFolder(nullptr, nullptr) == nullptr);
    QVERIFY(HomeFolder("", &user) == nullptr);
    user.pw_dir = const_cast<char*>("");
    QVERIFY(HomeFolder(nullptr, &user) == nullptr);
    user.pw_dir = const_cast<char*>("/home/p");
    QCOMPARE(HomeFolder("", &user), "/home/p");
    QCOMPARE(HomeFolder("/home/h", &user), "/home/h");

    QTemporaryDir dir;
    const QString prefix = MakeInstalledPrefix(dir);
    QVERIFY(!prefix.isEmpty());
    const std::string installed = (prefix + QStringLiteral("/bin/tovrel-density")).toStdString();
    // Installed, but with no place for the user's settings: the program's folder is the fallback,
    // as it can be written here.
    QCOMPARE(CfgPathFor(installed, kDesktopEntry, nullptr, nullptr), installed + ".cfg");
    // A folder that is not there is written by no one, root included.
    const std::string missing = dir.filePath(QStringLiteral("gone/tovrel-density")).toStdString();
    QCOMPARE(CfgPathFor(missing, kDesktopEntry, nullptr, nullptr), std::string());
    QCOMPARE(CfgPathFor(missing, kDesktopEntry, nullptr, "/home/u"),
             std::string("/home/u/.config/tovrel-density/tovrel-density.cfg"));
  }

  void AReadOnlyFolderKeepsTheCfgWithTheUser() {
    // The permission bits taken away below do not bind root, for whom the folder would still count
    // as writable.
    if (::geteuid() == 0) QSKIP("root may write into every folder");
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner));
    const std::string cfg = CfgPathFor((bin + QStringLiteral("/tovrel-density")).toStdString(),
                                       kDesktopEntry, "/cfg home", "/home/u");
    // Write permission returns before the comparison, since a failing QCOMPARE would skip whatever
    // follows it and leave the folder read-only.
    QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(cfg, std::string("/cfg home/tovrel-density/tovrel-density.cfg"));
  }

  void ApplicationTitleComesFromTheExecutablesName_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("title");
    // clang-format off
    QTest::newRow("program") << "/work/build/bin/tovrel-density" << "tovrel-density";
    // The title ends at the first dot of the name, while the settings path above cuts at the last:
    // "Tovrel.Density.bin" gives "Tovrel", not "Tovrel.Density".
    QTest::newRow("cut at the first dot") << "/opt/Tovrel.Density.bin" << "Tovrel";
    // The first letter keeps its case and the rest is lowered, so "TOVREL-DENSITY" becomes
    // "Tovrel-density".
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

// qExec returns the number of failed tests, 0 when all pass. The moc file included below holds the
// meta-object of the test class, which is needed because the class is defined in a source file and
// not in a header.
int RunFileNamesTests(int argc, char** argv) {
  FileNamesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "file_names_test.moc"
