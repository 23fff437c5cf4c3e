// vdplay: try a VSC script on the console before callers see it.
#include "player/player.h"

int main(int argc, char** argv) {
  static Player player;
  return vdplay_main(player, argc, argv, true);
}
