// A box of goods, left where a wanderer died, and the pass that picks
// boxes up.
#pragma once

struct BITMAP;
struct SAMPLE;

class Crate {
public:
    Crate(float x, float y) : x(x), y(y) {}

    void draw(BITMAP* bmp, BITMAP* sprite) const;

    float getX() const { return x; }
    float getY() const { return y; }

private:
    float x;
    float y;
};

// Collects every box within the player's reach.
void update_crates(SAMPLE* drop);
