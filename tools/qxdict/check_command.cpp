// qxdict check: what the module will make of each file, one line per finding.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "command_line.h"
#include "commands.h"
#include "dict_checks.h"
#include "dict_input.h"
#include "text_display.h"

namespace {

const CommandSpec kSpec = {
    "check",
    "FILE... [--json]",
    "Loads each dictionary file as the module does and reports, one line per finding:\n"
    "  FILE: entry N (KEY): message        about one entry\n"
    "  FILE: line N: message               about the lines between entries\n"
    "Entries are numbered from 0, as a saved file numbers them (\"qadmo_res_No.%08d\").\n\n"
    "Errors: a file that cannot be read or does not load (the loader's own format error;\n"
    "LF-only line ends); entries the loader skips; texts holding a keyword line, mostly\n"
    "because a block's End keyword is missing and the text swallowed the next entry (which\n"
    "is named); keys out of order and the keys the module's binary search then misses;\n"
    "duplicate keys; keys not of the form \"ID=%08Xh\"; empty CHI texts (the game would show\n"
    "nothing); CHI or Remark00 texts that are not UTF-8; CHI characters code page 936\n"
    "cannot show (drawn as \"?\"); NUL bytes inside texts.\n"
    "Notes: translations too long for the game's room for their string (the Remark00\n"
    "length in bytes, counted against UTF-16 units with the terminator); the game shows\n"
    "them in the room of a longer string.\n\n"
    "A summary line ends the report. Exit status 1 when any error was found, 0 otherwise.\n\n"
    "  --json   one JSON document instead of lines\n",
    {{"--json", false}},
    1,
    SIZE_MAX};

// Everything checked about one file, kept until the end so that --json can print all files as one
// document.
struct FileReport {
  std::string path;
  bool loaded = false;
  DictFileKind kind = DictFileKind::kText;
  uint32_t entries = 0;
  // Holds the reason when loaded is false.
  DictLoadProblem problem;
  std::vector<Finding> findings;
  std::vector<std::string> keys;  // display key per finding; empty for findings between entries
};

// Loads one file and runs the checks. A file that does not load returns with its problem and no
// findings, with entries left at 0.
FileReport CheckFile(const std::string& path) {
  FileReport report;
  report.path = path;
  QXCStringDict dict;
  report.loaded = LoadDictFile(path, &dict, &report.kind, &report.problem);
  if (!report.loaded) return report;
  report.entries = dict.Count();
  report.findings = CheckDictionary(dict, report.kind == DictFileKind::kText, path);
  for (const Finding& finding : report.findings) {
    if (finding.entry == Finding::kNoEntry) {
      report.keys.emplace_back();
      continue;
    }
    // A key that ran over its End keyword holds whole lines of the file; its first line names it.
    const StringEntry& entry = dict.Entries()[finding.entry];
    // strcspn stops at the first CR, LF or NUL, and the minimum keeps the result inside the text's
    // length. "ID=0000001Ah\r\nCHI..." gives 12, which displays as "ID=0000001Ah...".
    const size_t firstLine = std::min<size_t>(std::strcspn(entry.eng, "\r\n"), entry.engLength);
    report.keys.push_back(DisplayText(entry.eng, firstLine) + (firstLine < entry.engLength ? "..." : ""));
  }
  return report;
}

void PrintLines(const FileReport& report) {
  if (!report.loaded) {
    // A file that did not load gets one line, its load problem, in place of findings.
    PrintOut("%s\n", DescribeLoadProblem(report.path, report.problem).c_str());
    return;
  }
  for (size_t i = 0; i < report.findings.size(); ++i) {
    const Finding& finding = report.findings[i];
    const std::string where = finding.entry == Finding::kNoEntry
                                  ? "line " + std::to_string(finding.line)
                                  : "entry " + std::to_string(finding.entry) + " (" + report.keys[i] + ")";
    // Only information findings carry the "note: " prefix.
    PrintOut("%s: %s: %s%s\n", report.path.c_str(), where.c_str(),
             finding.severity == FindingSeverity::kInformation ? "note: " : "", finding.message.c_str());
  }
}

void PrintJson(const std::vector<FileReport>& reports, size_t errors, size_t notes) {
  // The document is built whole and written with one call; a comma goes before every element but
  // the first.
  std::string out = "{\"files\":[";
  for (size_t f = 0; f < reports.size(); ++f) {
    const FileReport& report = reports[f];
    out += std::string(f ? "," : "") + "{\"file\":" + JsonString(report.path) +
           ",\"loaded\":" + (report.loaded ? "true" : "false") + ",\"format\":\"" +
           (report.kind == DictFileKind::kBinary ? "binary" : "text") + "\",\"entries\":" +
           std::to_string(report.entries) + ",\"findings\":[";
    // A file that did not load gets one finding of kind "load", with the entry number only when
    // the problem names one.
    if (!report.loaded) {
      out += "{\"severity\":\"error\",\"kind\":\"load\",";
      if (report.problem.hasEntry) out += "\"entry\":" + std::to_string(report.problem.entry) + ",";
      out += "\"message\":" + JsonString(report.problem.message) + "}";
    }
    for (size_t i = 0; i < report.findings.size(); ++i) {
      const Finding& finding = report.findings[i];
      // Here every severity but kError is written as "information".
      out += std::string(i ? "," : "") + "{\"severity\":\"" +
             (finding.severity == FindingSeverity::kError ? "error" : "information") + "\",\"kind\":\"" +
             finding.kind + "\",";
      if (finding.entry == Finding::kNoEntry) {
        out += "\"line\":" + std::to_string(finding.line) + ",";
      } else {
        // The key is the display form built by CheckFile, its first line only.
        out += "\"entry\":" + std::to_string(finding.entry) + ",\"key\":" + JsonString(report.keys[i]) + ",";
      }
      out += "\"message\":" + JsonString(finding.message) + "}";
    }
    out += "]}";
  }
  out += "],\"errors\":" + std::to_string(errors) + ",\"information\":" + std::to_string(notes) + "}\n";
  WriteStandardOutput(out.data(), out.size());
}

}  // namespace

int RunCheckCommand(const CommandArguments& argv) {
  Arguments arguments;
  const ParseOutcome parsed = ParseArguments(kSpec, argv, &arguments);
  if (!parsed.run) return parsed.status;

  std::vector<FileReport> reports;
  size_t errors = 0, notes = 0, entries = 0;
  for (const std::string& path : arguments.operands) {
    reports.push_back(CheckFile(path));
    // The reference is taken right after push_back and used only before the next push_back, which
    // may move the vector's elements.
    FileReport& report = reports.back();
    entries += report.entries;
    // A file that does not load counts as one error.
    if (!report.loaded) ++errors;
    for (const Finding& finding : report.findings) {
      ++(finding.severity == FindingSeverity::kError ? errors : notes);
    }
    // Plain lines appear file by file as each file is checked; JSON waits for every file.
    if (!arguments.Has("--json")) PrintLines(report);
  }
  if (arguments.Has("--json")) {
    PrintJson(reports, errors, notes);
  } else {
    PrintOut("%s, %s: %s, %s\n", Counted(reports.size(), "file", "files").c_str(),
             Counted(entries, "entry", "entries").c_str(), Counted(errors, "error", "errors").c_str(),
             Counted(notes, "note", "notes").c_str());
  }
  // Notes never change the exit status.
  return errors > 0 ? 1 : 0;
}
