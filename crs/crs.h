#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// A coordinate reference system as the data carries it: its WKT and its name, read and written
// through PROJ (offline, its database from the system's installation).
//
// A CRS is named on a command line (--crs) as an EPSG code ("EPSG:32734", or a bare "32734"), a
// PROJ string ("+proj=tmerc +lon_0=22 +datum=WGS84 +units=m"), WKT, or the name of a file holding
// WKT (a .prj). Beside a data file it lives in a sidecar: the data file's name with its extension
// replaced by ".prj" (survey.txt -> survey.prj, results.csv -> results.prj), one line of WKT1 as
// GDAL writes it (what GIS programs read from a .prj, OGR's CSV driver included), or WKT2:2019
// for a CRS that WKT1 cannot hold.

// A --crs value that names no CRS PROJ knows; what() names the value and PROJ's reason. Bad usage.
class CrsOptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A sidecar that PROJ cannot read, or one that cannot be written; what() names the file and the
// cause.
class CrsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Crs {
 public:
  // `definition` as for --crs, but never a file name. Nothing when PROJ cannot make a CRS of it;
  // `problem` then holds PROJ's reason.
  static std::optional<Crs> FromDefinition(std::string_view definition, std::string& problem);

  // The sidecar's WKT (one line).
  const std::string& Wkt() const noexcept { return wkt_; }
  // PROJ's name of the CRS, "unknown" for one made from a PROJ string.
  const std::string& Name() const noexcept { return name_; }
  // How pictures and messages name it: "WGS 84 / UTM zone 34S (EPSG:32734)", or for a CRS without
  // a name its PROJ string, "+proj=tmerc +lon_0=22 ...".
  const std::string& Label() const noexcept { return label_; }
  // Whether its coordinates are degrees of longitude and latitude.
  bool IsGeographic() const noexcept { return geographic_; }

 private:
  std::string wkt_;
  std::string name_;
  std::string label_;
  bool geographic_ = false;
};

// The text PROJ is given for a CRS named by a user: "EPSG:n" for a bare number, and a PROJ string
// without "+type=crs" gains it, so that "+proj=utm +zone=34 ..." names the CRS (a user rarely
// writes it).
std::string CrsDefinition(std::string_view name);

// Whether PROJ takes the two for the same CRS (the order of a geographic CRS's axes aside).
bool EquivalentCrs(const Crs& a, const Crs& b);

// The value of --crs. Throws CrsOptionError "--crs '<value>': <reason>".
Crs ParseCrsOption(std::string_view value);

// The sidecar's name for `dataPath`: the extension of its last component (if any) replaced by
// ".prj".
std::string CrsSidecarPath(std::string_view dataPath);

// The CRS of the sidecar of `dataPath`; nothing when there is no sidecar. Throws CrsFileError
// "<sidecar>: PROJ cannot read it as a CRS (<reason>)", or "Error by opening file ..." for one
// that exists but cannot be read.
std::optional<Crs> ReadCrsSidecar(const std::string& dataPath);

// Writes the sidecar of `dataPath`, whole or not at all (files/replace_file.h), and returns its
// name. Throws CrsFileError "Error by opening file <sidecar>: <cause>" for a sidecar that may not
// be replaced, "Error by writing file <sidecar>: <cause>".
std::string WriteCrsSidecar(const std::string& dataPath, const Crs& crs);

// The CRS of a program's outputs: --crs when given (`option` not empty), otherwise the sidecar of
// `pointFile` when it exists, otherwise nothing. Throws CrsOptionError and CrsFileError.
std::optional<Crs> ResolveCrs(std::string_view option, const std::string& pointFile);

// The warning of a program whose outputs carry no CRS.
std::string NoCrsWarning(const std::string& pointFile);
