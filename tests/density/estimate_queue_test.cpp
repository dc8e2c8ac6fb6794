// The queue of pass 2 on its own: estimates come back in push order whatever the ring's size and
// the number of workers, Abandon gives back exactly the records not popped, oldest first, and a
// queue destroyed while a worker computes lets it finish its batch and joins it.

#include "density/estimate_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// What the estimators of one queue have seen, shared with the test.
struct Seen {
  std::mutex mutex;
  std::vector<int> points;           // in the order the estimates finished
  std::atomic<int> blockedPoint{0};  // the estimate of this point waits for `release`
  std::atomic<bool> blockedEntered{false};
  std::atomic<bool> release{false};
};

// Gives the point number as n and throws for negative points.
class RecordingEstimator : public PointEstimator {
 public:
  explicit RecordingEstimator(Seen& seen) : seen_(seen) {}

  DiskRingResult Estimate(const PointRecord& record) override {
    const int point = static_cast<int>(record.point);
    if (point == seen_.blockedPoint) {
      seen_.blockedEntered = true;
      while (!seen_.release) std::this_thread::yield();
    }
    {
      const std::lock_guard lock(seen_.mutex);
      seen_.points.push_back(point);
    }
    if (point < 0) throw std::runtime_error("negative point");
    DiskRingResult result;
    result.n = point;
    return result;
  }

 private:
  Seen& seen_;
};

std::vector<std::unique_ptr<PointEstimator>> Estimators(Seen& seen, int count) {
  std::vector<std::unique_ptr<PointEstimator>> estimators;
  for (int i = 0; i < count; ++i) estimators.push_back(std::make_unique<RecordingEstimator>(seen));
  return estimators;
}

PointRecord Record(int point) {
  PointRecord record;
  record.point = point;
  return record;
}

// Pushes the points 1 … count as pass 2 does (as many as there is room for, then one pop) and
// returns the popped points and their results' n, which must agree.
std::vector<int> RunThrough(EstimateQueue& queue, int count) {
  std::vector<int> popped;
  int next = 1;
  for (;;) {
    while (queue.HasRoom() && next <= count) queue.Push(Record(next++));
    if (queue.Empty()) break;
    const EstimateQueue::Done done = queue.Pop();
    EXPECT_FALSE(done.error);
    EXPECT_EQ(done.result.n, static_cast<int>(done.record.point));
    popped.push_back(static_cast<int>(done.record.point));
  }
  return popped;
}

std::vector<int> OneTo(int count) {
  std::vector<int> points;
  for (int i = 1; i <= count; ++i) points.push_back(i);
  return points;
}

TEST(EstimateQueue, GivesEveryEstimateInPushOrderWithRingsSmallerAndLargerThanABatch) {
  const struct {
    int workers;
    std::size_t capacity;
  } cases[] = {{1, 0}, {1, 1}, {2, 3}, {3, 7}, {3, 8}, {2, 9}, {4, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.capacity << " slots");
    Seen seen;
    EstimateQueue queue(Estimators(seen, c.workers), c.capacity);
    EXPECT_EQ(RunThrough(queue, 200), OneTo(200));
    const std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.points.size(), 200u);  // each estimated once
  }
}

TEST(EstimateQueue, AnErrorComesBackWithItsRecordInItsPlace) {
  Seen seen;
  EstimateQueue queue(Estimators(seen, 2), 4);
  for (const int point : {1, -2, 3}) queue.Push(Record(point));
  EXPECT_FALSE(queue.Pop().error);
  const EstimateQueue::Done failed = queue.Pop();
  EXPECT_EQ(failed.record.point, -2);
  ASSERT_TRUE(failed.error);
  EXPECT_THROW(std::rethrow_exception(failed.error), std::runtime_error);
  EXPECT_EQ(queue.Pop().record.point, 3);
  EXPECT_TRUE(queue.Empty());
}

TEST(EstimateQueue, AbandonGivesBackTheRecordsNotPoppedOldestFirst) {
  const struct {
    int pushed;  // the ring holds 4: a push beyond it follows a pop, and the ring wraps around
    int popped;  // at least pushed - 4
  } cases[] = {{4, 0}, {4, 1}, {4, 4}, {7, 3}, {10, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pushed << " pushed, " << c.popped << " popped");
    Seen seen;
    EstimateQueue queue(Estimators(seen, 2), 4);
    int next = 1;
    int popped = 0;
    while (next <= c.pushed) {
      if (queue.HasRoom()) {
        queue.Push(Record(next++));
      } else {
        EXPECT_EQ(queue.Pop().record.point, ++popped);
      }
    }
    while (popped < c.popped) EXPECT_EQ(queue.Pop().record.point, ++popped);
    std::vector<int> abandoned;
    for (const PointRecord& record : queue.Abandon()) {
      abandoned.push_back(static_cast<int>(record.point));
    }
    std::vector<int> expected;
    for (int point = c.popped + 1; point <= c.pushed; ++point) expected.push_back(point);
    EXPECT_EQ(abandoned, expected);
    EXPECT_TRUE(queue.Empty());
    EXPECT_FALSE(queue.HasRoom());  // it takes no further record
  }
}

TEST(EstimateQueue, DestroyedWhileAWorkerComputesItFinishesTheBatchAndJoins) {
  Seen seen;
  seen.blockedPoint = 9;  // the first of the worker's second batch
  std::thread releaser;
  {
    EstimateQueue queue(Estimators(seen, 1), 16);
    for (int point = 1; point <= 12; ++point) queue.Push(Record(point));
    // The pop wakes the worker, which takes 1 … 8, then 9 … 12 without being woken again.
    EXPECT_EQ(queue.Pop().record.point, 1);
    while (!seen.blockedEntered) std::this_thread::yield();
    // The estimate of 9 goes on while the queue is destroyed.
    releaser = std::thread([&seen] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      seen.release = true;
    });
  }
  releaser.join();
  const std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.points, OneTo(12));
}

}  // namespace
