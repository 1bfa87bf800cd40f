#include "graphics/module_work.h"

ThreadDepth g_moduleWork;
