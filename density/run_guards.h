#pragma once

#include "density/run_host.h"
#include "store/sqlite_db.h"

// The guards of a density run, each undoing one change of state however the run ends.

// Calc and Exit disabled, Stop enabled while it lives; the idle state again however the run ends.
class BusyButtons {
 public:
  explicit BusyButtons(RunHost& host);
  BusyButtons(const BusyButtons&) = delete;
  BusyButtons& operator=(const BusyButtons&) = delete;
  ~BusyButtons();

 private:
  RunHost& host_;
};

// Closes the point table when an error ends the run. By then the statements declared after it
// have been released, so the close can succeed; its own failure is dropped, as the error that
// ended the run is the one that leaves.
class PointTableCloser {
 public:
  explicit PointTableCloser(SqliteDb& db) noexcept : db_(db) {}
  PointTableCloser(const PointTableCloser&) = delete;
  PointTableCloser& operator=(const PointTableCloser&) = delete;
  ~PointTableCloser();

  void Arm() noexcept { armed_ = true; }
  void Disarm() noexcept { armed_ = false; }

  // The close of a normal end, whose failure is an error of the run.
  void Close();

 private:
  SqliteDb& db_;
  bool armed_ = false;
};
