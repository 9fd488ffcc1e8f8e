// Building a level: arena, enemies, boxes to collect and the player's start.
#pragma once

#include "loop.h"

void setup_level(Screen& s, const Resources& res);

// The centre of the floor tile farthest from the enemies.
void find_player_start(float* x, float* y);
