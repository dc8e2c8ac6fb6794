#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <string>

// The choice of one column of a table by its header's name, or of none: its first item,
// "(none)", then the header's names.
class HeaderColumnBox : public QComboBox {
 public:
  // Named `name`, offering none alone until Offer.
  HeaderColumnBox(const char* name, QWidget* parent);

  // Offers `header`'s names after none and chooses `guess` among them: none where `guess` is
  // empty, nothing at all where the header has no such name.
  void Offer(const QStringList& header, const QString& guess);

  // The chosen column's name; empty for none.
  std::string Chosen() const;
};
