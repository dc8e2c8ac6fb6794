#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "points/point_record.h"
#include "results/disk_ring_result.h"
#include "results/field_columns.h"
#include "results/result_format.h"

// One point of a result file: its own six values, the estimate, whether it passed its minimum, and
// its standard error of d where the file gives one.
struct ResultRecord {
  PointRecord point;
  DiskRingResult result;
  bool passed = false;
  std::optional<double> se_d;
  std::optional<FieldColumns> field;  // present exactly when the file has the field's columns
};

// What a file of results holds, in the file's order.
struct ResultTable {
  std::vector<ResultRecord> records;
  bool hasSe = false;      // the file has an se_d column (the companion's CSV)
  bool hasField = false;   // the file has the density field's columns
  bool truncated = false;  // the file ended inside a line, which was left out (a stopped run)
};

// The file cannot be read or is not a file of results. what() is the text to show, e.g. "out.dat,
// line 7: not a line of a density result file".
class ResultFileReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads either kind of result file, told apart by its first line:
// - the run's fixed-width result file: the header line, then fifteen fields per line, split on
//   blanks (a value wider than its column shifts the later ones). A point that did not pass its
//   minimum is the one whose seven columns p_nte to d are all zero, as the run writes only then.
// - the companion's CSV (RFC 4180): the header row
//   "point,x,y,nte,faa,pom,disk_nte,disk_faa,disk_pom,ring_nte,ring_faa,ring_pom,d,disk_n,ring_n,
//   passed,se_d,status", or the same with the former names p_nte, p_faa, p_pom, P_nte, P_faa,
//   P_pom, n, N (older files end at se_d; with a station map a station column follows point),
//   then one row per
//   point; `passed` is 1 or 0, an empty se_d is absent, an empty mean or d of a point that did not
//   pass reads as 0. status must agree with passed (ok for 1, below_minimum or undefined for 0);
//   undefined sets DiskRingResult::undefined. The station's name is not kept. A CSV of a run with a
//   density field has rho_field,rho_field_se,rho_field_n,bouguer_reference,bouguer_field and
//   field_note after status (files written before field_note lack it): rho_field and
//   rho_field_se empty together, exactly where field_note is empty or "near values outside rock
//   range"; where empty, "no trusted estimate" exactly where rho_field_n is 0 and "outside rock
//   range" where it is not, and bouguer_field empty too; rho_field_se not negative; the anomalies empty or numbers.
// Lines end at LF or CR LF. The last line counts only when its line end was written: a file cut
// short by a stopped run reads up to its last complete line. Numbers use '.' whatever the locale.
// Throws ResultFileReadError: "Error by opening file <path>: <cause>", or "<path>, line <N>: not a
// line of a density result file" for a line that is not one (line 1 for a file that is neither
// kind).
ResultTable ReadResultFile(const std::string& path);

// The same for the bytes of a file; `path` names it in the errors.
ResultTable ReadResultText(const std::string& text, const std::string& path);
