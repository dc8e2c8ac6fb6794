/*
 * Turns a drawing callback into a file: the name's suffix picks an SVG generator or an image in
 * memory, the callback paints into either through the same QPainter interface, and a failure comes
 * back as text. SaveResultPicture passes DrawResultPicture as that callback.
 */
#include "view/picture_file.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>

#include "view/picture_painter.h"

QString SavePictureFile(const QString& path, const QSize& size, const QString& title,
                        const std::function<void(QPainter& painter, const QRectF& area)>& draw) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  const bool svg = suffix == QLatin1String("svg");
  // Tested before the file is opened, since opening truncates it: a wrong suffix leaves an
  // existing file as it was.
  if (!svg && !QImageWriter::supportedImageFormats().contains(suffix.toLatin1())) {
    return QStringLiteral("the name of an image file ends in .png or .svg, not '%1'")
        .arg(QFileInfo(path).fileName());
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    return QStringLiteral("Error by writing file %1: %2").arg(path, file.errorString());
  }
  const QRectF area(QPointF(0, 0), QSizeF(size));
  if (svg) {
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setSize(size);
    generator.setViewBox(area);
    generator.setTitle(title);
    QPainter painter(&generator);
    draw(painter, area);
    // Ending the painter completes the SVG document, so it has to come before the file's errors
    // are looked at.
    painter.end();
  } else {
    // The new image's pixels are undefined, so `draw` has to cover the whole area;
    // DrawResultPicture starts by filling it white.
    QImage image(size, QImage::Format_RGB32);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::TextAntialiasing);
      draw(painter, area);
    }
    QImageWriter writer(&file, suffix.toLatin1());
    if (!writer.write(image)) {
      return QStringLiteral("Error by writing file %1: %2").arg(path, writer.errorString());
    }
  }
  if (file.error() != QFileDevice::NoError) {
    return QStringLiteral("Error by writing file %1: %2").arg(path, file.errorString());
  }
  file.close();
  // Closing writes out what is still buffered, so a full disk may show up only here.
  if (file.error() != QFileDevice::NoError) {
    return QStringLiteral("Error by writing file %1: %2").arg(path, file.errorString());
  }
  return {};
}

QString SaveResultPicture(const QString& path, const ResultPicture& picture, const QSize& size,
                          const QRectF& dataWindow) {
  return SavePictureFile(path, size, QString::fromStdString(picture.fileName),
                         [&](QPainter& painter, const QRectF& area) {
                           DrawResultPicture(painter, area, picture, dataWindow);
                         });
}
