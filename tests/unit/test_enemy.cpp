// Enemies: placement on free tiles, movement with wall and enemy blocking,
// the three behaviours, drawing, hits and the overlap test.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "fixture.h"
#include "geometry.h"

namespace {

// Walls everywhere but the listed tiles.
void only_floor(std::initializer_list<std::pair<int, int>> tiles)
{
    for (int k = 0; k < MAP_CELLS; ++k)
        wall_map[k] = 1;
    for (const auto& t : tiles)
        set_wall(t.first, t.second, false);
}

}  // namespace

TEST(EnemyPlacement, DrawsTileThenAngleOverFreeTilesInColumnOrder)
{
    struct Case {
        int kind;
        unsigned seed;
    };
    const Case cases[] = {{ENEMY_WANDERER, 17}, {ENEMY_SHOOTER, 4242}, {ENEMY_CHASER, 9}};
    for (const Case& c : cases) {
        reset_world();
        open_arena();  // 18 columns by 13 rows of floor
        const std::vector<int> seq = rand_sequence(c.seed, 3);
        Enemy e(c.kind);
        const int index = seq[0] % 234;
        ASSERT_TRUE(e.isPlaced());
        EXPECT_EQ(e.getX(), 8.0f * (1 + index / 13));  // a corner, not a centre
        EXPECT_EQ(e.getY(), 8.0f * (1 + index % 13));
        EXPECT_EQ(e.getAngle(), (seq[1] % 2560) / 10.0f);
        EXPECT_EQ(e.getKind(), c.kind);
        EXPECT_EQ(rand(), seq[2]);

        // 10, 9 or 8 hit points, dead from the last one on.
        for (int n = 1; n < 10 - c.kind; ++n)
            e.hit();
        EXPECT_FALSE(e.isDead());
        e.hit();
        EXPECT_TRUE(e.isDead());
        e.hit();
        EXPECT_TRUE(e.isDead());
    }
}

TEST(EnemyPlacement, AnEnemyOnACornerTakesTheFourTilesAroundIt)
{
    // Floor: the four tiles round the corner (48, 48), one tile 12.65 away
    // and one far off. The enemy on the corner leaves the last two.
    bool seen[2] = {false, false};
    for (unsigned seed = 1; seed <= 8; ++seed) {
        reset_world();
        only_floor({{5, 5}, {5, 6}, {6, 5}, {6, 6}, {7, 5}, {12, 9}});
        enemies.push_back(Enemy(ENEMY_CHASER, 48.0f, 48.0f, 0.0f));
        const std::vector<int> seq = rand_sequence(seed, 2);
        Enemy e(ENEMY_WANDERER);
        ASSERT_TRUE(e.isPlaced());
        const bool second = seq[0] % 2 == 1;
        EXPECT_EQ(e.getX(), second ? 96.0f : 56.0f) << "seed " << seed;
        EXPECT_EQ(e.getY(), second ? 72.0f : 40.0f) << "seed " << seed;
        seen[second] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST(EnemyPlacement, NoFreeTileMeansNotPlacedAndNoDraw)
{
    struct Case {
        const char* what;
        bool blocker;  // an enemy on the corner of the one floor tile
        bool all_wall;
    };
    const Case cases[] = {{"all wall", false, true}, {"last tile taken", true, false}};
    for (const Case& c : cases) {
        reset_world();
        if (c.all_wall)
            only_floor({});
        else
            only_floor({{3, 3}});
        if (c.blocker)
            enemies.push_back(Enemy(ENEMY_WANDERER, 24.0f, 24.0f, 0.0f));
        const std::vector<int> seq = rand_sequence(21, 1);
        Enemy e(ENEMY_SHOOTER);
        EXPECT_FALSE(e.isPlaced()) << c.what;
        EXPECT_EQ(rand(), seq[0]) << c.what;
    }
}

TEST(EnemyOverlap, LeavesOutByAddressOnly)
{
    reset_world();
    enemies.push_back(Enemy(ENEMY_WANDERER, 40.0f, 40.0f, 0.0f));
    const Enemy copy = enemies.front();
    const Enemy* in_list = &enemies.front();

    EXPECT_TRUE(hits_enemy(40.0f, 40.0f, 3.0f, nullptr));
    EXPECT_FALSE(hits_enemy(40.0f, 40.0f, 3.0f, in_list));
    EXPECT_TRUE(hits_enemy(40.0f, 40.0f, 3.0f, &copy));  // an equal copy is not the one

    // Strict: centres 8 apart with radii 4 and 4 only touch.
    EXPECT_FALSE(hits_enemy(48.0f, 40.0f, 4.0f, nullptr));
    EXPECT_TRUE(hits_enemy(47.99f, 40.0f, 4.0f, nullptr));

    // A second enemy on the same spot still counts for the first.
    enemies.push_back(Enemy(ENEMY_CHASER, 40.0f, 40.0f, 0.0f));
    EXPECT_TRUE(hits_enemy(40.0f, 40.0f, 3.0f, in_list));
}

TEST(EnemyMove, BlockedAxisIsUndoneAndTheTurnComesOnce)
{
    struct Case {
        const char* what;
        float x, y, angle;
        std::vector<std::pair<int, int>> walls;
        bool x_moves, y_moves, blocked;
    };
    const Case cases[] = {
        {"free", 40.0f, 44.0f, 96.0f, {}, true, true, false},
        {"wall to the right", 39.95f, 44.0f, 64.0f, {{5, 5}}, false, false, true},
        {"slide down the wall", 39.95f, 36.0f, 96.0f, {{5, 4}}, false, true, true},
        {"corner", 39.95f, 39.95f, 96.0f, {{5, 4}, {4, 5}}, false, false, true},
    };
    for (bool turn : {true, false}) {
        for (const Case& c : cases) {
            reset_world();
            open_arena();
            for (const auto& w : c.walls)
                set_wall(w.first, w.second);
            enemies.push_back(Enemy(ENEMY_WANDERER, c.x, c.y, c.angle));
            Enemy& e = enemies.front();  // alone in the list: never blocks itself
            e.move(0.1f, turn);

            EXPECT_EQ(e.getX() != c.x, c.x_moves) << c.what;
            EXPECT_EQ(e.getY() != c.y, c.y_moves) << c.what;
            EXPECT_EQ(e.getAngle(), c.angle + (c.blocked && turn ? 64.0f : 0.0f)) << c.what << " turn " << turn;
        }
    }
}

TEST(EnemyMove, StepIsSlowFactorTimesStepAlongTheAngle)
{
    for (float slow : {1.0f, 0.3f}) {
        reset_world();
        open_arena();
        slow_factor = slow;
        enemies.push_back(Enemy(ENEMY_CHASER, 40.0f, 40.0f, 64.0f));
        enemies.front().move(0.1f, false);
        // Angle 64 points along +x: cosine 1 and sine 0 exactly.
        EXPECT_EQ(enemies.front().getX(), 40.0f + static_cast<float>(1.0 * (slow * 0.1f)));
        EXPECT_EQ(enemies.front().getY(), 40.0f);
    }
}

TEST(EnemyMove, OtherEnemiesBlockUnderSevenPixels)
{
    struct Case {
        const char* what;
        float other_x;  // the other enemy stands at (other_x, 40)
        float angle;    // the mover starts at (47.05, 40)
        bool moves;
    };
    const Case cases[] = {
        {"step ends 6.95 away", 40.0f, 192.0f, false},
        {"step ends 7.15 away", 39.9f, 192.0f, true},
        {"same spot, stepping away", 47.05f, 64.0f, false},
    };
    for (const Case& c : cases) {
        reset_world();
        open_arena();
        enemies.push_back(Enemy(ENEMY_WANDERER, c.other_x, 40.0f, 0.0f));
        enemies.push_back(Enemy(ENEMY_CHASER, 47.05f, 40.0f, c.angle));
        Enemy& mover = enemies.back();
        mover.move(0.1f, false);
        EXPECT_EQ(mover.getX() != 47.05f, c.moves) << c.what;
        EXPECT_EQ(enemies.front().getX(), c.other_x);
    }
}

TEST(EnemyUpdate, WandererTurnsAtRandomThenStepsAndTurnsAgainWhenBlocked)
{
    for (bool wall : {false, true}) {
        reset_world();
        open_arena();
        if (wall)
            set_wall(5, 5);
        enemies.push_back(Enemy(ENEMY_WANDERER, 39.95f, 44.0f, 64.0f));
        Enemy& e = enemies.front();
        const std::vector<int> seq = rand_sequence(77, 2);
        e.update();

        // The random turn lies in [-16, 16): still heading right.
        const float turn = (seq[0] % 32000) / 1000.0f - 16.0f;
        const float turned = 64.0f + turn;
        EXPECT_EQ(e.getAngle(), wall ? turned + 64.0f : turned);
        EXPECT_EQ(e.getX() == 39.95f, wall);
        EXPECT_NE(e.getY(), 44.0f);  // the free axis still moves
        EXPECT_EQ(rand(), seq[1]);   // one draw per tick
    }
}

TEST(EnemyUpdate, WandererTurnSpansMinusSixteenToJustUnderSixteen)
{
    struct Case {
        int remainder;  // of the draw, modulo 32000
        float turn;
    };
    const Case cases[] = {{0, -16.0f}, {16000, 0.0f}, {31999, 15.999f}, {1, -15.999f}};
    for (const Case& c : cases) {
        reset_world();
        open_arena();
        enemies.push_back(Enemy(ENEMY_WANDERER, 80.0f, 60.0f, 10.0f));
        seed_where([&](int v) { return v % 32000 == c.remainder; });
        enemies.front().update();
        EXPECT_FLOAT_EQ(enemies.front().getAngle(), 10.0f + c.turn) << c.remainder;
    }
}

TEST(EnemyUpdate, ChaserFacesThePlayerAndSlidesWithoutTurning)
{
    reset_world();
    open_arena();
    set_wall(5, 5);
    player_x = 70.0f;
    player_y = 60.0f;
    enemies.push_back(Enemy(ENEMY_CHASER, 39.95f, 44.0f, 3.0f));
    Enemy& e = enemies.front();
    const std::vector<int> seq = rand_sequence(5, 1);
    for (int n = 0; n < 3; ++n) {
        const float facing = angle_to(e.getX(), e.getY(), player_x, player_y);
        const float y = e.getY();
        e.update();
        EXPECT_EQ(e.getAngle(), facing);
        EXPECT_EQ(e.getX(), 39.95f);  // pressed against the wall
        EXPECT_GT(e.getY(), y);       // sliding down towards the player
    }
    EXPECT_EQ(rand(), seq[0]);  // chasers draw nothing
}

TEST(EnemyUpdate, ShooterFiresOnceInFourHundredOr1333WhenSlow)
{
    struct Case {
        float slow;
        int multiple_of;  // the draw is a multiple of this and not of the other
        bool fires;
    };
    const Case cases[] = {
        {1.0f, 400, true},
        {1.0f, 1333, false},
        {0.3f, 1333, true},
        {0.3f, 400, false},
    };
    for (const Case& c : cases) {
        reset_world();
        open_arena();
        slow_factor = c.slow;
        player_x = 100.0f;
        player_y = 20.0f;
        enemies.push_back(Enemy(ENEMY_SHOOTER, 40.0f, 80.0f, 0.0f));
        Enemy& e = enemies.front();
        const int other = c.multiple_of == 400 ? 1333 : 400;
        const unsigned seed = seed_where([&](int v) { return v % c.multiple_of == 0 && v % other != 0; });
        const std::vector<int> seq = rand_sequence(seed, 4);
        e.update();

        const float facing = angle_to(40.0f, 80.0f, 100.0f, 20.0f);
        EXPECT_EQ(e.getAngle(), facing);
        EXPECT_EQ(e.getX(), 40.0f);  // shooters never move
        EXPECT_EQ(e.getY(), 80.0f);
        ASSERT_EQ(enemy_bullets.size(), c.fires ? 1u : 0u) << c.slow << " " << c.multiple_of;
        if (c.fires) {
            const Bullet& b = enemy_bullets.front();
            EXPECT_EQ(b.getX(), 40.0f);
            EXPECT_EQ(b.getY(), 80.0f);
            EXPECT_EQ(b.getHeading(), facing - 64.0f);
            EXPECT_EQ(b.getColour(), seq[2] % 2 != 0);  // the bullet's own two draws follow
        }
        EXPECT_EQ(rand(), seq[c.fires ? 3 : 1]);
    }
}

TEST(EnemyDraw, WanderersStayUprightOthersTurn)
{
    // An 8 by 8 sprite whose top row is marked.
    const int body = makecol(0, 0, 200);
    const int mark = makecol(200, 200, 0);
    const int background = makecol(0, 0, 0);
    TestBitmap sprite(8, 8, body);
    hline(sprite, 0, 0, 7, mark);

    for (int kind : {ENEMY_WANDERER, ENEMY_SHOOTER, ENEMY_CHASER}) {
        reset_world();
        TestBitmap bmp(40, 40, background);
        Enemy(kind, 20.7f, 30.2f, 64.0f).draw(bmp, sprite);
        // Covers (16, 26) to (23, 33) whichever way it is turned.
        EXPECT_EQ(getpixel(bmp, 15, 30), background);
        EXPECT_EQ(getpixel(bmp, 24, 30), background);
        EXPECT_EQ(getpixel(bmp, 19, 25), background);
        EXPECT_EQ(getpixel(bmp, 19, 34), background);
        EXPECT_NE(getpixel(bmp, 16, 26), background);
        EXPECT_NE(getpixel(bmp, 23, 33), background);
        if (kind == ENEMY_WANDERER) {
            EXPECT_EQ(getpixel(bmp, 19, 26), mark);
            EXPECT_EQ(getpixel(bmp, 23, 30), body);
        } else {
            // A quarter turn clockwise brings the top row to the right side.
            EXPECT_EQ(getpixel(bmp, 19, 26), body) << kind;
            EXPECT_EQ(getpixel(bmp, 23, 30), mark) << kind;
        }
    }
}
