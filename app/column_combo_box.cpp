#include "app/column_combo_box.h"

#include <QValidator>

namespace {

constexpr int kColumnCount = 26;

// Turns every typed letter into a capital; accepts any text.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& /*position*/) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

}  // namespace

ColumnComboBox::ColumnComboBox(bool upperCase, QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(kColumnCount);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    addItem(QString(QChar(letter)));
  }
  if (upperCase) {
    setValidator(new UpperCaseValidator(this));
  }
}

int ColumnComboBox::ItemIndex() const { return findText(currentText(), Qt::MatchFixedString); }

void ColumnComboBox::SetItemIndex(int index) {
  if (index >= 0 && index < kColumnCount) {
    setCurrentIndex(index);
  } else {
    setCurrentIndex(-1);
    setEditText(QString());
  }
}

void ColumnComboBox::showPopup() {
  // The list opens on the item that the typed text names.
  const int index = ItemIndex();
  if (index >= 0 && index != currentIndex()) {
    setCurrentIndex(index);
  }
  QComboBox::showPopup();
}
