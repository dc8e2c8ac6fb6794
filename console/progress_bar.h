#pragma once

#include <cstdint>
#include <cstdio>

// A one-line text progress bar on a terminal, drawn again in place with a carriage return. It is
// redrawn only when what it shows changes, so following every tenth line of a long run costs
// little. A disabled bar draws nothing.
class ProgressBar {
 public:
  ProgressBar(std::FILE* terminal, bool enabled) noexcept
      : terminal_(terminal), enabled_(enabled) {}

  // `position` out of `max` (the run's bar counts tens of lines); `linesWritten` is shown beside
  // it.
  void Show(int position, int max, std::int64_t linesWritten);
  // Erases the bar, so that a message or the summary starts on a clean line.
  void Clear();

 private:
  std::FILE* terminal_;
  bool enabled_;
  bool drawn_ = false;
  int lastPermille_ = -1;
};
