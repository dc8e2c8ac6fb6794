/*
 * Builds the point index, or takes one ready-made, and starts a queue of estimators that read it.
 * Both constructors store the index first and then call StartWorkers, because the estimators are
 * made from the stored object. A refused index, or a std::exception during the start, leaves the
 * queue empty, which callers see as a null Queue().
 */
#include "density/index_engine.h"

#include <exception>
#include <memory>
#include <thread>
#include <utility>

#include "base/usable_cpus.h"
#include "density/window_estimate.h"

IndexEngine::IndexEngine(SqliteDb& db, const RunSettings& settings, const RunOptions& options) {
  const PhaseTimer timer(options.phases, RunPhase::kIndexBuild);
  PointIndexBuild build = PointIndex::Make(db, settings.decimalSeparator, settings.outerRadiusM);
  if (!build.index) return;
  index_ = std::move(build.index);
  StartWorkers(settings, options);
}

IndexEngine::IndexEngine(PointIndex index, const RunSettings& settings, const RunOptions& options)
    : index_(std::move(index)) {
  const PhaseTimer timer(options.phases, RunPhase::kIndexBuild);
  StartWorkers(settings, options);
}

void IndexEngine::StartWorkers(const RunSettings& settings, const RunOptions& options) {
  const int count = WorkerCount(options.workers);
  try {
    std::vector<std::unique_ptr<PointEstimator>> estimators;
    for (int i = 0; i < count; ++i) {
      estimators.push_back(options.makeEstimator
                               ? options.makeEstimator(*index_, settings)
                               : std::make_unique<IndexEstimator>(*index_, settings));
    }
    // Room grows with the workers: 4 of them give 4 * 1024 = 4096 slots.
    queue_.emplace(std::move(estimators), static_cast<std::size_t>(count) * kSlotsPerWorker);
  } catch (const std::exception&) {
    // A resolver that cannot open its connection or whose margin check fails (BoundMarginError),
    // or a thread that cannot start.
    queue_.reset();
  }
}

std::vector<PointRecord> IndexEngine::Abandon() {
  // Needs a queue, so call it only while Queue() is not null. The records are taken out before the
  // reset destroys it.
  std::vector<PointRecord> records = queue_->Abandon();
  queue_.reset();
  return records;
}

int IndexEngine::WorkerCount(int workers) {
  return workers > 0 ? workers : UsableCpuCount();
}
