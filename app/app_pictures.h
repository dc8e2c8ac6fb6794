#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own pictures, drawn at run time: a survey point with the inner disk and the outer
// ring around it, among the neighbouring points that fall into them.

// The picture of Image1: `sizePx` square, opaque.
QPixmap SurveyPointPicture(int sizePx);

// The application icon at `sizePx` square, on a transparent ground. The build draws the icon of
// the desktop entry with it too.
QPixmap ApplicationIconPicture(int sizePx);

// The application icon at 16, 24, 32, 48 and 256 pixels.
QIcon ApplicationIcon();
