// The pictures of the window's dialogs in docs/, taken from the real controls: the import dialog
// after importing the bundled southern African table with the bundled DEM (window_import.png), the
// sweep of its point file (window_sweep.png), and the result view of the run at the suggested
// radii coloured by the Bouguer anomaly of its density field (window_field.png). The window
// itself (window.png) is tovrel-docs-screenshots' picture. Run under a display (Xvfb):
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/tests/window_pictures docs
// The bundled files are copied into a scratch folder's examples/, which becomes the current
// folder, so that the dialogs show the names a user in the source tree would see.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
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

  QDir(work.path()).mkdir(QStringLiteral("examples"));
  for (const char* name :
       {"southern-africa-gravity.csv", "southern-africa-topography-10arcmin.tif"}) {
    QFile::copy(QStringLiteral(TOVREL_EXAMPLES "/") + QLatin1String(name),
                QDir(work.path()).filePath(QStringLiteral("examples/") + QLatin1String(name)));
  }
  const QDir docs(out.absolutePath());
  QDir::setCurrent(work.path());
  form.btn_import->click();
  auto* import = form.findChild<ImportDialog*>();
  import->LoadTable(QStringLiteral("examples/southern-africa-gravity.csv"));
  import->txt_pointFile->setText(QStringLiteral("examples/southern-africa-gravity_points.txt"));
  import->cmb_target->setCurrentIndex(static_cast<int>(ImportTarget::kTmerc));
  import->txt_dem->setText(QStringLiteral("examples/southern-africa-topography-10arcmin.tif"));
  import->txt_terrainRadius->setText(QStringLiteral("166700"));
  QSignalSpy imported(import, &ImportDialog::Finished);
  import->btn_import->click();
  if (!imported.wait(120000) || import->LastStatus() != kImportExitDone) {
    std::fprintf(stderr, "window_pictures: the import failed:\n%s\n", qPrintable(import->Report()));
    return 1;
  }
  // The report from its terrain lines on: the DEM, nte against the slab, the stations against the
  // DEM.
  import->resize(900, 900);
  const QTextBlock terrain =
      import->txt_report->document()->find(QStringLiteral("tovrel-density-import: DEM ")).block();
  QApplication::processEvents();
  import->txt_report->verticalScrollBar()->setValue(terrain.blockNumber());
  if (!Save(import, docs.filePath(QStringLiteral("window_import.png")))) return 1;
  import->close();

  form.btn_sweep->click();
  auto* sweep = form.findChild<SweepDialog*>();
  QSignalSpy swept(sweep, &SweepDialog::Finished);
  if (!swept.wait(300000) || !sweep->Outcome()) return 1;
  if (!Save(sweep, docs.filePath(QStringLiteral("window_sweep.png")))) return 1;
  sweep->btn_use->click();

  form.btn_calc->click();
  form.btn_map->click();
  auto* view = form.findChild<ResultView*>();
  QSignalSpy fielded(view, &ResultView::TaskEnded);
  view->btn_field->click();
  if (!fielded.wait(120000)) return 1;
  // At the suggested radii the local densities scatter no more than their noise allows, so the
  // field is the reference density throughout; its Bouguer anomaly is the picture.
  view->cmb_colour->setCurrentIndex(view->cmb_colour->findText(QStringLiteral("Bouguer anomaly")));
  if (!Save(view, docs.filePath(QStringLiteral("window_field.png")))) return 1;
  return 0;
}
