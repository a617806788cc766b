/*
 * On by default; the saved option replaces it at start.
 */
#include "shell/ProgramOptions.h"

bool g_introVideoOnStart = true;
