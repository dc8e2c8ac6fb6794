#include "sweep/sweep_run.h"

#include <QGuiApplication>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "console/exit_codes.h"
#include "console/interrupt.h"
#include "console/point_file_messages.h"
#include "console/progress_bar.h"
#include "density/floating_point_error.h"
#include "files/file_error.h"
#include "files/replace_file.h"
#include "files/run_files.h"
#include "points/decimal_separator.h"
#include "points/station_spacing.h"
#include "results/field_columns.h"
#include "results/parasnis.h"
#include "sweep/sweep_criterion.h"
#include "sweep/sweep_engine.h"
#include "sweep/sweep_figures.h"
#include "sweep/sweep_options.h"
#include "sweep/sweep_suggestion.h"
#include "sweep/sweep_table.h"
#include "view/sweep_plot.h"

SurveyColumns SurveyColumnsOf(const std::vector<PointRecord>& points) {
  SurveyColumns columns;
  for (std::vector<double>* column : {&columns.x, &columns.y, &columns.nte, &columns.g}) {
    column->reserve(points.size());
  }
  for (const PointRecord& point : points) {
    columns.x.push_back(point.x);
    columns.y.push_back(point.y);
    columns.nte.push_back(point.nte);
    columns.g.push_back(point.faa - point.pom);
  }
  return columns;
}

std::string SweepFailureText(const SweepFailure& failure, const std::vector<RadiusPair>& pairs,
                             const SweepSurvey& survey, bool* undefinedPoint) {
  std::string what = "unknown error";
  bool undefined = false;
  try {
    std::rethrow_exception(failure.error);
  } catch (const FloatingPointError& error) {
    what = error.what();
    undefined = true;
  } catch (const std::exception& error) {
    what = error.what();
  } catch (...) {
  }
  if (undefinedPoint != nullptr) *undefinedPoint = undefined;
  std::string text = "radii " + RadiusText(pairs[failure.pair].innerM) + "/" +
                     RadiusText(pairs[failure.pair].outerM) + " m: ";
  if (undefined) {
    const auto index = static_cast<std::size_t>(failure.pointIndex);
    text += "point " + PointNumberText(survey.points[index].point) + " (line " +
            std::to_string(survey.lines[index]) + "): ";
  }
  return text + what;
}

bool MayBeJudged(const PairFigures& p) {
  return p.points > 0 && 2 * p.passed >= p.points && p.Trusted() >= kSuggestMinTrusted &&
         p.figures && p.figures->weightedMedian;
}

void JudgePair(const std::vector<PointRecord>& points, const JudgedStations& judged,
               PairFigures& p, const std::function<std::vector<FieldEstimate>()>& trusted) {
  if (!MayBeJudged(p)) return;
  const PairCriterion criterion =
      EvaluatePairCriterion(points, judged, trusted(), *p.figures->weightedMedian, p.pair.outerM,
                            kRockDensityLow, kRockDensityHigh);
  if (criterion.value) {
    p.criterion = criterion.value;
    p.criterionSe = criterion.se;
    p.fieldRadiusM = criterion.fieldRadiusM;
  }
}

SweepPlot MakeSweepPlot(const std::string& surveyName, const std::vector<PairFigures>& figures,
                        std::optional<std::size_t> suggested,
                        const std::optional<ParasnisFit>& parasnis) {
  SweepPlot plot;
  plot.surveyName = surveyName;
  plot.parasnis = parasnis;
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const PairFigures& p = figures[i];
    SweepPlotPair pair;
    pair.innerM = p.pair.innerM;
    pair.outerM = p.pair.outerM;
    pair.passedShare = p.points > 0 ? static_cast<double>(p.passed) / p.points : 0;
    if (p.figures) {
      pair.quartiles = p.figures->quartiles;
      pair.weightedMedian = p.figures->weightedMedian;
    }
    pair.weightedMedianSe = p.weightedMedianSe;
    pair.suggested = suggested == i;
    plot.pairs.push_back(pair);
  }
  return plot;
}

namespace {

std::string Fixed(double value, int decimals) {
  // The largest double has 309 digits before the point, so with a sign, the point and the few
  // decimals used here it fits. std::to_chars ignores the locale and writes '.' as the separator.
  char text[400];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return error == std::errc() ? std::string(text, end) : "?";
}

std::string OptionalFixed(const std::optional<double>& value) {
  // A missing figure prints as a dash, so that it cannot be taken for zero; 2.67 prints as 2.670.
  return value ? Fixed(*value, 3) : "-";
}

// One line per pair for a reader at a terminal.
void PrintFigures(std::FILE* out, const std::vector<PairFigures>& pairs,
                  std::optional<std::size_t> suggested) {
  // The column widths here must stay in step with those of the row format below, or the headings
  // no longer stand over their figures.
  std::fprintf(out, "%10s %10s %8s %8s %8s %8s %8s %8s %8s %8s\n", "inner[m]", "outer[m]",
               "points", "passed", "trusted", "median", "q1", "q3", "wmedian", "wm_se");
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const PairFigures& p = pairs[i];
    const std::optional<DFigures>& f = p.figures;
    // The counts are cast because std::int64_t is not long long on every platform, while %lld
    // needs exactly that. The temporary strings behind c_str() live until the call ends. An empty
    // `suggested` equals no index, so then no row is marked.
    std::fprintf(out, "%10s %10s %8lld %8lld %8lld %8s %8s %8s %8s %8s%s\n",
                 RadiusText(p.pair.innerM).c_str(), RadiusText(p.pair.outerM).c_str(),
                 static_cast<long long>(p.points), static_cast<long long>(p.passed),
                 static_cast<long long>(p.Trusted()),
                 OptionalFixed(f ? std::optional<double>(f->quartiles.median) : std::nullopt).c_str(),
                 OptionalFixed(f ? std::optional<double>(f->quartiles.lower) : std::nullopt).c_str(),
                 OptionalFixed(f ? std::optional<double>(f->quartiles.upper) : std::nullopt).c_str(),
                 OptionalFixed(f ? f->weightedMedian : std::nullopt).c_str(),
                 p.weightedMedianSe ? FigureText(*p.weightedMedianSe).c_str() : "-",
                 suggested == i ? "  suggested" : "");
  }
}

// The sink that follows the sweep on the progress bar and stops it on Ctrl+C.
struct Progress {
  ProgressBar bar;
  std::size_t total;
  // Tells RunSweep, once the engine has returned, that the sweep was stopped and did not run to
  // its end.
  bool interrupted = false;

  // Called with the number of points done; returning false asks the engine to stop.
  bool Show(std::size_t done) {
    // The bar counts in thousandths of the total: 250 of 2000 points show as 125 of 1000. An empty
    // total is taken as 1 to avoid a division by zero.
    bar.Show(static_cast<int>(done * 1000 / (total > 0 ? total : 1)), 1000,
             static_cast<std::int64_t>(done));
    if (InterruptPending()) {
      interrupted = true;
      return false;
    }
    return true;
  }
};

// The toolkit's notes about its surroundings (no runtime folder, no session) are not this program's
// messages; only its critical ones reach standard error.
void ForwardCriticalMessages(QtMsgType type, const QMessageLogContext& /*context*/,
                             const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "%s: %s\n", kSweepProgramName, message.toLocal8Bit().constData());
  }
}

// Draws the picture. It needs fonts but no screen: a Qt Gui application on Qt's offscreen platform
// unless the caller chose one, made only for the picture, so that a sweep without --plot starts no
// toolkit, and ended before the program ends.
std::string DrawPlotFile(const std::string& path, const SweepPlot& plot) {
  // Qt allows only one application object in a process, so one that the caller has already made is
  // used as it stands.
  if (QGuiApplication::instance() != nullptr) return SaveSweepPlot(path, plot);
  // Qt reads this variable while the application object is constructed, so it must be set before
  // that. The message handler also goes in first, to filter what Qt says during startup.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(ForwardCriticalMessages);
  // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so these
  // locals are declared before it and are destroyed after it.
  int argc = 1;
  char name[] = "tovrel-density-sweep";
  char* argv[] = {name, nullptr};
  const QGuiApplication application(argc, argv);
  // Qt sets the C library's locale from the environment; numbers stay in the classic one.
  std::setlocale(LC_NUMERIC, "C");
  // The picture is saved while `application` still exists; it is destroyed only after the result
  // has been worked out.
  return SaveSweepPlot(path, plot);
}

// A word for a POSIX shell: as it is where it holds nothing the shell reads, else in single
// quotes (a quote inside as '\'').
std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_-./,:=+@%") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The companion's command line for a pair: its radii, the sweep's minimum, columns and decimal
// separator, --undefined skip, the field radius the criterion chose (the outer radius where
// none), and a CSV; the outputs named after the point file and its radii, in the current folder.
std::string CompanionCommand(const SweepOptions& options, char separator,
                             const PairFigures& pair) {
  // The companion reads its radii with the run's decimal separator.
  const auto radius = [separator](double r) {
    std::string text = RadiusText(r);
    if (separator == ',') std::replace(text.begin(), text.end(), '.', ',');
    return text;
  };
  std::filesystem::path stem = std::filesystem::path(options.pointFile).filename();
  stem.replace_extension();
  const std::string base = stem.string() + "_" + RadiusText(pair.pair.innerM) + "_" +
                           RadiusText(pair.pair.outerM);
  std::string command = "tovrel-density-cli " + ShellWord(options.pointFile) + " " +
                        ShellWord(base + ".dat") + " --inner " + radius(pair.pair.innerM) +
                        " --outer " + radius(pair.pair.outerM) + " --min " +
                        std::to_string(options.minCount);
  const Columns defaults{0, 1, 2, 3, 4, 5};
  if (options.columns != defaults) {
    std::string letters;
    for (const int column : options.columns) letters += static_cast<char>('A' + column);
    command += " --columns " + letters;
  }
  if (options.decimalSeparator) {
    command += std::string(" --decimal-separator ") + (*options.decimalSeparator == ',' ? "," : ".");
  }
  command += options.skipUndefined ? " --undefined skip" : "";
  command += " --field-radius " + radius(pair.fieldRadiusM.value_or(pair.pair.outerM)) +
             " --csv " + ShellWord(base + ".csv");
  return command;
}

// The sweep's two streams: the figures go to `out`, every message to `err` as
// "tovrel-density-sweep: TEXT", each written out at once.
struct SweepConsole {
  std::FILE* out;
  std::FILE* err;

  void Report(const std::string& text) const {
    std::fprintf(err, "%s: %s\n", kSweepProgramName, text.c_str());
    std::fflush(err);
  }
  // Ctrl+C was heard: nothing is written, and the sweep ends with 130.
  int Stopped() const {
    Report("Stopped: no table or picture written");
    return kExitInterrupted;
  }
};

// The outputs against the survey and each other, and whether they can be written, before the
// sweep that they would waste: the exit status to end with, or nothing to go on.
std::optional<int> CheckOutputs(const SweepOptions& options, const SweepConsole& console) {
  RunFiles files;
  files.Input(options.pointFile, "the point file");
  files.ReplacedOutput(options.tableFile, "the table of --table");
  files.ReplacedOutput(options.plotFile, "the plot of --plot");
  if (const std::optional<std::string> clash = files.FindClash()) {
    console.Report(*clash);
    return kExitBadUsage;
  }
  for (const std::string* output : {&options.tableFile, &options.plotFile}) {
    if (output->empty()) continue;
    try {
      CheckReplaceable(*output);
    } catch (const FileError& error) {
      console.Report(error.what());
      return kExitRunError;
    }
  }
  return std::nullopt;
}

// The usable lines of the point file, as the density run's pass 1 reads them, with what could
// not be used said; the exit status to end with when it was stopped or held no point.
std::optional<int> ReadSurvey(const SweepOptions& options, char separator,
                              const SweepConsole& console, SweepSurvey& survey) {
  RunSettings read;
  read.pointFilePath = options.pointFile;
  read.columns = options.columns;
  read.decimalSeparator = separator;
  survey = ReadSweepSurvey(read, &InterruptPending);
  if (survey.stopped) return console.Stopped();
  if (const std::optional<std::string> unusable = UnusableLinesMessage(survey.report)) {
    console.Report(*unusable);
  }
  if (survey.points.empty()) {
    console.Report(NoUsableLineMessage(survey.report, options.pointFile));
    return kExitRunError;
  }
  return std::nullopt;
}

// The survey's station spacing, said where there is one.
std::optional<double> ReportStationSpacing(const SurveyColumns& columns,
                                           const SweepConsole& console) {
  const std::optional<double> spacing = MedianNearestNeighbourDistance(columns.x, columns.y);
  if (spacing) {
    console.Report("station spacing (median distance to the nearest station): " +
                   Fixed(*spacing, 0) + " m");
  }
  return spacing;
}

// The pairs of --inner and --outer, the inner radii from the station spacing where --inner is
// not given; the exit status to end with when no pairs follow.
std::optional<int> MakePairs(const SweepOptions& options, const std::optional<double>& spacing,
                             const SweepConsole& console, std::vector<RadiusPair>& pairs) {
  std::vector<double> inner;
  if (options.inner) {
    inner = *options.inner;
  } else {
    if (spacing) inner = DefaultInnerRadii(*spacing);
    if (inner.empty()) {
      console.Report(
          "the survey has fewer than two distinct stations, so no radii follow from its "
          "spacing; give them with --inner");
      return kExitRunError;
    }
  }
  if (std::string problem = MakeRadiusPairs(inner, options.outer, options.outerRatio, pairs);
      !problem.empty()) {
    // Radii from the spacing times a ratio beyond the range of a double.
    console.Report(problem);
    return kExitBadUsage;
  }
  return std::nullopt;
}

// What the sweep says of the estimate that ended it.
int ReportFailure(const SweepFailure& failure, const std::vector<RadiusPair>& pairs,
                  const SweepSurvey& survey, const SweepConsole& console) {
  bool undefinedPoint = false;
  std::string text = SweepFailureText(failure, pairs, survey, &undefinedPoint);
  if (undefinedPoint) text += "; --undefined skip counts such points as not passed and goes on";
  console.Report(text);
  return kExitRunError;
}

// Every point estimated at every pair on the progress bar, each pair's figures and criterion
// worked out as soon as its estimates are complete, while the next pair is estimated, so that
// memory holds two pairs' values at most. The exit status to end with when an estimate failed
// or Ctrl+C stopped the sweep.
std::optional<int> SweepPairs(const SweepSurvey& survey, const std::vector<RadiusPair>& pairs,
                              const std::optional<double>& spacing, const SweepOptions& options,
                              char separator, const SweepConsole& console, bool showProgress,
                              std::vector<PairFigures>& figures) {
  LimitHeapArenas();
  SweepEngine::Settings settings;
  settings.decimalSeparator = separator;
  settings.minCount = options.minCount;
  settings.skipUndefined = options.skipUndefined;
  settings.pairs = pairs;
  SweepEngine engine(survey.points, settings);
  JudgedStations judged;
  PairJudge judge;
  if (spacing) {
    judged = FindJudgedStations(survey.points, kNeighbourSpacings * *spacing);
    judge = [&](PairFigures& pair, const std::function<std::vector<FieldEstimate>()>& trusted) {
      JudgePair(survey.points, judged, pair, trusted);
    };
  }
  PairByPairFigures collector(pairs, judge);
  Progress progress{ProgressBar(console.err, showProgress), survey.points.size()};
  const std::optional<SweepFailure> failure =
      engine.Run(collector, [&](std::size_t done) { return progress.Show(done); });
  progress.bar.Clear();
  if (failure) return ReportFailure(*failure, pairs, survey, console);
  if (progress.interrupted || InterruptPending()) return console.Stopped();
  // The last pair is worked out still.
  figures = collector.Figures();
  if (InterruptPending()) return console.Stopped();
  return std::nullopt;
}

// The pairs with points whose d is undefined, one line each.
void ReportUndefinedPoints(const std::vector<PairFigures>& figures, const SweepConsole& console) {
  for (const PairFigures& p : figures) {
    if (p.undefined == 0) continue;
    console.Report("radii " + RadiusText(p.pair.innerM) + "/" + RadiusText(p.pair.outerM) +
                   " m: " + std::to_string(p.undefined) +
                   (p.undefined == 1 ? " point" : " points") +
                   " undefined (a flat patch: disk and ring of the same mean nte), counted as "
                   "not passed");
  }
}

// The suggested pair, why, and the companion's command line for it.
void ReportSuggestion(const Suggestion& suggestion, const std::vector<RadiusPair>& pairs,
                      const std::vector<PairFigures>& figures, const SweepOptions& options,
                      char separator, const SweepConsole& console) {
  const RadiusPair& pair = pairs[suggestion.pair];
  console.Report("suggested radii " + RadiusText(pair.innerM) + "/" + RadiusText(pair.outerM) +
                 " m: " + suggestion.reason);
  console.Report("the companion at the suggested setting: " +
                 CompanionCommand(options, separator, figures[suggestion.pair]));
}

// The table of --table, whole or not at all, through a temporary beside it.
void WriteTableFile(const std::string& path, const std::vector<PairFigures>& figures,
                    std::optional<std::size_t> suggested) {
  TemporaryOutput output(path);
  ResultFile table(output.OpenStream(), path);
  WriteSweepTable(table, figures, suggested);
  CloseResultFile(table);
  output.Commit();
}

// The picture of --plot; the exit status to end with when it could not be written.
std::optional<int> WritePlotFile(const SweepOptions& options,
                                 const std::vector<PairFigures>& figures,
                                 std::optional<std::size_t> suggested,
                                 const std::optional<ParasnisFit>& parasnis,
                                 const SweepConsole& console) {
  const SweepPlot plot =
      MakeSweepPlot(std::filesystem::path(options.pointFile).filename().string(), figures,
                    suggested, parasnis);
  if (const std::string problem = DrawPlotFile(options.plotFile, plot); !problem.empty()) {
    console.Report(problem);
    return kExitRunError;
  }
  return std::nullopt;
}

// The sweep of a command line to run, from the point file to the last output; throws what its
// steps throw.
int Sweep(const SweepOptions& options, const SweepConsole& console, bool showProgress) {
  const char separator = options.decimalSeparator.value_or(UserDecimalSeparator());
  SweepSurvey survey;
  if (const std::optional<int> status = ReadSurvey(options, separator, console, survey)) {
    return *status;
  }
  const SurveyColumns columns = SurveyColumnsOf(survey.points);
  const std::optional<double> spacing = ReportStationSpacing(columns, console);
  std::vector<RadiusPair> pairs;
  if (const std::optional<int> status = MakePairs(options, spacing, console, pairs)) {
    return *status;
  }
  std::vector<PairFigures> figures;
  if (const std::optional<int> status = SweepPairs(survey, pairs, spacing, options, separator,
                                                   console, showProgress, figures)) {
    return *status;
  }
  const std::optional<Suggestion> suggestion = SuggestPair(figures);
  const std::optional<std::size_t> suggested =
      suggestion ? std::optional<std::size_t>(suggestion->pair) : std::nullopt;
  const std::optional<ParasnisFit> parasnis = FitParasnis(columns.nte, columns.g);
  PrintFigures(console.out, figures, suggested);
  std::fprintf(console.out, "%s\n", ParasnisSummaryText(parasnis).c_str());
  std::fflush(console.out);
  ReportUndefinedPoints(figures, console);
  if (suggestion) ReportSuggestion(*suggestion, pairs, figures, options, separator, console);
  if (!options.tableFile.empty()) WriteTableFile(options.tableFile, figures, suggested);
  if (!options.plotFile.empty()) {
    if (const std::optional<int> status =
            WritePlotFile(options, figures, suggested, parasnis, console)) {
      return *status;
    }
  }
  return kExitDone;
}

// The outputs checked, then the sweep, its error reported. Returns the exit status.
int CheckAndSweep(const SweepOptions& options, const SweepConsole& console, bool showProgress) {
  if (const std::optional<int> status = CheckOutputs(options, console)) return *status;
  try {
    return Sweep(options, console, showProgress);
  } catch (const std::exception& error) {
    console.Report(error.what());
    return kExitRunError;
  }
}

}  // namespace

int RunSweep(const std::vector<std::string_view>& arguments, std::FILE* out, std::FILE* err,
             bool errIsTerminal) {
  return RunProgramCommand(&ParseSweepCommandLine, &SweepCommandLine, arguments, TOVREL_VERSION,
                           out, err, [&](const SweepOptions& options) {
                             return CheckAndSweep(options, SweepConsole{out, err},
                                                  errIsTerminal && !options.quiet);
                           });
}
