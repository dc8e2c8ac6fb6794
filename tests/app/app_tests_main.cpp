#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <clocale>

#include "app/task_threads.h"
#include "tests/app/app_test_suites.h"

// The window's tests and those of its toolkit-free parts, in one program on the offscreen
// platform; the program sets up the toolkit as the window's own entry point does.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setQuitOnLastWindowClosed(false);
  // The dialogs' memory of the user's settings, kept out of the user's own.
  const QTemporaryDir dialogMemory;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dialogMemory.path());
  // The tasks a test stopped or left end before the toolkit does.
  const TaskThreadsJoiner taskThreads;
  int failures = 0;
  failures += RunFileNamesTests(argc, argv);
  failures += RunCfgNumberTextTests(argc, argv);
  failures += RunCfgFileTests(argc, argv);
  failures += RunErrorTextTests(argc, argv);
  failures += RunTForm1Tests(argc, argv);
  failures += RunResultViewTests(argc, argv);
  failures += RunImportDialogTests(argc, argv);
  failures += RunSweepDialogTests(argc, argv);
  failures += RunWindowFlowTests(argc, argv);
  return failures == 0 ? 0 : 1;
}
