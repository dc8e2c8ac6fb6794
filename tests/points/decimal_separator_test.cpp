#include "points/decimal_separator.h"

#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// glibc's newlocale does not free its copy of LOCPATH, which only these tests set; the leak
// checker of the sanitizer build is told to let that one go.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

constexpr const char* kVariables[] = {"LC_ALL", "LC_NUMERIC", "LANG", "LOCPATH"};

bool HasCommaSeparator(const char* name) {
  const locale_t locale = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return false;
  const bool comma = std::string(nl_langinfo_l(RADIXCHAR, locale)) == ",";
  freelocale(locale);
  return comma;
}

// Each test sets the locale variables itself; the ones the test program started with come back.
class UserDecimalSeparatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) {
      const char* value = std::getenv(kVariables[i]);
      saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
      if (i < 3) unsetenv(kVariables[i]);
    }
  }
  void TearDown() override {
    for (int i = 0; i < 4; ++i) {
      if (saved_[i]) {
        setenv(kVariables[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kVariables[i]);
      }
    }
    if (!builtLocales_.empty()) std::filesystem::remove_all(builtLocales_);
  }

  // The name of a locale whose decimal separator is the comma. Where none is installed, one is
  // built into a private folder when the system has the locale sources; nullptr otherwise.
  const char* CommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "cs_CZ.UTF-8",
                             "ru_RU.UTF-8", "nl_NL.UTF-8"}) {
      if (HasCommaSeparator(name)) return name;
    }
    builtLocales_ =
        std::filesystem::temp_directory_path() / ("tovrel_locales_" + std::to_string(::getpid()));
    std::filesystem::create_directories(builtLocales_);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + builtLocales_.string() + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return nullptr;
    setenv("LOCPATH", builtLocales_.c_str(), 1);
    return HasCommaSeparator("de_DE.UTF-8") ? "de_DE.UTF-8" : nullptr;
  }

 private:
  std::optional<std::string> saved_[4];
  std::filesystem::path builtLocales_;
};

TEST_F(UserDecimalSeparatorTest, IsTheFullStopWithoutAUsableLocale) {
  EXPECT_EQ(UserDecimalSeparator(), '.');
  setenv("LANG", "xx_NOWHERE.UTF-8", 1);
  EXPECT_EQ(UserDecimalSeparator(), '.');
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(UserDecimalSeparator(), '.');
}

TEST_F(UserDecimalSeparatorTest, FollowsLcAllThenLcNumericThenLang) {
  const char* comma = CommaLocale();
  if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma on this system";

  const struct {
    const char* lcAll;
    const char* lcNumeric;
    const char* lang;
    char expected;
  } cases[] = {
      {comma, "C", "C", ','},     {"C", comma, comma, '.'},
      {"", comma, "C", ','},  // an empty variable is skipped
      {nullptr, "C", comma, '.'}, {nullptr, nullptr, comma, ','},
      {nullptr, "", comma, ','},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "LC_ALL=" << (c.lcAll ? c.lcAll : "(unset)")
                                      << " LC_NUMERIC=" << (c.lcNumeric ? c.lcNumeric : "(unset)")
                                      << " LANG=" << c.lang);
    const char* values[] = {c.lcAll, c.lcNumeric, c.lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i]) {
        setenv(kVariables[i], values[i], 1);
      } else {
        unsetenv(kVariables[i]);
      }
    }
    EXPECT_EQ(UserDecimalSeparator(), c.expected);
  }
}

}  // namespace
