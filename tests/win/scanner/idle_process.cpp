// A process for the scanner to look into from outside: it reports that it runs, then waits until
// its standard input closes. It is not the game, so it has no game module.
#include <windows.h>

int main() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD transferred = 0;
  char byte = 'r';
  if (!WriteFile(out, &byte, 1, &transferred, nullptr)) return 1;
  while (ReadFile(in, &byte, 1, &transferred, nullptr) && transferred != 0) {
  }
  return 0;
}
