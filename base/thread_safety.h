#pragma once

#include <condition_variable>
#include <mutex>

// Clang's thread-safety analysis (-Wthread-safety): the attributes under Clang, nothing elsewhere.
// A member marked TOVREL_GUARDED_BY(m) is read and written only with m held; a function marked
// TOVREL_REQUIRES(m) is called with m held, TOVREL_EXCLUDES(m) without.
#if defined(__clang__)
#define TOVREL_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TOVREL_THREAD_ANNOTATION(x)
#endif

#define TOVREL_CAPABILITY(x) TOVREL_THREAD_ANNOTATION(capability(x))
#define TOVREL_SCOPED_CAPABILITY TOVREL_THREAD_ANNOTATION(scoped_lockable)
#define TOVREL_GUARDED_BY(x) TOVREL_THREAD_ANNOTATION(guarded_by(x))
#define TOVREL_REQUIRES(...) TOVREL_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define TOVREL_EXCLUDES(...) TOVREL_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define TOVREL_ACQUIRE(...) TOVREL_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define TOVREL_RELEASE(...) TOVREL_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

// A std::mutex that the analysis knows as a capability (libstdc++'s own carries no attributes).
// It is held through a MutexLock.
class TOVREL_CAPABILITY("mutex") Mutex {
 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds a Mutex from construction to destruction, except between Unlock and Lock. Wait releases
// it while it sleeps and holds it again when it returns, which the analysis does not see; so a
// condition on guarded members is tested in a loop around Wait, where the analysis checks it,
// rather than in a predicate (a lambda, which it checks as a function holding nothing).
class TOVREL_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) TOVREL_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;
  ~MutexLock() TOVREL_RELEASE() = default;

  void Lock() TOVREL_ACQUIRE() { lock_.lock(); }
  void Unlock() TOVREL_RELEASE() { lock_.unlock(); }

  // Waits for a notification of `condition` (or a spurious wake-up) with the mutex released.
  void Wait(std::condition_variable& condition) { condition.wait(lock_); }

 private:
  std::unique_lock<std::mutex> lock_;
};
