// Explosions growing and ending, their drawing, boxes of goods and the
// pickup pass.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

// Grows explosions through chosen slow factors, draws them and boxes into small bitmaps, and runs
// the pickup pass over hand-placed boxes, comparing radii, pixels, sounds and counters with fixed
// values. The code under test works on globals such as slow_factor, player_x, crates and
// power_meter, so every case starts from reset_world and only then sets what it needs. Random
// draws are counted indirectly: rand_sequence lists the coming values for a seed and reseeds, and
// the next rand() after the code has run must be the entry just past the expected number of draws.
struct Growth {
    float slow;
    bool large;
    int first_past;   // update at which the radius first exceeds 3 or 6
    int second_past;  // ... and 12 or 24
    float first_radius, second_radius;  // the radii then (0: not checked)
};

}  // namespace

// At slow factor 1 a step is 0.1, so 30 updates should give exactly 3, but the rounded sum is
// still just short and the threshold is passed at update 31. Rounding goes the other way at 12:
// the 120th sum is 12.0000095 and already counts as past. The update numbers therefore depend on
// how the radius is summed, and a change in precision can shift them by one.
TEST(Explosion, ThresholdsArePassedAtTheirUpdatesAndEachThenDraws)
{
    // Radii summed in single precision, one tenth at a time.
    const Growth cases[] = {
        {1.0f, false, 31, 120, 3.0999992f, 12.0000095f},
        {1.0f, true, 61, 240, 6.0999966f, 24.000055f},
        {0.3f, false, 101, 401, 0.0f, 0.0f},
        {0.3f, true, 200, 800, 0.0f, 0.0f},
    };
    for (const Growth& g : cases) {
        reset_world();
        slow_factor = g.slow;
        // Three updates beyond the second threshold show that draws go on there. In the first case
        // that is 123 updates, of which 31 to 123 draw, so 93 values are used and seq[93] must
        // come next.
        const int updates = g.second_past + 3;
        const std::vector<int> seq = rand_sequence(3, updates);
        const float first = g.large ? 6.0f : 3.0f;
        const float second = g.large ? 24.0f : 12.0f;
        const char* what = g.large ? " large" : " small";

        Explosion e(5.0f, 6.0f, false, g.large);
        int first_past = 0, second_past = 0;
        // Updating goes on even if a draw has already ended the explosion, since the radius must
        // still reach the second threshold. Counting from 1 leaves 0 free to mean "not passed
        // yet".
        for (int n = 1; n <= updates; ++n) {
            e.update();
            if (!first_past && e.getRadius() > first) {
                first_past = n;
                if (g.first_radius > 0.0f) {
                    EXPECT_EQ(e.getRadius(), g.first_radius) << g.slow << what;
                }
            }
            if (!second_past && e.getRadius() > second) {
                second_past = n;
                if (g.second_radius > 0.0f) {
                    EXPECT_EQ(e.getRadius(), g.second_radius) << g.slow << what;
                }
            }
            // Just before the first threshold the generator must still be at its start. The check
            // itself uses up a value, so the seed is set again to keep the final count right.
            if (n == g.first_past - 1) {
                EXPECT_EQ(rand(), seq[0]) << "drew before the threshold" << what;
                srand(3);
            }
        }
        EXPECT_EQ(first_past, g.first_past) << g.slow << what;
        EXPECT_EQ(second_past, g.second_past) << g.slow << what;
        EXPECT_TRUE(e.isDone());
        // One draw for every update from the threshold on, past the second too.
        EXPECT_EQ(rand(), seq[updates - g.first_past + 1]) << g.slow << what;
    }
}

TEST(Explosion, GrowthIsSummedInDoubleAndStoredAsFloat)
{
    // At 0.3 the product 0.3 x 0.1 kept in double and the one rounded to
    // float part ways from the 17th update on.
    reset_world();
    slow_factor = 0.3f;
    // Either threshold is far above the 0.93 reached here, so no draw or ending plays a part. The
    // two ways of summing differ by less than a millionth, hence the exact comparison.
    Explosion e(0.0f, 0.0f, false, true);
    for (int n = 0; n < 31; ++n)
        e.update();
    EXPECT_EQ(e.getRadius(), 0.930000484f);  // a float sum would give 0.92999959
}

// Both thresholds are strict. Past the first, a draw with remainder 0 to 4 ends the explosion;
// past the second it ends whatever the draw, yet one value is still taken, as the 12.5 and 25
// cases show.
TEST(Explosion, EndsHalfTheTimePastTheFirstAndSurelyPastTheSecond)
{
    // A large slow factor puts the radius where wanted in one update.
    struct Case {
        float slow;
        bool large;
        bool low_draw;  // draw % 10 < 5
        bool done;
        bool draws;
    };
    const Case cases[] = {
        {29.0f, false, true, false, false},  // 2.9: below 3, nothing drawn
        {30.0f, false, true, false, false},  // exactly 3: not above it
        {120.0f, false, false, false, true}, // exactly 12: only the draw counts
        {100.0f, false, true, true, true},   // 10: past 3
        {100.0f, false, false, false, true},
        {125.0f, false, false, true, true},  // 12.5: past 12 as well
        {60.0f, true, true, false, false},   // exactly 6
        {100.0f, true, true, true, true},
        {100.0f, true, false, false, true},
        {250.0f, true, false, true, true},   // 25: past 24
    };
    for (const Case& c : cases) {
        reset_world();
        slow_factor = c.slow;
        // The seed fixes only which half the first draw falls in; rand_sequence then rewinds to
        // it, so update() meets that very value.
        const unsigned seed = seed_where([&](int v) { return (v % 10 < 5) == c.low_draw; });
        const std::vector<int> seq = rand_sequence(seed, 2);
        Explosion e(0.0f, 0.0f, false, c.large);
        e.update();
        EXPECT_EQ(e.isDone(), c.done) << c.slow << (c.large ? " large" : " small");
        EXPECT_EQ(rand(), seq[c.draws ? 1 : 0]);
    }
}

// Radii stay below 3, so no update can end the explosion before it is drawn. The ring lies one
// pixel outside the truncated disc radius: 2.5 gives a disc of 2 and a ring of 3. The colour flag
// swaps black and white between the two.
TEST(Explosion, DiscAndRingTakeColourAndTruncatedRadii)
{
    struct Case {
        float slow;  // one update gives radius slow * 0.1
        bool colour;
        int disc;
        int ring;
    };
    const Case cases[] = {
        {9.0f, false, 0, 1},   // radius 0.9
        {9.0f, true, 0, 1},
        {25.0f, false, 2, 3},  // radius 2.5
        {25.0f, true, 2, 3},
    };
    const int white = makecol(255, 255, 255);
    const int black = makecol(0, 0, 0);
    const int background = makecol(255, 0, 0);
    for (const Case& c : cases) {
        reset_world();
        slow_factor = c.slow;
        // Both coordinates must truncate to 10, the middle of the 21-pixel bitmap. Rounding 10.7
        // to 11 would move the shape and fail the probes on its left.
        Explosion e(10.7f, 10.2f, c.colour, false);
        e.update();
        TestBitmap bmp(21, 21, background);
        e.draw(bmp);
        const int disc = c.colour ? black : white;
        const int ring = c.colour ? white : black;
        EXPECT_EQ(getpixel(bmp, 10, 10), disc);
        EXPECT_EQ(getpixel(bmp, 10 + c.disc, 10), disc);
        EXPECT_EQ(getpixel(bmp, 10 - c.disc, 10), disc);
        EXPECT_EQ(getpixel(bmp, 10 + c.ring, 10), ring);
        EXPECT_EQ(getpixel(bmp, 10, 10 - c.ring), ring);
        EXPECT_EQ(getpixel(bmp, 10 + c.ring + 1, 10), background);
        EXPECT_EQ(getpixel(bmp, 10, 10 + c.ring + 1), background);
    }
}

TEST(Explosion, DoneDrawsNothing)
{
    reset_world();
    slow_factor = 125.0f;  // past 12 at once: done whatever the draw
    Explosion e(10.0f, 10.0f, true, false);
    e.update();
    ASSERT_TRUE(e.isDone());
    // Red is neither of the two colours an explosion uses, so a single stray pixel would show.
    const int background = makecol(255, 0, 0);
    TestBitmap bmp(21, 21, background);
    e.draw(bmp);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            ASSERT_EQ(getpixel(bmp, x, y), background);
}

// Position (20.7, 30.2) becomes (20, 30), and taking off half of 8 puts the sprite at columns 16
// to 23 and rows 26 to 33. The probes sit on two opposite corners and just outside them.
TEST(Crate, SpriteIsCentredOnTheTruncatedPosition)
{
    reset_world();
    const int background = makecol(0, 0, 0);
    const int colour = makecol(0, 200, 0);
    TestBitmap sprite(8, 8, colour);
    TestBitmap bmp(40, 40, background);
    Crate(20.7f, 30.2f).draw(bmp, sprite);
    EXPECT_EQ(getpixel(bmp, 16, 26), colour);
    EXPECT_EQ(getpixel(bmp, 23, 33), colour);
    EXPECT_EQ(getpixel(bmp, 15, 26), background);
    EXPECT_EQ(getpixel(bmp, 16, 25), background);
    EXPECT_EQ(getpixel(bmp, 24, 33), background);
    EXPECT_EQ(getpixel(bmp, 23, 34), background);
}

// The limit is strict: a box exactly 7 away stays, one 6.9 away is taken. Taking it changes the
// list, crates_left and the meter together and plays one sound.
TEST(Pickup, ReachIsUnderSevenPixels)
{
    struct Case {
        float dx, dy;
        bool collected;
    };
    const Case cases[] = {{7.0f, 0.0f, false}, {6.9f, 0.0f, true}, {0.0f, -7.0f, false}, {0.0f, -6.9f, true}};
    for (const Case& c : cases) {
        reset_world();
        SoundRecorder sounds;
        TestSample drop;
        player_x = 50.0f;
        player_y = 50.0f;
        crates_left = 3;
        crates.push_back(Crate(50.0f + c.dx, 50.0f + c.dy));
        const int next = rand_sequence(4, 1)[0];
        update_crates(drop);
        EXPECT_EQ(crates.empty(), c.collected) << c.dx << "," << c.dy;
        EXPECT_EQ(crates_left, c.collected ? 2 : 3);
        EXPECT_EQ(power_meter, c.collected ? 20.0f : 0.0f);
        ASSERT_EQ(sounds.calls.size(), c.collected ? 1u : 0u);
        if (c.collected) {
            EXPECT_EQ(sounds.calls[0].sample, drop.spl);
            EXPECT_EQ(sounds.calls[0].volume, 255);
            EXPECT_EQ(sounds.calls[0].pan, 128);
            EXPECT_EQ(sounds.calls[0].frequency, 1300);
        }
        EXPECT_EQ(rand(), next);  // the pass draws nothing
    }
}

// The gain is cut off at the cap, not refused: 90 would become 110 and ends at 101. The box lies
// on the player, so reach plays no part.
TEST(Pickup, MeterGainsTwentyCappedAt101)
{
    struct Case {
        float before, after;
    };
    const Case cases[] = {{0.0f, 20.0f}, {80.5f, 100.5f}, {81.0f, 101.0f}, {90.0f, 101.0f}, {100.5f, 101.0f}, {101.0f, 101.0f}};
    for (const Case& c : cases) {
        reset_world();
        TestSample drop;
        power_meter = c.before;
        crates.push_back(Crate(player_x, player_y));
        update_crates(drop);
        EXPECT_EQ(power_meter, c.after) << c.before;
    }
}

// Taken and left boxes alternate, and the third and fourth are taken in a row, so a pass that
// skipped the neighbour of a removed box would fail. The survivors must keep their order, and a
// full meter does not stop a box from being collected.
TEST(Pickup, EveryBoxInReachGoesInOnePass)
{
    reset_world();
    SoundRecorder sounds;
    TestSample drop;
    player_x = 50.0f;
    player_y = 50.0f;
    power_meter = 70.0f;
    crates_left = 5;
    crates.push_back(Crate(52.0f, 50.0f));
    crates.push_back(Crate(80.0f, 50.0f));
    crates.push_back(Crate(48.0f, 53.0f));
    crates.push_back(Crate(50.0f, 51.0f));
    crates.push_back(Crate(20.0f, 90.0f));
    update_crates(drop);

    EXPECT_EQ(sounds.calls.size(), 3u);
    EXPECT_EQ(crates_left, 2);
    EXPECT_EQ(power_meter, 101.0f);  // 90, then 101 twice
    ASSERT_EQ(crates.size(), 2u);
    EXPECT_EQ(crates.front().getX(), 80.0f);
    EXPECT_EQ(crates.back().getX(), 20.0f);
}
