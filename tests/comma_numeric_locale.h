#pragma once

#include <clocale>

// LC_NUMERIC set to a locale whose decimal separator is the comma, for the life of the object.
class CommaNumericLocale {
 public:
  CommaNumericLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8",
                             "ru_RU.UTF-8", "it_IT.UTF-8", "es_ES.UTF-8", "de_DE", "fr_FR"}) {
      if (std::setlocale(LC_NUMERIC, name) != nullptr &&
          std::localeconv()->decimal_point[0] == ',') {
        active_ = true;
        return;
      }
    }
    std::setlocale(LC_NUMERIC, "C");
  }
  CommaNumericLocale(const CommaNumericLocale&) = delete;
  CommaNumericLocale& operator=(const CommaNumericLocale&) = delete;
  ~CommaNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }
  bool Active() const { return active_; }

 private:
  bool active_ = false;
};
