/*
 * Keeps index 0 as the item for no column, with the header's names from 1.
 */
#include "app/header_column_box.h"

#include <QLatin1String>

namespace {

const QString kNoColumn = QStringLiteral("(none)");

}  // namespace

HeaderColumnBox::HeaderColumnBox(const char* name, QWidget* parent) : QComboBox(parent) {
  setObjectName(QLatin1String(name));
  addItem(kNoColumn);
  setMinimumContentsLength(14);
}

void HeaderColumnBox::Offer(const QStringList& header, const QString& guess) {
  clear();
  addItem(kNoColumn);
  addItems(header);
  // findText gives -1 for an unknown guess; Chosen answers that with an empty name too.
  setCurrentIndex(guess.isEmpty() ? 0 : findText(guess));
}

std::string HeaderColumnBox::Chosen() const {
  return currentIndex() > 0 ? currentText().toStdString() : std::string();
}
