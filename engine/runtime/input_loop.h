// The input loop of one menu.
#pragma once

#include "host/types.h"

struct Engine;

// Runs the menu from its opening until a choice, a restart or the end of the call:
// result_nothing, result_chosen, result_restart or result_ended. current (0-based) is updated in
// place so that it survives a restart.
MenuResult menu_loop(Engine& e, int& current);
