/*
 * Checks the text that RenderCfgNumber gives a double, with a point and with a comma as the
 * decimal separator. The data slot lists each value with its two expected texts, and Qt Test runs
 * RendersWithFifteenDigits once for each row.
 */
#include "app/cfg_number_text.h"

#include <QTest>
#include <cmath>
#include <limits>

#include "tests/app/app_test_suites.h"

class CfgNumberTextTest : public QObject {
  Q_OBJECT

 private slots:
  void RendersWithFifteenDigits_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("withPoint");
    QTest::addColumn<QString>("withComma");
    // clang-format off
    QTest::newRow("1000") << 1000.0 << "1000" << "1000";
    QTest::newRow("2.5") << 2.5 << "2.5" << "2,5";
    // The same double as in the row before: zeros typed at the end cannot come back.
    QTest::newRow("2.50 typed") << 2.50 << "2.5" << "2,5";
    QTest::newRow("0.0001") << 0.0001 << "0.0001" << "0,0001";
    // Together with the row before, this pins where small values change to an exponent: 0.0001 is
    // still written out, 0.00001 is not.
    QTest::newRow("0.00001") << 0.00001 << "1E-5" << "1E-5";
    QTest::newRow("1.5e-7") << 1.5e-7 << "1.5E-7" << "1,5E-7";
    QTest::newRow("1e15") << 1e15 << "1E15" << "1E15";
    QTest::newRow("below 1e15") << 999999999999999.0 << "999999999999999" << "999999999999999";
    // Rounding to 15 digits comes before the choice of notation: the value rounds up to 1e15 and
    // so gets an exponent, while 999999999999999 in the row before stays written out.
    QTest::newRow("rounds up to 1e15") << 999999999999999.9 << "1E15" << "1E15";
    QTest::newRow("1.23456789012345678e17") << 1.23456789012345678e17 << "1.23456789012346E17"
                                            << "1,23456789012346E17";
    QTest::newRow("0.1 in binary") << 0.1 << "0.1" << "0,1";
    QTest::newRow("1/3") << 1.0 / 3 << "0.333333333333333" << "0,333333333333333";
    QTest::newRow("zero") << 0.0 << "0" << "0";
    // The sign of a zero is dropped.
    QTest::newRow("negative zero") << -0.0 << "0" << "0";
    QTest::newRow("-5000") << -5000.0 << "-5000" << "-5000";
    QTest::newRow("-0.25") << -0.25 << "-0.25" << "-0,25";
    QTest::newRow("-1e-5") << -1e-5 << "-1E-5" << "-1E-5";
    QTest::newRow("-1e20") << -1e20 << "-1E20" << "-1E20";
    QTest::newRow("largest") << std::numeric_limits<double>::max() << "1.79769313486232E308"
                             << "1,79769313486232E308";
    // The literal is read as the smallest subnormal double, whose first 15 digits are the ones
    // expected.
    QTest::newRow("subnormal") << 5e-324 << "4.94065645841247E-324" << "4,94065645841247E-324";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "NAN" << "NAN";
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "INF" << "INF";
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "-INF" << "-INF";
    // clang-format on
  }
  void RendersWithFifteenDigits() {
    QFETCH(double, value);
    QFETCH(QString, withPoint);
    QFETCH(QString, withComma);
    QCOMPARE(QString::fromStdString(RenderCfgNumber(value, '.')), withPoint);
    QCOMPARE(QString::fromStdString(RenderCfgNumber(value, ',')), withComma);
  }
};

int RunCfgNumberTextTests(int argc, char** argv) {
  CfgNumberTextTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "cfg_number_text_test.moc"
