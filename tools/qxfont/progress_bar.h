// A progress bar on the standard error stream, drawn only when that is a terminal: redirected
// output and test logs stay free of carriage returns.
#pragma once
#include <cstddef>
#include <string>

class ProgressBar {
 public:
  explicit ProgressBar(std::string label);
  ~ProgressBar();
  // Redraws when the shown percentage changes.
  void Update(size_t done, size_t total);
  // Clears the bar's line.
  void Finish();

 private:
  std::string label_;
  bool enabled_;
  size_t shown_ = 0;  // characters of the line on screen
  int lastPercent_ = -1;
};
