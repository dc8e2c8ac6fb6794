// tovrel-make-survey: writes a synthetic survey of known density (see survey_generator.h).
//   tovrel-make-survey [--points N] [--seed S] [--density RHO] [--east-density RHO] [--per-km2 P]
//   [FILE]
// Without FILE the survey goes to standard output.

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "examples/survey_generator.h"

namespace {

int Usage() {
  std::fputs(
      "Usage: tovrel-make-survey [--points N] [--seed S] [--density RHO] [--east-density RHO] [--per-km2 P] [FILE]\n",
      stderr);
  return 2;
}

// Accepts a whole non-negative decimal number: "12x" fails because parsing stops at the x, and
// text without digits leaves end at its start. errno is cleared first, as strtoll sets it on
// overflow but does not reset it on success.
bool ParseCount(const char* text, long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Keeps '.' as the decimal separator, both for strtod below and for the numbers WriteSurvey
  // prints.
  std::setlocale(LC_ALL, "C");
  SurveyPlan plan;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // An option given last without its value matches no option branch and reaches the test for a
    // leading '-', which ends in the usage text.
    const bool hasValue = i + 1 < argc;
    long long count = 0;
    if (argument == "--points" && hasValue) {
      if (!ParseCount(argv[++i], count)) return Usage();
      plan.points = count;
    } else if (argument == "--seed" && hasValue) {
      if (!ParseCount(argv[++i], count)) return Usage();
      plan.seed = static_cast<std::uint64_t>(count);
    } else if (argument == "--density" && hasValue) {
      char* end = nullptr;
      plan.density = std::strtod(argv[++i], &end);
      if (*end != '\0') return Usage();
    } else if (argument == "--east-density" && hasValue) {
      char* end = nullptr;
      plan.eastDensity = std::strtod(argv[++i], &end);
      if (*end != '\0') return Usage();
    } else if (argument == "--per-km2" && hasValue) {
      char* end = nullptr;
      plan.pointsPerKm2 = std::strtod(argv[++i], &end);
      // Written as a negated comparison so that NaN is refused along with zero and negatives; the
      // survey's side divides by this value.
      if (*end != '\0' || !(plan.pointsPerKm2 > 0)) return Usage();
    } else if (argument.starts_with("-") || path != nullptr) {
      return Usage();
    } else {
      path = argv[i];
    }
  }

  std::FILE* out = path != nullptr ? std::fopen(path, "w") : stdout;
  if (out == nullptr) {
    std::fprintf(stderr, "tovrel-make-survey: %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  bool written = WriteSurvey(plan, out);
  // fclose stands first so that the file is closed even after a failed write; buffered output may
  // fail only here, and that counts as a failed write too.
  if (path != nullptr) written = std::fclose(out) == 0 && written;
  if (!written) {
    std::fprintf(stderr, "tovrel-make-survey: write failed: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
