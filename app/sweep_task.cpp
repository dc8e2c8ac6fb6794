#include "app/sweep_task.h"

#include <atomic>
#include <charconv>
#include <exception>
#include <filesystem>
#include <system_error>

#include "console/point_file_messages.h"
#include "density/floating_point_error.h"
#include "gis/csv_memory.h"
#include "points/station_spacing.h"
#include "results/field_columns.h"
#include "sweep/sweep_criterion.h"
#include "sweep/sweep_engine.h"
#include "sweep/sweep_options.h"
#include "sweep/sweep_run.h"
#include "sweep/sweep_table.h"

namespace {

std::string Metres(double value) {
  char text[64];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 0);
  return error == std::errc() ? std::string(text, end) : "?";
}

}  // namespace

SweepTaskOutcome RunSweepTask(const RunSettings& settings,
                              const std::function<bool(double share)>& goOn) {
  // The sweep's own defaults for what the window does not set.
  const SweepOptions defaults;
  SweepTaskOutcome outcome;
  SweepSurvey survey;
  try {
    survey = ReadSweepSurvey(settings);
  } catch (const std::exception& error) {
    throw SweepTaskError(error.what());
  }
  if (const std::optional<std::string> unusable = UnusableLinesMessage(survey.report)) {
    outcome.notes += *unusable + "\n";
  }
  if (survey.points.empty()) {
    throw SweepTaskError(NoUsableLineMessage(survey.report, settings.pointFilePath));
  }
  const SurveyColumns columns = SurveyColumnsOf(survey.points);
  outcome.spacingM = MedianNearestNeighbourDistance(columns.x, columns.y);
  if (outcome.spacingM) {
    outcome.notes +=
        "station spacing (median distance to the nearest station): " + Metres(*outcome.spacingM) +
        " m\n";
  }
  std::vector<double> inner;
  if (outcome.spacingM) inner = DefaultInnerRadii(*outcome.spacingM);
  if (inner.empty()) {
    throw SweepTaskError(
        "the survey has fewer than two distinct stations, so no radii follow from its spacing");
  }
  if (std::string problem =
          MakeRadiusPairs(inner, defaults.outer, defaults.outerRatio, outcome.pairs);
      !problem.empty()) {
    throw SweepTaskError(problem);
  }

  SweepEngine::Settings engineSettings;
  engineSettings.decimalSeparator = settings.decimalSeparator;
  engineSettings.minCount = settings.minCount;
  engineSettings.skipUndefined = defaults.skipUndefined;
  engineSettings.pairs = outcome.pairs;
  // Each pair's figures and criterion worked out as soon as its estimates are complete, while the
  // next pair is estimated, so that memory holds two pairs' values at most. Declared before the
  // collector, whose worker reads them until the collector is gone.
  JudgedStations judged;
  try {
    judged = FindJudgedStations(survey.points, kNeighbourSpacings * *outcome.spacingM);
  } catch (const std::exception& error) {
    throw SweepTaskError(error.what());
  }
  std::atomic<bool> stopped = false;
  PairByPairFigures collector(
      outcome.pairs,
      [&](PairFigures& figures, const std::function<std::vector<FieldEstimate>()>& trusted) {
        // A stopped sweep's figures are dropped: a pair not yet judged need not be.
        if (!stopped) JudgePair(survey.points, judged, figures, trusted);
      });
  std::optional<SweepFailure> failure;
  try {
    SweepEngine engine(survey.points, engineSettings);
    const double total = static_cast<double>(survey.points.size());
    failure = engine.Run(collector, [&](std::size_t done) {
      if (!goOn(static_cast<double>(done) / total)) stopped = true;
      return !stopped;
    });
  } catch (const std::exception& error) {
    throw SweepTaskError(error.what());
  }
  if (failure) throw SweepTaskError(SweepFailureText(*failure, outcome.pairs, survey));
  if (stopped) {
    outcome.stopped = true;
    return outcome;
  }
  try {
    // The last pair is worked out still.
    outcome.figures = collector.Figures();
  } catch (const std::exception& error) {
    throw SweepTaskError(error.what());
  }
  if (!goOn(1)) {
    outcome.stopped = true;
    return outcome;
  }
  outcome.suggestion = SuggestPair(outcome.figures);
  const std::optional<std::size_t> suggested =
      outcome.suggestion ? std::optional<std::size_t>(outcome.suggestion->pair) : std::nullopt;
  outcome.parasnis = FitParasnis(columns.nte, columns.g);
  try {
    CsvMemory csv;
    WriteSweepTable(csv.File(), outcome.figures, suggested);
    outcome.table = ParseCsvTable(csv.Text(), "the sweep's table");
  } catch (const std::exception& error) {
    throw SweepTaskError(error.what());
  }
  outcome.plot = MakeSweepPlot(std::filesystem::path(settings.pointFilePath).filename().string(),
                               outcome.figures, suggested, outcome.parasnis);
  if (const std::string text = SuggestionText(outcome); !text.empty()) outcome.notes += text + "\n";
  return outcome;
}

std::string SuggestionText(const SweepTaskOutcome& outcome) {
  if (!outcome.suggestion) return {};
  const RadiusPair& pair = outcome.pairs[outcome.suggestion->pair];
  return "suggested radii " + RadiusText(pair.innerM) + "/" + RadiusText(pair.outerM) +
         " m: " + outcome.suggestion->reason;
}
