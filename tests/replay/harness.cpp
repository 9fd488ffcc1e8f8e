/*
 * Drives the game loop one timer period at a time. Each step writes the caller's input into
 * Allegro's key and mouse globals, raises the tick counter, runs the logic tick that is due, and
 * compares the world before and after it to fill the tally and the event bits. Drawing goes
 * through a copy of the state table whose presenters record the frame. The hooks and the
 * file-level pointers belong to the whole process, so only one harness can be live at a time.
 */
#include "harness.h"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>

#include "input.h"
#include "play.h"
#include "world.h"

namespace {

// The release hook is a plain function without an object, so it finds its harness here. Set only
// once loading has succeeded.
Harness* active = nullptr;
BITMAP* presented = nullptr;

// Headless presenters: there is no screen to stretch to, so they keep the
// frame that would go out. The play screen's shake still draws its two
// numbers per shaken frame, as the real presentation does, so the random
// sequence stays the game's own.
void present_back_buffer(const Resources& res)
{
    presented = res.back_buffer;
}

void present_play_headless(const Resources& res)
{
    presented = shaken_frame(res);
}

}  // namespace

Harness::Harness(const std::string& datafile)
{
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        error_ = "cannot start the library";
        return;
    }
    // Must come before the buffers and the datafile: Allegro creates bitmaps and converts loaded
    // pictures at the depth in force at that moment.
    set_color_depth(32);
    text_mode(-1);

    create_buffers(res_);
    DATAFILE* data = load_datafile(datafile.c_str());
    if (!data) {
        error_ = "cannot load the datafile " + datafile;
        return;
    }
    if (const char* missing = take_objects(res_, data)) {
        error_ = missing;
        return;
    }

    // A state without a presenter keeps its null entry; only existing presenters are replaced.
    for (int i = 0; i < STATE_COUNT; ++i) {
        table_[i] = state_table[i];
        if (table_[i].present)
            table_[i].present = i == STATE_PLAYING ? present_play_headless : present_back_buffer;
    }

    active = this;
    presented = nullptr;
    release_hook = release;
    sound_log = &sounds_;
    tick_counter = 0;  // as main does just before its loop
}

Harness::~Harness()
{
    release_hook = nullptr;
    sound_log = nullptr;
    active = nullptr;
    presented = nullptr;
    // Without the datafile only the bitmaps exist.
    if (res_.game_data) {
        release_resources(res_);
    } else {
        destroy_bitmap(res_.back_buffer);
        destroy_bitmap(res_.flash_bitmap);
        destroy_bitmap(res_.shake_buffer);
    }
}

BITMAP* Harness::presented_frame() const
{
    return presented;
}

// Clears the key at once and marks it, so that later calls of apply keep it up while the input
// still holds it.
void Harness::release(int scancode)
{
    key[scancode] = 0;
    if (active)
        active->let_go_[scancode] = true;
}

void Harness::apply(const Input& in)
{
    // If Enter is held for ticks 1 to 5 and release is forced during tick 2, ticks 3 to 5 see 0.
    // The first input without Enter drops the mark, and the next press reads 1 again.
    for (int k = 0; k < KEY_MAX; ++k) {
        if (!in.keys[k])
            let_go_[k] = false;
        key[k] = (in.keys[k] && !let_go_[k]) ? 1 : 0;
    }
    mouse_x = in.mouse_x;
    mouse_y = in.mouse_y;
    mouse_b = in.mouse_b;
}

unsigned Harness::step(const Input& in)
{
    unsigned events = 0;
    apply(in);
    ++tally.ticks;
    tick_counter.fetch_add(1);
    // After a reset the counter can be below 0. From -1 this step only reaches 0: the timer tick
    // is counted, but no logic runs and no event is returned.
    if (tick_counter.load() > 0 && screen.game_state != STATE_QUIT) {
        const GameState before = screen.game_state;
        const int level_before = screen.level;
        const float slow_before = slow_factor;
        const float speed_before = speed_factor;
        const std::size_t enemies_before = enemies.size();
        sounds_.clear();

        logic_tick();

        const GameState after = screen.game_state;
        events |= EVENT_LOGIC;
        if (before == STATE_PLAYING && after == STATE_PLAYING)
            events |= EVENT_STAYED_IN_PLAY;
        // Levels outside the table share its last slot, so 70 and -1 both count in slot 63.
        const int slot = level_before >= 0 && level_before < Tally::LEVELS ? level_before : Tally::LEVELS - 1;
        if (before == STATE_LEVEL_SETUP) {
            ++tally.setups[slot];
            events |= EVENT_SETUP;
        }
        if (before == STATE_PLAYING) {
            ++tally.play_ticks[slot];
            ++(use_mouse ? tally.mouse_play_ticks : tally.keyboard_play_ticks);
            if (slow_factor < 0.9f || speed_factor > 1.1f)
                ++tally.power_ticks;
            // The sizes are unsigned, so the comparison guards the subtraction. A fall from 5
            // enemies to 3 adds 2.
            if (enemies.size() < enemies_before)
                tally.kills += static_cast<std::int64_t>(enemies_before - enemies.size());
            if (screen.level > level_before) {
                ++tally.completed;
                events |= EVENT_COMPLETED;
            }
            if (after == STATE_GAME_OVER) {
                ++tally.deaths;
                events |= EVENT_DEATH;
            }
            if (after == STATE_PAUSED)
                ++tally.pauses;
        }
        if (before == STATE_PAUSED) {
            if ((slow_before < 0.9f) != (slow_factor < 0.9f))
                ++tally.slow_toggles;
            if ((speed_before > 1.1f) != (speed_factor > 1.1f))
                ++tally.speed_toggles;
        }
        if (after == STATE_QUIT) {
            ++tally.quits;
            events |= EVENT_QUIT;
        }

        // Each full-volume shotgun call is one pellet, and all those of one tick make one spread
        // shot: five calls add 5 to pellets and 1 to spread_shots.
        int pellets = 0;
        for (const SoundCall& c : sounds_) {
            if (c.sample == res_.shotgun && c.volume == 128)
                ++pellets;
            else if (c.sample == res_.shotgun)
                ++tally.precise_shots;
            else if (c.sample == res_.drop)
                ++tally.boxes;
        }
        if (pellets > 0) {
            ++tally.spread_shots;
            tally.pellets += pellets;
        }
        if (enemies.size() > tally.most_enemies)
            tally.most_enemies = enemies.size();
        if (player_bullets.size() + enemy_bullets.size() > tally.most_bullets)
            tally.most_bullets = player_bullets.size() + enemy_bullets.size();
        if (explosions.size() > tally.most_explosions)
            tally.most_explosions = explosions.size();
    }
    // The test for 0 comes first because the remainder by 0 is undefined. With 4, passes follow
    // timer ticks 4, 8 and 12, whether or not logic ran.
    if (frame_every > 0 && tally.ticks % frame_every == 0 && screen.game_state != STATE_QUIT)
        draw_pass();
    return events;
}

void Harness::logic_tick()
{
    // The counter is above 0, so the loop's own iteration runs the tick
    // and counts it off.
    loop_iteration(screen, res_, table_);
    ++tally.logic_ticks;
}

// Counts on the loop drawing when no tick is pending. With one pending it returns, since the call
// would run logic that step does not tally.
void Harness::draw_pass()
{
    // A tick that reset the counter left it below 0; the loop draws then too.
    if (tick_counter.load() > 0)
        return;
    const GameState state = screen.game_state;
    if (table_[state].draw) {
        ++tally.frames;
        if (state == STATE_PLAYING && shake_timer > 0)
            ++tally.shaken_frames;
    }
    loop_iteration(screen, res_, table_);
}

// Only selects the state; the set-up itself runs in the next logic tick.
void Harness::enter_level(int n)
{
    screen.level = n;
    screen.game_state = STATE_LEVEL_SETUP;
}

void Harness::restart()
{
    screen = Screen{};
    tick_counter = 0;
}
