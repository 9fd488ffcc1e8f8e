// The logic ticks of the menu and message screens, and the loop's policy.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixture.h"
#include "input.h"
#include "loop.h"
#include "screens.h"

namespace {

// Nothing releases keys without an input thread: the wait does it here.
void release(int scancode) { key[scancode] = 0; }

// Holds keys down for one scope and installs the hook that lets a handler's wait for release come
// to an end. The handler may therefore clear a key before the scope closes; a second press needs a
// new object.
struct KeysDown {
    std::vector<int> codes;
    explicit KeysDown(std::vector<int> c) : codes(std::move(c))
    {
        for (int k : codes)
            key[k] = 1;
        // Without the hook a tick that waits for one of these keys would not return, since nothing
        // else clears it.
        release_hook = release;
    }
    ~KeysDown()
    {
        for (int k : codes)
            key[k] = 0;
        // Later tests must not inherit the hook, so it is removed with the keys. For the same
        // reason two of these objects should not be nested: the inner one would take the hook away
        // from the outer.
        release_hook = nullptr;
    }
};

// One tick with its start and its expected result. The tick is called directly and not through the
// state table, so a row checks the handler alone.
struct TickCase {
    const char* name;
    LogicTick tick;
    GameState from;
    int selection;
    std::vector<int> keys;
    GameState to;
    bool counter_reset;
    int selection_after;
};

}  // namespace

TEST(StateTicks, TransitionsAndCounterResets)
{
    // Rows with two keys fix the order inside one tick. On the title, enter resets the counter
    // before escape changes the state to quit. In the menu, enter acts on item 0 and the shift
    // then still moves the selection to 1. The wrap rows fix the menu lengths: 2 goes to 0 in the
    // main menu, 3 goes to 0 in the pause menu.
    const TickCase cases[] = {
        {"title idle", title_tick, STATE_TITLE, 0, {}, STATE_TITLE, false, 0},
        {"title enter", title_tick, STATE_TITLE, 0, {KEY_ENTER}, STATE_MENU, true, 0},
        {"title escape", title_tick, STATE_TITLE, 0, {KEY_ESC}, STATE_QUIT, false, 0},
        {"title both: escape is tested last", title_tick, STATE_TITLE, 0, {KEY_ENTER, KEY_ESC}, STATE_QUIT, true, 0},
        {"menu play", menu_tick, STATE_MENU, 0, {KEY_ENTER}, STATE_LEVEL_INTRO, true, 0},
        {"menu instructions", menu_tick, STATE_MENU, 1, {KEY_ENTER}, STATE_INSTRUCTIONS, true, 1},
        {"menu quit", menu_tick, STATE_MENU, 2, {KEY_ENTER}, STATE_QUIT, false, 2},
        {"menu unknown item", menu_tick, STATE_MENU, 7, {KEY_ENTER}, STATE_MENU, false, 7},
        {"menu shift", menu_tick, STATE_MENU, 0, {KEY_RSHIFT}, STATE_MENU, false, 1},
        {"menu shift wraps", menu_tick, STATE_MENU, 2, {KEY_RSHIFT}, STATE_MENU, false, 0},
        {"menu escape", menu_tick, STATE_MENU, 1, {KEY_ESC}, STATE_QUIT, false, 1},
        {"menu enter then shift", menu_tick, STATE_MENU, 0, {KEY_ENTER, KEY_RSHIFT}, STATE_LEVEL_INTRO, true, 1},
        {"menu left shift does nothing", menu_tick, STATE_MENU, 0, {KEY_LSHIFT}, STATE_MENU, false, 0},
        {"instructions enter", instructions_tick, STATE_INSTRUCTIONS, 1, {KEY_ENTER}, STATE_MENU, true, 1},
        {"instructions ignore escape", instructions_tick, STATE_INSTRUCTIONS, 1, {KEY_ESC}, STATE_INSTRUCTIONS, false, 1},
        {"intro enter keeps the counter", level_intro_tick, STATE_LEVEL_INTRO, 0, {KEY_ENTER}, STATE_LEVEL_SETUP, false, 0},
        {"intro escape", level_intro_tick, STATE_LEVEL_INTRO, 0, {KEY_ESC}, STATE_QUIT, false, 0},
        {"paused resume", paused_tick, STATE_PAUSED, 0, {KEY_ENTER}, STATE_PLAYING, true, 0},
        {"paused slow stays", paused_tick, STATE_PAUSED, 1, {KEY_ENTER}, STATE_PAUSED, false, 1},
        {"paused speed stays", paused_tick, STATE_PAUSED, 2, {KEY_ENTER}, STATE_PAUSED, false, 2},
        {"paused quit", paused_tick, STATE_PAUSED, 3, {KEY_ENTER}, STATE_QUIT, false, 3},
        {"paused shift wraps at four", paused_tick, STATE_PAUSED, 3, {KEY_RSHIFT}, STATE_PAUSED, false, 0},
        {"paused escape", paused_tick, STATE_PAUSED, 0, {KEY_ESC}, STATE_QUIT, false, 0},
        {"game over enter keeps the counter", game_over_tick, STATE_GAME_OVER, 0, {KEY_ENTER}, STATE_TITLE, false, 0},
        {"game over escape", game_over_tick, STATE_GAME_OVER, 0, {KEY_ESC}, STATE_QUIT, false, 0},
    };
    // Nothing is loaded into it: the ticks run without pictures or sounds.
    const Resources res;
    for (const TickCase& c : cases) {
        // The pause rows change the global speed and slow factors, so each row starts from a fresh
        // world.
        reset_world();
        Screen s;
        s.game_state = c.from;
        s.menu_selection = c.selection;
        // Any value but 0 would do: it tells a counter that was reset from one left alone.
        tick_counter = 5;
        {
            KeysDown down(c.keys);
            c.tick(s, res);
            // This has to run before the scope ends, because the destructor clears the keys too
            // and would hide a missing wait. Escape and left shift are left out, as the handlers
            // are not expected to wait for them.
            for (int k : c.keys) {
                if (k != KEY_ESC && k != KEY_LSHIFT) {
                    EXPECT_EQ(key[k], 0) << c.name << ": the handler waits for the release";
                }
            }
        }
        EXPECT_EQ(s.game_state, c.to) << c.name;
        EXPECT_EQ(tick_counter.load(), c.counter_reset ? 0 : 5) << c.name;
        EXPECT_EQ(s.menu_selection, c.selection_after) << c.name;
    }
}

TEST(StateTicks, TitleResetsLevelAndBlinksEveryFortyTicks)
{
    reset_world();
    Screen s;
    s.level = 7;
    const Resources res;
    std::vector<int> toggles;
    // Counting from 1 makes t the number of ticks made so far, so a change seen at 40 means that
    // the fortieth call made it.
    for (int t = 1; t <= 120; ++t) {
        const bool before = s.blink;
        title_tick(s, res);
        if (s.blink != before)
            toggles.push_back(t);
    }
    EXPECT_EQ(s.level, 0);
    EXPECT_EQ(toggles, (std::vector<int>{40, 80, 120}));
}

TEST(StateTicks, TitleEnterMakesTheIntroPoint)
{
    reset_world();
    // Fixes the next random values, so the point can be worked out here by the same formula. The
    // angle is drawn first and the radius second; swapping them would give another point.
    const std::vector<int> draws = rand_sequence(1234, 2);
    Screen s;
    s.zoom = 6.0f;
    const Resources res;
    {
        KeysDown down({KEY_ENTER});
        title_tick(s, res);
    }
    // The angle has 256 steps per turn, so a remainder of 64 is a quarter turn. Pi is the float
    // value widened to double: the results are compared exactly, and a more precise pi could
    // change the last bits.
    const double q = (draws[0] % 256) / 128.0 * static_cast<double>(3.1415927410125732421875f);
    const int r = draws[1] % 35;
    EXPECT_EQ(s.intro_x, static_cast<float>(80 + r * std::cos(q)));
    EXPECT_EQ(s.intro_y, static_cast<float>(80 + r * std::sin(q)));
    // The zoom was set to 6 above, so 100 shows that entering the menu restarts it.
    EXPECT_EQ(s.zoom, 100.0f);
}

TEST(StateTicks, IntroPointStaysOnTheGlobe)
{
    Screen s;
    srand(99);
    for (int i = 0; i < 2000; ++i) {
        new_intro_point(s);
        // The radius is at most 34 around (80, 80), so both coordinates stay within 80 - 34 = 46
        // and 80 + 34 = 114.
        EXPECT_GE(s.intro_x, 46.0f);
        EXPECT_LE(s.intro_x, 114.0f);
        EXPECT_GE(s.intro_y, 46.0f);
        EXPECT_LE(s.intro_y, 114.0f);
    }
}

TEST(StateTicks, LevelIntroZoomFallsToFour)
{
    Screen s;
    const Resources res;
    level_intro_tick(s, res);
    // A new Screen starts at zoom 100 and one tick takes off 1.
    EXPECT_EQ(s.zoom, 99.0f);
    // At that rate 4 is reached after 96 ticks, so the rest of the 200 check that the zoom stops
    // there.
    for (int t = 0; t < 200; ++t)
        level_intro_tick(s, res);
    EXPECT_EQ(s.zoom, 4.0f);
}

TEST(StateTicks, PauseMenuTogglesEachPower)
{
    reset_world();
    const Resources res;
    Screen s;
    s.game_state = STATE_PAUSED;
    s.menu_selection = 1;
    // Three presses go on, off and on again, which shows that the choice depends on the current
    // factor and not on a count.
    for (float expected : {0.3f, 1.0f, 0.3f}) {
        // The handler releases the key while it waits, so each pass has to press it anew.
        KeysDown down({KEY_ENTER});
        paused_tick(s, res);
        EXPECT_EQ(slow_factor, expected);
    }
    s.menu_selection = 2;
    for (float expected : {2.0f, 1.0f}) {
        KeysDown down({KEY_ENTER});
        paused_tick(s, res);
        EXPECT_EQ(speed_factor, expected);
    }
    // The toggles test the factors strictly against 0.9 and 1.1.
    slow_factor = 0.9f;
    speed_factor = 1.1f;
    s.menu_selection = 1;
    {
        KeysDown down({KEY_ENTER});
        paused_tick(s, res);
    }
    s.menu_selection = 2;
    {
        KeysDown down({KEY_ENTER});
        paused_tick(s, res);
    }
    // A factor exactly on its limit counts as active and goes back to 1.0. A test that included
    // the limit would switch the powers on instead, giving 0.3 and 2.0.
    EXPECT_EQ(slow_factor, 1.0f);
    EXPECT_EQ(speed_factor, 1.0f);
}

// The loop's counter policy, with a table that records what runs.
namespace {

// The handlers are plain functions and cannot capture anything, so what they record goes into this
// shared list, which each case clears first.
std::vector<std::string> calls;
int reset_in_tick = 0;

void record_tick(Screen&, const Resources&)
{
    calls.push_back("tick");
    if (reset_in_tick)
        tick_counter = 0;
}
void record_draw(const Screen&, const Resources&) { calls.push_back("draw"); }
void record_present(const Resources&) { calls.push_back("present"); }

// Only the first entry has handlers, so the loop must be run with a Screen in the first state, as
// a new one is.
const StateHandlers recording_table[STATE_COUNT] = {
    {record_tick, record_draw, record_present}, {}, {}, {}, {}, {}, {}, {}, {},
};

}  // namespace

TEST(Loop, CounterPolicy)
{
    struct Case { int counter; bool reset; std::vector<std::string> calls; int after; };
    // A counter from 1 to 100 runs one tick and draws nothing; at 0 or below the loop draws and
    // presents. The decrement comes after the tick: when the tick sets 5 to 0, the counter ends at
    // -1, and the next pass draws.
    const Case cases[] = {
        {0, false, {"draw", "present"}, 0},
        {-1, false, {"draw", "present"}, -1},
        {1, false, {"tick"}, 0},
        {100, false, {"tick"}, 99},      // exactly 100 stays and runs
        {101, false, {"draw", "present"}, 0},  // above 100 is dropped whole
        {5, true, {"tick"}, -1},         // a reset inside the tick leaves -1
    };
    const Resources res;
    for (const Case& c : cases) {
        calls.clear();
        reset_in_tick = c.reset;
        tick_counter = c.counter;
        Screen s;
        loop_iteration(s, res, recording_table);
        EXPECT_EQ(calls, c.calls) << c.counter;
        EXPECT_EQ(tick_counter.load(), c.after) << c.counter;
    }
    // The flag is shared, and the last case leaves it set.
    reset_in_tick = 0;
}

TEST(Loop, LevelSetupDrawsAndPresentsNothing)
{
    EXPECT_EQ(state_table[STATE_LEVEL_SETUP].draw, nullptr);
    EXPECT_EQ(state_table[STATE_LEVEL_SETUP].present, nullptr);
    EXPECT_NE(state_table[STATE_LEVEL_SETUP].tick, nullptr);
    // The quit state is left out of the range, so this makes no demand on its entry.
    for (int st = 0; st < STATE_QUIT; ++st)
        EXPECT_NE(state_table[st].tick, nullptr) << st;
}
