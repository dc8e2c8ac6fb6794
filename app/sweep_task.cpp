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

// Runs `step`; its failure, whatever its kind, a SweepTaskError of the same text.
template <typename Step>
auto AsTaskStep(Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const SweepTaskError&) {
    throw;
  } catch (const std::exception& error) {
    throw SweepTaskError(error.what());
  }
}

// The survey of the point file, its unusable lines noted; an error when no line is usable.
SweepSurvey ReadTaskSurvey(const RunSettings& settings, SweepTaskOutcome& outcome) {
  SweepSurvey survey = AsTaskStep([&] { return ReadSweepSurvey(settings); });
  if (const std::optional<std::string> unusable = UnusableLinesMessage(survey.report)) {
    outcome.notes += *unusable + "\n";
  }
  if (survey.points.empty()) {
    throw SweepTaskError(NoUsableLineMessage(survey.report, settings.pointFilePath));
  }
  return survey;
}

// The station spacing, noted, and the sweep's own pairs of radii from it.
void ChooseTaskPairs(const SurveyColumns& columns, SweepTaskOutcome& outcome) {
  // The sweep's own defaults for what the window does not set.
  const SweepOptions defaults;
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
}

// Sweeps the outcome's pairs, each pair's figures and criterion worked out as soon as its
// estimates are complete; false when `goOn` stopped it (the figures then left empty).
bool SweepTaskPairs(const RunSettings& settings, const SweepSurvey& survey,
                    SweepTaskOutcome& outcome,
                    const std::function<bool(double share)>& goOn) {
  SweepEngine::Settings engineSettings;
  engineSettings.decimalSeparator = settings.decimalSeparator;
  engineSettings.minCount = settings.minCount;
  engineSettings.skipUndefined = SweepOptions().skipUndefined;
  engineSettings.pairs = outcome.pairs;
  // The figures are worked out while the next pair is estimated, so that memory holds two pairs'
  // values at most. Declared before the collector, whose worker reads them until the collector
  // is gone.
  const JudgedStations judged = AsTaskStep([&] {
    return FindJudgedStations(survey.points, kNeighbourSpacings * *outcome.spacingM);
  });
  std::atomic<bool> stopped = false;
  PairByPairFigures collector(
      outcome.pairs,
      [&](PairFigures& figures, const std::function<std::vector<FieldEstimate>()>& trusted) {
        // A stopped sweep's figures are dropped: a pair not yet judged need not be.
        if (!stopped) JudgePair(survey.points, judged, figures, trusted);
      });
  const std::optional<SweepFailure> failure = AsTaskStep([&] {
    SweepEngine engine(survey.points, engineSettings);
    const double total = static_cast<double>(survey.points.size());
    return engine.Run(collector, [&](std::size_t done) {
      if (!goOn(static_cast<double>(done) / total)) stopped = true;
      return !stopped;
    });
  });
  if (failure) throw SweepTaskError(SweepFailureText(*failure, outcome.pairs, survey));
  if (stopped) return false;
  // The last pair is worked out still.
  outcome.figures = AsTaskStep([&] { return collector.Figures(); });
  return true;
}

// The suggestion, the Parasnis fit, the table and the plot of the swept figures.
void FinishTaskOutcome(const RunSettings& settings, const SurveyColumns& columns,
                       SweepTaskOutcome& outcome) {
  outcome.suggestion = SuggestPair(outcome.figures);
  const std::optional<std::size_t> suggested =
      outcome.suggestion ? std::optional<std::size_t>(outcome.suggestion->pair) : std::nullopt;
  outcome.parasnis = FitParasnis(columns.nte, columns.g);
  outcome.table = AsTaskStep([&] {
    CsvMemory csv;
    WriteSweepTable(csv.File(), outcome.figures, suggested);
    return ParseCsvTable(csv.Text(), "the sweep's table");
  });
  outcome.plot = MakeSweepPlot(std::filesystem::path(settings.pointFilePath).filename().string(),
                               outcome.figures, suggested, outcome.parasnis);
  if (const std::string text = SuggestionText(outcome); !text.empty()) outcome.notes += text + "\n";
}

}  // namespace

SweepTaskOutcome RunSweepTask(const RunSettings& settings,
                              const std::function<bool(double share)>& goOn) {
  SweepTaskOutcome outcome;
  const SweepSurvey survey = ReadTaskSurvey(settings, outcome);
  const SurveyColumns columns = SurveyColumnsOf(survey.points);
  ChooseTaskPairs(columns, outcome);
  if (!SweepTaskPairs(settings, survey, outcome, goOn) || !goOn(1)) {
    outcome.stopped = true;
    return outcome;
  }
  FinishTaskOutcome(settings, columns, outcome);
  return outcome;
}

std::string SuggestionText(const SweepTaskOutcome& outcome) {
  if (!outcome.suggestion) return {};
  const RadiusPair& pair = outcome.pairs[outcome.suggestion->pair];
  return "suggested radii " + RadiusText(pair.innerM) + "/" + RadiusText(pair.outerM) +
         " m: " + outcome.suggestion->reason;
}
