#include "invariants.h"

#include <initializer_list>

#include "arena.h"
#include "resources.h"
#include "world.h"

namespace {

bool in_field(float x, float y)
{
    return x >= 0.0f && y >= 0.0f && x < FIELD_W && y < FIELD_H;
}

// A blocked step is undone by subtracting the float that was added, which
// can leave a walker one rounding step across a cell edge: an enemy on the
// corner (x, 8) that another enemy stops from stepping down ends at
// y = 7.9999995, inside the border. Only more than that counts.
bool off_the_floor(float x, float y)
{
    if (!in_field(x, y))
        return true;
    const float e = 0.001f;
    for (float dx : {-e, 0.0f, e})
        for (float dy : {-e, 0.0f, e})
            if (!in_wall(x + dx, y + dy))
                return false;
    return true;
}

}  // namespace

std::string check_world(const Screen& s, bool in_play)
{
    // Every box still to collect is a wanderer alive or a box on the floor.
    int wanderers = 0;
    for (const Enemy& e : enemies) {
        if (e.getKind() == ENEMY_WANDERER)
            ++wanderers;
        if (e.getKind() < ENEMY_WANDERER || e.getKind() > ENEMY_CHASER)
            return "an enemy of kind " + std::to_string(e.getKind());
        if (e.isDead())
            return "a dead enemy is still in the list";
        if (off_the_floor(e.getX(), e.getY()))
            return "an enemy stands off the floor";
    }
    if (crates_left != wanderers + static_cast<int>(crates.size()))
        return "crates_left " + std::to_string(crates_left) + " but " + std::to_string(wanderers) +
               " wanderers and " + std::to_string(crates.size()) + " boxes";

    if (off_the_floor(player_x, player_y))
        return "the player stands off the floor";
    if (player_health > 100.0f)
        return "health above 100";
    if (power_meter < 0.0f || power_meter > 101.0f)
        return "power meter out of 0 to 101";
    if (flash_alpha < 0.0f || flash_alpha > 255.0f)
        return "flash out of 0 to 255";
    if (shake_timer < 0 || shake_timer > 100)
        return "shake timer out of 0 to 100";
    if (slow_factor != 1.0f && slow_factor != 0.3f)
        return "slow factor neither 1 nor 0.3";
    if (speed_factor != 1.0f && speed_factor != 2.0f)
        return "speed factor neither 1 nor 2";
    if (in_play && s.fire_cooldown > 100.0f / speed_factor)
        return "fire cooldown above its cap";

    for (const std::list<Bullet>* list : {&player_bullets, &enemy_bullets})
        for (const Bullet& b : *list)
            if (!in_field(b.getX(), b.getY()) || in_wall(b.getX(), b.getY()))
                return "a bullet inside a wall or off the field";
    for (const Explosion& e : explosions)
        if (e.isDone() || e.getRadius() > (e.isLarge() ? 24.2f : 12.2f))
            return "an explosion that should be gone";
    return "";
}
