#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// A coordinate reference system as the data carries it: its WKT and its name, read through PROJ
// (crs/crs.h; offline, its database from the system's installation). What is here needs no PROJ,
// so that a program names a CRS, writes a sidecar and warns of a missing one without loading it.
//
// A CRS is named on a command line (--crs) as an EPSG code ("EPSG:32734", or a bare "32734"), a
// PROJ string ("+proj=tmerc +lon_0=22 +datum=WGS84 +units=m"), WKT, or the name of a file holding
// one of these (a .prj), never by a name of PROJ's database, which PROJ would match loosely ("ff"
// would be Yoff, "wgs" WGS 72). Beside a data file it lives in a sidecar: the data file's name
// with its extension replaced by ".prj" (survey.txt -> survey.prj, results.csv -> results.prj),
// one line of WKT1 as GDAL writes it (what GIS programs read from a .prj, OGR's CSV driver
// included), or WKT2:2019 for a CRS that WKT1 cannot hold. A CRS file or sidecar holds at most
// kLargestCrsFile bytes; a larger one is refused before it is read.
//
// The programs' x and y are metres on a map: the CRS of --crs and of a sidecar must be a projected
// CRS whose axes are metres (Crs::MisfitForMetres).

// The largest CRS file or sidecar that is read: the WKT of any CRS is a few kilobytes.
inline constexpr std::size_t kLargestCrsFile = std::size_t{1} << 20;

// A --crs value that names no CRS PROJ knows, or one that does not fit x and y in metres; what()
// names the value and PROJ's reason. Bad usage.
class CrsOptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A sidecar that PROJ cannot read, that is too large, that does not fit x and y in metres, or one
// that cannot be written; what() names the file and the
// cause.
class CrsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Crs {
 public:
  // `definition` as for --crs, but never a file name. Nothing when it is none of the forms of a
  // CRS (CrsFormProblem) or PROJ cannot make a CRS of it; `problem` then holds the reason. Any
  // kind of CRS is made: geographic, vertical and so on. Made through PROJ, in tovrel_crs
  // (crs/crs.cpp).
  static std::optional<Crs> FromDefinition(std::string_view definition, std::string& problem);

  // The sidecar's WKT (one line).
  const std::string& Wkt() const noexcept { return wkt_; }
  // PROJ's name of the CRS. A projected CRS made from a PROJ string is named after its method,
  // central meridian and base CRS ("Transverse Mercator 22°E, WGS 84"), its base the database's
  // CRS it is; another CRS without a name is "unknown".
  const std::string& Name() const noexcept { return name_; }
  // How pictures and messages name it: "WGS 84 / UTM zone 34S (EPSG:32734)", "Transverse Mercator
  // 22°E, WGS 84", or for a CRS without a name its PROJ string, "+proj=... ".
  const std::string& Label() const noexcept { return label_; }
  // Whether its coordinates are degrees of longitude and latitude.
  bool IsGeographic() const noexcept { return geographic_; }
  // Why x and y in metres on a map cannot be given in it, e.g. "a geographic CRS, whose
  // coordinates are degrees of longitude and latitude" or "a projected CRS in US survey foot";
  // empty when they can: a projected CRS whose two axes are metres (one bound to a way to WGS 84
  // too). Geocentric, vertical, compound and engineering CRSs do not fit.
  const std::string& MisfitForMetres() const noexcept { return misfit_; }

 private:
  std::string wkt_;
  std::string name_;
  std::string label_;
  std::string misfit_;
  bool geographic_ = false;
};

// Why `text` is none of the forms in which a CRS is given: an EPSG code ("EPSG:32734", any case,
// "EPSG:32734+5773" for a compound one, or a bare "32734"), a PROJ string (beginning with '+') or
// WKT (a keyword and '['); blanks around it aside, and no NUL byte anywhere. Empty when it is one
// of them.
std::string CrsFormProblem(std::string_view text);

// The forms, for messages: "an EPSG code (EPSG:32734 or 32734), a PROJ string (+proj=...) or WKT".
extern const char* const kCrsForms;

// The text PROJ is given for a CRS named by a user: "EPSG:n" for a bare number, and a PROJ string
// without "+type=crs" gains it, so that "+proj=utm +zone=34 ..." names the CRS (a user rarely
// writes it).
std::string CrsDefinition(std::string_view name);

// The sidecar's name for `dataPath`: the extension of its last component (if any) replaced by
// ".prj".
std::string CrsSidecarPath(std::string_view dataPath);

// Writes the sidecar of `dataPath`, whole or not at all (files/replace_file.h), and returns its
// name. Throws CrsFileError "Error by opening file <sidecar>: <cause>" for a sidecar that may not
// be replaced, "Error by writing file <sidecar>: <cause>".
std::string WriteCrsSidecar(const std::string& dataPath, const Crs& crs);

// The warning of a program whose outputs carry no CRS.
std::string NoCrsWarning(const std::string& pointFile);
