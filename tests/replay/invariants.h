// What must hold in the world after every logic tick, whatever the input:
// a soak fails on the first tick that breaks one.
#pragma once

#include <string>

#include "loop.h"

// Empty when everything holds, else what is wrong. in_play: the tick ran
// in play and stayed there, so the fire cooldown has just been capped.
std::string check_world(const Screen& s, bool in_play);
