// tovrel-docs-screenshots: the window's pictures of the docs, taken of the window itself.
//
//   tovrel-docs-screenshots SOUTHERN_AFRICA_POINTS OUT_DIR      (run from a scratch folder that
//                                                                holds examples/survey.txt)
//
// docs/window.png: the window after a run on examples/survey.txt with its defaults, the paths as
// the window shows them relative to the current folder. docs/result_view.png: the result view of
// the window's own run of SOUTHERN_AFRICA_POINTS (the imported southern African survey, its .prj
// beside it) at disks of 20 km and rings of 100 km, 1280 x 800. Each is the widget's own
// rendering (QWidget::grab), without the desktop's frame. scripts/update_docs.sh runs it on the
// offscreen platform; not installed.

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <string>

#include "app/message_box.h"
#include "app/result_view.h"
#include "app/tform1.h"

namespace {

bool Save(QWidget& widget, const QString& path) {
  // No text cursor in the picture.
  if (QWidget* const focused = QApplication::focusWidget()) focused->clearFocus();
  QApplication::processEvents();
  const bool saved = widget.grab().toImage().convertToFormat(QImage::Format_RGB32).save(path);
  if (!saved) std::fprintf(stderr, "tovrel-docs-screenshots: cannot write %s\n", qPrintable(path));
  return saved;
}

// The view that Map opened, a window of the form's.
ResultView* OpenedView(const TForm1& form) {
  const QList<ResultView*> views = form.findChildren<ResultView*>();
  return views.isEmpty() ? nullptr : views.back();
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (argc != 3) {
    std::fputs("usage: tovrel-docs-screenshots SOUTHERN_AFRICA_POINTS OUT_DIR\n", stderr);
    return 2;
  }
  const QString southernAfrica = QString::fromLocal8Bit(argv[1]);
  const QString out = QString::fromLocal8Bit(argv[2]);
  // A message box would wait for a click that never comes: a message ends the program.
  bool failed = false;
  SetMessageHook([&failed](MessageKind, const QString&, const QString& text) {
    std::fprintf(stderr, "tovrel-docs-screenshots: the window says: %s\n", qPrintable(text));
    failed = true;
  });
  const QTemporaryDir settings;
  TForm1 form(settings.filePath(QStringLiteral("tovrel-density.cfg")).toStdString());
  form.show();
  form.txt_poc->setText(QStringLiteral("examples/survey.txt"));
  form.txt_out->setText(QStringLiteral("examples/survey_tovrel.dat"));
  form.btn_calc->click();
  if (failed || !Save(form, out + QStringLiteral("/window.png"))) return 1;

  form.txt_poc->setText(southernAfrica);
  form.txt_out->setText(settings.filePath(QStringLiteral("southern-africa_20km.dat")));
  form.txt_inradius->setText(QStringLiteral("20000"));
  form.txt_outradius->setText(QStringLiteral("100000"));
  form.btn_calc->click();
  form.btn_map->click();
  ResultView* const view = OpenedView(form);
  if (failed || view == nullptr) {
    std::fputs("tovrel-docs-screenshots: Map opened no result view\n", stderr);
    return 1;
  }
  view->resize(1280, 800);
  return Save(*view, out + QStringLiteral("/result_view.png")) ? 0 : 1;
}
