// Pieces shared by the dictionary's loader, lookups and editor; not part of its interface.
#pragma once
#include <cstdint>

#include "text/file_helpers.h"

// The constant empty text of blank entries and idle cursors. Never written, never rebased.
extern const char kDictEmptyText[];

// Key normalisation, shared by the lookups and the insertion.
// Mode 0: trailing blanks cut in place, pointer to the first non-blank byte returned.
// Mode 1: the trimmed text moved to the start of the buffer. Other modes: null.
char* TrimSpaces(char* text, int mode, uint32_t* length);
// The clock of the export header: UTC+8, the date moving on past midnight.
UtcTime ExportHeaderTime(UtcTime utc);
