/*
 * Redraws one terminal line in place and erases it again. The permille last drawn is shared by
 * both methods and decides whether a call prints at all.
 */
#include "console/progress_bar.h"

#include <algorithm>

namespace {

constexpr int kBarWidth = 40;

}  // namespace

void ProgressBar::Show(int position, int max, std::int64_t linesWritten) {
  if (!enabled_ || max <= 0) return;
  const int permille = static_cast<int>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(position) * 1000 / max, 0, 1000));
  if (permille == lastPermille_) return;
  lastPermille_ = permille;

  char bar[kBarWidth + 1];
  // Rounds down: 999 permille fills 39 of the 40 cells, so the bar is full only at 1000.
  const int filled = permille * kBarWidth / 1000;
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : ' ';
  bar[kBarWidth] = '\0';
  std::fprintf(terminal_, "\r[%s] %5.1f%%  %lld points", bar, permille / 10.0,
               static_cast<long long>(linesWritten));
  std::fflush(terminal_);
  drawn_ = true;
}

void ProgressBar::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", terminal_);
  std::fflush(terminal_);
  drawn_ = false;
  // No permille equals -1, so the next Show draws even at unchanged progress.
  lastPermille_ = -1;
}
