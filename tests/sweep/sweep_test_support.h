#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

// Helpers of the sweep's tests: files, and the built programs run as a user runs them.

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A word of a shell command, quoted.
inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `arguments` (already quoted words) in a shell, standard output and error
// into files beside `scratch`.
inline ProgramRun RunProgram(const std::string& program, const std::string& arguments,
                             const std::string& scratch) {
  const std::string outPath = scratch + ".out";
  const std::string errPath = scratch + ".err";
  const std::string command = "LC_ALL=C " + Quoted(program) + " " + arguments + " >" +
                              Quoted(outPath) + " 2>" + Quoted(errPath);
  const int raw = std::system(command.c_str());
  ProgramRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadWholeFile(outPath);
  run.err = ReadWholeFile(errPath);
  return run;
}
