// Running one script from its load to its release.
#pragma once

#include <string>

#include "engine/script/script.h"
#include "host/types.h"

struct Engine;

// Sets script_path (cut to 127 characters) and script_name (the file name after the last
// backslash, else slash, else colon; cut to 19 characters) from path.
void set_script_names(Engine& e, const std::string& path);

// The option (0-based) a menu of script opens on before a remembered one counts: startmenu's when
// it names an option of the script, else the first.
int start_option_index(const Script& script);

// Loads, runs and releases the script in path: result_nothing, result_chosen or result_ended.
// A script that cannot be loaded is reported with host_message and gives result_nothing.
MenuResult run_script(Engine& e, const std::string& path);
