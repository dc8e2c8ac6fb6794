#include <QGuiApplication>
#include <QPixmap>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "app/app_pictures.h"

// Draws the window's icon into PNG files for the desktop's icon theme: for each size N given
// after the output folder, <folder>/<N>x<N>/apps/tovrel-density.png. Run at build time on the
// offscreen platform.
int main(int argc, char* argv[]) {
  QGuiApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER SIZE...\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    const QString path = QStringLiteral("%1/%2x%2/apps/tovrel-density.png").arg(folder).arg(size);
    if (size <= 0 || !ApplicationIconPicture(size).save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
