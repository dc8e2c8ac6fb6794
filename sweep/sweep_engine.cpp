#include "sweep/sweep_engine.h"

#include <algorithm>
#include <atomic>
#include <future>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <memory>
#include <span>
#include <system_error>

#include "density/estimate_sources.h"
#include "density/floating_point_error.h"
#include "base/parallel_work.h"
#include "density/point_file_blocks.h"
#include "base/usable_cpus.h"
#include "density/window_estimate.h"
#include "store/key_order_load.h"
#include "store/point_table.h"
#include "store/table_rows.h"
#include "store/window_bounds.h"

namespace {

// Points a worker takes at once from a block.
constexpr std::size_t kChunkPoints = 16;

int WorkerCount(int workers) {
  return workers > 0 ? workers : UsableCpuCount();
}

}  // namespace

void LimitHeapArenas() noexcept {
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
  mallopt(M_ARENA_MAX, kSweepHeapArenas);
#endif
}

void ReturnFreedMemory() noexcept {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

SweepSurvey ReadSweepSurvey(const RunSettings& settings, bool (*stop)()) {
  SweepSurvey survey;
  PointFileBlocks blocks(settings, nullptr);
  std::vector<PointRecord> block;
  std::vector<std::int64_t> lines;
  while (blocks.Next(block, &lines)) {
    if (stop != nullptr && stop()) {
      survey.stopped = true;
      return survey;
    }
    survey.points.insert(survey.points.end(), block.begin(), block.end());
    survey.lines.insert(survey.lines.end(), lines.begin(), lines.end());
  }
  survey.report = blocks.Report();
  survey.report.usableLines = static_cast<std::int64_t>(survey.points.size());
  return survey;
}

// The estimate of one point for one pair, as a worker leaves it.
struct SweepEngine::Slot {
  DiskRingResult result;
  std::exception_ptr error;
  bool askTable = false;  // SQLite read a bound outside the index's margin: the select answers
};

SweepEngine::SweepEngine(const std::vector<PointRecord>& points, const Settings& settings)
    : points_(points),
      workers_(WorkerCount(settings.workers)),
      blockPoints_(std::max<std::size_t>(1, settings.blockPoints)) {
  double largestOuterM = 0;
  for (const RadiusPair& pair : settings.pairs) {
    RunSettings run;
    run.innerRadiusM = pair.innerM;
    run.outerRadiusM = pair.outerM;
    run.minCount = settings.minCount;
    run.decimalSeparator = settings.decimalSeparator;
    run.skipUndefined = settings.skipUndefined;
    pairSettings_.push_back(run);
    largestOuterM = std::max(largestOuterM, pair.outerM);
  }
  largestOuterM_ = largestOuterM;
  // The table as pass 1 of the run leaves it, so the index and the select read the same rows. The
  // records show its rows in most surveys; then it stays empty until a window must ask it.
  SqliteStatement insert = OpenPointTable(db_);
  FinishLoad(db_, insert);
  PointIndexBuild build;
  if (std::optional<TableRows> rows = TableRowsOf(points_, settings.decimalSeparator)) {
    build = PointIndex::FromKeyOrder(std::move(rows->xs), std::move(rows->ys),
                                     std::move(rows->values), largestOuterM);
  }
  if (!build.index) {
    LoadTable();
    build = PointIndex::Make(db_, settings.decimalSeparator, largestOuterM);
  }
  if (build.index) index_.emplace(std::move(*build.index));
}

void SweepEngine::LoadTable() {
  if (tableLoaded_) return;
  SqliteStatement insert = ReopenLoad(db_);
  AddPointsInKeyOrder(insert, points_);
  FinishLoad(db_, insert);
  tableLoaded_ = true;
}

SweepEngine::~SweepEngine() {
  try {
    ClosePointTable(db_);
  } catch (...) {
  }
}

void SweepEngine::EstimateBlock(std::size_t pair, std::size_t first, std::size_t count,
                                std::vector<Slot>& slots) {
  std::atomic<std::size_t> next{0};
  SpatialOrder(std::span<const PointRecord>(points_).subspan(first, count), largestOuterM_,
               blockOrder_);
  const auto work = [&](int worker) {
    const std::unique_ptr<IndexEstimator>& estimator = estimators_[worker];
    for (;;) {
      // Whole chunks while many points are left, single points towards the block's end, so
      // that no worker waits long for the last chunk of another before the block is handed on.
      const std::size_t taken = next.load(std::memory_order_relaxed);
      const std::size_t chunk =
          taken + kChunkPoints * 2 * static_cast<std::size_t>(workers_) < count ? kChunkPoints : 1;
      const std::size_t begin = next.fetch_add(chunk);
      if (begin >= count) return;
      const std::size_t end = std::min(count, begin + chunk);
      for (std::size_t k = begin; k < end; ++k) {
        const std::size_t i = blockOrder_[k];
        Slot& slot = slots[i];
        if (!estimator) {
          slot.askTable = true;
          continue;
        }
        try {
          slot.result = estimator->Estimate(points_[first + i]);
        } catch (const BoundMarginError&) {
          slot.askTable = true;
        } catch (...) {
          slot.error = std::current_exception();
        }
      }
    }
  };
  RunOnThreads(workers_, work);
  // The windows the index could not answer, from the table on this thread, as the run does.
  for (std::size_t i = 0; i < count; ++i) {
    Slot& slot = slots[i];
    if (!slot.askTable) continue;
    try {
      LoadTable();
      slot.result = EstimateWithQuery(db_, pairSettings_[pair], points_[first + i]);
    } catch (...) {
      slot.error = std::current_exception();
    }
  }
}

std::future<std::unique_ptr<PointIndex>> SweepEngine::RebandFor(std::size_t pair) const {
  // The pair reads an index whose bands suit its window (a quarter of its outer radius high), as
  // the companion's own would: a small window in the bands of the largest would scan many rows
  // outside it. It is the same rows rebanded, so every index answers with the same rows. Only the
  // pair in hand and the next have one, so that the sweep's memory does not grow with its pairs;
  // the next is made on a thread of its own while the pair in hand is estimated.
  if (!index_ || pair >= pairSettings_.size() ||
      pairSettings_[pair].outerRadiusM == largestOuterM_) {
    std::promise<std::unique_ptr<PointIndex>> none;
    none.set_value(nullptr);
    return none.get_future();
  }
  const double outerM = pairSettings_[pair].outerRadiusM;
  const auto make = [this, outerM] {
    return std::make_unique<PointIndex>(index_->WithBandsFor(outerM));
  };
  try {
    return std::async(std::launch::async, make);
  } catch (const std::system_error&) {
    // No thread to spare: made when the pair needs it.
    return std::async(std::launch::deferred, make);
  }
}

void SweepEngine::PreparePair(std::size_t pair,
                              std::future<std::unique_ptr<PointIndex>>& rebanded) {
  estimators_.clear();
  pairIndex_ = rebanded.get();
  ReturnFreedMemory();
  rebanded = RebandFor(pair + 1);
  if (!index_) return;
  const PointIndex& index = pairIndex_ ? *pairIndex_ : *index_;
  // One estimator per worker, each with its own bound resolver, kept from block to block with the
  // resolver's memo. One that cannot be made (its resolver's margin check fails) leaves its
  // windows to the table.
  for (int w = 0; w < workers_; ++w) {
    try {
      estimators_.push_back(std::make_unique<IndexEstimator>(index, pairSettings_[pair]));
    } catch (const std::exception&) {
      estimators_.push_back(nullptr);
    }
  }
}

std::optional<SweepFailure> SweepEngine::Run(
    SweepSink& sink, const std::function<bool(std::size_t pointsDone)>& goOn) {
  const std::size_t pairs = pairSettings_.size();
  const std::size_t total = points_.size();
  std::vector<Slot> slots;
  std::optional<SweepFailure> earliest;
  std::future<std::unique_ptr<PointIndex>> rebanded = RebandFor(0);
  for (std::size_t p = 0; p < pairs; ++p) {
    PreparePair(p, rebanded);
    // The first blocks are short and each is twice the one before, up to blockPoints_, so that
    // the progress bar moves and Ctrl+C is heard soon after the start.
    std::size_t size = std::min<std::size_t>(blockPoints_, 1024);
    for (std::size_t first = 0; first < total; first += size) {
      if (first > 0) size = std::min(blockPoints_, 2 * size);
      const std::size_t count = std::min(size, total - first);
      // A failure of an earlier pair before this block is the sweep's answer already.
      if (earliest && static_cast<std::size_t>(earliest->pointIndex) < first) break;
      slots.assign(count, Slot{});
      if (index_) {
        EstimateBlock(p, first, count, slots);
      } else {
        LoadTable();
        for (std::size_t i = 0; i < count; ++i) {
          try {
            slots[i].result = EstimateWithQuery(db_, pairSettings_[p], points_[first + i]);
          } catch (...) {
            slots[i].error = std::current_exception();
          }
        }
      }
      const auto failed = std::find_if(slots.begin(), slots.end(),
                                       [](const Slot& slot) { return slot.error != nullptr; });
      if (failed != slots.end()) {
        const auto point = static_cast<std::int64_t>(first + (failed - slots.begin()));
        // The first in point order, then in pair order: an earlier pair wins a tie.
        if (!earliest || point < earliest->pointIndex) {
          earliest = SweepFailure{p, point, failed->error};
        }
        break;
      }
      for (std::size_t i = 0; i < count; ++i) sink.Take(p, points_[first + i], slots[i].result);
      // The points done over every pair, as a count of points of one pass.
      const double done = (static_cast<double>(p) * static_cast<double>(total) +
                           static_cast<double>(first + count)) /
                          static_cast<double>(pairs);
      if (!goOn(static_cast<std::size_t>(done))) {
        estimators_.clear();
        pairIndex_.reset();
        if (rebanded.valid()) rebanded.wait();
        return earliest;
      }
    }
    // A failure is the sweep's answer: no pair is done after it.
    if (!earliest) sink.PairDone(p);
  }
  estimators_.clear();
  pairIndex_.reset();
  if (rebanded.valid()) rebanded.wait();
  return earliest;
}
