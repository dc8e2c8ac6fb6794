#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// The programs of the project as a user runs them: child processes of the end-to-end tests, their
// standard output and error going to files.

struct ChildCommand {
  std::string program;                 // the path of the program, also its argv[0]
  std::vector<std::string> arguments;  // after the program's name
  std::filesystem::path out;           // standard output goes here, made or emptied
  std::filesystem::path err;           // standard error goes here, made or emptied
  // The child's whole environment, "NAME=value" each; this process's own when empty.
  std::vector<std::string> environment;
};

// Starts the child; its process id, or -1 when it cannot start.
pid_t StartChild(const ChildCommand& command);

// Waits for the child to end: its exit status, 128 + the signal's number when a signal ended it,
// -1 when it cannot be waited for.
int WaitChild(pid_t pid);

// Starts the child and waits for it: the exit status as WaitChild gives it, -1 when it cannot
// start.
int RunChild(const ChildCommand& command);

// This process's environment without the variables named in `dropped`, then `added`.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& dropped,
                                            const std::vector<std::string>& added);
