/*
 * Loads a dictionary file through QXCStringDict's own loaders and turns each refusal into a
 * message. Load checks that the file is readable, not empty and not too large. It then treats a
 * file beginning with the binary format word as binary and anything else as text. A text file is
 * repaired in memory when that is asked for and needed, passed by a loader-ready path to
 * LoadFromTXTFileA, or, when no such path exists, read here and parsed with LoadFromTXTStringA.
 * After a text failure, ExplainTextFailure looks first at line ends, then at the loader's recorded
 * format error, then reports that no entry was found.
 */
#include "dict_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform_files.h"

namespace {

constexpr char kKeywordPrefix[] = "qadmo_res_";

// The loader's message is a template with "%d" for the entry index.
std::string FormatErrorMessage(DictFormatError error, uint32_t entry) {
  char message[256];
  // The template's "%d" receives the entry index, cast to int.
  std::snprintf(message, sizeof message, DictFormatErrorMessage(error), static_cast<int>(entry));
  return std::string(message) + " (" + DictFormatErrorGloss(error) + ")";
}

// The loader resolves a name without a separator against the current folder into its 260-character
// path field; given as "./name", it is left to the operating system, like any relative path.
std::string ResolvedLoaderPath(const std::string& path) {
  // "a.d12" becomes "." + separator + "a.d12"; a name that already holds a separator is kept, and
  // an empty result stays empty so callers can tell that LoaderPath failed.
  if (path.empty() || path.find(kPathSeparator) != std::string::npos) return path;
  return std::string(".") + kPathSeparator + path;
}

bool Fail(DictLoadProblem* problem, const std::string& message) {
  problem->message = message;
  return false;
}

std::string WithCrLf(const std::string& content) {
  std::string repaired;
  repaired.reserve(content.size() + content.size() / 16);
  for (size_t i = 0; i < content.size(); ++i) {
    // A CR is added only before a bare LF, so existing CR LF pairs are not doubled: "a\nb\r\n"
    // becomes "a\r\nb\r\n", and an LF at index 0 also gets its CR.
    if (content[i] == '\n' && (i == 0 || content[i - 1] != '\r')) repaired += '\r';
    repaired += content[i];
  }
  return repaired;
}

// The text loader refused the file: say why in the terms of the file. Line ends are looked at
// unless they were mended already.
bool ExplainTextFailure(const std::string& path, const QXCStringDict& dict, bool lineEndsMended,
                        DictLoadProblem* problem) {
  std::string content;
  size_t line = 0;
  // The file on disk still has its bare LFs after an in-memory repair, so this test is skipped
  // then; otherwise the message would suggest a repair that was already made.
  if (!lineEndsMended && ReadWholeFile(path, &content) &&
      FindLfOnlyKeywordLine(content.data(), content.size(), &line)) {
    return Fail(problem, "has LF-only line ends (line " + std::to_string(line) +
                             " and on), but the module needs CR LF line ends; rewrite it with: " +
                             RepairCommand(path));
  }
  // The loader recorded which entry it stopped at, so the message names that entry.
  if (dict.LastFormatError() != DictFormatError::kNone) {
    problem->hasEntry = true;
    problem->entry = dict.LastFormatErrorEntry();
    return Fail(problem, FormatErrorMessage(dict.LastFormatError(), problem->entry));
  }
  return Fail(problem, "holds no entry: no line \"qadmo_res_No.\" at the start of the file or after a CR LF line end");
}

// The parse from memory: the loader's own parser, fed bytes read with the platform's functions.
// A NUL byte would end the content there, where the file loader reads on.
bool LoadTextFromMemory(const std::string& content, QXCStringDict* dict, DictLoadProblem* problem) {
  // c_str() gives the parser only the bytes before the first NUL, so content holding one is
  // refused with a message rather than parsed short.
  if (content.find('\0') != std::string::npos) {
    return Fail(problem, "holds NUL bytes, and its name has characters outside the system code page, so the "
                         "module's file loader cannot open it; rename it with characters of the system code page");
  }
  // Only a positive count is success; on failure problem->message is left empty, which is how
  // callers tell this case apart from the NUL refusal.
  if (dict->LoadFromTXTStringA(content.c_str()) > 0) return true;
  return false;
}

bool Load(const std::string& path, QXCStringDict* dict, DictFileKind* kind, DictLoadProblem* problem,
          bool repairLineEnds, bool* repaired) {
  int64_t size = 0;
  const InputProblem readable = ProbeInputFile(path, &size);
  if (readable != InputProblem::kNone) return Fail(problem, DescribeInputProblem(readable));
  if (size == 0) return Fail(problem, "is empty");
  if (size > QXCStringDict::kMaxFileSize) return Fail(problem, "is larger than the 200,000,000 bytes the module loads");
  std::string head;
  // A file that is too short or cannot be read here counts as text.
  const bool binary = ReadFilePart(path, 0, 4, &head) && head == std::string("\x01\x00\x00\x00", 4);
  *kind = binary ? DictFileKind::kBinary : DictFileKind::kText;

  if (binary) {
    const std::string loaderPath = ResolvedLoaderPath(LoaderPath(path, true));
    if (loaderPath.empty()) {
      return Fail(problem, "its name has characters outside the system code page and no short form, so the "
                           "module's binary loader cannot open it; rename it");
    }
    // The capacity includes the terminator, so the path must be strictly shorter than it.
    if (loaderPath.size() >= QXCStringDict::kPathCapacity) {
      return Fail(problem, "path too long for the dictionary loader (at most 259 characters); use a shorter one");
    }
    if (dict->LoadFromBINFileA(loaderPath.c_str()) > 0) return true;
    return Fail(problem, "is not a usable binary dictionary (no entries, a truncated table, or texts outside the file)");
  }

  if (repairLineEnds) {
    std::string content;
    size_t line = 0;
    if (!ReadWholeFile(path, &content)) return Fail(problem, "cannot be read");
    // Only a file with a bare-LF keyword line is taken from memory; a file already in CR LF goes
    // on to the loader as usual, even with repair asked for.
    if (FindLfOnlyKeywordLine(content.data(), content.size(), &line)) {
      *repaired = true;
      content = WithCrLf(content);
      // The added CRs can push a file that was just under the limit over it.
      if (content.size() > QXCStringDict::kMaxFileSize) {
        return Fail(problem, "would be larger than the 200,000,000 bytes the module loads with CR LF line ends");
      }
      if (LoadTextFromMemory(content, dict, problem)) return true;
      // true keeps the explanation from recommending a repair that was just made.
      return problem->message.empty() ? ExplainTextFailure(path, *dict, true, problem) : false;
    }
  }
  const std::string loaderPath = ResolvedLoaderPath(LoaderPath(path, false));
  // An empty path means the name has no 8-bit form, so the bytes are read here with the platform's
  // functions instead.
  if (!loaderPath.empty() && loaderPath.size() < QXCStringDict::kPathCapacity) {
    if (dict->LoadFromTXTFileA(loaderPath.c_str()) > 0) return true;
  } else {
    std::string content;
    if (!ReadWholeFile(path, &content)) return Fail(problem, "cannot be read");
    if (LoadTextFromMemory(content, dict, problem)) return true;
    // A message is already present only after the NUL refusal.
    if (!problem->message.empty()) return false;
  }
  return ExplainTextFailure(path, *dict, false, problem);
}

}  // namespace

bool LoadDictFile(const std::string& path, QXCStringDict* dict, DictFileKind* kind, DictLoadProblem* problem) {
  bool repaired = false;
  return Load(path, dict, kind, problem, false, &repaired);
}

bool LoadDictFileRepairingLineEnds(const std::string& path, QXCStringDict* dict, DictFileKind* kind,
                                   DictLoadProblem* problem, bool* repaired) {
  *repaired = false;
  return Load(path, dict, kind, problem, true, repaired);
}

std::string DescribeLoadProblem(const std::string& path, const DictLoadProblem& problem) {
  // For example "a.d12: entry 4: ..." when the loader named an entry.
  if (!problem.hasEntry) return path + ": " + problem.message;
  return path + ": entry " + std::to_string(problem.entry) + ": " + problem.message;
}

bool FindLfOnlyKeywordLine(const char* content, size_t size, size_t* line) {
  const char* const end = content + size;
  size_t number = 1;
  for (const char* at = content; at < end;) {
    const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
    if (lineEnd == nullptr) break;
    const size_t prefix = sizeof kKeywordPrefix - 1;
    // "qadmo_res_No.\n" matches, but a line ending in CR LF or one not starting with the prefix
    // does not; a last line with no LF at all is never checked, because the loop stops there.
    if (static_cast<size_t>(lineEnd - at) >= prefix && std::memcmp(at, kKeywordPrefix, prefix) == 0 &&
        lineEnd[-1] != '\r') {
      *line = number;
      return true;
    }
    at = lineEnd + 1;
    ++number;
  }
  return false;
}

std::string RepairCommand(const std::string& path) {
  // The path is quoted only when it holds a space or a quote mark: "my dict.d12" gives: qxdict
  // convert "my dict.d12" --to text -o NEW.d12.
  const bool plain = std::none_of(path.begin(), path.end(), [](char c) { return c == ' ' || c == '"' || c == '\''; });
  const std::string shown = plain ? path : "\"" + path + "\"";
  return "qxdict convert " + shown + " --to text -o NEW.d12";
}
