#include <gtest/gtest.h>

#include <cmath>

#include "geometry.h"

TEST(Geometry, AngleToPointsClockwiseFromUp)
{
    struct Case { float x2, y2, angle; };
    const Case cases[] = {
        {80, 50, 0.0f},
        {90, 60, 64.0f},
        {80, 70, 128.0f},
        {70, 60, 192.0f},
        {80, 60, 64.0f},  // a zero vector: atan2(0, 0) is 0
        // PI is a float and atan2 is rounded to float: not exactly -32.
        {70, 50, std::nextafter(-32.0f, 0.0f)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(angle_to(80, 60, c.x2, c.y2), c.angle) << c.x2 << "," << c.y2;
}

TEST(Geometry, AngleToStaysWithinItsRange)
{
    for (int a = 0; a < 360; a += 7) {
        const double q = a * 3.14159265358979 / 180.0;
        const float r = angle_to(0, 0, static_cast<float>(std::cos(q)), static_cast<float>(std::sin(q)));
        EXPECT_GE(r, -64.0f);
        EXPECT_LE(r, 192.0f);
    }
}

TEST(Geometry, ConversionsUseTheFloatPi)
{
    EXPECT_EQ(rad_to_angle(PI), 128.0);
    EXPECT_EQ(angle_to_rad(128), static_cast<double>(PI));
    EXPECT_NE(angle_to_rad(128), 3.14159265358979323846);
    // So the direction of angle 0 is not exactly straight up.
    EXPECT_NEAR(std::cos(angle_to_rad(0 - 64)), -4.37e-8, 1e-9);
}

TEST(Geometry, CirclesThatOnlyTouchDoNotOverlap)
{
    EXPECT_FALSE(circles_overlap(0, 0, 4, 8, 0, 4));
    EXPECT_TRUE(circles_overlap(0, 0, 4, 7.99f, 0, 4));
    // A tile centre against its own corner, and a corner of the next tile out.
    EXPECT_TRUE(circles_overlap(12, 12, 4, 8, 8, 4));
    EXPECT_FALSE(circles_overlap(12, 12, 4, 0, 8, 4));
}

TEST(Geometry, Distance)
{
    EXPECT_EQ(distance(0, 0, 3, 4), 5.0f);
    EXPECT_EQ(distance(3, 4, 0, 0), 5.0f);
}
