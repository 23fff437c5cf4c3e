// Basic value types of the engine; those a host shares with it are in host/types.h.
#pragma once

#include <optional>
#include <string>

#include "host/types.h"

// Index order of every per-direction array.
enum Direction : int {
  direction_left = 0,
  direction_right = 1,
  direction_up = 2,
  direction_down = 3
};

// An owned code page 437 text that may be absent; absent and empty are different states.
using OptionalText = std::optional<std::string>;

// How a text is drawn: only colour pairs look at it.
enum TextRole : int { role_normal = 0, role_highlighted = 1, role_plain = 2 };
