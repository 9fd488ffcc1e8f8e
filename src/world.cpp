#include "world.h"

std::atomic<int> tick_counter{0};

bool use_mouse = false;
bool use_vsync = false;

int crates_left = 0;
int shake_timer = 0;
int blink_counter = 0;

float slow_factor = 1.0f;
float speed_factor = 1.0f;
float player_x = 8.0f;
float player_y = 8.0f;
float player_angle = 0.0f;
float player_health = 100.0f;
float power_meter = 0.0f;
float flash_alpha = 0.0f;

// Defined in this order so they are built in it and torn down in reverse.
std::list<Bullet> player_bullets;
std::list<Bullet> enemy_bullets;
std::list<Explosion> explosions;
std::list<Enemy> enemies;
std::list<Crate> crates;
