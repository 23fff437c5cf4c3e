// The page's layout mode: the checker's findings on a script the page holds in memory together
// with the menu's drawn layout (tools/script_layout.h), as one JSON object. Called from engine.js.
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "tools/script_check.h"
#include "tools/script_layout.h"

namespace {

std::string layout_output;

}  // namespace

extern "C" {

// Checks size bytes at bytes as vsccheck checks the script file at path (screen files are looked
// for beside it) and traces the layout. Returns the worst result and keeps
// {"findings":[...],"texts":[...]} for pg_layout_text: the findings as vsccheck --format=json
// writes them, each with "also", the lines of the other texts it concerns; the texts as
// layout_json writes them (none when the script does not load).
EMSCRIPTEN_KEEPALIVE int pg_check_layout(const char* path, const uint8_t* bytes, int size) {
  const std::string script(reinterpret_cast<const char*>(bytes),
                           size > 0 ? static_cast<size_t>(size) : 0);
  CheckOptions options;
  options.layout = true;
  const ScriptReport report = analyse_script_bytes(path, script, options);
  std::string findings;
  for (const Finding& f : report.findings) {
    const std::string also = f.other_line > 0 ? std::to_string(f.other_line) : "";
    std::string json = finding_json(f);
    json.insert(json.size() - 1, ",\"also\":[" + also + "]");
    findings += (findings.empty() ? "" : ",") + json;
  }
  const std::string texts = layout_json(script, report.layout);
  // layout_json gives {"texts":[...]}: the findings go in front of its texts.
  layout_output = "{\"findings\":[" + findings + "]," + texts.substr(1);
  return report.result;
}

EMSCRIPTEN_KEEPALIVE const char* pg_layout_text() {
  return layout_output.c_str();
}

}  // extern "C"
