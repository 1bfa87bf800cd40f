// Dictionary texts shown on one line of a report: control characters and bytes that are not
// UTF-8 appear as escapes, so a report line never breaks and never carries raw garbage.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// At most about maxBytes of the text, then "...".
std::string DisplayText(const char* text, size_t size, size_t maxBytes = 64);
// Up to `maxShown` items as DisplayText, comma-separated, then "and N more".
std::string DisplayList(const std::vector<std::string>& items, size_t maxShown = 5);
// A JSON string literal (with its quotes); bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);
