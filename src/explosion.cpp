/*
 * Grows a disc and its ring at the pace of slow_factor, then ends them by chance or at a size
 * limit. Ending only sets a flag; whoever holds the list has to erase the explosion.
 */
#include "explosion.h"

#include <allegro.h>

#include <cstdlib>

#include "world.h"

Explosion::Explosion(float x, float y, bool colour, bool large)
    : x(x), y(y), radius(0.0f), colour(colour), done(false), large(large)
{
}

void Explosion::update()
{
    radius = static_cast<float>(static_cast<double>(radius) + static_cast<double>(slow_factor) * 0.1f);

    const float first = large ? 6.0f : 3.0f;
    const float second = large ? 24.0f : 12.0f;
    if (radius > first) {
        // Drawn on every update past the first threshold, the last one too.
        const int k = rand() % 10;
        // Half the draws end it. At full speed a small one grows 0.1 per update, so the draws
        // begin after about 30 updates.
        if (k < 5)
            done = true;
        else if (radius > second)
            done = true;
    }
}

void Explosion::draw(BITMAP* bmp) const
{
    if (done)
        return;
    const int white = makecol(255, 255, 255);
    const int black = makecol(0, 0, 0);
    const int cx = static_cast<int>(x);
    const int cy = static_cast<int>(y);
    circlefill(bmp, cx, cy, static_cast<int>(radius), colour ? black : white);
    circle(bmp, cx, cy, static_cast<int>(radius * 1.5), colour ? white : black);
}
