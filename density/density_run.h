#pragma once

#include <stdexcept>

#include "density/run_host.h"
#include "density/run_options.h"
#include "store/sqlite_db.h"

// The run ended in pass 1 on RunOptions::stopPass1: nothing was written, the result file is as it
// was.
class RunStoppedInPass1 : public std::runtime_error {
 public:
  RunStoppedInPass1() : std::runtime_error("stopped while reading the point file") {}
};

// The whole density run of the Calc button, on the caller's thread: the three checks of the file
// fields, the settings, pass 1 into the point table on `db` (or into the index engine's rows, see
// LoadOrder), the result file, pass 2 with progress every tenth line and a stop test after every
// line. The buttons return to idle however the run ends, and the reader, point table and result
// file are released. A failed check or an unopenable result file is answered through the host and
// returns normally; every other error leaves as the exception that ended the run.
//
// Only the calling thread calls the host. The index engine takes the per-line select instead
// when the loaded table holds values that it cannot show to read exactly as the select does
// (see IndexRefusal), its workers cannot start or the linked SQLite fails the check of the bound
// margin that the index relies on (see BoundResolver), and from the line on where SQLite reads a
// window bound outside that margin (BoundMarginError).
void RunDensity(RunHost& host, SqliteDb& db, const RunOptions& options = {});
