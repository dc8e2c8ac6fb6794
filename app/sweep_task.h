#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "density/run_settings.h"
#include "gis/csv_table.h"
#include "results/parasnis.h"
#include "sweep/radius_pairs.h"
#include "sweep/sweep_figures.h"
#include "sweep/sweep_suggestion.h"
#include "view/sweep_plot.h"

// The radius sweep of the window's point file with tovrel-density-sweep's own steps and defaults
// (sweep/): the usable lines read as pass 1 reads them, inner radii from the station spacing,
// outer radii that ratio times them, every point estimated for each pair by the sweep's engine,
// the figures, the pairs judged by the sweep's criterion, the suggested pair and its reason, the
// table as the sweep writes it (--table) and its picture (--plot). No toolkit here but the
// picture's data.

// A sweep that cannot be made; what() is the sweep's message.
class SweepTaskError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SweepTaskOutcome {
  // By the caller's goOn; no suggestion, table or picture then, and the figures only when every
  // pair was worked out.
  bool stopped = false;
  std::optional<double> spacingM;
  std::vector<RadiusPair> pairs;
  std::vector<PairFigures> figures;
  std::optional<Suggestion> suggestion;
  std::optional<ParasnisFit> parasnis;
  CsvTable table;     // the sweep's table, its columns as the sweep names them
  SweepPlot plot;     // as --plot draws it
  std::string notes;  // the sweep's notes: unusable lines, the spacing, the suggestion
};

// `settings`: the point file, its columns, decimal separator and minimum count. `goOn` hears the
// share of points done (0 to 1) after each block, and 1 again once every pair's figures are worked
// out; its false stops the sweep there. Each pair's figures and criterion are worked out as the
// program works them out (sweep/sweep_figures.h: PairByPairFigures), as soon as the pair's
// estimates are complete and while the next pair is estimated, so a stop lands between judged
// pairs, after the pair being worked out. Runs on any thread, `goOn` on that thread only. Throws
// SweepTaskError.
SweepTaskOutcome RunSweepTask(const RunSettings& settings,
                              const std::function<bool(double share)>& goOn);

// "suggested radii 3700/18500 m: <reason>", as the sweep says it; empty without a suggestion.
std::string SuggestionText(const SweepTaskOutcome& outcome);
