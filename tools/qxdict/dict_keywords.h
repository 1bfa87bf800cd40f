// The keyword lines of the text-resource format as they turn up where they do not belong: inside
// a text (a block whose End keyword is missing swallows the lines that follow it, up to the next
// entry's End keyword of that block), and the form of the keys the game asks for.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The six block keywords, without their line ends.
extern const char* const kBlockKeywords[6];

struct KeywordLine {
  const char* keyword;  // one of kBlockKeywords
  size_t line;          // line of the text, from 1
};
// The first line of the text that is a block keyword (followed by CR LF, LF or the text's end).
bool FindKeywordLine(const char* text, size_t size, KeywordLine* found);
// True when the text, written with the CR LF the export puts after it, holds `endKeyword` (with
// its CR LF): reading the file back would end the block there, even inside a line.
bool EndsBlockEarly(const char* text, size_t size, const char* endKeyword);
// The keys of the entries whose ENG block lies inside the text, in order.
std::vector<std::string> SwallowedKeys(const char* text, size_t size);

// "ID=" + eight upper-case hexadecimal digits + "h": the only keys the game ever asks for.
bool IsGameKey(const char* key, size_t size);
// Why a key is not one the game asks for (the key must not be a game key), for messages that
// name the key themselves.
std::string ExplainNonGameKey(const char* key, size_t size);
