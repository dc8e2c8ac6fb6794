#pragma once

#include <string>

#include "app/cfg_record.h"
#include "points/point_record.h"

// The settings file and the values of the window that it keeps, without the window: the window
// only moves these values between its controls and CfgFields.

// The window's settings controls as texts (UTF-8) and item indices.
struct CfgFields {
  std::string pocPath;    // txt_poc
  std::string outPath;    // txt_out
  std::string inradius;   // txt_inradius
  std::string outradius;  // txt_outradius
  std::string minPoints;  // txt_min
  Columns columns{};      // cmb_gx, cmb_gy, cmb_bod, cmb_nte, cmb_faa, cmb_pom; -1 for none
};

// Fills `record` from `fields` in the writer's order: the two paths, the two radii (converted
// like the window's number fields under `decimalSeparator`), the six column indices, and last the
// minimum count (converted like the run's). Returns false at the first path that does not fit
// its field or the first text that does not convert; `record` is then partly filled.
bool FillCfgRecord(const CfgFields& fields, char decimalSeparator, CfgRecord& record);

// What the record puts into the controls: the paths up to their NUL, the radii rendered with
// RenderCfgNumber, the minimum count in decimal, and the column indices unchecked (the combo
// boxes select nothing for an index outside 0 to 25).
CfgFields CfgFieldsFromRecord(const CfgRecord& record, char decimalSeparator);

enum class CfgReadResult {
  kMissing,  // no file of that name: not an error, the window keeps its defaults
  kRead,     // `record` holds the file's first 560 bytes
  kFailed,   // the file exists but cannot be opened or is shorter than a record; `record` untouched
};

// Reads the first 560 bytes of the file at `path` into `record`; bytes beyond them are ignored.
CfgReadResult ReadCfgFile(const std::string& path, CfgRecord& record);

// Creates the missing folders of `path` (mode 0700), writes the record's 560 bytes to a new file
// beside `path` (created with the usual permissions, flushed to disk) and renames it over `path`,
// so the settings file is always either the last good one or the new one, never short or mixed.
// Returns false when any step fails; the file at `path` is then as it was and no temporary file
// is left behind.
bool WriteCfgFile(const std::string& path, const CfgRecord& record);
