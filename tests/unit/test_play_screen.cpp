// What the play screen draws: sprites, marker, crosshair, HUD, flash, shake.
#include <allegro.h>
#include <gtest/gtest.h>

#include <vector>

#include "fixture.h"
#include "play.h"

namespace {

// The base class is built before these members, so makecol() runs after the base set-up. The
// colours can then be compared directly with what getpixel() returns.
struct ScreenFixture : PlayFixture {
    Screen s;
    int white = makecol(255, 255, 255);
    int black = makecol(0, 0, 0);
    ScreenFixture()
    {
        s.game_state = STATE_PLAYING;
        s.blink = false;
        // The player and the crosshair well away from the HUD rows.
        player_x = 80.0f;
        player_y = 60.0f;
        player_angle = 64.0f;
    }
    void draw() { draw_play(s, res); }
    // Reads the back buffer, which is the frame before any shake is applied.
    int at(int x, int y) const { return getpixel(res.back_buffer, x, y); }
    // The columns of a HUD row that are black.
    std::vector<int> black_columns(int y) const
    {
        // Collects black pixels over the full width, whatever drew them, so the sprites have to
        // stay off the rows being read.
        std::vector<int> out;
        for (int x = 0; x < 160; ++x)
            if (at(x, y) == black)
                out.push_back(x);
        return out;
    }
};

// Includes both ends: span(29, 129) holds 101 columns. If from is greater than to, the result is
// empty.
std::vector<int> span(int from, int to)
{
    std::vector<int> out;
    for (int x = from; x <= to; ++x)
        out.push_back(x);
    return out;
}

}  // namespace

TEST(PlayScreen, HealthAndPowerBars)
{
    // Fractions are cut off, and the two bars end differently. Health ends at column 29 plus its
    // value, so 100 ends at 129, 0.5 fills only 29, and -1.5 becomes -1 and ends at 28. Power ends
    // at 28 plus its value, so 20.9 ends at 48, 101 ends at 129, and 0 draws nothing.
    struct Case { float health; float power; std::vector<int> health_black; std::vector<int> power_black; };
    const Case cases[] = {
        {100.0f, 0.0f, span(29, 129), {}},
        {0.5f, 101.0f, {29}, span(29, 129)},
        {-1.5f, 20.9f, {28, 29}, span(29, 48)},  // below -1 the bar runs left over the frame
    };
    for (const Case& c : cases) {
        ScreenFixture f;
        player_health = c.health;
        power_meter = c.power;
        f.draw();
        for (int y : {3, 4})
            EXPECT_EQ(f.black_columns(y), c.health_black) << c.health;
        for (int y : {115, 116})
            EXPECT_EQ(f.black_columns(y), c.power_black) << c.power;
        // The frames.
        EXPECT_EQ(f.at(28, 2), f.white);
        EXPECT_EQ(f.at(130, 5), f.white);
        EXPECT_EQ(f.at(130, 3), f.white);
        EXPECT_EQ(f.at(28, 114), f.white);
        EXPECT_EQ(f.at(130, 117), f.white);
    }
}

TEST(PlayScreen, PlayerAndEnemiesByKind)
{
    ScreenFixture f;
    // The sprite's corner is 4 pixels up and left of the position with the fraction dropped:
    // (76.5, 56.7) becomes (76, 56), and 8 pixels reach to (83, 63). Rounding would start a row
    // lower and leave floor at (76, 56).
    player_x = 80.5f;
    player_y = 60.7f;
    player_angle = 0.0f;
    enemies.push_back(Enemy(ENEMY_WANDERER, 20.0f, 20.0f, 0));
    enemies.push_back(Enemy(ENEMY_SHOOTER, 40.0f, 20.0f, 0));
    enemies.push_back(Enemy(ENEMY_CHASER, 60.0f, 20.0f, 0));
    enemies.push_back(Enemy(7, 100.0f, 20.0f, 0));  // no such kind: not drawn
    f.draw();
    EXPECT_EQ(f.at(76, 56), PlayFixture::sprite_colour());
    EXPECT_EQ(f.at(83, 63), PlayFixture::sprite_colour());
    EXPECT_EQ(f.at(75, 56), PlayFixture::tile_colour(0));
    EXPECT_EQ(f.at(20, 20), getpixel(f.res.enemy, 0, 0));
    EXPECT_EQ(f.at(40, 20), getpixel(f.res.enemyshot, 0, 0));
    EXPECT_EQ(f.at(60, 20), getpixel(f.res.enemyroam, 0, 0));
    EXPECT_EQ(f.at(100, 20), PlayFixture::tile_colour(0));
}

TEST(PlayScreen, LongTurningStillTurnsTheSprite)
{
    // A sprite with one marked corner shows which way it is turned.
    ScreenFixture f;
    putpixel(f.res.player, 0, 0, makecol(1, 2, 3));
    player_angle = 64.0f;
    f.draw();
    std::vector<int> quarter;
    for (int y = 56; y < 64; ++y)
        for (int x = 76; x < 84; ++x)
            quarter.push_back(f.at(x, y));
    // 200 turns further on: far past what a fixed-point angle holds.
    player_angle = 64.0f + 256.0f * 200;
    // The angle is now 51264, while Allegro's 16.16 fixed type ends just below 32768. It has to be
    // brought back into one turn before conversion for the 64 pixels to match the quarter turn.
    f.draw();
    std::vector<int> far;
    for (int y = 56; y < 64; ++y)
        for (int x = 76; x < 84; ++x)
            far.push_back(f.at(x, y));
    EXPECT_EQ(far, quarter);
    EXPECT_NE(f.at(76, 56), makecol(1, 2, 3));  // turned: the corner moved
}

TEST(PlayScreen, StartMarkerWhileBlinking)
{
    ScreenFixture f;
    f.s.blink = true;
    f.s.zoom = 8.0f;
    f.draw();
    // At this zoom the marker is a square outline reaching 12 pixels from the player each way,
    // from (68, 48) to (92, 72). It is one pixel thick, so floor shows at (69, 49).
    EXPECT_EQ(f.at(68, 48), f.white);
    EXPECT_EQ(f.at(92, 72), f.white);
    EXPECT_EQ(f.at(80, 48), f.white);
    EXPECT_EQ(f.at(69, 49), PlayFixture::tile_colour(0));
    f.s.blink = false;
    f.draw();
    EXPECT_EQ(f.at(68, 48), PlayFixture::tile_colour(0));
}

TEST(PlayScreen, CrosshairInBothModes)
{
    ScreenFixture f;
    const int mark = PlayFixture::crosshair_colour();
    // Keyboard mode: its corner 20 ahead along the facing.
    f.draw();
    // An angle of 64 faces right, so 20 ahead of x 80 is 100. That point is the top left corner of
    // the 8 by 8 crosshair, not its middle.
    EXPECT_EQ(f.at(100, 60), mark);
    EXPECT_EQ(f.at(107, 67), mark);
    EXPECT_EQ(f.at(99, 60), PlayFixture::tile_colour(0));
    // Mouse mode: the pointer's position over four.
    use_mouse = true;
    // The far corner of a 640 by 480 pointer range: 639 / 4 is 159 and 479 / 4 is 119, the last
    // pixel of the frame, so only the crosshair's first pixel is visible.
    mouse_x = 639;
    mouse_y = 479;
    f.draw();
    EXPECT_EQ(f.at(159, 119), mark);
    EXPECT_EQ(f.at(158, 118), PlayFixture::tile_colour(0));
    // The pointer position is global, so it is put back for the tests that follow.
    mouse_x = 0;
    mouse_y = 0;
}

TEST(PlayScreen, FlashCoversTheFieldByItsStrength)
{
    ScreenFixture f;
    flash_alpha = 255.0f;
    f.draw();
    EXPECT_EQ(f.at(10, 60), f.white);
    EXPECT_EQ(f.at(150, 100), f.white);
    flash_alpha = 0.0f;
    f.draw();
    EXPECT_EQ(f.at(10, 60), PlayFixture::tile_colour(0));
}

TEST(PlayScreen, ShakeMovesTheFrameByRandomOffsets)
{
    ScreenFixture f;
    f.draw();
    EXPECT_EQ(shaken_frame(f.res), f.res.back_buffer);  // not hurt: no draws

    shake_timer = 10;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // The first two draws give the shift across and down, each from -3 to 2. The third number
        // shows that a shaken frame takes exactly two draws.
        const std::vector<int> seq = rand_sequence(seed, 3);
        const int dx = seq[0] % 6 - 3;
        const int dy = seq[1] % 6 - 3;
        BITMAP* shown = shaken_frame(f.res);
        ASSERT_EQ(shown, f.res.shake_buffer);
        EXPECT_EQ(rand(), seq[2]);
        for (int y = 0; y < 120; y += 7)
            for (int x = 0; x < 160; x += 7) {
                // Works back from a shown pixel to its source. With dx = 2, the pixel at x 0 would
                // come from column -2, which is outside the frame, so the uncovered edge must be
                // black.
                const int sx = x - dx, sy = y - dy;
                const bool inside = sx >= 0 && sx < 160 && sy >= 0 && sy < 120;
                EXPECT_EQ(getpixel(shown, x, y), inside ? getpixel(f.res.back_buffer, sx, sy) : f.black);
            }
        EXPECT_GE(dx, -3);
        EXPECT_LE(dx, 2);
    }
}
