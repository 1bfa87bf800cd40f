// The objects the game text handlers read, kept by InstallGameTextHooks.
#pragma once
#include "gametext/game_text_handlers.h"

const GameTextContext& GameText();
