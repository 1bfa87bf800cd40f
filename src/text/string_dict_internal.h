// Pieces shared by the dictionary's loader, lookups and editor; not part of its interface.
#pragma once

// The constant empty text of blank entries and idle cursors. Never written, never rebased.
extern const char kDictEmptyText[];
