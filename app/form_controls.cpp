/*
 * Builds controls at fixed pixel places and makes up for fonts that need more room. The Make
 * functions create a child of the given parent, change the defaults that matter and let Place set
 * name and geometry. MakeLabel may exceed the requested size, so KeepLabelClearOf belongs after
 * both label and control have their places.
 */
#include "app/form_controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <limits>

#include "app/column_combo_box.h"

namespace {

// The least room between the end of a label's text and the control that it names.
constexpr int kLabelGap = 3;

}  // namespace

void CaptionOnFrameGroupBox::paintEvent(QPaintEvent* /*event*/) {
  constexpr int kCaptionLeft = 7;
  constexpr int kCaptionPadding = 2;
  QPainter painter(this);
  const QFontMetrics metrics = fontMetrics();
  // The toolkit's own group frame would leave room for a caption above it, so the frame is
  // drawn here: one line in a shade of the window's colour, its top through the caption.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(palette().color(QPalette::Window).darker(140));
  painter.setBrush(Qt::NoBrush);
  // The half-pixel insets centre the one-pixel line on whole pixels, keeping it sharp. A caption
  // 16 pixels high puts the top line at 8.5.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, metrics.height() / 2 + 0.5, -0.5, -0.5), 2,
                          2);
  const QRect caption(kCaptionLeft, 0, metrics.horizontalAdvance(title()) + 2 * kCaptionPadding,
                      metrics.height());
  // Wipes the frame line behind the caption, so it must follow the frame and precede the text.
  painter.fillRect(caption, palette().window());
  style()->drawItemText(&painter, caption, Qt::AlignCenter, palette(), isEnabled(), title(),
                        QPalette::WindowText);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top,
                  int width, int height) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  // Set before sizeHint, which depends on the format; the default would guess whether a caption is
  // rich text.
  label->setTextFormat(Qt::PlainText);
  const QSize hint = label->sizeHint();
  return Place(label, name, left, top, std::max(width, hint.width()),
               std::max(height, hint.height()));
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text, int left, int top,
                    int width, int height) {
  auto* edit = new QLineEdit(QString::fromLatin1(text), parent);
  // QLineEdit otherwise stops at 32767 characters.
  edit->setMaxLength(std::numeric_limits<int>::max());
  return Place(edit, name, left, top, width, height);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int top,
                        int width, int height) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setAutoDefault(false);
  button->setDefault(false);
  return Place(button, name, left, top, width, height);
}

ColumnComboBox* MakeColumnBox(QWidget* parent, const char* name, bool upperCase, int itemIndex,
                              int left, int top, int width, int height) {
  auto* box = new ColumnComboBox(upperCase, parent);
  box->SetItemIndex(itemIndex);
  return Place(box, name, left, top, width, height);
}

void KeepLabelClearOf(QLabel* label, const QWidget* control) {
  // A label at 10, 60 wide, before a control at 65 overlaps by 10 + 60 + 3 - 65 = 8 and moves to
  // 2. The move stops at the parent's left edge.
  const int overlap = label->x() + label->width() + kLabelGap - control->x();
  if (overlap > 0) {
    label->move(std::max(0, label->x() - overlap), label->y());
  }
}
