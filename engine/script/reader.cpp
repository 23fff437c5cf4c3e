#include "engine/script/reader.h"

#include <cstdio>

bool report_error(Engine& e, const char* message, int line) {
  char text[160];
  if (line != 0)
    std::snprintf(text, sizeof text, "ERROR -> %s in line %d (%s)", message, line,
                  e.script_name.c_str());
  else
    std::snprintf(text, sizeof text, "ERROR -> %s (%s)", message, e.script_name.c_str());
  e.error_text = text;
  return false;
}
