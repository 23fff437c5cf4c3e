// The per-node state file that lets a "static" script reopen on the option last used.
#pragma once

#include <string>

struct Engine;

// The option number saved for script_path (the last matching line wins), or 0 when there is
// none: no file, no line for the key, or a value that is no number.
int read_saved_option(Engine& e);

// Stores number as the only entry for script_path, last in the file; the other entries keep
// their order. The new file is written completely to the temporary file and then renamed over
// the state file in one step, so the state file is always either the old or the new one; on any
// failure the old file stays as it was. Lines are written with CR LF.
//
// Runs on one node may overlap (two terminals, parallel jobs): a save holds the host's lock on
// the lock file from reading the old file to the rename, and creates the temporary file
// exclusively, so concurrent saves keep every other entry. Nothing is saved when the lock
// cannot be had, when the old file exists but cannot be read (it is not replaced), or for a
// script path holding a line break (it would read back as another entry).
void save_option(Engine& e, int number);
