// Windows side of the tools' console. A console gets UTF-16 through WriteConsoleW, so Chinese text
// shows as text whatever the console's code page (and the code page is never changed); a file
// or a pipe gets the UTF-8 bytes unchanged. The command line is read in its wide form.
#include <windows.h>
#include <shellapi.h>

#include "platform_console.h"
#include "win32_text.h"

namespace {

struct Stream {
  explicit Stream(DWORD handleId) : id(handleId) {}
  DWORD id;
  bool known = false;
  bool console = false;
  bool failed = false;
  std::string pending;  // the start of a UTF-8 sequence whose rest comes with the next write
};

Stream g_out(STD_OUTPUT_HANDLE);
Stream g_err(STD_ERROR_HANDLE);

bool WriteBytes(HANDLE handle, const char* data, size_t size) {
  while (size > 0) {
    const DWORD chunk = size > (1u << 20) ? (1u << 20) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

bool WriteConsoleText(HANDLE handle, const std::wstring& text) {
  const wchar_t* at = text.data();
  size_t left = text.size();
  while (left > 0) {
    const DWORD chunk = left > 8192 ? 8192 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteConsoleW(handle, at, chunk, &written, nullptr) || written == 0) return false;
    at += written;
    left -= written;
  }
  return true;
}

// How many bytes at the end of `text` begin a UTF-8 sequence that is not complete yet.
size_t IncompleteTail(const std::string& text) {
  const size_t size = text.size();
  for (size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return needed > back ? back : 0;
  }
  return 0;
}

bool Write(Stream& stream, const char* data, size_t size) {
  HANDLE handle = GetStdHandle(stream.id);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return size == 0;
  if (!stream.known) {
    DWORD mode = 0;
    stream.console = GetConsoleMode(handle, &mode) != 0;
    stream.known = true;
  }
  bool ok;
  if (!stream.console) {
    ok = WriteBytes(handle, data, size);
  } else {
    stream.pending.append(data, size);
    const size_t tail = IncompleteTail(stream.pending);
    const std::wstring text = WideFromUtf8(stream.pending.data(), stream.pending.size() - tail);
    stream.pending.erase(0, stream.pending.size() - tail);
    ok = WriteConsoleText(handle, text);
  }
  if (!ok) stream.failed = true;
  return ok;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i], wcslen(wide[i])));
  LocalFree(wide);
  return arguments;
}

bool WriteStandardOutput(const char* data, size_t size) { return Write(g_out, data, size); }

bool WriteStandardError(const char* data, size_t size) { return Write(g_err, data, size); }

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool FinishStandardOutput() {
  // An incomplete sequence left at the end is shown as what it is: not UTF-8.
  for (Stream* stream : {&g_out, &g_err}) {
    if (stream->pending.empty()) continue;
    const std::string rest = stream->pending;
    stream->pending.clear();
    HANDLE handle = GetStdHandle(stream->id);
    if (!WriteConsoleText(handle, WideFromUtf8(rest))) stream->failed = true;
  }
  return !g_out.failed;
}
