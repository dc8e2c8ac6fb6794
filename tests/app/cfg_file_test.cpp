/*
 * Checks how a configuration record is turned into 560 bytes and back, filled from the texts of
 * the controls and rendered to them again, and read from and written to disk. The binary fixture
 * is the yardstick: SampleRecord holds the same values, so encoded and written bytes can be
 * compared with it whole. The tests that write files each make a temporary folder of their own, so
 * no test relies on another having run before it.
 */
#include "app/cfg_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "app/cfg_record.h"
#include "tests/app/app_test_suites.h"
#include "tests/app/test_files.h"

namespace {

// 560 bytes written by a tool of its own, field by field: poc_path "/data/survey/pts.txt",
// out_path "/data/survey/pts_tovrel.dat", radii 1500.5 and 6000, minimum 7, columns 23, 24, 2,
// 3, 26, -1; gaps zero.
const QString kFixture = QStringLiteral(TOVREL_TEST_DATA "/cfg_record_col_faa_26.bin");

// These values must stay equal to those in the fixture, or the layout and write tests fail. The
// six columns all differ, so two of them swapped in the encoding would show in the bytes.
CfgRecord SampleRecord() {
  CfgRecord record;
  SetCfgPathField(record.poc_path, "/data/survey/pts.txt");
  SetCfgPathField(record.out_path, "/data/survey/pts_tovrel.dat");
  record.inradius = 1500.5;
  record.outradius = 6000;
  record.min_points = 7;
  record.col_gx = 23;
  record.col_gy = 24;
  record.col_bod = 2;
  record.col_nte = 3;
  record.col_faa = 26;
  record.col_pom = -1;
  return record;
}

// Each text here must be acceptable with '.' as the decimal separator:
// FillingStopsAtTheFirstFailure spoils one field and takes the refusal to come from that one.
CfgFields SampleFields() {
  CfgFields fields;
  fields.pocPath = "/data/pts.txt";
  fields.outPath = "/data/pts_tovrel.dat";
  fields.inradius = "1e3";
  fields.outradius = "5000";
  fields.minPoints = "5";
  fields.columns = {0, 1, 2, 3, 4, 5};
  return fields;
}

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot it is named after. The class is defined in a .cpp file, so the moc output has to be
// included at the end.
class CfgFileTest : public QObject {
  Q_OBJECT

 private slots:
  void EncodesTheFilesLayout() {
    const QByteArray fixture = ReadAll(kFixture);
    // A mismatch ends the test here, before std::copy, which does not check that the fixture fits
    // into bytes.
    QCOMPARE(fixture.size(), 560);
    const CfgBytes encoded = EncodeCfgRecord(SampleRecord());
    // Comparing the whole array also requires the gaps to be encoded as zeros.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(encoded.data()), encoded.size()), fixture);

    CfgBytes bytes{};
    std::copy(fixture.begin(), fixture.end(), bytes.begin());
    const CfgRecord decoded = DecodeCfgRecord(bytes);
    QCOMPARE(CfgPathFieldText(decoded.poc_path), std::string("/data/survey/pts.txt"));
    QCOMPARE(CfgPathFieldText(decoded.out_path), std::string("/data/survey/pts_tovrel.dat"));
    QCOMPARE(decoded.inradius, 1500.5);
    QCOMPARE(decoded.outradius, 6000.0);
    QCOMPARE(decoded.min_points, 7);
    QCOMPARE(decoded.col_gx, 23);
    QCOMPARE(decoded.col_faa, 26);
    QCOMPARE(decoded.col_pom, -1);
  }

  void GapsAndBytesAfterTheNulAreIgnored() {
    QByteArray fixture = ReadAll(kFixture);
    // The two path fields of 255 bytes take up bytes 0 to 509.
    fixture[510] = 'x';  // the gap after the paths
    fixture[557] = 'x';  // the gap at the end
    // The path is 20 bytes long, so its NUL is byte 20 and this one is still inside the field.
    fixture[100] = 'x';  // behind poc_path's NUL: the tail of an earlier, longer path
    CfgBytes bytes{};
    std::copy(fixture.begin(), fixture.end(), bytes.begin());
    const CfgRecord decoded = DecodeCfgRecord(bytes);
    QCOMPARE(CfgPathFieldText(decoded.poc_path), std::string("/data/survey/pts.txt"));
    QCOMPARE(decoded.inradius, 1500.5);
    QCOMPARE(decoded.col_pom, -1);
  }

  // A field has 255 bytes and a stored path needs one of them for its NUL, which leaves 254.
  void PathFieldsHoldAtMost254Bytes() {
    CfgPathField field{};
    QVERIFY(SetCfgPathField(field, std::string(254, 'a')));
    QCOMPARE(CfgPathFieldText(field), std::string(254, 'a'));
    QVERIFY(!SetCfgPathField(field, std::string(255, 'b')));
    QCOMPARE(CfgPathFieldText(field), std::string(254, 'a'));  // untouched, never cut
    // The length is given because a string made from the literal alone would stop at the NUL and
    // be the acceptable path "a".
    QVERIFY(!SetCfgPathField(field, std::string("a\0b", 3)));

    field.fill('c');  // no NUL at all: the 255 bytes and nothing of the next field
    QCOMPARE(CfgPathFieldText(field), std::string(255, 'c'));
  }

  void FillingStopsAtTheFirstFailure_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("min 2.5") << "minPoints" << "2.5";
    QTest::newRow("min empty") << "minPoints" << "";
    QTest::newRow("min with a trailing space") << "minPoints" << "5 ";
    QTest::newRow("inner radius letters") << "inradius" << "abc";
    QTest::newRow("outer radius empty") << "outradius" << "";
    QTest::newRow("path of 255 bytes") << "pocPath" << QString(255, u'p');
    // The limit counts bytes of UTF-8, not characters: 128 times 2 is 256, over the 254 that fit.
    QTest::newRow("path of 128 two-byte characters") << "outPath" << QString(128, u'é');
    // clang-format on
  }
  void FillingStopsAtTheFirstFailure() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    CfgFields fields = SampleFields();
    // A name that is not listed falls through to outPath, so rows for a further field need a
    // branch of their own.
    std::string* const target = field == "minPoints"   ? &fields.minPoints
                                : field == "inradius"  ? &fields.inradius
                                : field == "outradius" ? &fields.outradius
                                : field == "pocPath"   ? &fields.pocPath
                                                       : &fields.outPath;
    *target = text.toStdString();
    CfgRecord record;
    QVERIFY(!FillCfgRecord(fields, '.', record));
  }

  void FillsAndRendersTheControlsValues() {
    CfgFields fields = SampleFields();
    fields.inradius = "2,50";
    fields.outradius = "0,00001";
    // The dollar sign marks a hexadecimal number, so $10 is 16, and it is rendered in decimal
    // afterwards.
    fields.minPoints = "$10";
    fields.columns = {25, 0, -1, 3, 4, 5};
    CfgRecord record;
    QVERIFY(FillCfgRecord(fields, ',', record));
    QCOMPARE(record.min_points, 16);

    const CfgFields back = CfgFieldsFromRecord(record, ',');
    QCOMPARE(back.pocPath, fields.pocPath);
    QCOMPARE(back.outPath, fields.outPath);
    // The record keeps the number and not the typed text, so the final zero of "2,50" is gone.
    QCOMPARE(back.inradius, std::string("2,5"));
    QCOMPARE(back.outradius, std::string("1E-5"));
    QCOMPARE(back.minPoints, std::string("16"));
    QVERIFY(back.columns == fields.columns);

    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign would
    // only be applied after it.
    record.min_points = -2147483647 - 1;
    QCOMPARE(CfgFieldsFromRecord(record, '.').minPoints, std::string("-2147483648"));
  }

  void ReadsTheFirst560Bytes() {
    QTemporaryDir dir;
    const QString path = dir.filePath("tovrel-density.cfg");
    // The file is 600 bytes long; the 40 after the record must neither fail the read nor change
    // its values.
    WriteAll(path, ReadAll(kFixture) + QByteArray(40, 'z'));
    CfgRecord record;
    QCOMPARE(ReadCfgFile(path.toStdString(), record), CfgReadResult::kRead);
    QCOMPARE(record.col_pom, -1);
    QCOMPARE(CfgPathFieldText(record.out_path), std::string("/data/survey/pts_tovrel.dat"));
  }

  void ReadFailuresLeaveTheRecordAlone() {
    QTemporaryDir dir;
    const QString shortFile = dir.filePath("short.cfg");
    // One byte short of a record, the closest a file can come to being long enough.
    WriteAll(shortFile, ReadAll(kFixture).left(559));
    const QString emptyFile = dir.filePath("empty.cfg");
    WriteAll(emptyFile, QByteArray());

    CfgRecord record;
    // A mark that a failed read must leave as it is; it is checked once, after all four reads.
    record.min_points = 42;
    QCOMPARE(ReadCfgFile(dir.filePath("none.cfg").toStdString(), record), CfgReadResult::kMissing);
    QCOMPARE(ReadCfgFile(shortFile.toStdString(), record), CfgReadResult::kFailed);
    QCOMPARE(ReadCfgFile(emptyFile.toStdString(), record), CfgReadResult::kFailed);
    QCOMPARE(ReadCfgFile(dir.path().toStdString(), record), CfgReadResult::kFailed);  // a folder
    QCOMPARE(record.min_points, 42);
  }

  void WritesExactly560BytesInPlaceOfTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("tovrel-density.cfg");
    // The old file is longer than a record, so an overwrite that did not shorten it would leave
    // 140 bytes at the end.
    WriteAll(path, QByteArray(700, 'o'));
    QVERIFY(WriteCfgFile(path.toStdString(), SampleRecord()));
    QCOMPARE(ReadAll(path), ReadAll(kFixture));
    // The write must leave no second file, such as a temporary one, listed beside the result.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"tovrel-density.cfg"});
  }

  void AFailedWriteLeavesNothingBehind() {
    QTemporaryDir dir;
    // A missing folder is made, but not where a file lies.
    WriteAll(dir.filePath("plain"), "x");
    QVERIFY(
        !WriteCfgFile(dir.filePath("plain/sub/tovrel-density.cfg").toStdString(), SampleRecord()));
    // The name is taken by a folder: the new file is written but cannot be put in its place.
    QVERIFY(QDir(dir.path()).mkpath("taken.cfg/inside"));
    // The folder inside keeps taken.cfg from being empty, so a plain remove could not clear it out
    // of the way either.
    QVERIFY(!WriteCfgFile(dir.filePath("taken.cfg").toStdString(), SampleRecord()));
    // The filter lists files only, so the folder taken.cfg does not appear here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"plain"});
  }

  void MakesTheMissingFoldersForTheUserAlone() {
    QTemporaryDir dir;
    const QString path = dir.filePath("config/tovrel-density/tovrel-density.cfg");
    QVERIFY(WriteCfgFile(path.toStdString(), SampleRecord()));
    QCOMPARE(ReadAll(path), ReadAll(kFixture));
    for (const char* folder : {"config", "config/tovrel-density"}) {
      // Both new levels are checked, not just the innermost. The mask covers reading and writing
      // by group and others; execute bits are not compared.
      QCOMPARE(QFile::permissions(dir.filePath(folder)) &
                   (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
               QFile::Permissions());
    }
  }
};

int RunCfgFileTests(int argc, char** argv) {
  CfgFileTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "cfg_file_test.moc"
