#pragma once

#include <QRectF>
#include <QSize>
#include <QString>

#include "view/result_picture.h"

// Writes the picture, `size` pixels large, to `path`: SVG for a name ending in ".svg", otherwise
// the raster format of the name's suffix (PNG for ".png"). Returns the reason it could not be
// written, or an empty text.
QString SaveResultPicture(const QString& path, const ResultPicture& picture, const QSize& size,
                          const QRectF& dataWindow);
