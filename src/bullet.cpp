#include "bullet.h"

#include <allegro.h>

#include <cmath>
#include <cstdlib>

#include "geometry.h"
#include "world.h"

Bullet::Bullet(float x, float y, float angle) : colour(false), x(x), y(y), heading(angle - 64.0f), speed(0.0f)
{
    randomise();
}

void Bullet::randomise()
{
    // Speed first, then colour: the order of the draws is part of a replay.
    const int r = rand() % 10000;
    const float offset = r / 20000.0f - 0.25f;
    speed = offset + 1.0f;
    colour = (rand() % 2) != 0;
}

void Bullet::update()
{
    // Products and sums in double, each coordinate stored back as a float.
    const double d = angle_to_rad(heading);
    x = static_cast<float>(std::cos(d) * speed * slow_factor + x);
    y = static_cast<float>(std::sin(d) * speed * slow_factor + y);
}

void Bullet::draw(BITMAP* bmp) const
{
    const int c = colour ? makecol(255, 255, 255) : makecol(0, 0, 0);
    putpixel(bmp, static_cast<int>(x), static_cast<int>(y), c);
}
