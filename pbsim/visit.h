// pbsim --visit: a whole call through ProBoard's menus. The caller starts in the menu TOP; the
// items whose hotkey is Ctrl-A run as soon as their menu is entered (a PEX started there with
// function 60 is the module pbsim was given); a key the module hands back, or one the caller
// types at a menu's prompt, runs the menu's item for it. See docs/pbsim.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pbsim/pbsim.h"
#include "pex/proboard.h"

// ProBoard's menu functions that the visit carries out itself.
constexpr uint16_t function_goto_menu = 1;
constexpr uint16_t function_gosub_menu = 2;
constexpr uint16_t function_previous_menu = 3;
constexpr uint16_t function_goto_menu_clear = 4;  // and clear the menu stack
constexpr uint16_t function_show_file = 5;
constexpr uint16_t function_logoff = 9;
constexpr uint16_t function_run_pex = 60;

// The hotkey of the items that run as soon as their menu is entered: Ctrl-A.
constexpr uint8_t menu_autorun_key = 0x01;

// The menu a visit starts in.
constexpr const char* visit_first_menu = "TOP";

// The screen file shown before the first menu, when the text directory has it.
constexpr const char* visit_welcome_screen = "WELCOME";

// How many menus may be entered one after the other while the caller types nothing, before the
// visit stops and waits at the prompt: a menu whose Ctrl-A item leads round to itself would
// otherwise run without end.
constexpr int visit_unattended_entries = 16;

// The most menus the stack remembers; a deeper gosub forgets the oldest.
constexpr size_t visit_stack_limit = 64;

// The largest menu file read: far more items than any menu has.
constexpr size_t visit_menu_file_limit = 1 << 20;

struct Visit {
  PexHeader* header = nullptr;
  std::string module;
  std::string menu = visit_first_menu;  // the menu the caller is in
  std::vector<std::string> stack;       // the menus gosub left, the latest last
  bool enter = true;                    // the menu is to be entered (afresh)
  bool over = false;                    // logged off, or the call cannot go on
  int entries_unattended = 0;           // menus entered since the caller last typed
  // A menu change the module asked for, carried out once it has ended; 0 for none.
  uint16_t after_module = 0;
  std::string after_module_data;
};

// The whole visit of sim's caller, from the menu TOP to the logoff or the end of the call.
// Every menu entered, every function carried out and the logoff go to the log in order.
void pbsim_visit(PbSim& s, PexHeader* header, const std::string& module);

// A menu function the module asks for while it runs (not 5, which the service shows itself):
// menu changes take effect when the module has ended, logoff ends the call, and every other
// function gets its notice and a key.
void pbsim_visit_module_function(PbSim& s, int16_t number, const std::string& data);

// The notice for a function ProBoard would carry out but the stand-in does not.
std::string visit_function_notice(uint16_t number, const std::string& data);
