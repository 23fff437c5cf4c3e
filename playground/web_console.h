// What the page's entry needs of the page's console (web_console.cpp).
#pragma once

#include <cstdint>

// Queues a keystroke typed on the page and wakes a waiting engine.
void web_type_key(uint8_t scan, uint8_t character);
// Asks the running engine to end: the caller counts as gone, so every loop and prompt returns.
void web_request_stop();
// Prepares a run: no stop pending, no typed keys; with instant, the clock stands still except
// when the engine waits, and then jumps one tick at once.
void web_begin_run(bool instant);
// The tick count the player's host reads: the page's clock, or the instant clock.
uint32_t web_ticks();
