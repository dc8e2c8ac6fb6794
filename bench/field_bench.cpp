// tovrel-field-bench: measures the density field (density/density_field.h) against surveys of
// known density, and its cost.
//
//   build/bin/tovrel-field-bench [--radii 2500,5000,7500] [--methods all|median] [--seed S]
//                                [--offsets 0,0.2] [--real CSV OUTER_M RADIUS_M]
//                                [--million] [--dir DIR]
//
// It writes two synthetic surveys with the example generator, 20,000 stations on 50 km x 50 km
// (8 per km²): one of two domains with a sharp north-south contact through the centre, 2.35 g/cm³
// west and 2.85 east, and one of constant density 2.67. It runs the companion on each at its
// default radii (inner 1000 m, outer 5000 m, minimum 5) with --csv, reads the CSV back, takes the
// trusted estimates by the trust rule and computes the field at every station for every method and
// radius. For each it reports, as a Markdown table:
//   - the recovery: the largest and the 99th percentile of |rho_field - true density| at the
//     stations at least 10 km from the contact (every station of the constant survey);
//   - at the contact: the mean |rho_field - true density| in bins of 2 km across the contact, from
//     10 km west of it to 10 km east;
//   - the Bouguer anomaly's error against the true anomaly, (true - field) * nte, as RMS over the
//     stations with a field value, and the same for the reference density (the trusted weighted
//     median, one density for the whole survey).
// With --million it also writes a survey of 1,000,000 stations (2.2 per km²), times the field at
// 5000 m over all its stations (ComputeDensityField alone, best of three), and times the
// companion's whole run with --csv without and with --field-radius 5000 (best of two each).
// With --real it reads a companion's CSV of a real survey (run at outer radius OUTER_M) and
// reports, for each offset of --offsets, how many stations get a field value within RADIUS_M and
// how the values spread: the truth is unknown there. Its surveys, results and CSVs go into a
// folder of its own inside DIR (default /tmp), removed at the end whatever the outcome; a survey
// that cannot be run is named with the companion's own message. Not a test: the figures depend on
// the machine.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <string_view>
#include <vector>

#include "density/density_field.h"
#include "density/result_field.h"
#include "examples/survey_generator.h"
#include "options/option_values.h"
#include "options/program_command_line.h"
#include "results/result_file_reader.h"
#include "results/trust_rule.h"

namespace {

constexpr double kOuterRadiusM = 5000;  // the companion's default outer radius

struct Survey {
  std::string name;
  SurveyPlan plan;
  ResultTable table;
  std::vector<FieldEstimate> trusted;
  std::vector<FieldStation> stations;
  double reference = 0;
};

// A row for an option taking comma-separated numbers of at least `least`.
Option NumberListOption(std::string name, std::string help, double least,
                        std::vector<double>& target) {
  Option option{name, {}, "LIST", std::move(help), nullptr};
  option.apply = [name, least, &target](std::string_view value) -> std::string {
    const std::optional<std::vector<double>> numbers = ParseNumberList(value);
    if (!numbers || std::any_of(numbers->begin(), numbers->end(),
                                [least](double number) { return number < least; })) {
      return NumberProblem(name, "comma-separated numbers", std::to_string(least), value);
    }
    target = *numbers;
    return {};
  };
  return option;
}

bool MakeAndRun(Survey& survey, const std::string& dir, const std::string& cli) {
  const std::string points = dir + "/" + survey.name + ".txt";
  const std::string result = dir + "/" + survey.name + ".dat";
  const std::string csv = dir + "/" + survey.name + ".csv";
  std::FILE* out = std::fopen(points.c_str(), "w");
  if (out == nullptr || !WriteSurvey(survey.plan, out) || std::fclose(out) != 0) return false;
  const std::string command = cli + " '" + points + "' '" + result + "' --quiet --csv '" + csv +
                              "' --undefined skip > /dev/null";
  if (std::system(command.c_str()) != 0) return false;
  try {
    survey.table = ReadResultFile(csv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tovrel-field-bench: %s\n", error.what());
    return false;
  }
  std::vector<double> dOfPassed;
  std::vector<std::optional<double>> seOfPassed;
  for (const ResultRecord& r : survey.table.records) {
    survey.stations.push_back({r.point.x, r.point.y});
    if (!r.passed) continue;
    dOfPassed.push_back(r.result.d);
    seOfPassed.push_back(r.se_d);
  }
  const TrustRule rule = MakeTrustRule(seOfPassed);
  for (const ResultRecord& r : survey.table.records) {
    if (r.passed && rule.Trusts(r.se_d)) {
      survey.trusted.push_back({r.point.x, r.point.y, r.result.d, r.se_d});
    }
  }
  FloorFieldSe(survey.trusted);
  std::size_t leftOut = 0;
  const auto figures = ComputeDFigures(SelectTrusted(rule, dOfPassed, seOfPassed, leftOut));
  survey.reference = figures && figures->weightedMedian ? *figures->weightedMedian : 0;
  return true;
}

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

const char* MethodName(FieldMethod method) {
  switch (method) {
    case FieldMethod::kWeightedMedian:
      return "weighted median";
    case FieldMethod::kWeightedMean:
      return "weighted mean";
    case FieldMethod::kKernelMedian:
      return "kernel median";
    case FieldMethod::kKernelMean:
      return "kernel mean";
  }
  return "?";
}

void Measure(const Survey& survey, FieldMethod method, double radiusM, double maxOffset) {
  FieldSettings settings;
  settings.radiusM = radiusM;
  settings.method = method;
  settings.windowRadiusM = maxOffset > 0 ? kOuterRadiusM : 0;
  settings.maxWindowOffset = maxOffset;
  const DensityField computed = ComputeDensityField(survey.trusted, survey.stations, settings);
  const std::vector<FieldValue>& field = computed.values;
  const double contact = SurveyContactX();
  const bool twoDomains = survey.plan.eastDensity.has_value();
  std::vector<double> farErrors;
  double squared = 0;
  double referenceSquared = 0;
  std::size_t withField = 0;
  // Mean |error| by distance from the contact, in 2-km bins from -10 to +10 km.
  double binSum[10] = {};
  int binCount[10] = {};
  for (std::size_t i = 0; i < field.size(); ++i) {
    const ResultRecord& r = survey.table.records[i];
    const double truth = SurveyDensityAt(survey.plan, r.point.x);
    if (!field[i].rho) continue;
    ++withField;
    const double error = *field[i].rho - truth;
    if (!twoDomains || std::fabs(r.point.x - contact) >= 10000)
      farErrors.push_back(std::fabs(error));
    const double across = (r.point.x - contact) / 2000 + 5;
    if (twoDomains && across >= 0 && across < 10) {
      binSum[static_cast<int>(across)] += std::fabs(error);
      ++binCount[static_cast<int>(across)];
    }
    squared += error * r.point.nte * error * r.point.nte;
    const double referenceError = (survey.reference - truth) * r.point.nte;
    referenceSquared += referenceError * referenceError;
  }
  const double n = static_cast<double>(withField);
  std::string profile = "-";
  if (twoDomains) {
    profile.clear();
    for (int b = 0; b < 10; ++b) {
      char text[16];
      std::snprintf(text, sizeof text, b == 0 ? "%.2f" : " %.2f", binSum[b] / binCount[b]);
      profile += text;
    }
  }
  std::printf(
      "| %s | %s | %.0f | %.2f (%zu left out) | %zu of %zu | %.3f | %.3f | %s | %.2f | %.2f |\n",
      survey.name.c_str(), MethodName(method), radiusM, maxOffset, computed.lopsidedLeftOut,
      withField, field.size(), *std::max_element(farErrors.begin(), farErrors.end()),
      Quantile(farErrors, 0.99), profile.c_str(), std::sqrt(squared / n),
      std::sqrt(referenceSquared / n));
}

// A real survey's CSV, whose truth is unknown: how many stations get a value and how the values
// spread, with each largest window offset (0 for none left out).
int MeasureReal(const std::string& csv, double outerM, double radiusM,
                const std::vector<double>& offsets) {
  Survey survey;
  survey.table = ReadResultFile(csv);
  std::vector<std::optional<double>> seOfPassed;
  for (const ResultRecord& r : survey.table.records) {
    survey.stations.push_back({r.point.x, r.point.y});
    if (r.passed) seOfPassed.push_back(r.se_d);
  }
  const TrustRule rule = MakeTrustRule(seOfPassed);
  for (const ResultRecord& r : survey.table.records) {
    if (r.passed && rule.Trusts(r.se_d)) {
      survey.trusted.push_back({r.point.x, r.point.y, r.result.d, r.se_d});
    }
  }
  FloorFieldSe(survey.trusted);
  std::printf(
      "| largest window offset | estimates used | stations with a value | quartiles of the "
      "field | share within 1.5-3.4 g/cm³ |\n|---|---|---|---|---|\n");
  for (const double offset : offsets) {
    FieldSettings settings;
    settings.radiusM = radiusM;
    settings.windowRadiusM = offset > 0 ? outerM : 0;
    settings.maxWindowOffset = offset;
    const DensityField field = ComputeDensityField(survey.trusted, survey.stations, settings);
    std::vector<double> values;
    std::size_t within = 0;
    for (const FieldValue& v : field.values) {
      if (!v.rho) continue;
      values.push_back(*v.rho);
      within += *v.rho >= 1.5 && *v.rho <= 3.4;
    }
    std::printf("| %.2f | %zu of %zu | %zu of %zu | %.2f, %.2f, %.2f | %.0f %% |\n", offset,
                field.estimatesUsed, survey.trusted.size(), values.size(), field.values.size(),
                Quantile(values, 0.25), Quantile(values, 0.5), Quantile(values, 0.75),
                100.0 * static_cast<double>(within) / static_cast<double>(values.size()));
  }
  return 0;
}

// A folder of the benchmark's own for its surveys, results and CSVs, removed with all it holds on
// every way out of main.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string path) : path_(std::move(path)) {}
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::string& Path() const noexcept { return path_; }

 private:
  std::string path_;
};

struct BenchOptions {
  std::vector<double> radii = {2500, 5000, 7500};
  std::vector<double> offsets = {kMaxWindowOffset};
  bool allMethods = true;
  bool million = false;
  std::string dir = "/tmp";
  std::uint64_t seed = 1;
  std::string realCsv;  // --real; empty for the synthetic surveys
  double realOuterM = 0;
  double realRadiusM = 0;
};

ProgramCommandLine CommandLineOf(BenchOptions& o) {
  Option methods{"--methods", {}, "all|median", "the field's methods (default all)", nullptr};
  methods.apply = [&o](std::string_view value) -> std::string {
    if (value != "all" && value != "median") {
      return "--methods takes 'all' or 'median', not '" + std::string(value) + "'";
    }
    o.allMethods = value == "all";
    return {};
  };
  // The walk takes CSV as the value of --real; OUTER_M and RADIUS_M follow as the two operands.
  const auto realNumbers = [&o](const std::vector<std::string_view>& operands) -> std::string {
    if (o.realCsv.empty()) {
      return operands.empty() ? "" : "unexpected argument '" + std::string(operands[0]) + "'";
    }
    const std::optional<double> outer =
        operands.size() == 2 ? ParseNumber(operands[0]) : std::nullopt;
    const std::optional<double> radius =
        operands.size() == 2 ? ParseNumber(operands[1]) : std::nullopt;
    if (!outer || !radius || !(*outer > 0) || !(*radius > 0)) {
      return "--real needs OUTER_M and RADIUS_M, two positive numbers of metres";
    }
    o.realOuterM = *outer;
    o.realRadiusM = *radius;
    return {};
  };
  return {"tovrel-field-bench",
          {},
          0,
          2,
          "Measures the density field against surveys of known density, and its cost; with\n"
          "--real, the field of a real survey for each window offset instead.\n",
          {NumberListOption("--radii", "the field's radii in metres (default 2500,5000,7500)", 0,
                            o.radii),
           NumberListOption("--offsets", "the largest window offsets (default: the field's own)",
                            0, o.offsets),
           std::move(methods),
           WholeNumberOption<std::uint64_t>("--seed", "S", "seed of the surveys (default 1)",
                                            o.seed),
           TextOption("--real", "CSV OUTER_M RADIUS_M",
                      "a companion's CSV of a real survey, run at outer radius\n"
                      "OUTER_M; the field within RADIUS_M",
                      o.realCsv),
           FlagOption("--million", "also time the field on a survey of a million stations",
                      o.million),
           TextOption("--dir", "DIR", "where the benchmark makes the folder of its surveys, results and CSVs, removed at the end (default /tmp)", o.dir)},
          {realNumbers}};
}

}  // namespace

int main(int argc, char** argv) {
  BenchOptions options;
  std::vector<std::string_view> operands;
  if (const std::optional<int> status =
          TakeCommandLine(CommandLineOf(options), argc, argv, TOVREL_VERSION, operands)) {
    return *status;
  }
  const std::vector<double>& radii = options.radii;
  const std::vector<double>& offsets = options.offsets;
  const bool allMethods = options.allMethods;
  const bool million = options.million;
  std::string dir = options.dir;
  const std::uint64_t seed = options.seed;
  const std::string& realCsv = options.realCsv;
  const double realOuterM = options.realOuterM;
  const double realRadiusM = options.realRadiusM;
  const std::string cli = TOVREL_DENSITY_CLI;
  if (!realCsv.empty()) {
    try {
      return MeasureReal(realCsv, realOuterM, realRadiusM, offsets);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "tovrel-field-bench: %s\n", error.what());
      return 1;
    }
  }
  // The files go into a folder of their own inside --dir, which goes at the end.
  std::string folder = dir + "/tovrel-field-bench-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    std::fprintf(stderr, "tovrel-field-bench: cannot make a folder in %s: %s\n", dir.c_str(),
                 std::strerror(errno));
    return 1;
  }
  const ScratchFolder scratch(folder);
  dir = scratch.Path();

  Survey contact;
  contact.name = "contact";
  contact.plan.seed = seed;
  contact.plan.points = 20000;
  contact.plan.pointsPerKm2 = 8;
  contact.plan.density = 2.35;
  contact.plan.eastDensity = 2.85;
  Survey constant;
  constant.name = "constant";
  constant.plan.seed = seed;
  constant.plan.points = 20000;
  constant.plan.pointsPerKm2 = 8;
  constant.plan.density = 2.67;
  for (Survey* survey : {&contact, &constant}) {
    if (!MakeAndRun(*survey, dir, cli)) {
      std::fprintf(stderr, "tovrel-field-bench: the survey %s failed\n", survey->name.c_str());
      return 1;
    }
    std::printf("%s: %zu stations, %zu trusted estimates, reference (weighted median) %.3f\n",
                survey->name.c_str(), survey->stations.size(), survey->trusted.size(),
                survey->reference);
  }
  std::printf(
      "\n| survey | method | radius (m) | largest window offset | stations with a value | max error >= 10 km (g/cm³) | "
      "99th percentile | mean error by distance to the contact, 2-km bins, -10 to +10 km | Bouguer RMS (mGal) | reference's RMS (mGal) |\n"
      "|---|---|---|---|---|---|---|---|---|---|\n");
  std::vector<FieldMethod> methods = {FieldMethod::kWeightedMedian};
  if (allMethods) {
    methods = {FieldMethod::kWeightedMedian, FieldMethod::kWeightedMean, FieldMethod::kKernelMedian,
               FieldMethod::kKernelMean};
  }
  for (const Survey* survey : {&contact, &constant}) {
    for (const FieldMethod method : methods) {
      for (const double radius : radii) {
        for (const double offset : offsets) Measure(*survey, method, radius, offset);
      }
    }
  }

  if (million) {
    Survey big;
    big.name = "million";
    big.plan.points = 1000000;
    if (!MakeAndRun(big, dir, cli)) return 1;
    double best = INFINITY;
    double bestCpu = INFINITY;
    for (int round = 0; round < 3; ++round) {
      const std::clock_t cpuStart = std::clock();
      const auto start = std::chrono::steady_clock::now();
      FieldSettings settings;
      settings.radiusM = 5000;
      settings.windowRadiusM = kOuterRadiusM;
      const DensityField field = ComputeDensityField(big.trusted, big.stations, settings);
      best = std::min(
          best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      bestCpu = std::min(bestCpu, static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    }
    // The companion's whole run with --csv, without and with the field, best of two each.
    const std::string points = dir + "/million.txt";
    // Wall and CPU time (user and system of the child, all threads).
    const auto childCpu = [] {
      rusage usage{};
      getrusage(RUSAGE_CHILDREN, &usage);
      return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const auto timeRun = [&](const std::string& extra, double& cpu) -> double {
      double fastest = INFINITY;
      cpu = INFINITY;
      for (int round = 0; round < 2; ++round) {
        const double cpuStart = childCpu();
        const auto start = std::chrono::steady_clock::now();
        const std::string command = cli + " '" + points + "' '" + dir +
                                    "/million_timed.dat' --quiet --undefined skip --csv '" + dir +
                                    "/million_timed.csv'" + extra + " > /dev/null";
        if (std::system(command.c_str()) != 0) return NAN;
        cpu = std::min(cpu, childCpu() - cpuStart);
        fastest = std::min(
            fastest,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      }
      return fastest;
    };
    double plainCpu = 0;
    double withFieldCpu = 0;
    const double plain = timeRun("", plainCpu);
    const double withField = timeRun(" --field-radius 5000", withFieldCpu);
    std::printf(
        "\nmillion: %zu stations (2.2 per km²), %zu trusted estimates; ComputeDensityField at "
        "5000 m: %.2f s wall, %.2f s CPU (best of 3); the companion with --csv: %.2f s wall, "
        "%.2f s CPU; with --field-radius 5000 too: %.2f s wall, %.2f s CPU (best of 2 each)\n",
        big.stations.size(), big.trusted.size(), best, bestCpu, plain, plainCpu, withField,
        withFieldCpu);
  }
  return 0;
}
