/*
 * Builds a level from nothing and hands over to play. The order of steps matters: the lists are
 * emptied and the walls made first, because each enemy is placed against the walls and the enemies
 * already listed, and the player's start is measured against the finished list. setup_level is the
 * tick of its own state and ends by changing that state, so one pass builds one level.
 */
#include "level.h"

#include <cstdlib>
#include <vector>

#include "arena.h"
#include "geometry.h"
#include "sound.h"
#include "world.h"

namespace {

// An enemy that found no free tile has no real position, so it must stay out of the list that
// collisions and drawing use.
void add_if_placed(const Enemy& e)
{
    if (e.isPlaced())
        enemies.push_back(e);
}

struct Tile {
    int column;
    int row;
    // The centre of the tile: column 3 gives 3 * 8 + 4 = 28.
    float x() const { return static_cast<float>(column * TILE_SIZE + 4); }
    float y() const { return static_cast<float>(row * TILE_SIZE + 4); }
};

// When every floor tile is taken, the player still has to stand somewhere:
// the floor tile whose nearest enemy is farthest away, nearer the middle on
// a tie. With no floor at all, the middle of the field.
Tile safest_floor_tile()
{
    Tile best{MAP_COLUMNS / 2, MAP_ROWS / 2};
    bool found = false;
    float best_near = 0.0f;
    float best_centre = 0.0f;
    for (int c = 0; c < MAP_COLUMNS; ++c) {
        for (int r = 0; r < MAP_ROWS; ++r) {
            if (wall_map[c * MAP_ROWS + r])
                continue;
            const Tile t{c, r};
            // Distances are never negative, so -1 marks that no enemy has been measured yet.
            float nearest = -1.0f;
            for (const Enemy& e : enemies) {
                const float d = distance(t.x(), t.y(), e.getX(), e.getY());
                if (nearest < 0.0f || d < nearest)
                    nearest = d;
            }
            const float centre = distance(t.x(), t.y(), 80.0f, 60.0f);
            if (!found || nearest > best_near || (nearest == best_near && centre < best_centre)) {
                best = t;
                best_near = nearest;
                best_centre = centre;
                found = true;
            }
        }
    }
    return best;
}

}  // namespace

void find_player_start(float* x, float* y)
{
    std::vector<int> columns;
    std::vector<int> rows;
    std::vector<float> farthest;
    std::vector<float> centre;
    for (int c = 0; c < MAP_COLUMNS; ++c) {
        for (int r = 0; r < MAP_ROWS; ++r) {
            const Tile t{c, r};
            if (wall_map[c * MAP_ROWS + r] || hits_enemy(t.x(), t.y(), 4.0f, nullptr))
                continue;
            // A tile is ranked here by its most distant enemy, while safest_floor_tile ranks by
            // the nearest one. With no enemies every tile scores 0 and the one nearest the middle
            // wins.
            float far = 0.0f;
            for (const Enemy& e : enemies) {
                const float d = distance(t.x(), t.y(), e.getX(), e.getY());
                if (d > far)
                    far = d;
            }
            columns.push_back(c);
            rows.push_back(r);
            farthest.push_back(far);
            centre.push_back(distance(t.x(), t.y(), 80.0f, 60.0f));
        }
    }

    Tile start;
    if (columns.empty()) {
        start = safest_floor_tile();
    } else {
        size_t best = 0;
        // Both comparisons are strict, so on a full tie the earlier tile stays: lowest column,
        // then lowest row.
        for (size_t i = 1; i < columns.size(); ++i)
            if (farthest[i] > farthest[best] || (farthest[i] == farthest[best] && centre[i] < centre[best]))
                best = i;
        start = Tile{columns[best], rows[best]};
    }
    *x = start.x();
    *y = start.y();
}

void setup_level(Screen& s, const Resources& res)
{
    crates_left = 0;
    player_bullets.clear();
    enemies.clear();
    enemy_bullets.clear();
    crates.clear();
    explosions.clear();

    generate_level();

    for (int i = 0; i < s.level; ++i)
        add_if_placed(Enemy(ENEMY_SHOOTER));
    // Level 0 has no guaranteed shooter and two pairs; level 3 has three shooters and eight pairs.
    for (int i = 0; i < 2 * s.level + 2; ++i) {
        // The partner is placed before the wanderer is in the list, so it
        // may share the wanderer's tile.
        const Enemy wanderer(ENEMY_WANDERER);
        // Drawn between the two placements. Moving this line changes which level a given random
        // seed produces.
        const int kind = rand() % 3;
        const Enemy partner(kind);
        add_if_placed(wanderer);
        add_if_placed(partner);
    }
    // Counted from the list, because a wanderer that was never added leaves no box, and play_tick
    // ends the level only when the count reaches 0. Partners can be wanderers too.
    for (const Enemy& e : enemies)
        if (e.getKind() == ENEMY_WANDERER)
            ++crates_left;

    find_player_start(&player_x, &player_y);

    s.blink = true;
    s.zoom = 150.0f;
    player_health = 100.0f;
    power_meter = 0.0f;
    s.fire_cooldown = 0.0f;
    s.game_state = STATE_PLAYING;

    if (s.level == 0)
        for (int voice = 0; voice < 5; ++voice)
            play_sound(res.zdl, 255, 128, 1000);
}
