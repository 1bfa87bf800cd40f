// qxdict charset: every character the translation draws, for building glyph sheets.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

#include "code_page_936.h"
#include "command_line.h"
#include "commands.h"
#include "text/string_dict.h"
#include "utf8.h"

namespace {

const CommandSpec kSpec = {
    "charset",
    "FILE... [-o FILE] [--force]",
    "Lists the distinct characters of all CHI and Remark00 texts of the files, in code\n"
    "page 936 order, one per line, tab-separated: the character, its code page 936 bytes\n"
    "in hexadecimal, its Unicode number and how often it occurs. Characters outside code\n"
    "page 936 follow in a section of their own (\"-\" for the bytes), in Unicode order.\n"
    "Lines starting with # are comments. Control characters (line ends, tabs) have no\n"
    "glyph and are left out, and so are bytes that are not UTF-8 (qxdict check names them).\n"
    "  -o FILE   write the list to FILE instead of the standard output; an existing\n"
    "            FILE is refused unless --force (- is the standard output)\n",
    {{"--out", true}, {"--force", false}},
    1,
    SIZE_MAX};

// One row of the list: the code point, its code page 936 bytes (length 0 when it has none) and its
// count over all files.
struct CharacterCount {
  uint32_t codePoint;
  Cp936Char encoded;
  uint64_t count;
};

// Invalid bytes are stepped over one at a time and not counted; code points below U+0020, and
// U+007F, are left out as control characters.
void CountCharacters(const char* text, uint32_t length, std::map<uint32_t, uint64_t>* counts) {
  for (size_t at = 0; at < length;) {
    const Utf8Char c = DecodeUtf8(text + at, length - at);
    at += c.length;
    if (c.valid && c.codePoint >= 0x20 && c.codePoint != 0x7F) ++(*counts)[c.codePoint];
  }
}

std::string Line(const CharacterCount& character) {
  const uint32_t cp = character.codePoint;
  // "-" stays when the character has no code page 936 bytes. A one-byte form prints two hex digits
  // and a two-byte form four, e.g. D6 and D0 give "D6D0".
  char bytes[8] = "-";
  if (character.encoded.length == 1) std::snprintf(bytes, sizeof bytes, "%02X", character.encoded.bytes[0]);
  if (character.encoded.length == 2) {
    std::snprintf(bytes, sizeof bytes, "%02X%02X", character.encoded.bytes[0], character.encoded.bytes[1]);
  }
  char unicode[16];
  // %04X pads to four digits, so U+00E9 prints as "U+00E9", while code points above U+FFFF take
  // five or six digits.
  std::snprintf(unicode, sizeof unicode, "U+%04X", static_cast<unsigned>(cp));
  return EncodeUtf8(cp) + "\t" + bytes + "\t" + unicode + "\t" + std::to_string(character.count) + "\n";
}

}  // namespace

int RunCharsetCommand(const CommandArguments& argv) {
  Arguments arguments;
  const ParseOutcome parsed = ParseArguments(kSpec, argv, &arguments);
  if (!parsed.run) return parsed.status;
  OutputTarget target = OutputFromArguments(arguments);
  // Without -o, the list goes to the standard output.
  if (target.path.empty()) target.path = "-";
  const bool toFile = !target.IsStandardOutput();
  std::string error;
  // The target is checked against the operands before any input is loaded, so a refused output
  // costs no work.
  if (toFile && !CheckOutputTarget(target, arguments.operands, &error)) return ReportFailure(kSpec, error);

  std::map<uint32_t, uint64_t> counts;
  for (const std::string& path : arguments.operands) {
    QXCStringDict dict;
    // LoadInputDict has already reported the failure; one unreadable file stops the whole command.
    if (!LoadInputDict(kSpec, path, &dict)) return 1;
    for (uint32_t i = 0; i < dict.Count(); ++i) {
      const StringEntry& entry = dict.Entries()[i];
      CountCharacters(entry.chi, entry.chiLength, &counts);
      CountCharacters(entry.remark, entry.remarkLength, &counts);
    }
  }
  std::vector<CharacterCount> inside, outside;
  // The map iterates in code point order, which is the order of the outside section.
  for (const auto& counted : counts) {
    const CharacterCount character = {counted.first, EncodeCp936(counted.first), counted.second};
    (character.encoded.length != 0 ? inside : outside).push_back(character);
  }
  // Sorts by lead byte, then second byte. The sort is stable, so characters with the same bytes
  // keep their Unicode order.
  std::stable_sort(inside.begin(), inside.end(), [](const CharacterCount& a, const CharacterCount& b) {
    const auto order = [](const Cp936Char& c) { return c.bytes[0] << 8 | c.bytes[1]; };
    return order(a.encoded) < order(b.encoded);
  });

  std::string list = "# " + std::to_string(inside.size()) + " characters in code page 936, " +
                     std::to_string(outside.size()) + " outside\n# character\tcode page 936\tUnicode\tcount\n";
  for (const CharacterCount& character : inside) list += Line(character);
  list += "# outside code page 936\n";
  for (const CharacterCount& character : outside) list += Line(character);

  if (!WriteOutputBytes(target, list, &error)) return ReportFailure(kSpec, error);
  // The summary goes out only when the list went to a file, so a list on the standard output stays
  // alone.
  if (toFile) {
    PrintOut("%s: %u characters in code page 936, %u outside\n", target.path.c_str(),
             static_cast<unsigned>(inside.size()), static_cast<unsigned>(outside.size()));
  }
  return 0;
}
