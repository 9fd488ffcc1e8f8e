// Speed of one play tick and one play frame at the loads of early, middle
// and late levels. Headless: the library without a system driver at 32 bits
// per pixel, the real pictures from the built datafile.
//
// Each world is built by the real setup_level and then filled with bullets
// in flight and explosions. A tick changes the world (bullets end,
// explosions finish, enemies move), so the tick benchmarks put the whole
// world back from a snapshot before every iteration and time only the tick
// itself, with a steady clock around it (manual time): the restore is never
// counted. rand() is not reseeded, so every iteration draws fresh numbers
// from the same load, as the game's ticks do.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <list>

#include "arena.h"
#include "hits.h"
#include "level.h"
#include "loop.h"
#include "play.h"
#include "resources.h"
#include "world.h"

namespace {

Resources res;

// Enemies that setup_level asks for at a level: its shooters and its pairs.
int requested_enemies(int level)
{
    return level + 2 * (2 * level + 2);
}

// The late-level load: level 16 asks for 84 enemies; 300 bullets and 100
// explosions go with them, and lower levels get theirs in proportion.
constexpr int FULL_LEVEL = 16;
constexpr int FULL_BULLETS = 300;
constexpr int FULL_EXPLOSIONS = 100;

int in_proportion(int full, int level)
{
    return (full * requested_enemies(level) + requested_enemies(FULL_LEVEL) / 2) /
           requested_enemies(FULL_LEVEL);
}

// Everything a play tick reads or writes.
struct World {
    Screen s;
    std::list<Bullet> player_bullets;
    std::list<Bullet> enemy_bullets;
    std::list<Explosion> explosions;
    std::list<Enemy> enemies;
    std::list<Crate> crates;
    float player_x, player_y, player_angle, player_health, power_meter, flash_alpha;
    float slow_factor, speed_factor;
    int crates_left, shake_timer;
};

World capture(const Screen& s)
{
    return World{s, player_bullets, enemy_bullets, explosions, enemies, crates,
                 player_x, player_y, player_angle, player_health, power_meter, flash_alpha,
                 slow_factor, speed_factor, crates_left, shake_timer};
}

void restore(const World& w, Screen& s)
{
    s = w.s;
    player_bullets = w.player_bullets;
    enemy_bullets = w.enemy_bullets;
    explosions = w.explosions;
    enemies = w.enemies;
    crates = w.crates;
    player_x = w.player_x;
    player_y = w.player_y;
    player_angle = w.player_angle;
    player_health = w.player_health;
    power_meter = w.power_meter;
    flash_alpha = w.flash_alpha;
    slow_factor = w.slow_factor;
    speed_factor = w.speed_factor;
    crates_left = w.crates_left;
    shake_timer = w.shake_timer;
}

// A floor spot clear of enemies and of the player, where a bullet is in
// flight rather than already hitting something.
void free_spot(float* x, float* y)
{
    for (;;) {
        *x = static_cast<float>(8 + rand() % (FIELD_W - 16)) + 0.5f;
        *y = static_cast<float>(8 + rand() % (FIELD_H - 16)) + 0.5f;
        if (!in_wall(*x, *y) && !hits_enemy(*x, *y, 2.0f, nullptr) &&
            (*x - player_x) * (*x - player_x) + (*y - player_y) * (*y - player_y) > 100.0f)
            return;
    }
}

// A level as setup_level builds it, a while into play: the start marker
// is gone, and the lists hold the bullets and explosions of a busy fight.
// Two thirds of the bullets are the player's pellets, a third enemy shots.
World build_world(int level, int bullets, int blasts)
{
    srand(1000 + level);
    use_mouse = false;
    use_vsync = false;
    slow_factor = 1.0f;
    speed_factor = 1.0f;
    player_angle = 0.0f;
    flash_alpha = 0.0f;
    shake_timer = 0;

    Screen s;
    s.level = level;
    s.game_state = STATE_LEVEL_SETUP;
    setup_level(s, res);
    s.blink = false;
    s.zoom = 4.0f;

    for (int i = 0; i < bullets; ++i) {
        float x, y;
        free_spot(&x, &y);
        const Bullet b(x, y, static_cast<float>(rand() % 256));
        (i % 3 == 2 ? enemy_bullets : player_bullets).push_back(b);
    }
    for (int i = 0; i < blasts; ++i) {
        const bool large = i % 4 == 0;
        Explosion e(static_cast<float>(rand() % FIELD_W), static_cast<float>(rand() % FIELD_H),
                    rand() % 2 != 0, large);
        // Grown to some radius short of where it may end; no numbers are
        // drawn before that.
        const int steps = rand() % (large ? 60 : 30);
        for (int k = 0; k < steps; ++k)
            e.update();
        explosions.push_back(e);
    }
    return capture(s);
}

void count_load(benchmark::State& state, const World& w)
{
    state.counters["enemies"] = static_cast<double>(w.enemies.size());
    state.counters["bullets"] = static_cast<double>(w.player_bullets.size() + w.enemy_bullets.size());
    state.counters["explosions"] = static_cast<double>(w.explosions.size());
}

int level_of(const benchmark::State& state)
{
    return static_cast<int>(state.range(0));
}

World loaded_world(int level)
{
    return build_world(level, in_proportion(FULL_BULLETS, level),
                       in_proportion(FULL_EXPLOSIONS, level));
}

using Clock = std::chrono::steady_clock;

// Times body() alone, with the world put back from the snapshot before
// each iteration.
template <class Body>
void timed_from_snapshot(benchmark::State& state, const World& w, Body body)
{
    Screen s;
    for (auto _ : state) {
        restore(w, s);
        const auto start = Clock::now();
        body(s);
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    count_load(state, w);
}

void BM_play_tick(benchmark::State& state)
{
    const World w = loaded_world(level_of(state));
    timed_from_snapshot(state, w, [](Screen& s) { play_tick(s, res); });
}

// The two passes that walk lists against lists, timed on their own to show
// where a tick goes.
void BM_bullet_pass(benchmark::State& state)
{
    const World w = loaded_world(level_of(state));
    timed_from_snapshot(state, w, [](Screen&) { update_bullets(res.boom); });
}

void BM_enemy_updates(benchmark::State& state)
{
    const World w = loaded_world(level_of(state));
    timed_from_snapshot(state, w, [](Screen&) {
        for (Enemy& e : enemies)
            e.update();
    });
}

// What two reads of the clock cost: the floor under every manual time.
void BM_clock_pair(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// Drawing changes nothing but the back buffer, so the world stays as built.
void BM_draw_play(benchmark::State& state)
{
    const World w = loaded_world(level_of(state));
    Screen s;
    restore(w, s);
    for (auto _ : state)
        draw_play(s, res);
    count_load(state, w);
}

// A level-0 frame in the back buffer, for the steps that only move pixels.
void draw_real_frame()
{
    const World w = loaded_world(0);
    Screen s;
    restore(w, s);
    draw_play(s, res);
}

void BM_draw_arena(benchmark::State& state)
{
    draw_real_frame();
    for (auto _ : state)
        draw_arena(res.back_buffer, res.tile_bitmaps);
}

// The presentation step of a hurt player: the frame moved into the shake
// buffer. The same work at every level.
void BM_shaken_frame(benchmark::State& state)
{
    draw_real_frame();
    shake_timer = 100;
    for (auto _ : state)
        benchmark::DoNotOptimize(shaken_frame(res));
    shake_timer = 0;
}

// The stretch of a presented frame into a 640 by 480 memory bitmap: the
// CPU's part of putting a frame on the screen, without the display.
void BM_stretch_to_640x480(benchmark::State& state)
{
    BITMAP* big = create_bitmap(640, 480);
    draw_real_frame();
    for (auto _ : state)
        stretch_blit(res.back_buffer, big, 0, 0, FIELD_W, FIELD_H, 0, 0, 640, 480);
    destroy_bitmap(big);
}

void levels(benchmark::internal::Benchmark* b)
{
    b->ArgName("level")->Arg(0)->Arg(10)->Arg(FULL_LEVEL);
}

BENCHMARK(BM_play_tick)->Apply(levels)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_bullet_pass)->Apply(levels)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_enemy_updates)->Apply(levels)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_clock_pair)->UseManualTime()->Unit(benchmark::kNanosecond);
BENCHMARK(BM_draw_play)->Apply(levels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_draw_arena)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_shaken_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_stretch_to_640x480)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 2;
    set_color_depth(32);
    text_mode(-1);

    create_buffers(res);
    DATAFILE* data = load_datafile(ZANDREL_DATAFILE);
    if (!data) {
        std::fprintf(stderr, "cannot load %s\n", ZANDREL_DATAFILE);
        return 2;
    }
    if (const char* missing = take_objects(res, data)) {
        std::fprintf(stderr, "%s", missing);
        return 2;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    release_resources(res);
    return 0;
}
