// Drawing a menu: the opening, one option, the light-bar move and the cursor's resting place.
#pragma once

struct Engine;

// Opens the menu: screen file, print-start text, the options, the current one highlighted with
// its help text, then parks the cursor. Stops early once the caller is gone.
void draw_menu(Engine& e, int current);

// Draws option index in its normal or highlighted form; the highlighted form adds its help.
void draw_option(Engine& e, int index, bool highlighted);

// Moves the light bar from current to new_index (redrawing just those two) and parks the cursor;
// nothing happens when they are the same. current is updated in place.
void move_highlight(Engine& e, int& current, int new_index);

// Flushes and rests the cursor at the "hide" place, else at the mark, else where it is.
void park_cursor(Engine& e);
