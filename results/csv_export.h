#pragma once

#include "points/point_record.h"
#include "results/disk_ring_result.h"
#include "results/result_file.h"

// The results as CSV (RFC 4180) for GIS and scripts: a header row naming the columns
//   point,x,y,nte,faa,pom,p_nte,p_faa,p_pom,P_nte,P_faa,P_pom,d,n,N,passed,se_d
// and one row per point, every row ended by CR LF. A number is the shortest text that reads back
// to the same double, '.' its decimal point whatever the locale; passed is 1 or 0. A point that
// failed its minimum has empty means and d (the result file's zeros are no values) and its true
// counts; se_d is empty whenever it is absent. No field can hold a comma, a quote or a line
// break (there are only numbers, empty fields and the names above), so none is quoted.
//
// The CSV is written through a ResultFile, opened with OpenResultFile and closed with
// CloseResultFile: every write and the close are checked, and a failure throws
// ResultFileWriteError "Error by writing file <path>: <cause>".

// Throws ResultFileWriteError.
void WriteCsvHeader(ResultFile& file);

// Throws ResultFileWriteError.
void WriteCsvRow(ResultFile& file, const PointRecord& point, const DiskRingResult& result);
