/*
 * Moves, turns and fires for the player on each call of control_player. Walking comes first, then
 * turning, then firing, so shots leave from the new position with the new facing. Position and
 * angle are shared globals, while the Screen carries the one cooldown that both kinds of shot use.
 */
#include "player.h"

#include <allegro.h>

#include <cmath>
#include <cstdlib>

#include "arena.h"
#include "geometry.h"
#include "sound.h"
#include "world.h"

namespace {

// One step along the facing, each axis undone on its own when it lands in
// a wall, so the player slides along walls.
void walk(double step)
{
    const double d = angle_to_rad(player_angle - 64);
    const float dx = static_cast<float>(std::cos(d) * step);
    const float dy = static_cast<float>(std::sin(d) * step);
    player_x += dx;
    if (in_wall(player_x, player_y))
        player_x -= dx;
    player_y += dy;
    if (in_wall(player_x, player_y))
        player_y -= dy;
}

float aim()
{
    return use_mouse ? angle_to(player_x, player_y, crosshair_x(), crosshair_y()) : player_angle;
}

void fire(Screen& s, SAMPLE* shotgun)
{
    // At speed 1.0 a shot needs a cooldown of 100, at 2.0 only 50; slow_factor plays no part.
    const bool full = s.fire_cooldown >= 100.0f / speed_factor;
    const bool spread_input = (mouse_b & 1) || (key[KEY_SPACE] && !use_mouse);
    if (spread_input && full) {
        // 5 to 9 pellets, each turned by -16 to 15 and each starting its own sound.
        const int pellets = 5 + rand() % 5;
        for (int i = 0; i < pellets; ++i) {
            const float a = aim();
            const int spread = rand() % 32 - 16;
            player_bullets.push_back(Bullet(player_x, player_y, a + spread));
            play_sound(shotgun, 128, 128, 1000 + rand() % 100);
        }
        s.fire_cooldown = 0.0f;
        // full was read before the reset, so without this return a held precise input would fire
        // in the same tick.
        return;
    }
    const bool precise_input = (mouse_b & 2) || (key[KEY_LCONTROL] && !use_mouse);
    if (precise_input && full) {
        player_bullets.push_back(Bullet(player_x, player_y, aim()));
        s.fire_cooldown = 0.0f;
        play_sound(shotgun, 255, 128, 1300 + rand() % 100);
    }
}

}  // namespace

float crosshair_x()
{
    // The 160-wide field fills a 640-wide screen, so four screen pixels make one field unit:
    // mouse_x 304 gives 80.
    return static_cast<float>(mouse_x + 16) / 4.0f;
}

float crosshair_y()
{
    return static_cast<float>(mouse_y + 16) / 4.0f;
}

void control_player(Screen& s, const Resources& res)
{
    const double factors = static_cast<double>(speed_factor) * slow_factor;
    if (use_mouse ? key[KEY_W] : key[KEY_UP])
        walk(factors * 0.5);
    if (use_mouse ? key[KEY_S] : key[KEY_DOWN])
        walk(factors * -0.5);

    if (!use_mouse && key[KEY_LEFT])
        player_angle = player_angle - 2 * speed_factor * slow_factor;
    if (!use_mouse && key[KEY_RIGHT])
        player_angle = player_angle + 2 * speed_factor * slow_factor;

    if (use_mouse)
        player_angle = angle_to(player_x, player_y, crosshair_x(), crosshair_y());

    fire(s, res.shotgun);
}
