/*
 * Draws a one-line bar on standard error that redraws in place after a carriage return, and blanks
 * it on Finish or destruction. It redraws only when the whole percentage changes.
 */
#include "progress_bar.h"

#include <cstdio>

#include "platform_console.h"

ProgressBar::ProgressBar(std::string label) : label_(std::move(label)), enabled_(StandardErrorIsTerminal()) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(size_t done, size_t total) {
  if (!enabled_ || total == 0) return;
  // Integer percent: 7 of 200 done gives 3.
  const int percent = static_cast<int>(done * 100 / total);
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  constexpr int kWidth = 40;
  char bar[kWidth + 1];
  // 3 percent fills 3 * 40 / 100 = 1 of the 40 cells.
  for (int i = 0; i < kWidth; ++i) bar[i] = i < percent * kWidth / 100 ? '#' : '.';
  bar[kWidth] = '\0';
  char line[160];
  const int length = std::snprintf(line, sizeof line, "%s [%s] %3d%%  %zu/%zu", label_.c_str(), bar, percent, done, total);
  PrintErr("\r%s", line);
  // The drawn length is kept so Finish can blank exactly that many columns.
  shown_ = length > 0 ? static_cast<size_t>(length) : 0;
}

// Blanks rather than an erase sequence: not every Windows console knows those.
void ProgressBar::Finish() {
  if (shown_ == 0) return;
  PrintErr("\r%s\r", std::string(shown_, ' ').c_str());
  shown_ = 0;
  lastPercent_ = -1;
}
