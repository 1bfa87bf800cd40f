// UTF-8 to UTF-16 as the string fetch converts a translation for the game. In the module this is
// the platform's own MultiByteToWideChar(CP_UTF8, 0, text, -1, out, room), so that a translation
// converted ahead of time is, unit for unit, what converting it at fetch time gives; broken UTF-8
// comes out however the platform mends it. Elsewhere (host tests, tools) a portable decoder keeps
// the same contract and mends broken UTF-8 by the Unicode practice: one U+FFFD for each maximal
// start of a sequence that cannot go on, and for each byte that cannot start one.
#pragma once

// Converts the NUL-terminated `text`, its terminator included (a text's conversion ends at its
// first NUL). With a null `out`: the units the conversion needs. Otherwise the units written, or 0
// when they do not fit `room`.
int ConvertUtf8ToUtf16(const char* text, char16_t* out, int room);
