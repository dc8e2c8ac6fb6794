#pragma once

#include <string>
#include <string_view>

#include "points/point_record.h"
#include "results/disk_ring_result.h"
#include "results/field_columns.h"
#include "results/result_file.h"

// The results as CSV (RFC 4180) for GIS and scripts: a header row naming the columns
//   point,x,y,nte,faa,pom,disk_nte,disk_faa,disk_pom,ring_nte,ring_faa,ring_pom,d,disk_n,ring_n,
//   passed,se_d,status
// and one row per point, every row ended by CR LF. A number is the shortest text that reads back
// to the same double, '.' its decimal point whatever the locale; passed is 1 or 0. A point that
// did not pass has empty means and d (the result file's zeros are no values) and its true
// counts; se_d is empty whenever it is absent; status is ok, below_minimum or undefined (the
// estimate raised an arithmetic error in a run that skipped such points). With a station map a
// station column follows point: the station's name, quoted when it holds a comma, a quote, CR or
// LF (a quote doubled inside, by tables/csv.h's CsvField); no other field can hold one. With a
// density field the columns
//   rho_field,rho_field_se,rho_field_n,bouguer_reference,bouguer_field,field_note
// follow status (results/field_columns.h): numbers as above, empty where absent, rho_field_n an
// integer, field_note empty where rho_field has a value, else "no trusted estimate" or "outside
// rock range".
//
// The CSV is written through a ResultFile, opened with OpenResultFile and closed with
// CloseResultFile: every write and the close are checked, and a failure throws
// ResultFileWriteError "Error by writing file <path>: <cause>".

// Throws ResultFileWriteError.
// `withStation` adds the station column, `withField` the columns of the density field.
void WriteCsvHeader(ResultFile& file, bool withStation = false, bool withField = false);

// Throws ResultFileWriteError. `station` is the station's name for the station column, nullptr
// when the CSV has none; `field` the density field's columns, nullptr when it has none.
void WriteCsvRow(ResultFile& file, const PointRecord& point, const DiskRingResult& result,
                 const std::string* station = nullptr, const FieldColumns* field = nullptr);

// The row that WriteCsvRow writes, appended to `text`; for rows formatted on several threads and
// written in their order.
void AppendCsvRow(std::string& text, const PointRecord& point, const DiskRingResult& result,
                  const std::string* station = nullptr, const FieldColumns* field = nullptr);
