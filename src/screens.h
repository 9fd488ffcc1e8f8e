// The title, the two menus, the instructions, the level intro and game over:
// their logic ticks and their drawing passes.
#pragma once

#include "loop.h"

void title_tick(Screen& s, const Resources& res);
void menu_tick(Screen& s, const Resources& res);
void instructions_tick(Screen& s, const Resources& res);
void level_intro_tick(Screen& s, const Resources& res);
void paused_tick(Screen& s, const Resources& res);
void game_over_tick(Screen& s, const Resources& res);

void draw_title(const Screen& s, const Resources& res);
void draw_menu(const Screen& s, const Resources& res);
void draw_paused(const Screen& s, const Resources& res);
void draw_level_intro(const Screen& s, const Resources& res);
void draw_instructions(const Screen& s, const Resources& res);
void draw_game_over(const Screen& s, const Resources& res);
