#pragma once

#include <QComboBox>

// A column combo box: the items "A" to "Z", editable. Its item index follows the typed text: the
// item whose text equals the text, ignoring case, or -1 when no item matches (an empty text, "AB",
// " A"), so a text that names no column selects none. Nothing typed is ever added to the items.
class ColumnComboBox : public QComboBox {
  Q_OBJECT

 public:
  // `upperCase`: typed letters turn into capitals.
  ColumnComboBox(bool upperCase, QWidget* parent);

  int ItemIndex() const;
  // 0 to 25 selects that letter; any other value leaves no item selected (an empty text).
  void SetItemIndex(int index);

  void showPopup() override;
};
