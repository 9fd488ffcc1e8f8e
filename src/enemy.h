// Wanderers, shooters and chasers.
#pragma once

struct BITMAP;

enum EnemyKind {
    ENEMY_WANDERER = 0,
    ENEMY_SHOOTER = 1,
    ENEMY_CHASER = 2,
};

class Enemy {
public:
    // Places the enemy on a random free tile at once.
    explicit Enemy(int kind);
    // Puts an enemy at a known spot without drawing random numbers: for
    // tests and replays that build a scene by hand.
    Enemy(int kind, float x, float y, float angle);

    void place();
    void update();
    void move(float step, bool turn);
    void draw(BITMAP* dest, BITMAP* sprite) const;
    void hit() { --hit_points; }

    float getX() const { return x; }
    float getY() const { return y; }
    float getAngle() const { return angle; }
    int getKind() const { return kind; }
    int getHitPoints() const { return hit_points; }
    bool isDead() const { return hit_points <= 0; }
    // False when no tile was free for it: such an enemy is never added.
    bool isPlaced() const { return placed; }

private:
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    int kind;
    int hit_points = 0;
    bool placed = false;
};

// Whether any enemy but left_out (compared by address; may be null)
// overlaps the circle.
bool hits_enemy(float x, float y, float radius, const Enemy* left_out);
