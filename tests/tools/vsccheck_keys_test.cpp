// What vsccheck says a key does is what the player does with it: the claims of the link
// findings checked by running the built vdplay on each script, and a navigation key added to the
// engine's table alone followed by the checker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/key_dispatch.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"
#include "tools/script_check.h"

namespace {

// Option 1 links Down to an option that is not there; one line more gives Down to someone else.
std::string link_script(const std::string& option_one, const std::string& option_two,
                        const std::string& script_wide) {
  return "log\n" + script_wide + "menu \"%1,1%@7,112@One\"\n  downgoto 7\n" + option_one +
         "menu \"%1,2%@7,112@Two\"\n" + option_two;
}

struct ClaimRow {
  const char* what;
  std::string script;
  const char* claim;                // vsccheck's link finding
  std::vector<std::string> played;  // vdplay's log after "running", on Down
};

const ClaimRow claim_rows[] = {
    {"the option's downkey",
     link_script("  downkey D\n", "", ""),
     "option 1: downgoto 7 is never used: the downkey takes Down first",
     {"Vandrel: cursor key on option 1", "Key 'D' would go to ProBoard - press a key"}},
    {"another option's hotkey on Down",
     link_script("", "  hotkey #20480\n", ""),
     "option 1: downgoto 7 is never used: the hotkey of option 2 takes Down first",
     {"Vandrel: option 2 selected"}},
    {"a global key on Down",
     link_script("", "", "globalkey #20480,G\n"),
     "option 1: downgoto 7 is never used: a global key takes Down first",
     {"Vandrel: global key 20480", "Key 'G' would go to ProBoard - press a key"}},
    {"the option's own hotkey",
     link_script("  hotkey #20480\n", "", ""),
     "option 1: downgoto 7 is never used: its own hotkey takes Down first",
     {"Vandrel: option 1 selected"}},
    {"nothing before the link",
     link_script("", "", ""),
     "option 1: downgoto 7 is not an option number (1 to 2), so Down does nothing here",
     {}},
};

// The log's lines without their time stamps.
std::vector<std::string> log_lines(const std::string& log) {
  std::vector<std::string> lines;
  for (size_t from = 0, end; (end = log.find('\n', from)) != std::string::npos; from = end + 1) {
    const std::string line = log.substr(from, end - from);
    const size_t text = line.find(" +0 ");
    lines.push_back(text == std::string::npos ? line : line.substr(text + 4));
  }
  return lines;
}

TEST(VsccheckKeys, LinkClaimsAreWhatThePlayerDoes) {
  for (const ClaimRow& row : claim_rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    dir.write("A.VSC", row.script);
    const CommandRun check =
        run_command("cd '" + dir.path() + "' && '" VSCCHECK_PATH "' A.VSC 2>&1");
    std::vector<std::string> links;
    for (size_t from = 0, end; (end = check.out.find('\n', from)) != std::string::npos;
         from = end + 1) {
      const std::string line = check.out.substr(from, end - from);
      const size_t text = line.find("warning: ");
      if (line.find("[link]") != std::string::npos && text != std::string::npos)
        links.push_back(line.substr(text + 9));
    }
    EXPECT_EQ(std::vector<std::string>{std::string(row.claim) + " [link]"}, links) << check.out;
    const CommandRun play =
        run_command("cd '" + dir.path() +
                    "' && timeout 20 '" VDPLAY_PATH
                    "' --fast -T40 -Kv --log L A.VSC </dev/null >/dev/null 2>&1");
    EXPECT_EQ(0, play.exit_code);
    std::vector<std::string> expected = {"Vandrel: running A.VSC"};
    expected.insert(expected.end(), row.played.begin(), row.played.end());
    EXPECT_EQ(expected, log_lines(dir.read("L")));
    // Down that does nothing leaves the light bar on option 1.
    if (row.played.empty()) {
      EXPECT_EQ(0x70, static_cast<unsigned char>(dir.read("VDPLAY.SCR")[1]));
    }
  }
}

// A navigation key added to the engine's table, as a keyword that changes navigation adds its
// rows: the checker knows at once what the key does, with no word of it in the checker.
TEST(VsccheckKeys, ANavigationKeyAddedToTheEnginesTableIsFollowed) {
  const std::string script =
      "menu \"%1,1%@7,112@One\"\n  hotkey j\nmenu \"%1,2%@7,112@Two\"\n  hotkey k\n";
  const auto findings = [&] {
    std::vector<std::string> lines;
    for (const Finding& f : analyse_script_bytes("S.VSC", script).findings)
      lines.push_back(finding_text(f));
    return lines;
  };
  EXPECT_EQ(std::vector<std::string>{}, findings());

  NavigationTable& table = navigation_table();
  const NavigationTable saved = table;
  table.rows[table.count++] = {'j', KeyMove::down};
  table.rows[table.count++] = {'k', KeyMove::up, &ScriptSettings::numeric, "numeric"};
  EXPECT_EQ(std::vector<std::string>{"S.VSC:2: warning: option 1: hotkey j takes that key away "
                                     "from moving the light bar down [key]"},
            findings());
  table = saved;
}

}  // namespace
