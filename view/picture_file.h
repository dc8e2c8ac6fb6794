#pragma once

#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

#include "view/result_picture.h"

// Writes what `draw` paints into an area of `size` pixels to `path`: SVG (titled `title`) for a
// name ending in ".svg", otherwise the raster format of the name's suffix (PNG for ".png").
// Returns the reason it could not be written, or an empty text.
QString SavePictureFile(const QString& path, const QSize& size, const QString& title,
                        const std::function<void(QPainter& painter, const QRectF& area)>& draw);

// Writes the picture, `size` pixels large, to `path`: SVG for a name ending in ".svg", otherwise
// the raster format of the name's suffix (PNG for ".png"). Returns the reason it could not be
// written, or an empty text.
QString SaveResultPicture(const QString& path, const ResultPicture& picture, const QSize& size,
                          const QRectF& dataWindow);
