// The module's entry, the walk over its command line and the location of script files.
#pragma once

#include <string>

#include "engine/script/engine.h"

// The room of a located script path, in characters.
constexpr size_t script_path_room = 159;

// The module's entry: walks the arguments and gives the caller's emulation back to the host.
// argv[0] is the module's own name. Returns 0.
int module_main(Engine& e, int argc, const char* const* argv);

// Runs the named scripts in order until one ends with a choice or the call ends, with the
// options -A and -R holding for the scripts after them; then hands the pending key to the host
// while the caller is there. Returns 0.
int process_arguments(Engine& e, int argc, const char* const* argv);

// The file path for a script name: complete names as given, others in the "VSC" directory or
// the host's system directory, ".VSC" added when the file name has no dot. False when the path
// does not fit its 159 characters (it is then refused, never cut into another name).
bool locate_script(Engine& e, const std::string& name, std::string& path);
