// The command lines that users type: the walk of an option table and the importer's options on
// it, and the sweep's lists of radii. A command line is taken or refused with a problem, never
// with an exception or a crash, and the same way every time; what is taken holds to the rules the
// programs rely on: a decimal separator of '.' or ',', placeholders that match their own text,
// radii finite, above zero and strictly ascending, written back by RadiusText to the very same
// doubles, and outer radii above their inner ones.
//
// The input: a first byte that chooses the importer's command line (its arguments one a line) or
// the radii (the inner list, the outer list and the ratio, a line each).

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "import/import_options.h"
#include "sweep/radius_pairs.h"
#include "tables/strict_number.h"

namespace {

std::vector<std::string_view> Arguments(std::string_view text) {
  std::vector<std::string_view> arguments;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    arguments.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return arguments;
}

void CheckImportCommandLine(std::string_view text) {
  const std::vector<std::string_view> arguments = Arguments(text);
  const ImportCommand command = ParseImportCommandLine(arguments);
  const ImportCommand again = ParseImportCommandLine(arguments);
  FUZZ_CHECK(command.action == again.action && command.problem == again.problem);
  FUZZ_CHECK((command.action == ImportAction::BadUsage) == !command.problem.empty());
  if (command.action != ImportAction::Run) return;
  const ImportOptions& o = command.options;
  FUZZ_CHECK(o.decimalSeparator == '.' || o.decimalSeparator == ',');
  FUZZ_CHECK(o.x.empty() != o.lon.empty());
  FUZZ_CHECK(o.x.empty() == o.y.empty());
  FUZZ_CHECK(o.faa.empty() != o.gravity.empty());
  const MissingValues missing(o.missing, o.decimalSeparator);
  for (const std::string& placeholder : o.missing) {
    FUZZ_CHECK(!placeholder.empty());
    FUZZ_CHECK(missing.Match(placeholder) != nullptr);
    // A field of a placeholder's value, however written, is missing too.
    const std::optional<double> value = ParseFieldNumber(placeholder, o.decimalSeparator);
    if (value && o.decimalSeparator == '.') {
      char written[64];
      const auto [end, error] =
          std::to_chars(written, written + sizeof written, *value, std::chars_format::scientific);
      FUZZ_CHECK(error == std::errc());
      FUZZ_CHECK(missing.Match(std::string_view(written, end - written)) != nullptr);
    }
  }
}

void CheckRadii(const std::vector<double>& radii) {
  FUZZ_CHECK(!radii.empty());
  std::string written;
  for (std::size_t i = 0; i < radii.size(); ++i) {
    FUZZ_CHECK(std::isfinite(radii[i]) && radii[i] > 0);
    if (i > 0) FUZZ_CHECK(radii[i] > radii[i - 1]);
    written += (i > 0 ? "," : "") + RadiusText(radii[i]);
  }
  std::vector<double> back;
  FUZZ_CHECK(ParseRadiusList("--inner", written, back).empty());
  FUZZ_CHECK(back.size() == radii.size());
  for (std::size_t i = 0; i < radii.size(); ++i) {
    FUZZ_CHECK(std::bit_cast<std::uint64_t>(back[i]) == std::bit_cast<std::uint64_t>(radii[i]));
  }
}

void CheckRadiusLists(FuzzInput& input) {
  const std::string_view innerText = input.Line();
  const std::string_view outerText = input.Line();
  const std::string_view ratioText = input.Line();
  std::vector<double> inner;
  const std::string innerProblem = ParseRadiusList("--inner", innerText, inner);
  if (innerProblem.empty()) {
    CheckRadii(inner);
  } else {
    FUZZ_CHECK(innerProblem.starts_with("--inner "));
    FUZZ_CHECK(inner.empty());
  }
  std::optional<std::vector<double>> outer;
  if (!outerText.empty()) {
    std::vector<double> radii;
    if (ParseRadiusList("--outer", outerText, radii).empty()) {
      CheckRadii(radii);
      outer = std::move(radii);
    }
  }
  double ratio = 5;
  if (!ratioText.empty() && ParseOuterRatio(ratioText, ratio).empty()) {
    FUZZ_CHECK(std::isfinite(ratio) && ratio > 1);
  }
  if (!innerProblem.empty()) return;
  std::vector<RadiusPair> pairs;
  const std::string problem = MakeRadiusPairs(inner, outer, ratio, pairs);
  if (!problem.empty()) return;
  FUZZ_CHECK(pairs.size() == inner.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    FUZZ_CHECK(pairs[i].innerM == inner[i]);
    // A ratio times a large radius may overflow: the pair must still be usable.
    FUZZ_CHECK(std::isfinite(pairs[i].outerM) && pairs[i].outerM > pairs[i].innerM);
  }
  // The default radii of a station spacing of the first radius.
  const std::vector<double> defaults = DefaultInnerRadii(inner[0]);
  if (!defaults.empty()) CheckRadii(defaults);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  FuzzInput input(data, size);
  if (input.Byte() % 2 == 0) {
    CheckImportCommandLine(input.Rest());
  } else {
    CheckRadiusLists(input);
  }
  return 0;
}
