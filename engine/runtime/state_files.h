// The per-node state file that lets a "static" script reopen on the option last used.
#pragma once

#include <string>

#include "engine/script/engine.h"

// "<system dir>VNDLSTAT.<node>" and "<system dir>VNDLTMP.<node>", asked afresh of the host.
std::string state_file_name(Engine& e);
std::string temp_state_file_name(Engine& e);

// The option number saved for script_path (the last matching line wins), or 0 when there is
// none: no file, no line for the key, or a value that is no number.
int read_saved_option(Engine& e);

// Stores number as the only entry for script_path, last in the file; the other entries keep
// their order. The new file is written completely to the temporary file and then renamed over
// the state file in one step, so the state file is always either the old or the new one; on any
// failure the old file stays as it was. Lines are written with CR LF.
void save_option(Engine& e, int number);
