// The folder of a loaded module's file: the data files and replacement textures are looked for
// beside the module, whatever the game's working directory.
#pragma once
#include <windows.h>

// The module's full path cut at its last backslash, without the backslash. False when the path
// does not fit MAX_PATH characters (a cut path would name another folder) or holds no backslash;
// the buffer's content is then undefined. A null module means the process's executable.
bool ModuleFolderOf(HMODULE module, char (&folder)[MAX_PATH]) noexcept;
bool ModuleFolderOf(HMODULE module, wchar_t (&folder)[MAX_PATH]) noexcept;
