#include <QApplication>
#include <QFile>
#include <clocale>

#include "app/app_pictures.h"
#include "app/error_text.h"
#include "app/file_names.h"
#include "app/message_box.h"
#include "app/task_threads.h"
#include "app/tform1.h"
#include "base/run_memory.h"

// The program takes no arguments of its own: the window is the only way in.
int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // The toolkit has put the C library into the user's locale; formatted output (the result file,
  // the window query) must keep writing '.'. The user's separator is read where it is needed.
  std::setlocale(LC_NUMERIC, "C");
  GrowHeapsInLargeSteps();
  // Goes after the window: the program waits for the window's tasks still running.
  const TaskThreadsJoiner taskThreads;
  try {
    QApplication::setWindowIcon(ApplicationIcon());
    const std::string cfgPath =
        CfgPathFor(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
    TForm1 form(cfgPath);
    Form1 = &form;
    form.show();
    QApplication::exec();
  } catch (...) {
    ShowErrorMessage(QString::fromStdString(ErrorBoxText(std::current_exception())));
  }
  return 0;
}
