// Angles, distances and circle tests shared by everything that moves.
#pragma once

// The float nearest to pi: every conversion between angle units and radians
// uses it, so results match the game's single-precision arithmetic.
constexpr float PI = 3.1415927410125732421875f;

// Angles are in 1/256 of a turn, 0 up, growing clockwise.
double rad_to_angle(float r);
double angle_to_rad(float a);

// Angle of the direction from (x1, y1) towards (x2, y2); -64 to 192.
float angle_to(float x1, float y1, float x2, float y2);

float distance(float x1, float y1, float x2, float y2);

// Strict: circles that only touch do not overlap.
bool circles_overlap(float x1, float y1, float r1, float x2, float y2, float r2);
