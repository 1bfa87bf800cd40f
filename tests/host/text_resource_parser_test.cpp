// The text-resource parse read in pieces of any size hands out exactly what the parse of the whole
// content in place hands out (texts, entries, outcome, error), wherever the pieces split keywords,
// line ends and texts; and it holds only a text and a piece at a time.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/content_in_pieces.h"
#include "support/dict_text.h"
#include "text/text_resource_parser.h"

namespace {

struct Parsed {
  std::vector<std::tuple<uint32_t, DictBlock, std::string>> texts;
  TextResourceParser::Outcome outcome;
  DictFormatError error;
  uint32_t entries;

  bool operator==(const Parsed& other) const {
    return texts == other.texts && outcome == other.outcome && error == other.error && entries == other.entries;
  }
};

Parsed Drain(TextResourceParser& parser) {
  Parsed parsed;
  DictText text;
  while (parser.Next(&text)) parsed.texts.emplace_back(text.entry, text.block, std::string(text.text, text.length));
  parsed.outcome = parser.Result();
  parsed.error = parser.FormatError();
  parsed.entries = parser.Entries();
  return parsed;
}

Parsed ParseInPlace(const std::string& content) {
  std::string buffer = content;
  buffer.append("\r\n\0\0", 4);
  TextResourceParser parser(&buffer[0], content.size());
  return Drain(parser);
}

Parsed ParseInPieces(const std::string& content, uint32_t pieceSize) {
  ContentInPieces source(content);
  TextResourceParser parser(source, pieceSize);
  return Drain(parser);
}

std::string Without(std::string text, const std::string& part) {
  const size_t at = text.rfind(part);
  return at == std::string::npos ? text : text.erase(at, part.size());
}

// Contents that take every path of the parse, good files and bad.
std::vector<std::string> Contents() {
  const std::string two = DictFileText({{"ID=00000001h", "一\r\n二", "one"}, {"ID=00000002h", "", std::string("a\0b", 3)}});
  const std::string entry = DictEntriesText({{"ID=00000001h", "你好", "Hello"}});
  std::vector<std::string> contents = {
      two,
      entry,
      entry.substr(2),                             // the marker as the very first bytes
      entry.substr(0, entry.size() - 2),           // no line end after the last keyword
      "qadmo_res_No.",                             // a marker and nothing else
      "qadmo_res_No",                              // not even a marker
      "no entries here\r\n",
      DictEntriesText({{"a", "line\r\nqadmo_res_No.99", "x"}, {"b", "2", "y"}}),  // a marker inside a text
      "\r\nqadmo_res_No.\r\nqadmo_res_ENG_Start\r\nqadmo_res_ENG_End\r\nqadmo_res_CHI_Start\r\nabc"
      "qadmo_res_CHI_End\r\nqadmo_res_Remark00_Start\r\n\r\nqadmo_res_Remark00_End\r\n",  // empty text, no CR LF
  };
  for (const char* keyword : {"qadmo_res_ENG_Start\r\n", "qadmo_res_ENG_End\r\n", "qadmo_res_CHI_Start\r\n",
                              "qadmo_res_CHI_End\r\n", "qadmo_res_Remark00_Start\r\n", "qadmo_res_Remark00_End\r\n"}) {
    contents.push_back(Without(two, keyword));  // missing from the last entry
  }
  return contents;
}

TEST(TextResourceParser, PiecesOfAnySizeParseAsTheWholeContentInPlace) {
  for (const std::string& content : Contents()) {
    const Parsed whole = ParseInPlace(content);
    for (uint32_t pieceSize = 1; pieceSize <= 64; ++pieceSize) {
      ASSERT_TRUE(ParseInPieces(content, pieceSize) == whole) << "piece size " << pieceSize << " of\n" << content;
    }
    ASSERT_TRUE(ParseInPieces(content, 65536) == whole) << content;
  }
  // The cases are what they say.
  EXPECT_EQ(ParseInPlace(Contents()[0]).entries, 2u);
  EXPECT_EQ(ParseInPlace(Contents()[2]).entries, 1u);
  EXPECT_EQ(ParseInPlace(Contents().back()).error, DictFormatError::kRemarkEndMissing);
}

TEST(TextResourceParser, ReadingInPiecesHoldsATextAndAPieceAtATime) {
  std::vector<DictTextEntry> entries;
  for (unsigned i = 0; i < 20000; ++i) entries.push_back({DictKey(i), "翻译文本", "The source text"});
  const std::string small = DictFileText(entries);
  ContentInPieces smallSource(small);
  TextResourceParser smallParser(smallSource, 4096);
  EXPECT_EQ(Drain(smallParser).entries, 20000u);
  EXPECT_LE(smallParser.WindowBytes(), 3u * 4096);

  entries.insert(entries.begin() + 10000, {"ID=FFFFFFFFh", std::string(300000, 'x'), ""});
  const std::string large = DictFileText(entries);
  ContentInPieces largeSource(large);
  TextResourceParser largeParser(largeSource, 4096);
  EXPECT_EQ(Drain(largeParser).entries, 20001u);
  EXPECT_GE(largeParser.WindowBytes(), 300000u);
  EXPECT_LE(largeParser.WindowBytes(), 2u * (300000 + 3 * 4096));
}

TEST(TextResourceParser, AReadFailureStopsTheParse) {
  struct Failing : DictContentSource {
    std::string content = DictFileText({{"ID=00000001h", "一", "one"}, {"ID=00000002h", "二", "two"}});
    size_t offset = 0;
    size_t failAt = 0;
    int32_t Read(char* into, uint32_t room) override {
      if (offset >= failAt) return -1;
      const size_t count = std::min<size_t>(room, content.size() - offset);
      std::memcpy(into, content.data() + offset, count);
      offset += count;
      return static_cast<int32_t>(count);
    }
  };
  for (size_t failAt : {size_t{0}, size_t{150}}) {  // at once, and inside the first entry
    Failing source;
    source.failAt = failAt;
    TextResourceParser parser(source, 16);
    const Parsed parsed = Drain(parser);
    EXPECT_EQ(parsed.outcome, TextResourceParser::Outcome::kReadFailed) << failAt;
    EXPECT_EQ(parsed.error, DictFormatError::kNone) << failAt;
  }
}

}  // namespace
