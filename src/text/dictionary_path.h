// Where a dictionary loader looks for the file it is given.
#pragma once
#include <cstddef>

// A name with a separator is taken as it is; a bare name is resolved against the current
// directory. A path that does not fit `capacity` bytes with its terminator is refused (false)
// rather than cut, since a cut path would name another file.
bool ResolveDictionaryPath(const char* name, char* path, size_t capacity);
