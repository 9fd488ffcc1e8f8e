// From the program's entry to an open graphics mode and a running timer.
#pragma once

// 0 when a graphics mode is open; 1 after a failure, which has already
// been shown with allegro_message.
int init();

// The timer callback: one more logic tick is due.
void tick();
