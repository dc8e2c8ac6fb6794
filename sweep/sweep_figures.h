#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "density/density_field.h"
#include "results/trust_rule.h"
#include "sweep/radius_pairs.h"
#include "sweep/sweep_engine.h"

// The figures of one radius pair, as the companion's summary computes them from a run at those
// radii (results/trust_rule.h), and the spread of its weighted median.
struct PairFigures {
  RadiusPair pair;
  std::int64_t points = 0;     // usable lines estimated
  std::int64_t passed = 0;     // points that passed their minimum
  std::int64_t undefined = 0;  // points written as undefined (--undefined skip)
  std::optional<DFigures> figures;  // of the trusted points; nothing when none passed
  std::optional<double> medianSe;   // median se(d) of the passed points
  // The standard error of the weighted median: see BootstrapWeightedMedianSe.
  std::optional<double> weightedMedianSe;
  // The sweep's criterion (sweep/sweep_criterion.h), its standard error and the field radius that
  // gave it; nothing where no field could be made or judged.
  std::optional<double> criterion;
  std::optional<double> criterionSe;
  std::optional<double> fieldRadiusM;

  std::int64_t Trusted() const { return figures ? static_cast<std::int64_t>(figures->count) : 0; }
};

// Bootstrap resamples drawn for the standard error of a weighted median, and their fixed seed, so
// that the same survey always gives the same table.
inline constexpr int kBootstrapResamples = 200;
inline constexpr std::uint64_t kBootstrapSeed = 0x5eed2026;

// The standard error of the weighted median of a sample of trusted points: the standard deviation
// of the weighted medians of `resamples` resamples of the points, drawn with replacement as many as
// the sample holds (a bootstrap over stations), from a generator seeded with `seed`. Each
// resample's weighted median follows WeightedMedian's rule. It takes the stations as independent,
// which neighbouring stations are not (their windows overlap), so it is a lower bound, like se(d).
// Nothing with fewer than two points with an se(d). The resamples are shared among `threads`
// threads (0: one per usable processor); the figure is the same for any number.
std::optional<double> BootstrapWeightedMedianSe(const DSample& trusted, int resamples,
                                                std::uint64_t seed, int threads = 0);

// The weighted median (results/result_statistics.h: WeightedMedian, with its floor of the se) of
// the sample `values`/`standardErrors`, sorted by value and within one value by descending se,
// taking value i `counts[i]` times, in time linear in the values. `seOrder`, the indices in
// ascending se, may be given to spare its sort. Nothing when every count is zero.
std::optional<double> WeightedMedianOfCounts(const std::vector<double>& values,
                                             const std::vector<double>& standardErrors,
                                             const std::vector<std::uint32_t>& counts,
                                             const std::vector<std::size_t>* seOrder = nullptr);

// What the figures of one pair need from its estimates: its counts and the d, se(d) and position
// of every passed point.
struct PairValues {
  std::int64_t points = 0;
  std::int64_t undefined = 0;
  std::vector<double> dOfPassed;
  std::vector<std::optional<double>> seOfPassed;
  std::vector<double> xOfPassed;
  std::vector<double> yOfPassed;

  void Take(const PointRecord& point, const DiskRingResult& result);
  // The figures of the pair whose radii are `radii`; the bootstrap on `threads` threads (0: one
  // per usable processor).
  PairFigures Figures(const RadiusPair& radii, int threads = 0) const;
  // The trusted estimates (results/trust_rule.h) with their positions, each se floored as the
  // companion's density field floors it (FloorFieldSe).
  std::vector<FieldEstimate> TrustedEstimates() const;
};

// What is worked out of a pair beside its figures: `figures` completed (the criterion,
// sweep_run.h: JudgePair), `trusted` giving the pair's trusted estimates when they are wanted.
using PairJudge = std::function<void(PairFigures& figures,
                                     const std::function<std::vector<FieldEstimate>()>& trusted)>;

// Works out each pair's figures, and then `judge` when one is given, as soon as the sweep is done
// with the pair (PairDone): on a thread of its own while the engine estimates the next pair, and
// lets the pair's values go then. So it holds the values of two pairs at most (the one being
// estimated and the one being worked out) and the figures of every pair, whatever their number.
// The figures are PairValues::Figures(radii) of each pair's values, judged.
class PairByPairFigures : public SweepSink {
 public:
  // `radii` holds each pair's radii.
  explicit PairByPairFigures(std::vector<RadiusPair> radii, PairJudge judge = {});
  PairByPairFigures(const PairByPairFigures&) = delete;
  PairByPairFigures& operator=(const PairByPairFigures&) = delete;
  ~PairByPairFigures() override;  // waits for the pair being worked out

  void Take(std::size_t pair, const PointRecord& point, const DiskRingResult& result) override;
  void PairDone(std::size_t pair) override;

  // The figures of every pair, once the pair being worked out is finished; a pair that the sweep
  // did not finish (stopped or failed) is worked out here from the values it has. Rethrows the
  // first exception, in pair order, that working out a pair let out.
  std::vector<PairFigures> Figures();

 private:
  // Pair `pair`'s figures and judgement into its own slots, and its values let go.
  void WorkOut(std::size_t pair) noexcept;

  std::vector<RadiusPair> radii_;
  PairJudge judge_;
  std::vector<PairValues> values_;
  // Each pair's slots, written only by the one that works the pair out.
  std::vector<PairFigures> figures_;
  std::vector<std::exception_ptr> errors_;
  std::vector<char> workedOut_;
  // Works out the pair done last; last, so that it is joined before the slots go.
  std::jthread worker_;
};
