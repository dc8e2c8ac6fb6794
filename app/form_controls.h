#pragma once

#include <QGroupBox>
#include <QLatin1String>
#include <QWidget>

class ColumnComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The controls of a form laid out at fixed places in pixels, as the main window is: each gets its
// object name and its geometry where it is made, and is owned by `parent`.

// A group box whose caption sits on its frame line rather than above the frame, where the frame
// would run into the controls laid out at fixed places inside it.
class CaptionOnFrameGroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Names `control` and puts it at (left, top), `width` by `height` pixels; returns it.
template <class Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height) {
  control->setObjectName(QLatin1String(name));
  control->setGeometry(left, top, width, height);
  return control;
}

// A label of plain text that never clips its caption: at least as large as its text needs.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top,
                  int width, int height);
// An edit holding `text`, of any length.
QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text, int left, int top,
                    int width, int height);
// A button that is never the form's default, so that Enter in an edit presses none.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int top,
                        int width, int height);
// A column box (app/column_combo_box.h) of upper- or lower-case letters, showing `itemIndex`.
ColumnComboBox* MakeColumnBox(QWidget* parent, const char* name, bool upperCase, int itemIndex,
                              int left, int top, int width, int height);

// Moves `label` left, away from `control`, where its text in the font in use is wider than the
// room left of the control, so that it keeps a gap of a few pixels rather than run into it.
void KeepLabelClearOf(QLabel* label, const QWidget* control);
