// The reading of a CRS from a user: the forms a CRS may take, PROJ's reading of them, the rule of
// a CRS for x and y in metres, the --crs file and the .prj sidecar with their size limit. Any text
// either gives a CRS or ends with the error of its reader (CrsOptionError, CrsFileError), never
// another; a CRS taken is in one of the forms; one that fits metres is not geographic; the WKT a
// sidecar is written with reads back as a CRS of the same fit, equivalent to the first.
//
// The input: a first byte that chooses where the rest goes (as a --crs value, as a file named by
// --crs, as a sidecar), then the text of the CRS.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "crs/crs.h"
#include "fuzz/fuzz_support.h"

namespace {

// A folder of this process for the sidecar and its data file's name, never removed: libFuzzer
// ends the process without running destructors of statics.
const std::string& Folder() {
  static const std::string* const folder = [] {
    char name[] = "/tmp/tovrel_crs_fuzz_XXXXXX";
    FUZZ_CHECK(::mkdtemp(name) != nullptr);
    return new std::string(name);
  }();
  return *folder;
}

// What every CRS taken from a user holds to.
void CheckTaken(const Crs& crs, std::string_view text) {
  FUZZ_CHECK(CrsFormProblem(text).empty());
  FUZZ_CHECK(crs.MisfitForMetres().empty());
  FUZZ_CHECK(!crs.IsGeographic());
  FUZZ_CHECK(!crs.Wkt().empty() && !crs.Label().empty());
}

void CheckDefinition(std::string_view text) {
  std::string problem;
  const std::optional<Crs> crs = Crs::FromDefinition(text, problem);
  if (!crs) {
    FUZZ_CHECK(!problem.empty());
    return;
  }
  FUZZ_CHECK(CrsFormProblem(text).empty());
  FUZZ_CHECK(!crs->Wkt().empty());
  // The sidecar's text of the CRS reads back as the same kind of CRS.
  std::string again;
  const std::optional<Crs> back = Crs::FromDefinition(crs->Wkt(), again);
  FUZZ_CHECK(back.has_value());
  FUZZ_CHECK(back->MisfitForMetres().empty() == crs->MisfitForMetres().empty());
  FUZZ_CHECK(back->IsGeographic() == crs->IsGeographic());
  if (crs->MisfitForMetres().empty()) FUZZ_CHECK(!crs->IsGeographic());
}

void CheckOption(std::string_view value) {
  try {
    CheckTaken(ParseCrsOption(value), value);
  } catch (const CrsOptionError& error) {
    FUZZ_CHECK(std::string_view(error.what()).starts_with("--crs '" + std::string(value) + "': "));
  }
}

void CheckFileOption(std::string_view text) {
  const MemoryFile file(text);
  try {
    const Crs crs = ParseCrsOption(file.Path());
    FUZZ_CHECK(text.size() <= kLargestCrsFile);
    CheckTaken(crs, text);
  } catch (const CrsOptionError& error) {
    FUZZ_CHECK(std::string_view(error.what()).starts_with("--crs '" + file.Path() + "': "));
  }
}

void CheckSidecar(std::string_view text) {
  const std::string data = Folder() + "/survey.txt";
  const std::string sidecar = Folder() + "/survey.prj";
  std::FILE* const file = std::fopen(sidecar.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(std::fwrite(text.data(), 1, text.size(), file) == text.size());
  FUZZ_CHECK(std::fclose(file) == 0);
  try {
    const std::optional<Crs> crs = ReadCrsSidecar(data);
    FUZZ_CHECK(crs.has_value());
    FUZZ_CHECK(text.size() <= kLargestCrsFile);
    CheckTaken(*crs, text);
  } catch (const CrsFileError& error) {
    FUZZ_CHECK(std::string_view(error.what()).starts_with(sidecar + ": "));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  FuzzInput input(data, size);
  const unsigned char choice = input.Byte();
  const std::string_view text = input.Rest();
  // Whatever CrsFormProblem says, it says without PROJ and for every text.
  (void)CrsFormProblem(text);
  switch (choice % 4) {
    case 0:
      CheckDefinition(text);
      break;
    case 1:
      // A value that names a file would read that file: the files of the machine stay out. A
      // command line holds no NUL byte.
      if (text.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos) {
        CheckOption(text);
      }
      break;
    case 2:
      CheckFileOption(text);
      break;
    default:
      CheckSidecar(text);
      break;
  }
  return 0;
}
