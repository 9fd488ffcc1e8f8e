// Shared helpers of the headless tests.
#pragma once

#include <allegro.h>

#include <vector>

#include "arena.h"
#include "sound.h"
#include "world.h"

// Puts every global game value, both maps and the five lists back to their
// start values, so that each test begins from a known world.
inline void reset_world()
{
    tick_counter = 0;
    use_mouse = false;
    use_vsync = false;
    crates_left = 0;
    shake_timer = 0;
    blink_counter = 0;
    slow_factor = 1.0f;
    speed_factor = 1.0f;
    player_x = 8.0f;
    player_y = 8.0f;
    player_angle = 0.0f;
    player_health = 100.0f;
    power_meter = 0.0f;
    flash_alpha = 0.0f;
    player_bullets.clear();
    enemy_bullets.clear();
    explosions.clear();
    enemies.clear();
    crates.clear();
    for (int k = 0; k < MAP_CELLS; ++k) {
        wall_map[k] = 0;
        tile_map[k] = 0;
    }
}

// An arena with only the border ring of walls.
inline void open_arena()
{
    for (int c = 0; c < MAP_COLUMNS; ++c)
        for (int r = 0; r < MAP_ROWS; ++r)
            wall_map[c * MAP_ROWS + r] =
                (c == 0 || c == MAP_COLUMNS - 1 || r == 0 || r == MAP_ROWS - 1) ? 1 : 0;
}

inline void set_wall(int column, int row, bool wall = true)
{
    wall_map[column * MAP_ROWS + row] = wall ? 1 : 0;
}

// Records every sound started while it lives.
struct SoundRecorder {
    std::vector<SoundCall> calls;
    SoundRecorder() { sound_log = &calls; }
    ~SoundRecorder() { sound_log = nullptr; }
};

// The next n numbers that rand() would give after srand(seed).
inline std::vector<int> rand_sequence(unsigned seed, int n)
{
    srand(seed);
    std::vector<int> out(n);
    for (int& v : out)
        v = rand();
    srand(seed);
    return out;
}

// A memory bitmap owned by the test.
struct TestBitmap {
    BITMAP* bmp;
    TestBitmap(int w, int h, int colour = 0) : bmp(create_bitmap(w, h)) { clear_to_color(bmp, colour); }
    ~TestBitmap() { destroy_bitmap(bmp); }
    TestBitmap(const TestBitmap&) = delete;
    TestBitmap& operator=(const TestBitmap&) = delete;
    operator BITMAP*() const { return bmp; }
};
