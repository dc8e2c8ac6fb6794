/*
 * Turns a drawing function into an image file. SavePictureFile picks SVG or a raster format by the
 * name's suffix, lets `draw` paint into a memory buffer and hands the finished bytes to
 * WriteFileReplacing. SaveResultPicture is the same path with DrawResultPicture as the drawing.
 */
#include "view/picture_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>

#include "files/file_error.h"
#include "files/replace_file.h"
#include "view/picture_painter.h"

QString SavePictureFile(const QString& path, const QSize& size, const QString& title,
                        const std::function<void(QPainter& painter, const QRectF& area)>& draw) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  const bool svg = suffix == QLatin1String("svg");
  // A missing suffix fails here too, as no format has an empty name, so nothing is drawn for a
  // file that could not be encoded.
  if (!svg && !QImageWriter::supportedImageFormats().contains(suffix.toLatin1())) {
    return QStringLiteral("the name of an image file ends in .png or .svg, not '%1'")
        .arg(QFileInfo(path).fileName());
  }
  // Drawn into memory and written whole (files/replace_file.h): a failure, a full disk or a stop
  // leaves an existing picture as it was.
  QByteArray bytes;
  QBuffer file(&bytes);
  file.open(QIODevice::WriteOnly);
  const QRectF area(QPointF(0, 0), QSizeF(size));
  if (svg) {
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setSize(size);
    generator.setViewBox(area);
    generator.setTitle(title);
    QPainter painter(&generator);
    draw(painter, area);
    // Ending the painter completes the SVG document in the buffer, so it must come before the
    // buffer is closed.
    painter.end();
  } else {
    QImage image(size, QImage::Format_RGB32);
    {
      // The inner scope ends the painter before the image is encoded.
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::TextAntialiasing);
      draw(painter, area);
    }
    QImageWriter writer(&file, suffix.toLatin1());
    if (!writer.write(image)) {
      // The two-argument arg() fills both places in one pass, so a "%2" within the path is not
      // replaced.
      return QStringLiteral("Error by writing file %1: %2").arg(path, writer.errorString());
    }
  }
  file.close();
  try {
    WriteFileReplacing(path.toStdString(), std::string_view(bytes.constData(), bytes.size()));
  } catch (const FileError& error) {
    return QStringLiteral("Error by writing file %1: %2")
        .arg(path, QString::fromStdString(error.Cause()));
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
