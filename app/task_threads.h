#pragma once

#include <atomic>
#include <memory>
#include <thread>

// The threads of the window's long tasks that no one waits for any more: a field or an export
// that Stop dropped, or that was still running when its view closed. Neither can be cut short, and
// no thread is ever detached: they are kept here until they end, and the program waits for all of
// them before it ends, so that what they leave (an export's folder of its own) is cleaned up.

// Keeps `thread`, which sets `done` as the last thing it does. Threads kept before that have ended
// are joined now.
void KeepTaskThread(std::jthread thread, std::shared_ptr<const std::atomic<bool>> done);

// Waits for every kept thread, then hands on on this (the GUI) thread what they posted to it, so
// that what they made and no one takes (an export's folder) is dropped before the program ends.
void JoinTaskThreads();

// Calls JoinTaskThreads when it goes: made after the application and before the window, it waits
// for the window's tasks once the window and its views are gone, before the application is.
class TaskThreadsJoiner {
 public:
  TaskThreadsJoiner() = default;
  TaskThreadsJoiner(const TaskThreadsJoiner&) = delete;
  TaskThreadsJoiner& operator=(const TaskThreadsJoiner&) = delete;
  ~TaskThreadsJoiner() { JoinTaskThreads(); }
};
