#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "cli/row_spill.h"
#include "cli/station_map.h"
#include "density/result_field.h"
#include "files/file_handle.h"
#include "files/replace_file.h"
#include "gis/csv_rows.h"
#include "results/disk_ring_result.h"
#include "results/result_file.h"

// The companion's CSV of the run's results: one row per result line, into the --csv file (by way
// of its temporary, which takes the CSV's name when the run has ended, so that a failure or a
// second Ctrl+C leaves the CSV as it was) or, without --csv, into a file without a name for the
// GIS outputs. With a density field the rows wait on disk (RowSpill) until every estimate is
// known. Without either file nothing is written.
class CsvOutput {
 public:
  // `csvFile` is the --csv file's name; empty for none.
  explicit CsvOutput(std::string csvFile) : csvFile_(std::move(csvFile)) {}

  // Before the run: the station map of --stations for the station column.
  void UseStations(StationMap stations) { stations_ = std::move(stations); }
  // Before the run, when there is no --csv file: the rows go into a file without a name in
  // `folder` instead (removed by the system however the program ends). Throws FileError.
  void WriteToRowsFile(const std::string& folder);
  // Before the run: throws FileError when the --csv file may not be replaced or cannot be created
  // (files/replace_file.h); nothing without one.
  void CheckFile() const;

  // Once the result file exists: creates the CSV's temporary and writes the header, with the
  // field's columns when `withField`. Throws FileError when it cannot be created,
  // ResultFileWriteError when the header cannot be written. Nothing without a file; once only.
  void Begin(bool withField);
  // Whether rows are written (Begin has opened a file).
  bool Open() const noexcept { return out_ != nullptr; }
  // The row of a result line, at once; or, with `waitForField`, kept until WriteFieldRows. Throws
  // ResultFileWriteError.
  void Add(const PointRecord& point, const DiskRingResult& result, bool waitForField);
  // The rows kept for the field, with their field columns from `field`, in their order. Throws
  // ResultFileWriteError and std::runtime_error when the temporary file fails.
  void WriteFieldRows(const ResultField& field);

  // Writes out and closes the CSV after a run that ended without an error, beside it its column
  // types (results/csv_types.h), and gives them their names; nothing without one. Throws
  // ResultFileWriteError and FileError.
  void Close();
  // Leaves the CSV as it was before the run.
  void Discard() noexcept;
  // After Close: the rows for the GIS outputs, from the file of WriteToRowsFile or the --csv file
  // read back. Throws GisError.
  CsvRowStream Rows();

 private:
  // The station column's name of a point: nullptr without a station map, empty for a point the
  // map does not name.
  const std::string* StationOf(const PointRecord& point) const;

  std::string csvFile_;
  std::optional<StationMap> stations_;             // with --stations
  std::unique_ptr<TemporaryOutput> csvTemporary_;  // the --csv file's, from Begin
  std::optional<ResultFile> csv_;                  // open on csvTemporary_ from Begin
  std::optional<ResultFile> rowsFile_;  // the CSV's place without --csv, for the GIS outputs
  FileHandle rowsReader_;               // rowsFile_'s file, to read it back
  ResultFile* out_ = nullptr;           // where the rows go: csv_ or rowsFile_; null for none
  bool wholePoints_ = true;             // whether every point number written so far is a whole one
  bool withField_ = false;              // the field's columns, from Begin
  // With a field: every line written, on disk until WriteFieldRows writes the rows.
  std::optional<RowSpill> fieldRows_;
};
