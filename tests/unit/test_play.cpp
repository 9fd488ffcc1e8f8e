// The play tick: its nineteen steps where their order shows.
#include <allegro.h>
#include <gtest/gtest.h>

#include <vector>

#include "fixture.h"
#include "input.h"
#include "play.h"

namespace {

// A quiet starting state for single ticks: open floor, no mouse button down and the start marker
// already gone. A test then changes only the values it is about.
struct TickFixture : PlayFixture {
    Screen s;
    TickFixture()
    {
        open_arena();
        s.game_state = STATE_PLAYING;
        s.blink = false;
        s.zoom = 6.0f;
        // Must not be 0, because a tick that finds no boxes left ends the level and raises its
        // number.
        crates_left = 3;
        player_x = 80.0f;
        player_y = 60.0f;
        mouse_b = 0;
    }
    void tick() { play_tick(s, res); }
};

// Installed as release_hook so that a key can go up in the middle of a tick, while the test is
// still inside play_tick().
void release(int scancode) { key[scancode] = 0; }

}  // namespace

// The checks run in a fixed order and a later one overrides the state set by an earlier one: level
// end, death, escape, pause. With no boxes and health -1, the level still rises from 2 to 3 and
// the counter is cleared, but the state ends as game over.
TEST(PlayTick, LevelEndDeathEscapeAndPause)
{
    struct Case { const char* name; int crates; float health; std::vector<int> keys; GameState to; int level; int counter; };
    const Case cases[] = {
        {"nothing", 3, 50.0f, {}, STATE_PLAYING, 2, 7},
        {"last box collected", 0, 50.0f, {}, STATE_LEVEL_INTRO, 3, 0},
        {"health exactly 0", 3, 0.0f, {}, STATE_GAME_OVER, 2, 7},
        {"both: game over shows the raised level", 0, -1.0f, {}, STATE_GAME_OVER, 3, 0},
        {"escape", 3, 50.0f, {KEY_ESC}, STATE_QUIT, 2, 7},
        {"enter pauses", 3, 50.0f, {KEY_ENTER}, STATE_PAUSED, 2, 0},
        {"enter after escape: the pause wins", 3, 50.0f, {KEY_ESC, KEY_ENTER}, STATE_PAUSED, 2, 0},
    };
    for (const Case& c : cases) {
        TickFixture f;
        f.s.level = 2;
        // Starts away from 0 so that the reset done by a pause can be seen.
        f.s.menu_selection = 2;
        f.s.zoom = 6.0f;
        crates_left = c.crates;
        player_health = c.health;
        tick_counter = 7;
        for (int k : c.keys)
            key[k] = 1;
        release_hook = release;
        f.tick();
        release_hook = nullptr;
        for (int k : c.keys)
            key[k] = 0;
        EXPECT_EQ(f.s.game_state, c.to) << c.name;
        EXPECT_EQ(f.s.level, c.level) << c.name;
        EXPECT_EQ(tick_counter.load(), c.counter) << c.name;
        if (c.crates == 0) {
            EXPECT_EQ(f.s.zoom, 100.0f) << c.name;  // no start marker to shrink it
        }
        if (c.to == STATE_PAUSED) {
            EXPECT_EQ(f.s.menu_selection, 0) << c.name;
        }
    }
}

TEST(PlayTick, ContactHurtsOncePerTick)
{
    TickFixture f;
    // Shooters never move; three of them stand on the player.
    for (int i = 0; i < 3; ++i)
        enemies.push_back(Enemy(ENEMY_SHOOTER, 80.0f + i, 60.0f, 0));
    f.tick();
    // Three touching enemies cost 0.1 in total, not 0.3. The loss is scaled by slow_factor, so the
    // next tick costs 0.03.
    EXPECT_EQ(player_health, 100.0f - 0.1f);
    slow_factor = 0.3f;
    // The slow power needs a filled meter: at 0 the tick would put slow_factor back to 1.0 and the
    // loss would not be scaled.
    power_meter = 50.0f;
    const float before = player_health;
    f.tick();
    EXPECT_EQ(player_health, before - 0.1f * 0.3f);

    // Exactly 8 apart does not touch.
    enemies.clear();
    enemies.push_back(Enemy(ENEMY_SHOOTER, 88.0f, 60.0f, 0));
    const float now = player_health;
    f.tick();
    EXPECT_EQ(player_health, now);
}

TEST(PlayTick, FinishedExplosionsAreErasedInTheSameTick)
{
    TickFixture f;
    for (int i = 0; i < 4; ++i)
        explosions.push_back(Explosion(40.0f + i * 10, 40.0f, i % 2 == 0, i == 3));
    srand(5);
    std::vector<float> last(4, 0.0f);
    // The limit of 300 ticks keeps the loop finite if an explosion never finishes. The radius
    // grows by 0.1 a tick, so it is 0.1 after the first and 1.0 after the tenth; the tolerance
    // covers the float sums.
    for (int t = 0; t < 300 && !explosions.empty(); ++t) {
        f.tick();
        for (const Explosion& e : explosions) {
            EXPECT_FALSE(e.isDone());
            // Each is grown once per tick, never twice.
            EXPECT_NEAR(e.getRadius(), 0.1f * (t + 1), 1e-3);
        }
    }
    EXPECT_TRUE(explosions.empty());
}

TEST(PlayTick, FlashDecaysAndClamps)
{
    struct Case { float slow; float before; float after; };
    // The flash loses 4 times slow_factor per tick and is then held within 0 to 255. Starting at 2
    // it would reach -2 and gives 0; starting at 300 it falls to 296 and is cut to 255, so the
    // limit is applied after the loss.
    const Case cases[] = {{1.0f, 255.0f, 251.0f}, {0.3f, 255.0f, 255.0f - 4.0f * 0.3f}, {1.0f, 2.0f, 0.0f},
                          {1.0f, 0.0f, 0.0f}, {1.0f, 300.0f, 255.0f}};
    for (const Case& c : cases) {
        TickFixture f;
        slow_factor = c.slow;
        power_meter = 50.0f;
        flash_alpha = c.before;
        f.tick();
        EXPECT_EQ(flash_alpha, c.after) << c.before;
    }
}

TEST(PlayTick, PowersAndTheirMeter)
{
    // The first group of numbers is the state before one tick, the second the state after it. Each
    // active power drains 0.025, and the two losses are subtracted one by one to match the float
    // rounding. Keys are read before the drain, so a power switched on with an empty meter ends in
    // the same tick.
    struct Case { const char* name; bool mouse; std::vector<int> keys; float slow, speed, meter; float slow_after, speed_after, meter_after; };
    const Case cases[] = {
        {"slow drains", false, {}, 0.3f, 1.0f, 10.0f, 0.3f, 1.0f, 10.0f - 0.025f},
        {"both drain twice", false, {}, 0.3f, 2.0f, 10.0f, 0.3f, 2.0f, 10.0f - 0.025f - 0.025f},
        {"an emptied meter ends both", false, {}, 0.3f, 1.0f, 0.01f, 1.0f, 1.0f, 0.0f},
        {"left shift switches slow on", true, {KEY_LSHIFT}, 1.0f, 1.0f, 10.0f, 0.3f, 1.0f, 10.0f - 0.025f},
        {"left control switches speed on", true, {KEY_LCONTROL}, 1.0f, 1.0f, 10.0f, 1.0f, 2.0f, 10.0f - 0.025f},
        {"on and off again with an empty meter", true, {KEY_LSHIFT, KEY_LCONTROL}, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f},
        {"not in keyboard mode", false, {KEY_LSHIFT}, 1.0f, 1.0f, 10.0f, 1.0f, 1.0f, 10.0f},
        {"releasing keeps it on", true, {}, 0.3f, 1.0f, 10.0f, 0.3f, 1.0f, 10.0f - 0.025f},
    };
    for (const Case& c : cases) {
        TickFixture f;
        use_mouse = c.mouse;
        slow_factor = c.slow;
        speed_factor = c.speed;
        power_meter = c.meter;
        for (int k : c.keys)
            key[k] = 1;
        f.tick();
        for (int k : c.keys)
            key[k] = 0;
        EXPECT_EQ(slow_factor, c.slow_after) << c.name;
        EXPECT_EQ(speed_factor, c.speed_after) << c.name;
        EXPECT_EQ(power_meter, c.meter_after) << c.name;
    }
}

TEST(PlayTick, CooldownFollowsTheSpeedPower)
{
    TickFixture f;
    // Keeps the speed power alive once it is switched on, since an empty meter would end it at
    // once.
    power_meter = 50.0f;
    f.s.fire_cooldown = 70.0f;
    f.tick();
    EXPECT_EQ(f.s.fire_cooldown, 71.0f);
    speed_factor = 2.0f;  // switched on mid-cooldown: cut to the new cap
    f.tick();
    EXPECT_EQ(f.s.fire_cooldown, 50.0f);
    power_meter = 0.0f;   // the meter runs out: back to 1.0, counting on from 50
    f.tick();
    EXPECT_EQ(speed_factor, 1.0f);
    EXPECT_EQ(f.s.fire_cooldown, 51.0f);
    // From 51, a hundred more ticks would reach 151. The normal cap stops the count at 100, twice
    // the cap of 50 under the speed power.
    for (int t = 0; t < 100; ++t)
        f.tick();
    EXPECT_EQ(f.s.fire_cooldown, 100.0f);
}

TEST(PlayTick, StartMarkerShrinksThenGoes)
{
    TickFixture f;
    f.s.blink = true;
    f.s.zoom = 150.0f;
    // The marker shrinks by 2 a tick: 150 - 71 * 2 = 8. The next tick reaches 6, where blinking
    // ends and the size stays.
    for (int t = 0; t < 71; ++t)
        f.tick();
    EXPECT_EQ(f.s.zoom, 8.0f);
    EXPECT_TRUE(f.s.blink);
    f.tick();
    EXPECT_EQ(f.s.zoom, 6.0f);
    EXPECT_FALSE(f.s.blink);
    f.tick();
    EXPECT_EQ(f.s.zoom, 6.0f);
}

TEST(PlayTick, HurtTimerCountsDownToZero)
{
    TickFixture f;
    shake_timer = 2;
    f.tick();
    EXPECT_EQ(shake_timer, 1);
    f.tick();
    // The third tick starts at 0 and must not take the timer below it.
    f.tick();
    EXPECT_EQ(shake_timer, 0);
}

TEST(PlayTick, EnemyShotHitsTheSameTickItMoves)
{
    // An enemy bullet two pixels off: this tick's pass moves it onto the
    // player: -2.0 and a hurt timer of 100, counted down to 99 in step 19.
    TickFixture f;
    // Seeded before the bullet is built, because its constructor draws random values; the flight
    // is then the same on every run.
    srand(3);
    enemy_bullets.push_back(Bullet(80.0f, 62.5f, 0.0f));
    f.tick();
    EXPECT_EQ(player_health, 98.0f);
    EXPECT_EQ(shake_timer, 99);
    EXPECT_TRUE(enemy_bullets.empty());
    EXPECT_EQ(explosions.size(), 1u);
}
