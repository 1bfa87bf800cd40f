// The glyph code of every UTF-16 unit, exactly as Cp936GlyphCode converts it one unit at a time
// (an ASCII character keeps its value, a double-byte character becomes lead + 256 x trail, what
// code page 936 lacks becomes '?', an unpaired surrogate included), in one table of 128 KiB built
// once at start-up. Read without a lock afterwards: a character's code is an index, not a call
// into the kernel.
#pragma once
#include <cstdint>

class Cp936GlyphCodes {
 public:
  uint16_t Of(uint16_t unit) const { return codes_[unit]; }

#ifdef _WIN32
  // Converts every unit with a few calls over long runs of units, each run's bytes split back into
  // its units by the code page's lead bytes; a run whose bytes do not split into exactly its units
  // is converted again one unit at a time. Surrogates are converted one at a time: in a run,
  // neighbouring ones would pair up into one character.
  void Build() noexcept;
#endif

 private:
  uint16_t codes_[65536] = {};
};
