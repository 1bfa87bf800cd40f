// qxdict export / import: gettext PO files, so translators can work in Poedit, Weblate or any
// other CAT tool. msgctxt = the key, msgid = the Remark00 text (the source text, whose length is
// the room the game gives), msgstr = the CHI text. Reading PO is gettext's own libgettextpo; the
// export streams its messages itself (po_output.h), so a large dictionary costs no more memory
// than the dictionary.
#include <gettext-po.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "capture_file.h"
#include "command_line.h"
#include "commands.h"
#include "dict_checks.h"
#include "dict_keywords.h"
#include "dict_output.h"
#include "platform_files.h"
#include "po_output.h"
#include "text_display.h"
#include "utf8.h"

namespace {

// Export takes exactly one operand, the dictionary; the output comes from --po or --pot.
const CommandSpec kExportSpec = {
    "export",
    "FILE (--po OUT.po | --pot OUT.pot) [--force]",
    "Writes the dictionary as a gettext PO file for CAT tools (Poedit, Weblate, ...):\n"
    "msgctxt is the key, msgid the Remark00 text (the source), msgstr the CHI text (the\n"
    "translation; an empty one is an untranslated message). An extracted comment (\"#.\")\n"
    "gives the room the game has for the string, so msgmerge refreshes it with the source.\n"
    "  --po OUT.po     the translations as they are\n"
    "  --pot OUT.pot   a template: every msgstr empty, for msgmerge and msginit\n"
    "An existing output is refused unless --force; - writes to the standard output.\n"
    "Texts that are not UTF-8 or hold a NUL byte are refused (qxdict check names them).\n",
    {{"--po", true}, {"--pot", true}, {"--force", false}},
    1,
    1};

const CommandSpec kImportSpec = {
    "import",
    "IN.po -o OUT [--use-fuzzy] [--keep-first | --keep-last] [--force] [--no-timestamp]",
    "Reads a gettext PO file (UTF-8) back into a dictionary, written in key order in the\n"
    "text-resource layout: key = msgctxt, CHI = msgstr, Remark00 = msgid. Untranslated\n"
    "messages are left out (an empty CHI text would blank the game's text), and so are\n"
    "obsolete ones and, unless --use-fuzzy, fuzzy ones; the counts are reported.\n"
    "Refused, with the PO line of each message and nothing written: messages without\n"
    "msgctxt or with plural forms; a msgctxt that is not a key the game asks for\n"
    "(ID=%08Xh, upper-case hexadecimal digits); a msgstr or msgid holding a keyword line\n"
    "of the dictionary format, which the file could not carry. Two messages with one key\n"
    "are refused unless --keep-first or --keep-last says which one to keep.\n" QXDICT_DICT_OUTPUT_HELP,
    {kOutOption, kForceOption, kNoTimestampOption, {"--use-fuzzy", false},
     {"--keep-first", false}, {"--keep-last", false}},
    1,
    1};

// The capture file is the only operand; --into is optional and --out is required.
const CommandSpec kImportCaptureSpec = {
    "import-capture",
    "CAPTURE [--into FILE.po] -o OUT [--force]",
    "Turns the module's capture of untranslated strings (QX_Untranslated.txt: the game writes it\n"
    "while it runs when that file exists beside the module) into translators' work. Each captured\n"
    "string becomes a PO message: msgctxt the key, msgid the game's text, msgstr empty.\n"
    "  (no --into)      OUT is a new template (.pot) of the captured strings, for msginit and\n"
    "                   msgmerge\n"
    "  --into FILE.po   OUT is FILE.po exactly as it is, every message and translation untouched,\n"
    "                   followed by the captured strings whose key it does not have yet; with\n"
    "                   --force, OUT may be FILE.po itself\n"
    "A captured string stays untranslated until someone translates it, and import leaves\n"
    "untranslated messages out: it never enters a dictionary with an empty translation.\n"
    "OUT is written completely or not at all; an existing OUT is refused unless --force.\n",
    {kOutOption, kForceOption, {"--into", true}},
    1,
    1};

// libgettextpo reports through callbacks; the messages are kept for one failure line. A fatal
// error must not return into the library, so it jumps back to the guarded call.
std::vector<std::string> g_poErrors;
// The jump target for OnPoError, set by GuardedRead before each read.
std::jmp_buf g_poFatal;

// Warnings are dropped. Errors are collected, each prefixed with its line when libgettextpo gives
// a file and a line other than (size_t)-1.
void OnPoError(int severity, po_message_t, const char* filename, size_t line, size_t, int, const char* text) {
  if (severity == PO_SEVERITY_WARNING) return;
  std::string where;
  if (filename != nullptr && line != static_cast<size_t>(-1)) where = "line " + std::to_string(line) + ": ";
  std::string message = where + (text ? text : "error");
  while (!message.empty() && message.back() == '\n') message.pop_back();
  g_poErrors.push_back(message);
  // A handler for a fatal error must not return into libgettextpo, so control goes back to the
  // setjmp in GuardedRead.
  if (severity == PO_SEVERITY_FATAL_ERROR) std::longjmp(g_poFatal, 1);
}

// Only the first message's position and text are kept from the two-message form.
void OnPoError2(int severity, po_message_t message1, const char* filename1, size_t line1, size_t column1,
                int multiline1, const char* text1, po_message_t, const char*, size_t, size_t, int, const char*) {
  OnPoError(severity, message1, filename1, line1, column1, multiline1, text1);
}

// The handler pair passed to po_file_read.
const po_xerror_handler kPoHandler = {OnPoError, OnPoError2};

// Only plain locals here: a fatal error longjmps back into this frame.
po_file_t GuardedRead(const char* path) {
  // setjmp returns nonzero only when OnPoError jumps back, and the read then counts as failed.
  // longjmp runs no destructors, so the frame holds no objects that need them.
  if (setjmp(g_poFatal) != 0) return nullptr;
  return po_file_read(path, &kPoHandler);
}

// The first error collected from libgettextpo, or the fallback when there is none.
std::string FirstPoError(const std::string& fallback) { return g_poErrors.empty() ? fallback : g_poErrors.front(); }

// The room the game has for the string, in the translator's terms: how long a translation may
// be before the game shows it in the room of a longer string. Characters are UTF-16 units here;
// those beyond U+FFFF take two, but code page 936 cannot show them anyway.
std::string RoomComment(const StringEntry& entry) {
  // Example: a 10-byte source text gives "up to 8 characters"; a source text of 0 or 1 bytes gives
  // the no-room sentence.
  const uint32_t room = entry.remarkLength;
  const std::string source = "the source text has " + Counted(room, "byte", "bytes");
  if (room < 2) return "No room for a translation in place (" + source + "): the game shows it in the room of a longer string.";
  return "Room: up to " + Counted(room - 2, "character", "characters") + " in place (" + source +
         "); a longer translation is shown in the room of a longer string.";
}

// The charset a PO header declares, or empty.
std::string HeaderCharset(po_file_t file) {
  // po_header_field returns an allocated string, which is freed with free once it has been copied.
  const char* header = po_file_domain_header(file, nullptr);
  if (header == nullptr) return std::string();
  char* type = po_header_field(header, "Content-Type");
  if (type == nullptr) return std::string();
  std::string value = type;
  std::free(type);
  const size_t at = value.find("charset=");
  if (at == std::string::npos) return std::string();
  // Example: "text/plain; charset=UTF-8" gives "UTF-8"; the value ends at the first space or
  // semicolon.
  value = value.substr(at + 8);
  return value.substr(0, value.find_first_of(" ;"));
}

bool IsUtf8Name(std::string name) {
  // Only ASCII letters are upper-cased, so "utf-8" and "Utf8" also match.
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return name == "UTF-8" || name == "UTF8";
}

// The line (from 1) where each message of the PO file begins, in file order, the header and
// obsolete messages included: the line of its msgctxt, or of its msgid when it has none. This
// is the order in which libgettextpo hands the messages of a file with one domain back.
std::vector<size_t> PoMessageLines(const std::string& content) {
  // `number` counts lines from 0, and the stored line numbers add 1. A file ending in '\n' stops
  // when `start` reaches the end; a last line without '\n' still counts.
  std::vector<size_t> lines;
  bool afterContext = false;
  size_t number = 0;
  for (size_t start = 0; start < content.size(); ++number) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    // Obsolete messages ("#~ msgid ...") are stripped of their marker and then counted like live
    // ones, because the index in RunImportCommand also counts them.
    if (line.compare(0, 2, "#~") == 0) {
      line.erase(0, 2);
      if (!line.empty() && line[0] == '|') continue;  // an obsolete message's previous msgid
      line.erase(0, line.find_first_not_of(" \t"));
    } else if (!line.empty() && line[0] == '#') {
      continue;
    }
    // A keyword must be followed by a space or a quote, so "msgid_plural" does not count as
    // "msgid" and continuation lines match nothing.
    const auto keyword = [&line](const char* word) {
      const size_t length = std::strlen(word);
      return line.compare(0, length, word) == 0 && line.size() > length && (line[length] == ' ' || line[length] == '"');
    };
    if (keyword("msgctxt")) {
      lines.push_back(number + 1);
      afterContext = true;
    } else if (keyword("msgid")) {
      // A msgid directly after a msgctxt belongs to the same message and adds no line.
      if (!afterContext) lines.push_back(number + 1);
      afterContext = false;
    } else if (keyword("msgid_plural") || keyword("msgstr") || line.compare(0, 7, "msgstr[") == 0) {
      // Any of these ends the message, so a following msgid without msgctxt starts a new one.
      afterContext = false;
    }
  }
  return lines;
}

// What keeps one message from becoming an entry the module reads back as written; empty if none.
std::string MessageProblem(const char* context, const std::string& msgid, const char* msgstr) {
  // The key is checked first; with a bad key, the texts are not examined.
  const std::string key = DisplayText(context, std::strlen(context));
  if (!IsGameKey(context, std::strlen(context))) {
    return "msgctxt \"" + key + "\": " + ExplainNonGameKey(context, std::strlen(context));
  }
  // Each text is checked against the end keyword of the block it will fill: msgstr goes into CHI
  // and msgid into Remark00.
  const struct {
    const char* field;
    const char* text;
    size_t size;
    const char* endKeyword;
  } texts[] = {{"msgstr (the CHI text)", msgstr, std::strlen(msgstr), "qadmo_res_CHI_End"},
               {"msgid (the Remark00 text)", msgid.data(), msgid.size(), "qadmo_res_Remark00_End"}};
  for (const auto& text : texts) {
    KeywordLine keyword;
    // A whole keyword line is reported first because it names the text's line. EndsBlockEarly then
    // catches an end keyword inside a line.
    if (FindKeywordLine(text.text, text.size, &keyword)) {
      return key + ": " + text.field + " holds the keyword line \"" + keyword.keyword + "\" (its line " +
             std::to_string(keyword.line) + "), which a dictionary text cannot carry: the module would end or "
             "begin a block there";
    }
    if (EndsBlockEarly(text.text, text.size, text.endKeyword)) {
      return key + ": " + text.field + " holds \"" + text.endKeyword +
             "\", which would end the text early in the dictionary";
    }
  }
  return std::string();
}

}  // namespace

// po_file_free leaves the messages' contexts behind; that leak is gettext's, and only the leak
// checker of sanitizer builds would see it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgettextpo\n"; }
// ... and it says nothing about having used the suppression, so stderr carries only messages.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int RunExportCommand(const CommandArguments& argv) {
  OutputCommand command;
  int status;
  // The target is whichever of --po or --pot was given, and Has("--pot") below decides whether the
  // msgstr texts are left out.
  if (!StartOutputCommand(kExportSpec, argv, {"--po", "--pot"}, &command, &status)) return status;
  const std::string& input = command.arguments.operands[0];
  const OutputTarget& target = command.target;
  const bool templateOnly = command.arguments.Has("--pot");
  std::string error;

  QXCStringDict dict;
  if (!LoadInputDict(kExportSpec, input, &dict)) return 1;
  const std::vector<StringEntry> entries = EntryViews(dict);
  // These checks run before the output is opened, so a refused dictionary writes nothing.
  if (const StringEntry* entry = FindTextWithNul(entries)) {
    return ReportFailure(kExportSpec, input + ": entry " + DisplayText(entry->eng, entry->engLength) +
                                          ": a text holds a NUL byte, which a PO file cannot carry");
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const StringEntry& e = entries[i];
    // FirstInvalidUtf8 returning less than the length means the text holds an invalid sequence at
    // that position.
    if (FirstInvalidUtf8(e.eng, e.engLength) < e.engLength || FirstInvalidUtf8(e.chi, e.chiLength) < e.chiLength ||
        FirstInvalidUtf8(e.remark, e.remarkLength) < e.remarkLength) {
      return ReportFailure(kExportSpec, input + ": entry " + std::to_string(i) + " (" + DisplayText(e.eng, e.engLength) +
                                            "): a text is not UTF-8, which the PO file declares");
    }
  }

  OutputWriter writer;
  if (!writer.Open(target, &error)) return ReportFailure(kExportSpec, error);
  const size_t slash = input.find_last_of("/\\");
  // The project name is the file's base name after the last '/' or '\'.
  const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  const std::string header = "Project-Id-Version: " + name +
                             "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
                             "Content-Transfer-Encoding: 8bit\nLanguage: " +
                             (templateOnly ? "" : "zh_CN") + "\nX-Generator: qxdict " QXDICT_VERSION "\n";
  // The header is a message with an empty msgid whose msgstr holds the header fields. Each entry
  // maps to msgctxt = ENG key, msgid = Remark00 and msgstr = CHI, and a template keeps the msgstr
  // length at 0.
  WritePoMessage(writer, {"", nullptr, 0, "", 0, header.data(), header.size()});
  for (const StringEntry& entry : entries) {
    WritePoMessage(writer, {RoomComment(entry), entry.eng, entry.engLength, entry.remark, entry.remarkLength,
                            entry.chi, templateOnly ? 0 : entry.chiLength});
  }
  if (!writer.Commit(&error)) return ReportFailure(kExportSpec, error);
  // PrintSummary writes the summary line for the target.
  PrintSummary(target, input + ": " + Counted(entries.size(), "message", "messages") + " written to " + target.Name() +
                           (templateOnly ? " (template)" : ""));
  return 0;
}

int RunImportCommand(const CommandArguments& argv) {
  OutputCommand command;
  int status;
  if (!StartOutputCommand(kImportSpec, argv, {"--out"}, &command, &status)) return status;
  const std::string& input = command.arguments.operands[0];
  const OutputTarget& target = command.target;
  std::string error;

  int64_t size = 0;
  // Probing first gives a missing or unreadable file its own message instead of a libgettextpo
  // error.
  const InputProblem readable = ProbeInputFile(input, &size);
  if (readable != InputProblem::kNone) return ReportFailure(kImportSpec, input + ": " + DescribeInputProblem(readable));
  std::string content;
  ReadWholeFile(input, &content);
  // The raw text is read only to find message lines and is freed before libgettextpo reads the
  // file again.
  const std::vector<size_t> lines = PoMessageLines(content);
  content.clear();
  content.shrink_to_fit();

  po_file_t file = GuardedRead(input.c_str());
  // Any collected error refuses the file, even when libgettextpo still returned it.
  if (file == nullptr || !g_poErrors.empty()) {
    if (file != nullptr) po_file_free(file);
    return ReportFailure(kImportSpec, input + ": " + FirstPoError("cannot be read"));
  }
  const std::string charset = HeaderCharset(file);
  // A file whose header declares no charset is accepted.
  if (!charset.empty() && !IsUtf8Name(charset)) {
    po_file_free(file);
    return ReportFailure(kImportSpec, input + ": charset " + charset + "; only UTF-8 PO files can be imported");
  }

  std::vector<DictTexts> texts;
  std::vector<std::string> problems;
  size_t untranslated = 0, fuzzy = 0, obsolete = 0, index = 0;
  const bool useFuzzy = command.arguments.Has("--use-fuzzy");
  const char* const* domains = po_file_domains(file);
  // Line numbers are attached only for a file with exactly one domain, because PoMessageLines
  // follows that order only.
  const bool oneDomain = domains != nullptr && domains[0] != nullptr && domains[1] == nullptr;
  for (const char* const* domain = domains; domain != nullptr && *domain != nullptr; ++domain) {
    po_message_iterator_t iterator = po_message_iterator(file, *domain);
    while (po_message_t message = po_next_message(iterator)) {
      // The message's own line, when the file's order is known for certain.
      const std::string where =
          input + (oneDomain && index < lines.size() ? ":" + std::to_string(lines[index]) : std::string()) + ": ";
      // The index counts every message, the header and obsolete ones included, just as
      // PoMessageLines does.
      ++index;
      const char* context = po_message_msgctxt(message);
      const std::string msgid = po_message_msgid(message);
      // The header is the message with no msgctxt and an empty msgid.
      if (context == nullptr && msgid.empty()) continue;  // the header
      if (po_message_is_obsolete(message)) {
        ++obsolete;
        continue;
      }
      if (context == nullptr) {
        problems.push_back(where + "message \"" + DisplayText(msgid.data(), msgid.size()) + "\" has no msgctxt (the key)");
        continue;
      }
      if (po_message_msgid_plural(message) != nullptr) {
        problems.push_back(where + DisplayText(context, std::strlen(context)) +
                           ": plural forms have no place in the dictionary");
        continue;
      }
      // Problems are checked before fuzzy and untranslated messages are set aside, so a malformed
      // message is refused even when it would have been skipped.
      const std::string problem = MessageProblem(context, msgid, po_message_msgstr(message));
      if (!problem.empty()) {
        problems.push_back(where + problem);
      } else if (po_message_is_fuzzy(message) && !useFuzzy) {
        ++fuzzy;
      } else if (*po_message_msgstr(message) == '\0') {
        ++untranslated;
      } else {
        // The stored texts are the key, the msgstr as CHI and the msgid as Remark00.
        texts.push_back({context, po_message_msgstr(message), msgid});
      }
    }
    po_message_iterator_free(iterator);
  }
  po_file_free(file);
  if (!problems.empty()) {
    // At most 20 problems are listed. For example, 25 problems print 20 lines, "... and 5 more"
    // and the total.
    const size_t shown = problems.size() < 20 ? problems.size() : 20;
    for (size_t i = 0; i < shown; ++i) ReportFailure(kImportSpec, problems[i]);
    if (problems.size() > shown) ReportFailure(kImportSpec, "... and " + std::to_string(problems.size() - shown) + " more");
    return ReportFailure(kImportSpec, input + ": " + Counted(problems.size(), "message", "messages") +
                                          " refused; nothing written");
  }
  if (texts.empty()) return ReportFailure(kImportSpec, input + ": no translated message; nothing to write");
  std::vector<StringEntry> entries = EntryViews(texts);
  std::vector<std::string> duplicates;
  // Two messages with one key are resolved by --keep-first or --keep-last, or the import is
  // refused.
  if (!SortOrReport(kImportSpec, input, command.policy, &entries, &duplicates)) return 1;
  if (!WriteTextDict(target, entries, TextOptionsFromArguments(command.arguments), &error)) {
    return ReportFailure(kImportSpec, error);
  }
  PrintSummary(target, input + ": " + Counted(entries.size(), "entry", "entries") + " written to " + target.Name() +
                           "; skipped " + std::to_string(untranslated) + " untranslated, " + std::to_string(fuzzy) +
                           " fuzzy, " + std::to_string(obsolete) + " obsolete");
  return 0;
}

namespace {

// The keys of a PO file's live messages; false with the reason when it cannot be read.
bool ReadPoKeys(const std::string& path, std::set<std::string>* keys, std::string* error) {
  // Errors collected by an earlier read are cleared, so they cannot refuse this file.
  g_poErrors.clear();
  po_file_t file = GuardedRead(path.c_str());
  if (file == nullptr || !g_poErrors.empty()) {
    if (file != nullptr) po_file_free(file);
    *error = path + ": " + FirstPoError("cannot be read");
    return false;
  }
  const std::string charset = HeaderCharset(file);
  if (!charset.empty() && !IsUtf8Name(charset)) {
    po_file_free(file);
    *error = path + ": charset " + charset + "; only UTF-8 PO files can take captured strings";
    return false;
  }
  const char* const* domains = po_file_domains(file);
  for (const char* const* domain = domains; domain != nullptr && *domain != nullptr; ++domain) {
    po_message_iterator_t iterator = po_message_iterator(file, *domain);
    while (po_message_t message = po_next_message(iterator)) {
      const char* context = po_message_msgctxt(message);
      // Keys of obsolete messages are not collected, so a captured string whose key is only
      // obsolete is added again.
      if (context != nullptr && !po_message_is_obsolete(message)) keys->insert(context);
    }
    po_message_iterator_free(iterator);
  }
  po_file_free(file);
  return true;
}

}  // namespace

int RunImportCaptureCommand(const CommandArguments& argv) {
  OutputCommand command;
  int status;
  if (!StartOutputCommand(kImportCaptureSpec, argv, {"--out"}, &command, &status)) return status;
  const std::string& input = command.arguments.operands[0];
  const std::string into = command.arguments.Value("--into");
  std::string error;

  int64_t size = 0;
  // Reassigned below to probe the --into file.
  InputProblem readable = ProbeInputFile(input, &size);
  if (readable != InputProblem::kNone) {
    return ReportFailure(kImportCaptureSpec, input + ": " + DescribeInputProblem(readable));
  }
  std::string capture;
  ReadWholeFile(input, &capture);
  std::vector<CapturedString> strings;
  std::vector<std::string> problems;
  // A failed parse reports every problem line, and nothing is written.
  if (!ParseCaptureFile(capture, &strings, &problems)) {
    for (const std::string& problem : problems) ReportFailure(kImportCaptureSpec, input + ": " + problem);
    return ReportFailure(kImportCaptureSpec, input + ": " + Counted(problems.size(), "line", "lines") +
                                                 " cannot be read; nothing written");
  }
  for (const CapturedString& string : strings) {
    // The first captured text that is not UTF-8 or holds a NUL refuses the run before the output
    // is opened.
    if (FirstInvalidUtf8(string.text.data(), string.text.size()) < string.text.size() ||
        string.text.find('\0') != std::string::npos) {
      return ReportFailure(kImportCaptureSpec, input + ":" + std::to_string(string.line) + ": " + string.key +
                                                   ": the text is not UTF-8 text a PO file can carry; nothing written");
    }
  }

  // Messages already in the PO file stay exactly as they are, bytes and all.
  std::string existing;
  std::set<std::string> keys;
  if (!into.empty()) {
    readable = ProbeInputFile(into, &size);
    if (readable != InputProblem::kNone) {
      return ReportFailure(kImportCaptureSpec, into + ": " + DescribeInputProblem(readable));
    }
    // libgettextpo supplies only the keys. The file's bytes are read separately, so they are
    // copied to the output unchanged rather than rewritten.
    if (!ReadPoKeys(into, &keys, &error)) return ReportFailure(kImportCaptureSpec, error);
    ReadWholeFile(into, &existing);
    // A missing final newline is added so that the first added message starts on a line of its
    // own.
    if (!existing.empty() && existing.back() != '\n') existing += '\n';
  }

  OutputWriter writer;
  // The output is opened only after FILE.po has been read completely, which is why, with --force,
  // OUT may be FILE.po itself.
  if (!writer.Open(command.target, &error)) return ReportFailure(kImportCaptureSpec, error);
  if (into.empty()) {
    const std::string header = "Project-Id-Version: captured untranslated strings\nMIME-Version: 1.0\n"
                               "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n"
                               "X-Generator: qxdict " QXDICT_VERSION "\n";
    // A new template gets its own header; with --into, the file's own header is kept in the copied
    // bytes.
    WritePoMessage(writer, {"", nullptr, 0, "", 0, header.data(), header.size()});
  } else {
    writer.Write(existing.data(), existing.size());
  }
  size_t added = 0;
  for (const CapturedString& string : strings) {
    if (keys.count(string.key) != 0) continue;
    // RoomComment reads only remarkLength, so a zeroed entry with the text's size is enough. For
    // example, a 12-byte text allows up to 10 characters.
    StringEntry room{};
    room.remarkLength = static_cast<uint32_t>(string.text.size());
    // msgctxt is the key, msgid the game's text, and msgstr is left empty.
    WritePoMessage(writer, {"Captured from the game. " + RoomComment(room), string.key.data(), string.key.size(),
                            string.text.data(), string.text.size(), "", 0});
    ++added;
  }
  if (!writer.Commit(&error)) return ReportFailure(kImportCaptureSpec, error);
  // The strings already in FILE.po are the captured ones minus those added.
  PrintSummary(command.target, input + ": " + Counted(strings.size(), "captured string", "captured strings") + ", " +
                                   std::to_string(added) + " added to " + command.target.Name() +
                                   (into.empty() ? std::string() : ", " + std::to_string(strings.size() - added) +
                                                                       " already in " + into));
  return 0;
}
