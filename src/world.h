// The state the whole game shares: the player, the powers and their meter,
// the screen effects, the display and input options, and the five lists
// that hold every entity by value.
#pragma once

#include <atomic>
#include <list>

#include "bullet.h"
#include "crate.h"
#include "enemy.h"
#include "explosion.h"

// Logic ticks due; the timer thread adds one every 1/100 s.
extern std::atomic<int> tick_counter;

extern bool use_mouse;  // aim with the mouse instead of turning by keys
extern bool use_vsync;  // wait for the retrace before a frame goes out

extern int crates_left;    // boxes still to collect this level
extern int shake_timer;    // ticks of screen shake left
extern int blink_counter;  // title ticks since the prompt last changed

extern float slow_factor;   // 1.0, or 0.3 while the slow power is on
extern float speed_factor;  // 1.0, or 2.0 while the speed power is on
extern float player_x;
extern float player_y;
extern float player_angle;  // never wrapped into one turn
extern float player_health;
extern float power_meter;   // 0 to 101
extern float flash_alpha;   // 0 to 255

// A linked list never moves its elements: hits_enemy relies on that.
extern std::list<Bullet> player_bullets;
extern std::list<Bullet> enemy_bullets;
extern std::list<Explosion> explosions;
extern std::list<Enemy> enemies;
extern std::list<Crate> crates;
