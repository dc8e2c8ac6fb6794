#pragma once

#include "density/run_host.h"
#include "store/sqlite_db.h"

// The whole density run of the Calc button, on the caller's thread: the three checks of the file
// fields, the settings, pass 1 into the point table on `db`, the result file, pass 2 with progress
// every tenth line and a stop test after every line. The buttons return to idle however the run
// ends, and the reader, point table and result file are released. A failed check or an unopenable
// result file is answered through the host and returns normally; every other error leaves as the
// exception that ended the run.
void RunDensity(RunHost& host, SqliteDb& db);
