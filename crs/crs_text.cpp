/*
 * Handles CRS definitions and sidecars as plain text, without calling PROJ. The form check judges
 * only the shape of a definition; whether such a CRS exists is left to PROJ. It strips surrounding
 * blanks itself, while CrsDefinition tests the text exactly as given, so a caller must trim before
 * completing a definition. The sidecar's name is derived in one place, which both the writer and
 * the warning use.
 */
#include "crs/crs_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "files/file_error.h"
#include "files/replace_file.h"

std::string CrsDefinition(std::string_view name) {
  const bool allDigits = !name.empty() && std::all_of(name.begin(), name.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
  if (allDigits) return "EPSG:" + std::string(name);
  std::string definition(name);
  if (name.starts_with('+') && name.find("+type=crs") == std::string_view::npos) {
    definition += " +type=crs";
  }
  return definition;
}

const char* const kCrsForms =
    "an EPSG code (EPSG:32734 or 32734), a PROJ string (+proj=...) or WKT";

std::string CrsFormProblem(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return "empty";
  // PROJ reads a C string: whatever follows a NUL byte would go unread.
  if (text.find('\0') != std::string_view::npos) return "a NUL byte in the text";
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const auto digits = [&](std::string_view part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), isDigit);
  };
  if (digits(text) || text.front() == '+') return {};
  constexpr std::string_view kEpsg = "epsg:";
  // Strictly longer, so a bare "EPSG:" falls through to the WKT test, where its colon is no
  // bracket and it is refused.
  if (text.size() > kEpsg.size() &&
      std::equal(kEpsg.begin(), kEpsg.end(), text.begin(),
                 [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); })) {
    const std::string_view code = text.substr(kEpsg.size());
    const std::size_t plus = code.find('+');
    // "32734+5773" needs digits on both sides of the first plus; "32734+" leaves an empty second
    // part, which digits() refuses.
    if (plus == std::string_view::npos
            ? digits(code)
            : digits(code.substr(0, plus)) && digits(code.substr(plus + 1))) {
      return {};
    }
    return "'" + std::string(code) + "' is not the number of an EPSG code";
  }
  // WKT: a keyword (PROJCS, PROJCRS, GEOGCS, COMPD_CS, BOUNDCRS ...) and its bracket.
  const auto isKeyword = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  };
  std::size_t at = 0;
  while (at < text.size() && isKeyword(text[at])) ++at;
  const std::size_t keywordEnd = at;
  while (at < text.size() && isBlank(text[at])) ++at;
  // "PROJCS [" passes because blanks before the bracket were skipped; "WGS 84" stops at the 8 and
  // is refused.
  if (keywordEnd > 0 && !isDigit(text.front()) && at < text.size() &&
      (text[at] == '[' || text[at] == '(')) {
    return {};
  }
  return std::string("not ") + kCrsForms;
}

std::string CrsSidecarPath(std::string_view dataPath) {
  std::filesystem::path path{std::string(dataPath)};
  // Only the last extension is replaced: a.b.txt gives a.b.prj. Data files differing only in that
  // extension share one sidecar.
  path.replace_extension(".prj");
  return path.string();
}

std::string WriteCrsSidecar(const std::string& dataPath, const Crs& crs) {
  const std::string sidecar = CrsSidecarPath(dataPath);
  try {
    WriteFileReplacing(sidecar, crs.Wkt() + "\n");
  } catch (const FileError& error) {
    // Keeps the message but changes the type, so callers catch one exception type for sidecar
    // failures.
    throw CrsFileError(error.what());
  }
  return sidecar;
}

std::string NoCrsWarning(const std::string& pointFile) {
  return "warning: no CRS is known (no --crs and no " + CrsSidecarPath(pointFile) +
         "); the outputs carry none";
}
