// vdplay: try a VSC script on the console before callers see it. Under --watch, vsccheck's checker
// looks at every saved script before it runs.
#include <string>
#include <vector>

#include "player/player.h"
#include "tools/cp437_convert.h"
#include "tools/script_check.h"

namespace {

// A finding's UTF-8 text as the status row shows it; a character the code page lacks is left out.
std::string status_text(const std::string& utf8) {
  std::string out;
  std::vector<ConvertRefusal> lacking;
  utf8_to_cp437(utf8, out, lacking);
  return out;
}

WatchCheck check_saved_script(const std::string& path) {
  WatchCheck c;
  int error_line = -1;
  for (const Finding& f : analyse_script(path).findings) {
    if (f.severity == Severity::error) {
      if (c.loads) c.error = status_text(f.message), error_line = f.line;
      c.loads = false;
    } else if (f.severity == Severity::note) {
      // Advice on the first error only: the reader stops there.
      if (c.advice.empty() && f.line == error_line) c.advice = status_text(f.message);
    } else if (f.line != 0) {
      c.warnings.push_back(status_text("line " + std::to_string(f.line) + ": " + f.message));
    } else {
      c.warnings.push_back(status_text(f.message));
    }
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  static Player player;
  player.watch_check = check_saved_script;
  return vdplay_main(player, argc, argv, true);
}
