#include "enemy.h"

#include <allegro.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "arena.h"
#include "bullet.h"
#include "geometry.h"
#include "world.h"

Enemy::Enemy(int kind) : kind(kind)
{
    place();
}

Enemy::Enemy(int kind, float x, float y, float angle)
    : x(x), y(y), angle(angle), kind(kind), hit_points(10 - kind), placed(true)
{
}

void Enemy::place()
{
    std::vector<int> columns;
    std::vector<int> rows;
    for (int c = 0; c < MAP_COLUMNS; ++c) {
        for (int r = 0; r < MAP_ROWS; ++r) {
            if (wall_map[c * MAP_ROWS + r] == 0 &&
                !hits_enemy(c * TILE_SIZE + 4, r * TILE_SIZE + 4, 4.0f, nullptr)) {
                columns.push_back(c);
                rows.push_back(r);
            }
        }
    }

    // A crowded arena may have no tile left; the enemy then stays out of the
    // level, and no number is drawn for it.
    placed = !columns.empty();
    if (!placed)
        return;

    const std::size_t chosen = static_cast<std::size_t>(rand()) % columns.size();
    // The tile's corner, not its centre.
    x = static_cast<float>(columns[chosen] * TILE_SIZE);
    y = static_cast<float>(rows[chosen] * TILE_SIZE);
    hit_points = 10 - kind;
    angle = (rand() % 2560) / 10.0f;
}

void Enemy::update()
{
    switch (kind) {
    case ENEMY_WANDERER:
        angle += (rand() % 32000) / 1000.0f - 16.0f;
        move(0.1f, true);
        break;
    case ENEMY_SHOOTER:
        angle = angle_to(x, y, player_x, player_y);
        // One chance in 400 per tick, stretched while time runs slow.
        if (rand() % static_cast<int>(400 / slow_factor) == 0)
            enemy_bullets.push_back(Bullet(x, y, angle));
        break;
    case ENEMY_CHASER:
        angle = angle_to(x, y, player_x, player_y);
        move(0.1f, false);
        break;
    default:
        break;
    }
}

void Enemy::move(float step, bool turn)
{
    bool blocked = false;
    const double q = angle_to_rad(angle - 64.0f);
    const float dx = static_cast<float>(std::cos(q) * (slow_factor * step));
    const float dy = static_cast<float>(std::sin(q) * (slow_factor * step));

    // Each axis is tried on its own, so a blocked enemy slides along the
    // free one. Only the cell of the centre is tested against walls.
    x += dx;
    if (in_wall(x, y) || hits_enemy(x, y, 3.0f, this)) {
        x -= dx;
        blocked = true;
    }
    y += dy;
    if (in_wall(x, y) || hits_enemy(x, y, 3.0f, this)) {
        y -= dy;
        blocked = true;
    }

    if (blocked && turn)
        angle += 64.0f;
}

void Enemy::draw(BITMAP* dest, BITMAP* sprite) const
{
    // Wanderers always stand upright.
    const float shown = kind == ENEMY_WANDERER ? 0.0f : angle;
    rotate_sprite(dest, sprite, static_cast<int>(x) - sprite->w / 2,
                  static_cast<int>(y) - sprite->h / 2, ftofix(shown));
}

bool hits_enemy(float x, float y, float radius, const Enemy* left_out)
{
    // By address: an enemy never blocks itself, but an equal copy elsewhere
    // in the list still counts.
    for (const Enemy& e : enemies) {
        if (&e == left_out)
            continue;
        if (circles_overlap(x, y, radius, e.getX(), e.getY(), 4.0f))
            return true;
    }
    return false;
}
