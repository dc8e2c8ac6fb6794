#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "crs/crs_text.h"

// What of a CRS needs PROJ: comparing two, reading a --crs value and a sidecar.

// Whether PROJ takes the two for the same CRS (the order of a geographic CRS's axes aside).
bool EquivalentCrs(const Crs& a, const Crs& b);

// The value of --crs, a CRS for x and y in metres. Throws CrsOptionError "--crs '<value>':
// <reason>": not a form of a CRS (the message lists them), not a CRS that PROJ knows, a file that
// cannot be read or is larger than kLargestCrsFile, or a CRS that does not fit (its kind and what
// is needed).
Crs ParseCrsOption(std::string_view value);

// The CRS of the sidecar of `dataPath`, one for x and y in metres; nothing when there is no
// sidecar. Throws CrsFileError "<sidecar>: PROJ cannot read it as a CRS (<reason>)", "<sidecar>:
// the CRS sidecar of <dataPath> is N bytes ..." for one larger than kLargestCrsFile (not read),
// "<sidecar>: <label> is a geographic CRS ..." for one that does not fit, or "Error by opening
// file ..." for one that exists but cannot be read.
std::optional<Crs> ReadCrsSidecar(const std::string& dataPath);

// The CRS of a program's outputs: --crs when given (`option` not empty), otherwise the sidecar of
// `pointFile` when it exists, otherwise nothing. Throws CrsOptionError and CrsFileError.
std::optional<Crs> ResolveCrs(std::string_view option, const std::string& pointFile);
