// What a tool prints, and the command line it is given. All text is UTF-8 inside the tools.
//
// On Windows a console shows text through WriteConsoleW (UTF-16), whatever its code page; output
// redirected to a file or a pipe gets the UTF-8 bytes unchanged. On POSIX both are plain writes.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The arguments after the program name, as UTF-8 (on Windows read from the wide command line, so
// names outside the system code page arrive intact).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// mingw's stdio follows C99 here (the GNU printf dialect), not msvcrt's.
#ifdef __MINGW32__
#define QXTOOL_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define QXTOOL_PRINTF(f, a) __attribute__((format(printf, f, a)))
#endif

// Messages: printf-style formats, UTF-8 arguments.
void PrintOut(const char* format, ...) QXTOOL_PRINTF(1, 2);
void PrintErr(const char* format, ...) QXTOOL_PRINTF(1, 2);
// Bytes for standard output (a listing, or a whole file written to "-"); false when the write
// failed. A console receives them as text; anything else receives the bytes.
bool WriteStandardOutput(const char* data, size_t size);
bool WriteStandardError(const char* data, size_t size);
// Whether standard error is a terminal (a console window on Windows), where a progress line may
// be redrawn in place.
bool StandardErrorIsTerminal();
// Flushes what the process wrote; false when standard output could not take it all.
bool FinishStandardOutput();
