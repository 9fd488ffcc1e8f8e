// The growing disc and ring of a bullet hit (small) or a kill (large).
#pragma once

struct BITMAP;

class Explosion {
public:
    Explosion(float x, float y, bool colour, bool large);

    void update();
    void draw(BITMAP* bmp) const;

    bool isDone() const { return done; }
    float getX() const { return x; }
    float getY() const { return y; }
    float getRadius() const { return radius; }
    bool getColour() const { return colour; }
    bool isLarge() const { return large; }

private:
    float x;
    float y;
    float radius;
    bool colour;  // set: black disc, white ring; clear: the reverse
    bool done;
    bool large;
};
