/*
 * Draws the boxes and turns each one the player touches into a sound, more power and one less box
 * left to collect.
 */
#include "crate.h"

#include <allegro.h>

#include "geometry.h"
#include "sound.h"
#include "world.h"

void Crate::draw(BITMAP* bmp, BITMAP* sprite) const
{
    draw_sprite(bmp, sprite, static_cast<int>(x) - sprite->w / 2, static_cast<int>(y) - sprite->h / 2);
}

void update_crates(SAMPLE* drop)
{
    for (auto it = crates.begin(); it != crates.end();) {
        if (!circles_overlap(player_x, player_y, 4.0f, it->getX(), it->getY(), 3.0f)) {
            ++it;
            continue;
        }
        play_sound(drop, 255, 128, 1300);
        it = crates.erase(it);
        power_meter = power_meter + 20.0f;
        // With the cap at 101, a box taken at 90 adds only 11.
        if (power_meter > 101.0f)
            power_meter = 101.0f;
        --crates_left;
    }
}
