#include "progress_bar.h"

#include <unistd.h>

#include "platform_console.h"

ProgressBar::ProgressBar(std::string label) : label_(std::move(label)), enabled_(::isatty(2) == 1) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(size_t done, size_t total) {
  if (!enabled_ || total == 0) return;
  const int percent = static_cast<int>(done * 100 / total);
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  constexpr int kWidth = 40;
  char bar[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) bar[i] = i < percent * kWidth / 100 ? '#' : '.';
  bar[kWidth] = '\0';
  PrintErr("\r%s [%s] %3d%%  %zu/%zu", label_.c_str(), bar, percent, done, total);
  shown_ = true;
}

void ProgressBar::Finish() {
  if (!shown_) return;
  PrintErr("\r\033[K");
  shown_ = false;
  lastPercent_ = -1;
}
