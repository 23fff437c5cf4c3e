// What a chosen option does, the task rotation, the permission check and the log lines.
#pragma once

#include <cstdint>
#include <string>

#include "host/types.h"

struct Engine;

// The state of the task rotation for one call of menu_loop.
struct TaskRotation {
  size_t next_task = 0;    // the task drawn at the next turn
  uint32_t shown_at = 0;   // tick count when the last task was drawn
  uint32_t task_wait = 0;  // ticks the last task stands
  bool rotating = false;   // tasks still take turns
};

// What carrying out an option came to. A refused option leaves the menu running; the others
// end it with the MenuResult of the same name.
enum class OptionResult { refused, chosen, restart, ended };

// Carries out option index (0-based). Writes pending_key only when it answers chosen.
OptionResult select_option(Engine& e, int index);

// One turn of the task rotation, before every key poll; true when a script of tasks alone with
// "noloop" has shown its last task for its wait.
bool task_step(Engine& e, TaskRotation& rotation);

// May the caller use key in the host's menu? Always true with "nocheck" or for key 0.
bool key_allowed(Engine& e, KeyCode key);

// With "log" on, formats one line (printf with number and text, "" when text is null, at most
// 199 characters) and hands it to the host's log.
void log_event(Engine& e, const char* format, int number, const char* text);
// With "log" on, hands line (cut to 199 characters) to the host's log.
void log_line(Engine& e, const std::string& line);
