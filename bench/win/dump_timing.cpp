// What the texture dump costs the game's thread, under Wine with its real d3d9, in one run: a
// texture the game fills through a whole-level LockRect and UnlockRect (keyed at the unlock), timed
// in a process without a "QX_Dump" folder and in one with the folder, once the texture's key is on
// disk. Each measurement runs in a child process of its own: the dump is decided at attach.
// Not a test: run it under Wine (scripts/bench.sh --wine) and read the figures.
#include <windows.h>
#include <d3d9.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/win/full_data_set.h"
#include "fixtures/game/render_d3d9.h"
#include "startup/module_objects.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

constexpr UINT kSide = 256;
constexpr int kUploads = 200;

std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/"));
}

// Microseconds per texture created, filled and unlocked (the best of several rounds).
double UploadMicroseconds(GameRendererD3d9& renderer, const std::vector<uint8_t>& texels) {
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const double start = NowMilliseconds();
    for (int i = 0; i < kUploads; ++i) {
      IDirect3DTexture9* texture = renderer.CreateFilledTexture(kSide, kSide, D3DFMT_A8R8G8B8, texels,
                                                                GameRendererD3d9::Fill::kTextureLock, D3DPOOL_MANAGED);
      if (texture != nullptr) texture->Release();
    }
    best = std::min(best, (NowMilliseconds() - start) * 1000.0 / kUploads);
  }
  return best;
}

// The child: attach (dumping if the folder exists), make sure the key is on disk, time the uploads.
int Child() {
  DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
  GameRendererD3d9 renderer;
  if (!renderer.Create(false)) return 1;
  std::vector<uint8_t> texels(size_t{kSide} * kSide * 4);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 7 + i / 1024);
  const TextureDump& dump = Module().textureDump;
  if (dump.Active()) {
    UploadMicroseconds(renderer, texels);  // the first one queues the file
    for (int wait = 0; wait < 500 && dump.Written() == 0; ++wait) Sleep(10);
    if (dump.Written() == 0) return 2;
  }
  std::printf("%.3f\n", UploadMicroseconds(renderer, texels));
  return 0;
}

// Runs this program as a child and returns what it printed (empty on failure).
std::string RunChild() {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return {};
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string commandLine = std::string("\"") + path + "\" --child";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                      &startup, &process);
  CloseHandle(writeEnd);
  std::string output;
  if (started) {
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got != 0) output.append(buffer, got);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    if (code != 0) output.clear();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  return output;
}

void RemoveDumpFolder(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*.dds").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      DeleteFileA((folder + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--child") == 0) return Child();

  // Alternating, the best of three processes each: the first processes of a run pay for warming
  // up the runtime.
  const std::string dumpFolder = ProgramFolder() + "\\QX_Dump";
  double offUs = 1e30, onUs = 1e30;
  for (int round = 0; round < 3; ++round) {
    RemoveDumpFolder(dumpFolder);
    const std::string off = RunChild();
    CreateDirectoryA(dumpFolder.c_str(), nullptr);
    const std::string on = RunChild();
    RemoveDumpFolder(dumpFolder);
    if (off.empty() || on.empty()) {
      std::printf("a measurement failed (off: '%s', on: '%s')\n", off.c_str(), on.c_str());
      return 1;
    }
    offUs = std::min(offUs, std::atof(off.c_str()));
    onUs = std::min(onUs, std::atof(on.c_str()));
  }
  std::printf("%ux%u A8R8G8B8 texture created, filled and unlocked: dump off %.1f us, dump on with the key "
              "on disk %.1f us, ratio %.2f\n",
              kSide, kSide, offUs, onUs, onUs / offUs);
  return 0;
}
