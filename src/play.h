// One tick of play and the play screen.
#pragma once

#include "loop.h"

void play_tick(Screen& s, const Resources& res);
void draw_play(const Screen& s, const Resources& res);

// The frame to show: the back buffer, or while the player is hurt the
// shake buffer holding it moved by a random offset.
BITMAP* shaken_frame(const Resources& res);
void present_play(const Resources& res);
