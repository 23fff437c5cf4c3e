// vdshot: a screen dump as a PNG picture.
//
//   vdshot DUMP [-o FILE.png] [--cursor]
//
// Exit code: 0 when the picture was written, 1 when the dump or the picture failed, 2 after a
// usage error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/screen_picture.h"

namespace {

constexpr const char* usage_text =
    "vdshot - draws a screen dump as a PNG picture\n"
    "\n"
    "  vdshot DUMP [-o FILE.png] [--cursor]\n"
    "\n"
    "  DUMP      a 4002-byte screen dump (vdplay's VDPLAY.SCR, pbsim --dump)\n"
    "  -o FILE   the picture to write (default: DUMP with the extension .png)\n"
    "  --cursor  mark the cursor's cell\n"
    "  -h, --help  show this text\n";

int usage() {
  std::fputs(usage_text, stderr);
  return 2;
}

// The dump's path with its extension (if any) replaced by ".png".
std::string default_output(const std::string& dump) {
  const size_t slash = dump.find_last_of('/');
  const size_t dot = dump.rfind('.');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? dump.substr(0, dot) : dump) + ".png";
}

}  // namespace

int main(int argc, char** argv) {
  std::string dump_path, output;
  bool mark_cursor = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage_text, stdout);
      return 0;
    } else if (std::strcmp(argv[i], "-o") == 0) {
      if (++i == argc) return usage();
      output = argv[i];
    } else if (std::strcmp(argv[i], "--cursor") == 0) {
      mark_cursor = true;
    } else if (argv[i][0] == '-' && argv[i][1] != 0) {
      return usage();
    } else if (dump_path.empty()) {
      dump_path = argv[i];
    } else {
      return usage();
    }
  }
  if (dump_path.empty()) return usage();
  if (output.empty()) output = default_output(dump_path);

  std::FILE* in = std::fopen(dump_path.c_str(), "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "vdshot: cannot open %s\n", dump_path.c_str());
    return 1;
  }
  std::vector<uint8_t> dump(screen_dump_size + 1);
  const size_t size = std::fread(dump.data(), 1, dump.size(), in);
  std::fclose(in);
  if (size != static_cast<size_t>(screen_dump_size)) {
    std::fprintf(stderr, "vdshot: %s is no screen dump: it must be exactly %d bytes\n",
                 dump_path.c_str(), screen_dump_size);
    return 1;
  }
  if (mark_cursor && !dump_cursor_on_screen(dump.data()))
    std::fprintf(stderr, "vdshot: the cursor (column %d, row %d) is off the screen: not marked\n",
                 dump[4000], dump[4001]);

  std::vector<uint8_t> png;
  std::string error;
  if (!screen_picture(dump.data(), mark_cursor, png, error)) {
    std::fprintf(stderr, "vdshot: %s\n", error.c_str());
    return 1;
  }
  std::FILE* out = std::fopen(output.c_str(), "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "vdshot: cannot write %s\n", output.c_str());
    return 1;
  }
  const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "vdshot: cannot write %s\n", output.c_str());
    std::remove(output.c_str());
    return 1;
  }
  return 0;
}
