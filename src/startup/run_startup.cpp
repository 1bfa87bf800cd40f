// The start-up pass: each step brings one subsystem up, in a fixed order. A failed step leaves
// its own feature off and the others working; nothing is reported.
#include <cstdio>

#include "startup/globals.h"
#include "startup/startup.h"

void RunStartup(HINSTANCE /*module*/) {
  // 1. The start-up file helper gets an empty (not absent) log name: no log is ever written.
  g_startupFileIo.SetLogFileName("");

  // 2. The dictionary. A missing or bad file leaves it empty; the game then keeps its own text.
  char path[1024];
  std::snprintf(path, sizeof path, "%s\\QX_Dat.d12", ModuleFolder);
  g_dictionary.LoadFromTXTFileA(path);
}
