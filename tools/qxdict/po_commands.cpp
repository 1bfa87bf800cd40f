// qxdict export / import: gettext PO files, so translators can work in Poedit, Weblate or any
// other CAT tool. msgctxt = the key, msgid = the Remark00 text (the source text, whose length is
// the room the game gives), msgstr = the CHI text. Reading and writing PO is gettext's own
// libgettextpo; the tool only maps messages to entries.
#include <gettext-po.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "dict_checks.h"
#include "dict_output.h"
#include "text_display.h"

namespace {

const CommandSpec kExportSpec = {
    "export",
    "FILE --po OUT.po [--force]",
    "Writes the dictionary as a gettext PO file: msgctxt is the key, msgid the Remark00\n"
    "text (the source), msgstr the CHI text (the translation). A translator comment gives\n"
    "the Remark00 length in bytes and how many UTF-16 units the translation may take\n"
    "before the game shows it in the room of string 381208. An empty CHI text becomes an\n"
    "untranslated message. An existing OUT.po is refused unless --force.\n",
    {{"--po", true}, {"--force", false}},
    1,
    1};

const CommandSpec kImportSpec = {
    "import",
    "IN.po -o OUT [--use-fuzzy] [--keep-first | --keep-last] [--force]",
    "Reads a gettext PO file (UTF-8) back into a dictionary, written in key order in the\n"
    "text-resource layout: key = msgctxt, CHI = msgstr, Remark00 = msgid. Untranslated\n"
    "messages are left out (an empty CHI text would blank the game's text), and so are\n"
    "obsolete ones and, unless --use-fuzzy, fuzzy ones; the counts are reported.\n"
    "Messages without msgctxt or with plural forms are errors. Two messages with one key\n"
    "are refused unless --keep-first or --keep-last says which one to keep.\n"
    "OUT is written completely or not at all; an existing OUT is refused unless --force.\n",
    {{"--out", true}, {"--force", false}, {"--use-fuzzy", false}, {"--keep-first", false}, {"--keep-last", false}},
    1,
    1};

// libgettextpo reports through callbacks; the messages are kept for one failure line. A fatal
// error must not return into the library, so it jumps back to the guarded call.
std::vector<std::string> g_poErrors;
std::jmp_buf g_poFatal;

void OnPoError(int severity, po_message_t, const char* filename, size_t line, size_t, int, const char* text) {
  if (severity == PO_SEVERITY_WARNING) return;
  std::string where;
  if (filename != nullptr && line != static_cast<size_t>(-1)) where = "line " + std::to_string(line) + ": ";
  std::string message = where + (text ? text : "error");
  while (!message.empty() && message.back() == '\n') message.pop_back();
  g_poErrors.push_back(message);
  if (severity == PO_SEVERITY_FATAL_ERROR) std::longjmp(g_poFatal, 1);
}

void OnPoError2(int severity, po_message_t message1, const char* filename1, size_t line1, size_t column1,
                int multiline1, const char* text1, po_message_t, const char*, size_t, size_t, int, const char*) {
  OnPoError(severity, message1, filename1, line1, column1, multiline1, text1);
}

const po_xerror_handler kPoHandler = {OnPoError, OnPoError2};

// Only plain locals here: a fatal error longjmps back into this frame.
po_file_t GuardedRead(const char* path) {
  if (setjmp(g_poFatal) != 0) return nullptr;
  return po_file_read(path, &kPoHandler);
}

bool GuardedWrite(po_file_t file, const char* path) {
  if (setjmp(g_poFatal) != 0) return false;
  return po_file_write(file, path, &kPoHandler) != nullptr;
}

std::string FirstPoError(const std::string& fallback) { return g_poErrors.empty() ? fallback : g_poErrors.front(); }

std::string BudgetComment(const StringEntry& entry) {
  const uint32_t bytes = entry.remarkLength;
  std::string comment = "Remark00: " + std::to_string(bytes) + " bytes; ";
  if (bytes < 2) return comment + "the game always shows the translation in the room of string 381208\n";
  return comment + "the translation fits in place up to " + std::to_string(bytes - 2) +
         " UTF-16 units, a longer one is shown in the room of string " + std::to_string(kSubstituteStringId) + "\n";
}

// The charset a PO header declares, or empty.
std::string HeaderCharset(po_file_t file) {
  const char* header = po_file_domain_header(file, nullptr);
  if (header == nullptr) return std::string();
  char* type = po_header_field(header, "Content-Type");
  if (type == nullptr) return std::string();
  std::string value = type;
  std::free(type);
  const size_t at = value.find("charset=");
  if (at == std::string::npos) return std::string();
  value = value.substr(at + 8);
  return value.substr(0, value.find_first_of(" ;"));
}

bool IsUtf8Name(std::string name) {
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return name == "UTF-8" || name == "UTF8";
}

}  // namespace

// po_file_free leaves the messages' contexts behind; that leak is gettext's, and only the leak
// checker of sanitizer builds would see it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgettextpo\n"; }

int RunExportCommand(int argc, char** argv) {
  OutputCommand command;
  int status;
  if (!StartOutputCommand(kExportSpec, argc, argv, "--po", &command, &status)) return status;
  const std::string& input = command.arguments.operands[0];
  const OutputTarget& target = command.target;
  std::string error;

  QXCStringDict dict;
  if (!LoadInputDict(kExportSpec, input, &dict)) return 1;
  const std::vector<DictTexts> texts = EntryTexts(dict);
  if (const DictTexts* entry = FindTextWithNul(texts)) {
    return ReportFailure(kExportSpec, input + ": entry " + DisplayText(entry->eng.data(), entry->eng.size()) +
                                          ": a text holds a NUL byte, which a PO file cannot carry");
  }

  po_file_t file = po_file_create();
  po_message_iterator_t iterator = po_message_iterator(file, nullptr);
  po_message_t header = po_message_create();
  po_message_set_msgid(header, "");
  po_message_set_msgstr(header, ("Project-Id-Version: " + input +
                                 "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
                                 "Content-Transfer-Encoding: 8bit\nLanguage: zh_CN\nX-Generator: qxdict\n")
                                    .c_str());
  po_message_insert(iterator, header);
  for (uint32_t i = 0; i < dict.Count(); ++i) {
    const StringEntry& entry = dict.Entries()[i];
    po_message_t message = po_message_create();
    po_message_set_msgctxt(message, entry.eng);
    po_message_set_msgid(message, entry.remark);
    po_message_set_msgstr(message, entry.chi);
    po_message_set_comments(message, BudgetComment(entry).c_str());
    po_message_insert(iterator, message);
  }
  po_message_iterator_free(iterator);
  const bool written = WriteOutputFile(
      target,
      [&](const std::string& temp) {
        if (GuardedWrite(file, temp.c_str())) return true;
        error = target.path + ": " + FirstPoError("writing failed");
        return false;
      },
      &error);
  po_file_free(file);
  if (!written) return ReportFailure(kExportSpec, error);
  std::printf("%s: %u messages written to %s\n", input.c_str(), dict.Count(), target.path.c_str());
  return 0;
}

int RunImportCommand(int argc, char** argv) {
  OutputCommand command;
  int status;
  if (!StartOutputCommand(kImportSpec, argc, argv, "--out", &command, &status)) return status;
  const std::string& input = command.arguments.operands[0];
  const OutputTarget& target = command.target;
  std::string error;

  po_file_t file = GuardedRead(input.c_str());
  if (file == nullptr || !g_poErrors.empty()) {
    if (file != nullptr) po_file_free(file);
    return ReportFailure(kImportSpec, input + ": " + FirstPoError("cannot be read"));
  }
  const std::string charset = HeaderCharset(file);
  if (!charset.empty() && !IsUtf8Name(charset)) {
    po_file_free(file);
    return ReportFailure(kImportSpec, input + ": charset " + charset + "; only UTF-8 PO files can be imported");
  }

  std::vector<DictTexts> entries;
  std::vector<std::string> problems;
  size_t untranslated = 0, fuzzy = 0, obsolete = 0;
  const bool useFuzzy = command.arguments.Has("--use-fuzzy");
  for (const char* const* domain = po_file_domains(file); domain != nullptr && *domain != nullptr; ++domain) {
    po_message_iterator_t iterator = po_message_iterator(file, *domain);
    while (po_message_t message = po_next_message(iterator)) {
      const char* context = po_message_msgctxt(message);
      const std::string msgid = po_message_msgid(message);
      if (context == nullptr && msgid.empty()) continue;  // the header
      if (po_message_is_obsolete(message)) {
        ++obsolete;
      } else if (context == nullptr) {
        problems.push_back("message \"" + DisplayText(msgid.data(), msgid.size()) + "\" has no msgctxt (the key)");
      } else if (po_message_msgid_plural(message) != nullptr) {
        problems.push_back(std::string(context) + ": plural forms have no place in the dictionary");
      } else if (po_message_is_fuzzy(message) && !useFuzzy) {
        ++fuzzy;
      } else if (*po_message_msgstr(message) == '\0') {
        ++untranslated;
      } else {
        entries.push_back({context, po_message_msgstr(message), msgid});
      }
    }
    po_message_iterator_free(iterator);
  }
  po_file_free(file);
  if (!problems.empty()) {
    std::string more = problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more)" : "";
    return ReportFailure(kImportSpec, input + ": " + problems.front() + more);
  }
  if (entries.empty()) return ReportFailure(kImportSpec, input + ": no translated message; nothing to write");
  std::vector<std::string> duplicates;
  if (!SortOrReport(kImportSpec, input, command.policy, &entries, &duplicates)) return 1;
  if (!WriteTextDict(target, entries, &error)) return ReportFailure(kImportSpec, error);
  std::printf("%s: %s entries written to %s; skipped %s untranslated, %s fuzzy, %s obsolete\n", input.c_str(),
              std::to_string(entries.size()).c_str(), target.path.c_str(), std::to_string(untranslated).c_str(),
              std::to_string(fuzzy).c_str(), std::to_string(obsolete).c_str());
  return 0;
}
