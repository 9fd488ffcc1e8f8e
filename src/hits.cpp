#include "hits.h"

#include <cstdlib>

#include "arena.h"
#include "geometry.h"
#include "sound.h"
#include "world.h"

namespace {

void play_boom(SAMPLE* boom)
{
    play_sound(boom, 192, 128, 1000 + rand() % 100);
}

// Player bullets hit the first enemy of the list within reach, else a wall.
void update_player_bullets(SAMPLE* boom)
{
    for (auto b = player_bullets.begin(); b != player_bullets.end();) {
        b->update();
        const float bx = b->getX();
        const float by = b->getY();
        const bool colour = b->getColour();

        auto e = enemies.begin();
        while (e != enemies.end() && !circles_overlap(bx, by, 1.0f, e->getX(), e->getY(), 4.0f))
            ++e;

        if (e != enemies.end()) {
            e->hit();
            explosions.push_back(Explosion(bx, by, colour, false));
            if (e->isDead()) {
                const float ex = e->getX();
                const float ey = e->getY();
                explosions.push_back(Explosion(ex, ey, !colour, true));
                if (e->getKind() == ENEMY_WANDERER)
                    crates.push_back(Crate(ex, ey));
                enemies.erase(e);
                flash_alpha = 255.0f;
            }
            // A hit ends the bullet before its wall test: one explosion, one sound.
            b = player_bullets.erase(b);
            play_boom(boom);
        } else if (in_wall(bx, by)) {
            explosions.push_back(Explosion(bx, by, colour, false));
            b = player_bullets.erase(b);
            play_boom(boom);
        } else {
            ++b;
        }
    }
}

// Enemy bullets hit the player or a wall; hitting both still ends the
// bullet only once.
void update_enemy_bullets(SAMPLE* boom)
{
    for (auto b = enemy_bullets.begin(); b != enemy_bullets.end();) {
        b->update();
        const float bx = b->getX();
        const float by = b->getY();

        const bool hit = circles_overlap(bx, by, 1.0f, player_x, player_y, 4.0f);
        if (hit) {
            player_health = player_health - 2.0f;
            shake_timer = 100;
        }
        if (hit || in_wall(bx, by)) {
            explosions.push_back(Explosion(bx, by, b->getColour(), false));
            b = enemy_bullets.erase(b);
            play_boom(boom);
        } else {
            ++b;
        }
    }
}

}  // namespace

void update_bullets(SAMPLE* boom)
{
    update_player_bullets(boom);
    update_enemy_bullets(boom);
}
