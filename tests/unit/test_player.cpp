// Walking, turning, aiming and firing.
#include <allegro.h>
#include <gtest/gtest.h>

#include <vector>

#include "fixture.h"
#include "player.h"

namespace {

// Holds the given keys down for one scope by setting their entries in Allegro's key array. The
// destructor clears them, also when a failed ASSERT leaves the test early. An empty list presses
// nothing. Entries go back to 0 and not to their earlier value, so an inner Held on the same key
// would also end the outer press.
struct Held {
    std::vector<int> codes;
    explicit Held(std::vector<int> c) : codes(std::move(c))
    {
        for (int k : codes)
            key[k] = 1;
    }
    ~Held()
    {
        for (int k : codes)
            key[k] = 0;
    }
};

// Puts the player at (40, 40), the top left corner of tile (5, 5), with pointer and buttons at
// zero. The position, the angle, the factors and the mouse are globals, so a test sets them after
// building the fixture, or the constructor would overwrite its mouse and position values.
struct PlayerFixture : PlayFixture {
    Screen s;
    PlayerFixture()
    {
        open_arena();
        player_x = 40.0f;
        player_y = 40.0f;
        mouse_x = 0;
        mouse_y = 0;
        mouse_b = 0;
    }
    // The button state outlives the fixture, so a press left by a failed ASSERT must not reach the
    // next test.
    ~PlayerFixture() { mouse_b = 0; }
};

}  // namespace

TEST(PlayerControls, WalkingScalesWithBothFactors)
{
    struct Case { float speed, slow, step; };
    // The expected step is 0.5 times both factors: 2.0 * 0.3 * 0.5 gives 0.3. The last row fails
    // if either factor is dropped.
    const Case cases[] = {{1.0f, 1.0f, 0.5f}, {2.0f, 1.0f, 1.0f}, {1.0f, 0.3f, 0.15f}, {2.0f, 0.3f, 0.3f}};
    for (const Case& c : cases) {
        PlayerFixture f;
        speed_factor = c.speed;
        slow_factor = c.slow;
        player_angle = 64.0f;  // facing right
        {
            // The inner scope releases the up key before the down key is pressed; otherwise the
            // second call would see both.
            Held up({KEY_UP});
            control_player(f.s, f.res);
        }
        EXPECT_NEAR(player_x, 40.0f + c.step, 1e-5) << c.speed << " " << c.slow;
        EXPECT_NEAR(player_y, 40.0f, 1e-5);
        {
            Held down({KEY_DOWN});
            control_player(f.s, f.res);
        }
        // Walking back undoes the same step, so the player ends where the case began.
        EXPECT_NEAR(player_x, 40.0f, 1e-5);
    }
}

TEST(PlayerControls, WallsStopEachAxisOnItsOwn)
{
    PlayerFixture f;
    set_wall(5, 4);           // x 40..47, y 32..39: the tile above the player's
    player_x = 44.0f;
    player_y = 40.2f;
    // An eighth of a 256-unit turn splits the 0.5 step into 0.35355 on each axis. That takes y
    // from 40.2 to 39.846, which is in tile row 4, while x stays in column 5.
    player_angle = 32.0f;     // up and to the right
    {
        Held up({KEY_UP});
        control_player(f.s, f.res);
    }
    // x moved on; y would have entered the wall and was taken back.
    EXPECT_NEAR(player_x, 44.0f + 0.35355f, 1e-4);
    EXPECT_NEAR(player_y, 40.2f, 1e-5);

    // Straight into a wall: nothing moves.
    set_wall(6, 5);           // right of the player
    // One step of 0.5 would give x 48.4, inside the new wall, which covers x 48..55.
    player_x = 47.9f;
    player_y = 44.0f;
    player_angle = 64.0f;
    {
        Held up({KEY_UP});
        control_player(f.s, f.res);
    }
    EXPECT_NEAR(player_x, 47.9f, 1e-5);
}

TEST(PlayerControls, TurningByKeysOnlyInKeyboardMode)
{
    PlayerFixture f;
    speed_factor = 2.0f;
    slow_factor = 0.3f;
    {
        Held left({KEY_LEFT});
        control_player(f.s, f.res);
    }
    // The base turn of 2 is scaled by both factors: 2 * 2.0 * 0.3 = 1.2. Turning left from 0
    // leaves a negative angle.
    EXPECT_FLOAT_EQ(player_angle, -1.2f);
    speed_factor = slow_factor = 1.0f;
    // At factors of 1 the 200 turns add 400 to -1.2, which gives the 398.8 below.
    for (int t = 0; t < 200; ++t) {
        Held right({KEY_RIGHT});
        control_player(f.s, f.res);
    }
    EXPECT_NEAR(player_angle, 398.8f, 1e-3);  // never wrapped into one turn

    use_mouse = true;
    // The crosshair centre is the pointer divided by 4, plus 4, so 4 * c - 16 puts it on c. Here
    // 184 / 4 + 4 = 50, against a player at x 40.
    mouse_x = 4 * 40 - 16 + 40;  // crosshair centre 10 right of the player
    mouse_y = 4 * 40 - 16;
    {
        Held keys({KEY_LEFT, KEY_UP});
        control_player(f.s, f.res);
    }
    EXPECT_EQ(player_angle, 64.0f);  // faces the crosshair, arrows ignored
    // The held up key would have added 0.5 to x if the arrows still counted.
    EXPECT_EQ(player_x, 40.0f);
}

TEST(PlayerControls, CrosshairCentreFromThePointer)
{
    mouse_x = 0;
    mouse_y = 0;
    EXPECT_EQ(crosshair_x(), 4.0f);
    EXPECT_EQ(crosshair_y(), 4.0f);
    mouse_x = 639;
    mouse_y = 2;
    // The quarter pixels are kept: 639 / 4 + 4 = 163.75. An integer division would give 163.
    EXPECT_EQ(crosshair_x(), 163.75f);
    EXPECT_EQ(crosshair_y(), 4.5f);
}

TEST(PlayerControls, CooldownGatesBothShots)
{
    struct Case { float speed; float cooldown; bool fires; };
    // The cooldown needed is 100 divided by the speed factor, and reaching it exactly is enough:
    // at speed 2.0, 49 is refused and 50 fires.
    const Case cases[] = {{1.0f, 99.0f, false}, {1.0f, 100.0f, true}, {2.0f, 49.0f, false}, {2.0f, 50.0f, true}};
    for (const Case& c : cases) {
        // Space fires the spread shot and left control the precise one; both share one cooldown.
        for (int input : {KEY_SPACE, KEY_LCONTROL}) {
            PlayerFixture f;
            speed_factor = c.speed;
            f.s.fire_cooldown = c.cooldown;
            Held fire({input});
            control_player(f.s, f.res);
            EXPECT_EQ(!player_bullets.empty(), c.fires) << c.speed << " " << c.cooldown;
            // A shot sets the cooldown to zero. A refused one leaves it as it was, so
            // control_player does not advance it by itself.
            EXPECT_EQ(f.s.fire_cooldown, c.fires ? 0.0f : c.cooldown);
        }
    }
}

TEST(PlayerControls, SpreadShotDrawsInItsOrder)
{
    PlayerFixture f;
    SoundRecorder sounds;
    f.s.fire_cooldown = 100.0f;
    player_angle = 64.0f;
    // These are the values the code under test will draw next. One draw picks the count and each
    // pellet takes four, so nine pellets use 37 and the check after them reads index 37, within
    // the 40.
    const std::vector<int> seq = rand_sequence(77, 40);
    {
        // Both inputs held: the spread shot alone.
        Held fire({KEY_SPACE, KEY_LCONTROL});
        control_player(f.s, f.res);
    }
    const int n = 5 + seq[0] % 5;
    // The loop below indexes the sound calls by pellet, so both sizes must hold before it runs.
    ASSERT_EQ(player_bullets.size(), static_cast<size_t>(n));
    ASSERT_EQ(sounds.calls.size(), static_cast<size_t>(n));
    int i = 0;
    for (const Bullet& b : player_bullets) {
        // Per pellet: spread, speed, colour, sound.
        EXPECT_EQ(b.getColour(), seq[1 + 4 * i + 2] % 2 != 0);
        EXPECT_EQ(sounds.calls[i].frequency, 1000 + seq[1 + 4 * i + 3] % 100);
        EXPECT_EQ(sounds.calls[i].volume, 128);
        EXPECT_EQ(sounds.calls[i].sample, f.res.shotgun);
        EXPECT_EQ(b.getX(), 40.0f);
        ++i;
    }
    // The next value shows that no draw was added or left out: with five pellets it must be
    // seq[21]. An extra draw would shift all later random results.
    EXPECT_EQ(rand(), seq[1 + 4 * n]);
}

TEST(PlayerControls, PreciseShotDrawsThree)
{
    PlayerFixture f;
    SoundRecorder sounds;
    f.s.fire_cooldown = 100.0f;
    const std::vector<int> seq = rand_sequence(78, 4);
    {
        Held fire({KEY_LCONTROL});
        control_player(f.s, f.res);
    }
    ASSERT_EQ(player_bullets.size(), 1u);
    // The second draw decides the colour and the third the sound; the first is used up but not
    // checked here.
    EXPECT_EQ(player_bullets.front().getColour(), seq[1] % 2 != 0);
    ASSERT_EQ(sounds.calls.size(), 1u);
    EXPECT_EQ(sounds.calls[0].volume, 255);
    EXPECT_EQ(sounds.calls[0].frequency, 1300 + seq[2] % 100);
    EXPECT_EQ(rand(), seq[3]);
}

TEST(PlayerControls, ShotsFollowTheModeAndButtons)
{
    // A key of -1 means that no key is held. The spread shot's count is random and not seeded
    // here, so the rows give a range of bullets.
    struct Case { bool mouse; int button; int key; size_t min_bullets; size_t max_bullets; };
    const Case cases[] = {
        {false, 1, -1, 5, 9},          // left button: spread, both modes
        {true, 1, -1, 5, 9},
        {false, 2, -1, 1, 1},          // right button: precise, both modes
        {true, 2, -1, 1, 1},
        {true, 0, KEY_SPACE, 0, 0},    // keys fire nothing in mouse mode
        {true, 0, KEY_LCONTROL, 0, 0},
    };
    for (const Case& c : cases) {
        PlayerFixture f;
        use_mouse = c.mouse;
        mouse_x = 4 * 40 - 16;       // crosshair 10 below the player
        mouse_y = 4 * 50 - 16;
        f.s.fire_cooldown = 100.0f;
        mouse_b = c.button;
        // Only one input is active in each row, so the bullet count shows which one fired.
        Held fire(c.key >= 0 ? std::vector<int>{c.key} : std::vector<int>{});
        control_player(f.s, f.res);
        EXPECT_GE(player_bullets.size(), c.min_bullets);
        EXPECT_LE(player_bullets.size(), c.max_bullets);
        mouse_b = 0;
    }
}

TEST(PlayerControls, MouseModeAimsAtThePointer)
{
    PlayerFixture f;
    use_mouse = true;
    f.s.fire_cooldown = 100.0f;
    mouse_x = 4 * 40 - 16;       // crosshair centre (40, 50): straight below
    mouse_y = 4 * 50 - 16;
    // The right button gives a single bullet, whose path can be checked without the random spread.
    mouse_b = 2;
    control_player(f.s, f.res);
    mouse_b = 0;
    EXPECT_EQ(player_angle, 128.0f);
    ASSERT_EQ(player_bullets.size(), 1u);
    // This is a copy, so the update moves it and leaves the bullet in the list alone.
    Bullet b = player_bullets.front();
    b.update();
    EXPECT_NEAR(b.getX(), 40.0f, 1e-4);
    // y grows downwards, so a larger y confirms that the bullet left along the new angle of 128,
    // half a turn from up.
    EXPECT_GT(b.getY(), 40.5f);
}
