// Reading a VSC script file into the engine's script, with exact error messages.
#pragma once

#include <string>

#include "engine/script/engine.h"

// Empties the script's tables and texts; the other settings stay until the next load.
void release_script(Script& script);

// Adds key with value, or updates the first entry whose key matches. On a full table reports
// "Too many global hotkeys defined" for line and returns false.
bool add_global_key(Engine& e, KeyCode key, KeyCode value, int line);

// Formats error_text for message (with " in line N" when line is not 0); always false.
bool report_error(Engine& e, const char* message, int line);
