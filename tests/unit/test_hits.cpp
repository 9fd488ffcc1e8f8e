// The bullet pass: hits on enemies, walls and the player, kills with their
// explosions and boxes, and the sound of every bullet that ends.
#include <gtest/gtest.h>

#include "fixture.h"
#include "hits.h"

namespace {

// A bullet of the wanted colour at (x, y), flying right. Its two draws
// happen here, before a test seeds the pass.
Bullet bullet_at(float x, float y, bool white = true)
{
    // Tries seeds 1, 2, 3 and so on until the constructor's draw gives the wanted colour. Each try
    // reseeds rand(), so a test that predicts draws has to seed again after its last call to this.
    for (unsigned seed = 1;; ++seed) {
        srand(seed);
        Bullet b(x, y, 64.0f);
        if (b.getColour() == white)
            return b;
    }
}

// Bullets stand still at slow factor 0, so they are tested where they are put.
void still_world()
{
    // Both calls come before slow_factor is set, so the zero is the last word on bullet speed.
    // Tests call this again for each case, which gives every case empty lists and full health.
    reset_world();
    open_arena();
    slow_factor = 0.0f;
}

// Wears a new enemy down through hit(), so it can only lower the count: a value above the kind's
// starting hit points returns the enemy unharmed. With 1 left, the next bullet kills.
Enemy enemy_with_hit_points(int kind, float x, float y, int hit_points)
{
    Enemy e(kind, x, y, 0.0f);
    while (e.getHitPoints() > hit_points)
        e.hit();
    return e;
}

}  // namespace

// The reach is strict: a bullet exactly 5.0 away misses and one 4.9 away hits. All positions are
// on open floor, so a bullet that misses stays in its list and makes no sound.
TEST(BulletHits, ReachIsUnderFivePixels)
{
    struct Case {
        float dx;
        bool hit;
    };
    const Case cases[] = {{5.0f, false}, {4.9f, true}};
    for (const Case& c : cases) {
        // A player bullet against an enemy.
        still_world();
        SoundRecorder sounds;
        enemies.push_back(Enemy(ENEMY_WANDERER, 40.0f, 40.0f, 0.0f));
        player_bullets.push_back(bullet_at(40.0f + c.dx, 40.0f));
        update_bullets(nullptr);
        EXPECT_EQ(enemies.front().getHitPoints(), c.hit ? 9 : 10) << c.dx;
        EXPECT_EQ(player_bullets.size(), c.hit ? 0u : 1u);
        EXPECT_EQ(sounds.calls.size(), c.hit ? 1u : 0u);

        // An enemy bullet against the player.
        still_world();
        // A second recorder keeps the count for the player half apart from the enemy half, so a
        // hit here gives 1 call and not 2.
        SoundRecorder player_sounds;
        player_x = 60.0f;
        player_y = 60.0f;
        enemy_bullets.push_back(bullet_at(60.0f, 60.0f - c.dx));
        update_bullets(nullptr);
        EXPECT_EQ(player_health, c.hit ? 98.0f : 100.0f) << c.dx;
        EXPECT_EQ(shake_timer, c.hit ? 100 : 0);
        EXPECT_EQ(enemy_bullets.size(), c.hit ? 0u : 1u);
        EXPECT_EQ(player_sounds.calls.size(), c.hit ? 1u : 0u);
    }
}

TEST(BulletHits, AreTestedWhereTheBulletEndsItsMove)
{
    // No still_world() here, because the bullets have to move. At 5.5 the first one is out of
    // reach, and after its step it is 4.25 to 4.75 away, so it hits only if the move comes before
    // the test.
    reset_world();
    open_arena();
    enemies.push_back(Enemy(ENEMY_WANDERER, 40.0f, 40.0f, 0.0f));
    player_bullets.push_back(bullet_at(34.5f, 40.0f));  // 5.5 away, then 0.75 to 1.25 nearer
    // The list gets a copy with the same drawn speed, so one update() of this local bullet
    // predicts where the listed one must be after exactly one move.
    Bullet far = bullet_at(80.0f, 80.0f);
    player_bullets.push_back(far);
    update_bullets(nullptr);

    EXPECT_EQ(enemies.front().getHitPoints(), 9);
    ASSERT_EQ(player_bullets.size(), 1u);
    far.update();
    EXPECT_EQ(player_bullets.front().getX(), far.getX());
    EXPECT_EQ(player_bullets.front().getY(), far.getY());
}

TEST(BulletHits, OnlyTheFirstEnemyInTheListIsHit)
{
    still_world();
    // The nearer enemy is second in the list and is spared.
    enemies.push_back(Enemy(ENEMY_WANDERER, 43.5f, 40.0f, 0.0f));
    // The bullet is right on this enemy and 2.5 from the first one, so both are in reach. List
    // order decides, and the bullet is used up on the first match.
    enemies.push_back(Enemy(ENEMY_WANDERER, 41.0f, 40.0f, 0.0f));
    player_bullets.push_back(bullet_at(41.0f, 40.0f));
    update_bullets(nullptr);
    EXPECT_EQ(enemies.front().getHitPoints(), 9);
    EXPECT_EQ(enemies.back().getHitPoints(), 10);
    EXPECT_EQ(explosions.size(), 1u);
}

TEST(BulletHits, KillMakesSmallThenLargeExplosionThenABoxForWanderers)
{
    struct Case {
        int kind;
        bool white;
    };
    const Case cases[] = {
        {ENEMY_WANDERER, true},
        {ENEMY_WANDERER, false},
        {ENEMY_SHOOTER, true},
        {ENEMY_CHASER, false},
    };
    for (const Case& c : cases) {
        still_world();
        SoundRecorder sounds;
        TestSample boom;
        // Starting values that the kill must change or leave alone: the flash jumps from 10 to
        // 255, while crates_left stays 3 even when a wanderer drops its box.
        flash_alpha = 10.0f;
        crates_left = 3;
        enemies.push_back(enemy_with_hit_points(c.kind, 40.0f, 40.0f, 1));
        // Set off from the enemy by (2, 1), which is about 2.24 away, so the explosion at the
        // bullet can be told from the one at the enemy.
        player_bullets.push_back(bullet_at(42.0f, 41.0f, c.white));
        // Seeds after bullet_at(), which would otherwise replace the seed. The second number is
        // there to show that the pass draws only once.
        const std::vector<int> seq = rand_sequence(31, 2);
        update_bullets(boom);

        EXPECT_TRUE(enemies.empty());
        EXPECT_TRUE(player_bullets.empty());
        EXPECT_EQ(flash_alpha, 255.0f);
        EXPECT_EQ(crates_left, 3);

        // The small explosion is stored first and takes the bullet's position and colour. The
        // large one follows at the enemy with the opposite colour, so a white bullet leaves a
        // large explosion that is not white.
        ASSERT_EQ(explosions.size(), 2u);
        const Explosion& small = explosions.front();
        EXPECT_EQ(small.getX(), 42.0f);
        EXPECT_EQ(small.getY(), 41.0f);
        EXPECT_EQ(small.getColour(), c.white);
        EXPECT_FALSE(small.isLarge());
        const Explosion& large = explosions.back();
        EXPECT_EQ(large.getX(), 40.0f);
        EXPECT_EQ(large.getY(), 40.0f);
        EXPECT_EQ(large.getColour(), !c.white);
        EXPECT_TRUE(large.isLarge());

        ASSERT_EQ(crates.size(), c.kind == ENEMY_WANDERER ? 1u : 0u) << c.kind;
        if (!crates.empty()) {
            EXPECT_EQ(crates.front().getX(), 40.0f);
            EXPECT_EQ(crates.front().getY(), 40.0f);
        }

        ASSERT_EQ(sounds.calls.size(), 1u);
        EXPECT_EQ(sounds.calls[0].sample, boom.spl);
        EXPECT_EQ(sounds.calls[0].volume, 192);
        EXPECT_EQ(sounds.calls[0].pan, 128);
        // The one draw picks the pitch, from 1000 to 1099. Since the next rand() is seq[1], the
        // explosions and the box take no draws of their own.
        EXPECT_EQ(sounds.calls[0].frequency, 1000 + seq[0] % 100);
        EXPECT_EQ(rand(), seq[1]);
    }
}

// Both bullets are 1 pixel from the enemy. The first removes it during the pass, so the second
// finds nothing to hit, and the two explosions both belong to the single kill.
TEST(BulletHits, AKilledEnemyIsGoneForTheNextBullet)
{
    still_world();
    SoundRecorder sounds;
    enemies.push_back(enemy_with_hit_points(ENEMY_WANDERER, 40.0f, 40.0f, 1));
    player_bullets.push_back(bullet_at(41.0f, 40.0f));
    player_bullets.push_back(bullet_at(39.0f, 40.0f));
    update_bullets(nullptr);
    EXPECT_TRUE(enemies.empty());
    ASSERT_EQ(player_bullets.size(), 1u);  // on floor: it flies on
    EXPECT_EQ(player_bullets.front().getX(), 39.0f);
    EXPECT_EQ(sounds.calls.size(), 1u);
    EXPECT_EQ(explosions.size(), 2u);
}

TEST(BulletHits, HitInsideAWallEndsTheBulletOnce)
{
    // Player bullet: enemy hit, no second explosion for the wall.
    still_world();
    SoundRecorder sounds;
    // Tiles are 8 pixels wide, so this cell covers 40 to 47 both ways. The bullet at (41, 42) is
    // inside it and the enemy at x 39 is just outside, 2 pixels away: both endings apply, yet only
    // one may count.
    set_wall(5, 5);
    enemies.push_back(Enemy(ENEMY_WANDERER, 39.0f, 42.0f, 0.0f));
    player_bullets.push_back(bullet_at(41.0f, 42.0f));
    update_bullets(nullptr);
    EXPECT_EQ(enemies.front().getHitPoints(), 9);
    EXPECT_EQ(explosions.size(), 1u);
    EXPECT_EQ(sounds.calls.size(), 1u);
    EXPECT_TRUE(player_bullets.empty());

    // Enemy bullet: player hit inside a wall cell.
    still_world();
    SoundRecorder player_sounds;
    set_wall(5, 5);
    player_x = 42.0f;
    player_y = 39.0f;
    enemy_bullets.push_back(bullet_at(42.0f, 41.0f));
    update_bullets(nullptr);
    EXPECT_EQ(player_health, 98.0f);
    EXPECT_EQ(shake_timer, 100);
    EXPECT_EQ(explosions.size(), 1u);
    EXPECT_EQ(player_sounds.calls.size(), 1u);
    EXPECT_TRUE(enemy_bullets.empty());
}

TEST(BulletHits, WallsEndBulletsOfBothSides)
{
    still_world();
    SoundRecorder sounds;
    // A value other than 0 or 100 shows that a bullet ending in a wall neither starts nor clears
    // the hurt timer.
    shake_timer = 7;
    player_bullets.push_back(bullet_at(3.0f, 50.0f, true));    // in the left border
    enemy_bullets.push_back(bullet_at(100.0f, 117.0f, false));  // in the bottom border
    update_bullets(nullptr);

    EXPECT_TRUE(player_bullets.empty());
    EXPECT_TRUE(enemy_bullets.empty());
    EXPECT_EQ(sounds.calls.size(), 2u);
    EXPECT_EQ(player_health, 100.0f);
    EXPECT_EQ(shake_timer, 7);
    // Player bullets are handled before enemy bullets, so the explosion in the left border comes
    // first. Each keeps the colour of its own bullet.
    ASSERT_EQ(explosions.size(), 2u);
    EXPECT_EQ(explosions.front().getX(), 3.0f);
    EXPECT_TRUE(explosions.front().getColour());
    EXPECT_FALSE(explosions.front().isLarge());
    EXPECT_EQ(explosions.back().getY(), 117.0f);
    EXPECT_FALSE(explosions.back().getColour());
}

TEST(BulletHits, EnemyBulletsDamageTwoEachAndShakeStaysAHundred)
{
    struct Case {
        int bullets;
        float before, after;
    };
    // Health is not held at 0 here: 1 - 2 gives -1. Two bullets take 4 from 100, but the timer is
    // set to 100 each time and not added up to 200.
    const Case cases[] = {{1, 1.0f, -1.0f}, {2, 100.0f, 96.0f}};
    for (const Case& c : cases) {
        still_world();
        SoundRecorder sounds;
        player_x = 60.0f;
        player_y = 60.0f;
        player_health = c.before;
        shake_timer = 40;
        for (int n = 0; n < c.bullets; ++n)
            enemy_bullets.push_back(bullet_at(60.0f + n, 61.0f));
        update_bullets(nullptr);
        EXPECT_EQ(player_health, c.after);
        EXPECT_EQ(shake_timer, 100);
        EXPECT_EQ(sounds.calls.size(), static_cast<size_t>(c.bullets));
        EXPECT_EQ(explosions.size(), static_cast<size_t>(c.bullets));
    }
}

TEST(BulletHits, OneDrawPerEndedBulletInTheOrderTheyEnd)
{
    still_world();
    SoundRecorder sounds;
    player_x = 100.0f;
    player_y = 60.0f;
    enemies.push_back(Enemy(ENEMY_CHASER, 40.0f, 40.0f, 0.0f));
    player_bullets.push_back(bullet_at(3.0f, 30.0f));    // wall
    player_bullets.push_back(bullet_at(80.0f, 30.0f));   // stays
    player_bullets.push_back(bullet_at(41.0f, 40.0f));   // enemy
    enemy_bullets.push_back(bullet_at(120.0f, 30.0f));   // stays
    enemy_bullets.push_back(bullet_at(101.0f, 60.0f));   // player
    // One number for each of the three bullets that end, and a fourth to show that the two still
    // flying draw nothing. Endings run through the player's list first, then the enemies' list.
    const std::vector<int> seq = rand_sequence(1234, 4);
    update_bullets(nullptr);

    ASSERT_EQ(sounds.calls.size(), 3u);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(sounds.calls[n].frequency, 1000 + seq[n] % 100) << n;
    EXPECT_EQ(rand(), seq[3]);

    ASSERT_EQ(explosions.size(), 3u);
    auto e = explosions.begin();
    EXPECT_EQ((e++)->getX(), 3.0f);
    EXPECT_EQ((e++)->getX(), 41.0f);
    EXPECT_EQ(e->getX(), 101.0f);
    ASSERT_EQ(player_bullets.size(), 1u);
    EXPECT_EQ(player_bullets.front().getX(), 80.0f);
    ASSERT_EQ(enemy_bullets.size(), 1u);
    EXPECT_EQ(enemy_bullets.front().getX(), 120.0f);
}

TEST(BulletHits, EmptyListsChangeNothingAndDrawNothing)
{
    reset_world();
    open_arena();
    SoundRecorder sounds;
    enemies.push_back(Enemy(ENEMY_WANDERER, 40.0f, 40.0f, 0.0f));
    // With no bullets the pass must leave rand() untouched, so the first number of the sequence is
    // still the next one drawn, even with an enemy present.
    const std::vector<int> seq = rand_sequence(99, 1);
    update_bullets(nullptr);
    EXPECT_EQ(rand(), seq[0]);
    EXPECT_TRUE(sounds.calls.empty());
    EXPECT_TRUE(explosions.empty());
    EXPECT_EQ(enemies.front().getHitPoints(), 10);
    EXPECT_EQ(player_health, 100.0f);
    EXPECT_EQ(flash_alpha, 0.0f);
}
