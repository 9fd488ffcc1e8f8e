// Bullets: their random speed and colour, their flight and their pixel.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"

TEST(Bullet, DrawsSpeedThenColourAndNothingMore)
{
    struct Case {
        int remainder;  // of the speed draw, modulo 10000
        float speed;
    };
    const Case cases[] = {{0, 0.75f}, {5000, 1.0f}, {9999, 1.24995f}};
    for (const Case& c : cases) {
        reset_world();
        const unsigned seed = seed_where([&](int v) { return v % 10000 == c.remainder; });
        const std::vector<int> seq = rand_sequence(seed, 3);

        Bullet b(30.0f, 40.0f, 100.0f);
        EXPECT_FLOAT_EQ(b.getSpeed(), c.speed);
        EXPECT_LT(b.getSpeed(), 1.25f);
        EXPECT_EQ(b.getColour(), seq[1] % 2 != 0);
        EXPECT_EQ(rand(), seq[2]);  // two draws exactly
        EXPECT_EQ(b.getHeading(), 36.0f);
        EXPECT_EQ(b.getX(), 30.0f);
        EXPECT_EQ(b.getY(), 40.0f);
    }
}

TEST(Bullet, FliesAlongItsAngleAtSpeedTimesSlowFactor)
{
    struct Case {
        float angle;
        float ux, uy;  // direction of travel
    };
    const Case cases[] = {{0.0f, 0, -1}, {64.0f, 1, 0}, {128.0f, 0, 1}, {192.0f, -1, 0}};
    for (float slow : {1.0f, 0.3f}) {
        for (const Case& c : cases) {
            reset_world();
            slow_factor = slow;
            srand(11);
            Bullet b(80.0f, 60.0f, c.angle);
            const int next = rand_sequence(12, 1)[0];  // reseeds with 12
            b.update();
            b.update();
            const float step = b.getSpeed() * slow;
            EXPECT_NEAR(b.getX(), 80.0f + 2 * step * c.ux, 1e-4) << c.angle << " at " << slow;
            EXPECT_NEAR(b.getY(), 60.0f + 2 * step * c.uy, 1e-4) << c.angle << " at " << slow;
            EXPECT_EQ(rand(), next);  // moving draws nothing
        }
    }
}

TEST(Bullet, StepIsSummedInDoubleBeforeRounding)
{
    // Heading 0 has cosine exactly 1, so x' = float(speed * slow + x) taken
    // in double; rounding the product to float first gives another result
    // for some speeds. Find one and check the double road is taken.
    reset_world();
    slow_factor = 0.3f;
    const float x0 = 100.3f;
    for (unsigned seed = 1; seed < 2000; ++seed) {
        srand(seed);
        Bullet b(x0, 60.0f, 64.0f);
        const float in_double = static_cast<float>(static_cast<double>(b.getSpeed()) * slow_factor + x0);
        const float in_float = (b.getSpeed() * slow_factor) + x0;
        if (in_double == in_float)
            continue;
        b.update();
        EXPECT_EQ(b.getX(), in_double) << "seed " << seed;
        return;
    }
    FAIL() << "no speed tells the two roundings apart";
}

TEST(Bullet, IsOnePixelAtItsTruncatedPosition)
{
    reset_world();
    const int background = makecol(255, 0, 0);
    bool seen[2] = {false, false};
    for (unsigned seed = 1; !(seen[0] && seen[1]); ++seed) {
        srand(seed);
        Bullet b(10.9f, 3.2f, 64.0f);
        TestBitmap bmp(20, 10, background);
        b.draw(bmp);
        const int colour = b.getColour() ? makecol(255, 255, 255) : makecol(0, 0, 0);
        EXPECT_EQ(getpixel(bmp, 10, 3), colour);
        int touched = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                touched += getpixel(bmp, x, y) != background;
        EXPECT_EQ(touched, 1);
        seen[b.getColour()] = true;
    }
}
