/*
 * Starts a program with posix_spawn, its two output streams opened onto files in the child, and
 * turns the way it ended into one number. StartChild hands out a process id that WaitChild must
 * later reap, once; RunChild chains the two. EnvironmentWithout builds a list fit for
 * ChildCommand's environment from this process's own variables.
 */
#include "tests/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace {

// The pointers of argv or envp over `words`, ending in null; `words` must outlive them.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  // The pointers lead into the strings themselves, so changing or growing `words` afterwards can
  // leave them dangling.
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// posix_spawn's file actions, destroyed however the start ends.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

pid_t StartChild(const ChildCommand& command) {
  FileActions actions;
  posix_spawn_file_actions_addopen(actions.Get(), STDOUT_FILENO, command.out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(actions.Get(), STDERR_FILENO, command.err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> words{command.program};
  words.insert(words.end(), command.arguments.begin(), command.arguments.end());
  std::vector<char*> argv = Pointers(words);
  // A copy, since Pointers needs strings it may hand out as writable and `command` is const.
  std::vector<std::string> variables = command.environment;
  std::vector<char*> envp = Pointers(variables);
  pid_t pid = -1;
  // The path is used as given, with no search of PATH. An empty environment would leave `envp`
  // with its null alone, a child without variables, hence `environ`.
  if (posix_spawn(&pid, command.program.c_str(), actions.Get(), nullptr, argv.data(),
                  command.environment.empty() ? environ : envp.data()) != 0) {
    return -1;
  }
  return pid;
}

int WaitChild(pid_t pid) {
  int status = 0;
  // For waitpid, -1 means any child and 0 any of the process group, so StartChild's -1 must stop
  // here or another child could be reaped.
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  // Exit status 3 gives 3; an end by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunChild(const ChildCommand& command) { return WaitChild(StartChild(command)); }

std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& dropped,
                                            const std::vector<std::string>& added) {
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string variable = *e;
    // "LC_ALL=C" gives "LC_ALL"; without a '=' the whole entry is the name.
    const std::string name = variable.substr(0, variable.find('='));
    if (std::find(dropped.begin(), dropped.end(), name) == dropped.end()) {
      variables.push_back(variable);
    }
  }
  // Added entries replace nothing: to change an inherited variable, name it in `dropped` too, or
  // both entries stay.
  variables.insert(variables.end(), added.begin(), added.end());
  return variables;
}
