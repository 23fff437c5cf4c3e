// pbmenu: makes ProBoard menu and language files for the module's permission lookup.
//   pbmenu DESCRIPTION.txt OUT.PBM        a menu file from a description (see menu_file.h)
//   pbmenu --language MENU_DIR OUT.PBL    a language file with its own menu directory
#include <cstdio>
#include <string>
#include <vector>

#include "pbsim/menu_file.h"
#include "platform/posix/files.h"

namespace {

int usage(std::FILE* to = stderr) {
  std::fputs(
      "usage: pbmenu DESCRIPTION.txt OUT.PBM\n"
      "       pbmenu --language MENU_DIR OUT.PBL\n"
      "       pbmenu --help\n"
      "A description has one line per menu item, in file order:\n"
      "  item KEY [min=LEVEL] [max=LEVEL] [require=FLAGS] [forbid=FLAGS]\n"
      "           [function=N] [data=TEXT] [text=TEXT]\n"
      "FLAGS: access flag letters A-Z and 1-6, or 0x and a hex number.\n"
      "TEXT: one word, or \"a quoted one\" (\\\" and \\\\ inside), at most 159 characters.\n",
      to);
  return to == stdout ? 0 : 2;
}

// A description is a few lines per menu item; no menu has this many.
constexpr size_t description_limit = 1 << 20;

int write_or_report(const std::string& path, const std::string& bytes) {
  std::string reason;
  if (write_whole_file(path, bytes, reason)) return 0;
  std::fprintf(stderr, "pbmenu: cannot write %s: %s\n", path.c_str(), reason.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") return usage(stdout);
  if (argc != 3 && argc != 4) return usage();
  const std::string first = argv[1];
  if (argc == 4) {
    if (first != "--language") return usage();
    const std::string bytes = language_file_bytes(argv[2]);
    if (bytes.empty()) {
      std::fprintf(stderr, "pbmenu: the menu directory may have at most 60 characters\n");
      return 1;
    }
    return write_or_report(argv[3], bytes);
  }
  if (first == "--language") return usage();
  std::string text, reason;
  if (!read_regular_file(first, description_limit, text, reason)) {
    std::fprintf(stderr, "pbmenu: cannot read %s: %s\n", first.c_str(), reason.c_str());
    return 1;
  }
  std::vector<MenuItemSecurity> items;
  std::string error;
  if (!parse_menu_description(text, items, error)) {
    std::fprintf(stderr, "pbmenu: %s: %s\n", first.c_str(), error.c_str());
    return 1;
  }
  return write_or_report(argv[2], menu_file_bytes(items));
}
