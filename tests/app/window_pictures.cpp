// The pictures of the window and its dialogs in docs/, taken from the real controls: the window
// after a run, the import dialog after importing the bundled southern African table, the sweep of
// its point file, and the result view coloured by the density field. Run under a display (Xvfb):
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/tests/window_pictures docs
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cstdio>

#include "app/column_combo_box.h"
#include "app/import_choices.h"
#include "app/import_dialog.h"
#include "app/message_box.h"
#include "app/result_view.h"
#include "app/sweep_dialog.h"
#include "app/tform1.h"
#include "import/import_run.h"

namespace {

bool Save(QWidget* widget, const QString& path) {
  QTest::qWait(300);  // the last paint
  if (!widget->grab().save(path)) {
    std::fprintf(stderr, "window_pictures: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("wrote %s\n", qPrintable(path));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_pictures FOLDER\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  const QTemporaryDir work;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, work.path());
  SetMessageHook([](MessageKind, const QString&, const QString& text) {
    std::fprintf(stderr, "window_pictures: message: %s\n", qPrintable(text));
  });
  TForm1 form(QDir(work.path()).filePath(QStringLiteral("tovrel-density.cfg")).toStdString());
  form.show();

  const QString table = QDir(work.path()).filePath(QStringLiteral("southern-africa-gravity.csv"));
  QFile::copy(QStringLiteral(TOVREL_EXAMPLES "/southern-africa-gravity.csv"), table);
  form.btn_import->click();
  auto* import = form.findChild<ImportDialog*>();
  import->LoadTable(table);
  import->cmb_target->setCurrentIndex(static_cast<int>(ImportTarget::kUtm));
  QSignalSpy imported(import, &ImportDialog::Finished);
  import->btn_import->click();
  if (!imported.wait(120000) || import->LastStatus() != kImportExitDone) return 1;
  if (!Save(import, out.filePath(QStringLiteral("window_import.png")))) return 1;
  import->close();

  form.btn_sweep->click();
  auto* sweep = form.findChild<SweepDialog*>();
  QSignalSpy swept(sweep, &SweepDialog::Finished);
  if (!swept.wait(300000) || !sweep->Outcome()) return 1;
  if (!Save(sweep, out.filePath(QStringLiteral("window_sweep.png")))) return 1;
  sweep->btn_use->click();

  form.btn_calc->click();
  if (!Save(&form, out.filePath(QStringLiteral("window.png")))) return 1;
  form.btn_map->click();
  auto* view = form.findChild<ResultView*>();
  QSignalSpy fielded(view, &ResultView::TaskEnded);
  view->btn_field->click();
  if (!fielded.wait(120000)) return 1;
  if (!Save(view, out.filePath(QStringLiteral("window_field.png")))) return 1;
  return 0;
}
