#pragma once

#include <sys/types.h>

#include <string>

// Makes reads of one file fail as a failing disk would, for the tests of the code that reads
// point files. A program links it with -Wl,--wrap=read (the library's link option), so that every
// read() of the program's own code passes through it.

// From the `opening`-th time the file at `path` is read from its start on (1 for the first),
// reads that begin at or after byte `failAt` fail with `error`.
void FailReadsOf(const std::string& path, off_t failAt, int opening, int error);

// Every read works again.
void StopFailingReads();
