/*
 * Does the angle and distance arithmetic in double on float inputs, with angle_to building on
 * rad_to_angle.
 */
#include "geometry.h"

#include <cmath>

double rad_to_angle(float r)
{
    return static_cast<double>(r) / static_cast<double>(PI) * 128.0;
}

double angle_to_rad(float a)
{
    return static_cast<double>(a) / 128.0 * static_cast<double>(PI);
}

float angle_to(float x1, float y1, float x2, float y2)
{
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y2) - y1;
    const float t = static_cast<float>(std::atan2(dy, dx));
    // atan2 gives 0 for a target to the right, which becomes 64 here. One straight above has a
    // negative dy, so -64 + 64 gives 0, up.
    return static_cast<float>(rad_to_angle(t) + 64.0);
}

float distance(float x1, float y1, float x2, float y2)
{
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y2) - y1;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

bool circles_overlap(float x1, float y1, float r1, float x2, float y2, float r2)
{
    const double reach = static_cast<double>(r1) + r2;
    const double dx = static_cast<double>(x1) - x2;
    const double dy = static_cast<double>(y1) - y2;
    // Comparing squares spares the square root: radii 4 and 3 overlap while the squared distance
    // is below 49.
    return reach * reach > dx * dx + dy * dy;
}
