// One projectile, for the player's pellets and the shooters' shots alike.
#pragma once

struct BITMAP;

class Bullet {
public:
    // angle is the firing direction (0 up); draws speed, then colour.
    Bullet(float x, float y, float angle);

    void randomise();
    void update();
    void draw(BITMAP* bmp) const;

    float getX() const { return x; }
    float getY() const { return y; }
    bool getColour() const { return colour; }
    float getHeading() const { return heading; }
    float getSpeed() const { return speed; }

private:
    bool colour;    // set: white, clear: black
    float x;
    float y;
    float heading;  // firing angle minus 64, so cos/sin give the direction
    float speed;    // pixels per tick at full speed
};
