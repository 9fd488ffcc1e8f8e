// Level set-up and the player's start tile.
#include <allegro.h>
#include <gtest/gtest.h>

#include <vector>

#include "arena.h"
#include "geometry.h"
#include "fixture.h"
#include "level.h"

namespace {

std::vector<int> kinds()
{
    std::vector<int> out;
    for (const Enemy& e : enemies)
        out.push_back(e.getKind());
    return out;
}

int wanderers()
{
    int n = 0;
    for (const Enemy& e : enemies)
        n += e.getKind() == ENEMY_WANDERER;
    return n;
}

}  // namespace

TEST(LevelSetup, CountsOrderAndDraws)
{
    struct Case { int level; int shooters; int pairs; };
    const Case cases[] = {{0, 0, 2}, {1, 1, 4}, {2, 2, 6}};
    for (const Case& c : cases) {
        for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
            PlayFixture f;
            SoundRecorder sounds;
            Screen s;
            s.level = c.level;
            s.game_state = STATE_LEVEL_SETUP;
            // 600 for the arena, 2 per shooter, 5 per pair.
            const int draws = 600 + 2 * c.shooters + 5 * c.pairs;
            const std::vector<int> seq = rand_sequence(seed, draws + 1);
            setup_level(s, f.res);
            EXPECT_EQ(rand(), seq[draws]) << c.level;

            const std::vector<int> k = kinds();
            ASSERT_EQ(k.size(), static_cast<size_t>(c.shooters + 2 * c.pairs));
            for (int i = 0; i < c.shooters; ++i)
                EXPECT_EQ(k[i], ENEMY_SHOOTER);
            for (int p = 0; p < c.pairs; ++p)
                EXPECT_EQ(k[c.shooters + 2 * p], ENEMY_WANDERER);
            EXPECT_EQ(crates_left, wanderers());
            EXPECT_GE(crates_left, 2 * c.level + 2);
            EXPECT_LE(crates_left, 4 * c.level + 4);

            EXPECT_EQ(s.game_state, STATE_PLAYING);
            EXPECT_TRUE(s.blink);
            EXPECT_EQ(s.zoom, 150.0f);
            EXPECT_EQ(s.fire_cooldown, 0.0f);
            EXPECT_EQ(sounds.calls.size(), c.level == 0 ? 5u : 0u);
            for (const SoundCall& call : sounds.calls) {
                EXPECT_EQ(call.sample, f.res.zdl);
                EXPECT_EQ(call.volume, 255);
                EXPECT_EQ(call.pan, 128);
                EXPECT_EQ(call.frequency, 1000);
            }
        }
    }
}

TEST(LevelSetup, ResetsThePlayerAndEmptiesTheLists)
{
    PlayFixture f;
    Screen s;
    player_health = -3.0f;
    power_meter = 55.0f;
    player_angle = 77.0f;
    flash_alpha = 100.0f;
    shake_timer = 40;
    slow_factor = 0.3f;
    player_bullets.push_back(Bullet(50, 50, 0));
    enemy_bullets.push_back(Bullet(50, 50, 0));
    explosions.push_back(Explosion(50, 50, false, false));
    crates.push_back(Crate(50, 50));
    setup_level(s, f.res);
    EXPECT_EQ(player_health, 100.0f);
    EXPECT_EQ(power_meter, 0.0f);
    EXPECT_TRUE(player_bullets.empty() && enemy_bullets.empty() && explosions.empty() && crates.empty());
    // These carry over from level to level.
    EXPECT_EQ(player_angle, 77.0f);
    EXPECT_EQ(flash_alpha, 100.0f);
    EXPECT_EQ(shake_timer, 40);
    EXPECT_EQ(slow_factor, 0.3f);
}

TEST(LevelSetup, PlayerStartsOnAFreeTileCentre)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        PlayFixture f;
        Screen s;
        s.level = 3;
        srand(seed);
        setup_level(s, f.res);
        EXPECT_FALSE(in_wall(player_x, player_y));
        EXPECT_EQ(static_cast<int>(player_x) % 8, 4);
        EXPECT_EQ(static_cast<int>(player_y) % 8, 4);
        for (const Enemy& e : enemies)
            EXPECT_GE(distance(player_x, player_y, e.getX(), e.getY()), 12.6f);
    }
}

TEST(PlayerStart, FarthestEnemyThenCentreThenColumnOrder)
{
    reset_world();
    open_arena();
    float x = 0, y = 0;
    // No enemies: every tile scores 0, and (76, 60) and (84, 60) are both
    // 4 from the middle; the earlier column wins.
    find_player_start(&x, &y);
    EXPECT_EQ(x, 76.0f);
    EXPECT_EQ(y, 60.0f);

    // One enemy near the top-left: the greatest distance to the farthest
    // enemy is the bottom-right floor tile.
    enemies.push_back(Enemy(ENEMY_SHOOTER, 16, 16, 0));
    find_player_start(&x, &y);
    EXPECT_EQ(x, 18 * 8 + 4.0f);
    EXPECT_EQ(y, 13 * 8 + 4.0f);

    // Farthest, not nearest: an enemy right beside that tile does not move
    // the start while the other enemy is still farther from it.
    enemies.push_back(Enemy(ENEMY_SHOOTER, 136, 104, 0));
    find_player_start(&x, &y);
    EXPECT_EQ(x, 18 * 8 + 4.0f);
    EXPECT_EQ(y, 13 * 8 + 4.0f);
}

TEST(PlayerStart, NoFreeTileStillGivesAFloorTile)
{
    // An enemy on every tile corner leaves no candidate at all.
    reset_world();
    open_arena();
    for (int c = 1; c < MAP_COLUMNS; ++c)
        for (int r = 1; r < MAP_ROWS; ++r)
            enemies.push_back(Enemy(ENEMY_SHOOTER, c * 8.0f, r * 8.0f, 0));
    set_wall(5, 5);
    float x = 0, y = 0;
    find_player_start(&x, &y);
    EXPECT_FALSE(in_wall(x, y));
    EXPECT_EQ(static_cast<int>(x) % 8, 4);
    EXPECT_EQ(static_cast<int>(y) % 8, 4);
}

TEST(LevelSetup, LevelsPastTheFreeTileLimitStillPlay)
{
    // From about level 17 the free tiles run out before every enemy is
    // placed; the level then holds fewer enemies and only placed wanderers
    // count.
    for (int level : {17, 20, 25, 40}) {
        PlayFixture f;
        Screen s;
        s.level = level;
        srand(level);
        setup_level(s, f.res);
        EXPECT_LE(enemies.size(), static_cast<size_t>(5 * level + 4));
        EXPECT_EQ(crates_left, wanderers());
        EXPECT_FALSE(in_wall(player_x, player_y)) << level;
        EXPECT_EQ(s.game_state, STATE_PLAYING);
        for (const Enemy& e : enemies)
            EXPECT_TRUE(e.isPlaced());
    }
}
