// The player's walking, turning, aiming and firing.
#pragma once

#include "loop.h"

// Play-field centre of the crosshair under the mouse pointer.
float crosshair_x();
float crosshair_y();

void control_player(Screen& s, const Resources& res);
