// qxdict check: what the module will make of each file, one line per finding.
#include <cstdint>
#include <cstdio>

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
    "  FILE: entry N (KEY): message\n"
    "Entries are numbered from 0, as a saved file numbers them (\"qadmo_res_No.%08d\").\n\n"
    "Errors: the loader's own format error (the file does not load at all); keys out of\n"
    "order and the keys the module's binary search then misses; duplicate keys; keys not\n"
    "of the form \"ID=%08Xh\"; CHI or Remark00 texts that are not UTF-8; CHI characters\n"
    "code page 936 cannot show (drawn as \"?\"); texts holding their block's End keyword\n"
    "line (lost when saved); NUL bytes inside texts.\n"
    "Notes: translations needing at least as many UTF-16 units (with terminator) as the\n"
    "Remark00 text has bytes, which the game shows in the room of string 381208.\n\n"
    "A summary line ends the report. Exit status 1 when any error was found, 0 otherwise.\n\n"
    "  --json   one JSON document instead of lines\n",
    {{"--json", false}},
    1,
    SIZE_MAX};

struct FileReport {
  std::string path;
  bool loaded = false;
  DictFileKind kind = DictFileKind::kText;
  uint32_t entries = 0;
  DictLoadProblem problem;
  std::vector<Finding> findings;
  std::vector<std::string> keys;  // display key per finding
};

FileReport CheckFile(const std::string& path) {
  FileReport report;
  report.path = path;
  QXCStringDict dict;
  report.loaded = LoadDictFile(path, &dict, &report.kind, &report.problem);
  if (!report.loaded) return report;
  report.entries = dict.Count();
  report.findings = CheckDictionary(dict);
  for (const Finding& finding : report.findings) {
    const StringEntry& entry = dict.Entries()[finding.entry];
    report.keys.push_back(DisplayText(entry.eng, entry.engLength));
  }
  return report;
}

void PrintLines(const FileReport& report) {
  if (!report.loaded) {
    std::printf("%s\n", DescribeLoadProblem(report.path, report.problem).c_str());
    return;
  }
  for (size_t i = 0; i < report.findings.size(); ++i) {
    const Finding& finding = report.findings[i];
    std::printf("%s: entry %u (%s): %s%s\n", report.path.c_str(), finding.entry, report.keys[i].c_str(),
                finding.severity == FindingSeverity::kInformation ? "note: " : "", finding.message.c_str());
  }
}

void PrintJson(const std::vector<FileReport>& reports, size_t errors, size_t notes) {
  std::printf("{\"files\":[");
  for (size_t f = 0; f < reports.size(); ++f) {
    const FileReport& report = reports[f];
    std::printf("%s{\"file\":%s,\"loaded\":%s,\"format\":\"%s\",\"entries\":%u,\"findings\":[", f ? "," : "",
                JsonString(report.path).c_str(), report.loaded ? "true" : "false",
                report.kind == DictFileKind::kBinary ? "binary" : "text", report.entries);
    if (!report.loaded) {
      std::printf("{\"severity\":\"error\",\"kind\":\"load\",%s\"message\":%s}",
                  report.problem.hasEntry ? ("\"entry\":" + std::to_string(report.problem.entry) + ",").c_str() : "",
                  JsonString(report.problem.message).c_str());
    }
    for (size_t i = 0; i < report.findings.size(); ++i) {
      const Finding& finding = report.findings[i];
      std::printf("%s{\"severity\":\"%s\",\"kind\":\"%s\",\"entry\":%u,\"key\":%s,\"message\":%s}", i ? "," : "",
                  finding.severity == FindingSeverity::kError ? "error" : "information", finding.kind, finding.entry,
                  JsonString(report.keys[i]).c_str(), JsonString(finding.message).c_str());
    }
    std::printf("]}");
  }
  std::printf("],\"errors\":%s,\"information\":%s}\n", std::to_string(errors).c_str(), std::to_string(notes).c_str());
}

}  // namespace

int RunCheckCommand(int argc, char** argv) {
  Arguments arguments;
  const ParseOutcome parsed = ParseArguments(kSpec, argc, argv, &arguments);
  if (!parsed.run) return parsed.status;

  std::vector<FileReport> reports;
  size_t errors = 0, notes = 0, entries = 0;
  for (const std::string& path : arguments.operands) {
    reports.push_back(CheckFile(path));
    const FileReport& report = reports.back();
    entries += report.entries;
    if (!report.loaded) ++errors;
    for (const Finding& finding : report.findings) {
      ++(finding.severity == FindingSeverity::kError ? errors : notes);
    }
    if (!arguments.Has("--json")) PrintLines(report);
  }
  if (arguments.Has("--json")) {
    PrintJson(reports, errors, notes);
  } else {
    const auto counted = [](size_t n, const char* one, const char* many) {
      return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::printf("%s, %s: %s, %s\n", counted(reports.size(), "file", "files").c_str(),
                counted(entries, "entry", "entries").c_str(), counted(errors, "error", "errors").c_str(),
                counted(notes, "note", "notes").c_str());
  }
  return errors > 0 ? 1 : 0;
}
