/*
 * Checks the text an error box shows for a caught exception. Each data row pairs an exception
 * pointer with the expected text, and the one test function hands the pointer to ErrorBoxText and
 * compares. The rows cover the rule for the closing full stop, nested exceptions and a thrown
 * value that carries no message.
 */
#include "app/error_text.h"

#include <QTest>
#include <stdexcept>

#include "tests/app/app_test_suites.h"

namespace {

std::exception_ptr Thrown(const char* message) {
  return std::make_exception_ptr(std::runtime_error(message));
}

// An error raised while handling another: the box shows the inner one.
std::exception_ptr NestedIn(const char* outer, const char* inner) {
  try {
    try {
      throw std::runtime_error(inner);
    } catch (...) {
      // Has to run inside the inner handler: throw_with_nested stores the exception being handled
      // there, which is what makes the inner error reachable from the outer one.
      std::throw_with_nested(std::runtime_error(outer));
    }
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

}  // namespace

class ErrorTextTest : public QObject {
  Q_OBJECT

 private slots:
  void AppendsAFullStopAfterACharacterAboveIt_data() {
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("letter") << Thrown("Floating point division by zero") << "Floating point division by zero.";
    QTest::newRow("quote") << Thrown("'2.5' is not a valid integer value") << "'2.5' is not a valid integer value.";
    QTest::newRow("full stop") << Thrown("Done.") << "Done.";
    // The last character decides by its code: ")" is 0x29 and the space 0x20, both below "." at
    // 0x2E, so nothing is added. "/" is 0x2F, just above, and gets a stop.
    QTest::newRow("closing parenthesis") << Thrown("failed (5)") << "failed (5)";
    QTest::newRow("space") << Thrown("failed ") << "failed ";
    QTest::newRow("digit") << Thrown("code 5") << "code 5.";
    QTest::newRow("slash") << Thrown("Error by opening file /data/") << "Error by opening file /data/.";
    // In UTF-8 the last byte of "í" is 0xAD, which counts as above the full stop only when read as
    // unsigned.
    QTest::newRow("beyond ASCII") << Thrown("Měření") << "Měření.";
    QTest::newRow("empty") << Thrown("") << "";
    QTest::newRow("innermost") << NestedIn("outer", "inner") << "inner.";
    QTest::newRow("not a std::exception") << std::make_exception_ptr(42) << "";
    // clang-format on
  }
  void AppendsAFullStopAfterACharacterAboveIt() {
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(ErrorBoxText(error)), text);
  }
};

int RunErrorTextTests(int argc, char** argv) {
  ErrorTextTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "error_text_test.moc"
