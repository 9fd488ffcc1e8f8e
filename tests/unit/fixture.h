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

// The first seed from 1 up after which the first rand() satisfies pred;
// rand() is left seeded with it, so that number comes next.
template <class Pred>
unsigned seed_where(Pred pred)
{
    for (unsigned s = 1;; ++s) {
        srand(s);
        if (pred(rand())) {
            srand(s);
            return s;
        }
    }
}

#include "loop.h"
#include "resources.h"

// Resources for the play code: plain-coloured sprites and tiles, so that
// what lands where can be read back from the back buffer. Sounds are real
// samples (nothing is installed, so nothing plays).
struct PlayFixture {
    static int tile_colour(int code) { return makecol(40 + code * 5, 90, 60); }
    static int sprite_colour() { return makecol(200, 10, 10); }
    static int crosshair_colour() { return makecol(10, 200, 10); }

    Resources res;
    std::vector<BITMAP*> owned;
    SAMPLE* sample = create_sample(8, 0, 22050, 16);

    BITMAP* own(int w, int h, int colour)
    {
        BITMAP* b = create_bitmap(w, h);
        clear_to_color(b, colour);
        owned.push_back(b);
        return b;
    }

    PlayFixture()
    {
        create_buffers(res);
        for (int code = 0; code < TILE_CODES; ++code)
            res.tile_bitmaps[code] = own(8, 8, tile_colour(code));
        res.player = own(8, 8, sprite_colour());
        res.enemy = own(8, 8, makecol(10, 10, 200));
        res.enemyshot = own(8, 8, makecol(10, 200, 200));
        res.enemyroam = own(8, 8, makecol(200, 200, 10));
        res.qorb = own(8, 8, makecol(230, 230, 230));
        res.crosshair = own(8, 8, crosshair_colour());
        res.shotgun = res.boom = res.drop = res.zdl = sample;
        reset_world();
    }
    ~PlayFixture()
    {
        for (BITMAP* b : owned)
            destroy_bitmap(b);
        destroy_bitmap(res.back_buffer);
        destroy_bitmap(res.flash_bitmap);
        destroy_bitmap(res.shake_buffer);
        destroy_sample(sample);
    }
    PlayFixture(const PlayFixture&) = delete;
    PlayFixture& operator=(const PlayFixture&) = delete;
};

// A short silent sample owned by the test, so sounds can be told apart.
struct TestSample {
    SAMPLE* spl;
    TestSample() : spl(create_sample(8, 0, 11025, 16)) {}
    ~TestSample() { destroy_sample(spl); }
    TestSample(const TestSample&) = delete;
    TestSample& operator=(const TestSample&) = delete;
    operator SAMPLE*() const { return spl; }
};
