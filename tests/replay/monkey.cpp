#include "monkey.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>

#include "geometry.h"
#include "world.h"

namespace {

struct Target {
    bool found = false;
    bool box = false;
    float x = 0.0f;
    float y = 0.0f;
    float dist = 0.0f;
};

// The nearest box; else the nearest wanderer, since its box is what ends
// the level; else the nearest enemy of any kind.
Target pick_target()
{
    Target t;
    auto consider = [&t](float x, float y, bool box) {
        const float d = distance(player_x, player_y, x, y);
        if (!t.found || d < t.dist)
            t = Target{true, box, x, y, d};
    };
    for (const Crate& c : crates)
        consider(c.getX(), c.getY(), true);
    if (t.found)
        return t;
    for (const Enemy& e : enemies)
        if (e.getKind() == ENEMY_WANDERER)
            consider(e.getX(), e.getY(), false);
    if (t.found)
        return t;
    for (const Enemy& e : enemies)
        consider(e.getX(), e.getY(), false);
    return t;
}

// The turn from one facing to another, in -128 to 128.
float turn_between(float from, float to)
{
    float d = std::fmod(to - from, 256.0f);
    if (d > 128.0f)
        d -= 256.0f;
    if (d < -128.0f)
        d += 256.0f;
    return d;
}

}  // namespace

Monkey::Monkey(std::uint64_t seed) : state_(seed)
{
    current_.mouse_x = 320;
    current_.mouse_y = 240;
}

// splitmix64: small, fast, and good enough to choose keys.
std::uint32_t Monkey::below(std::uint32_t n)
{
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<std::uint32_t>(z % n);
}

bool Monkey::chance(std::uint32_t in)
{
    return below(in) == 0;
}

bool Monkey::percent(std::uint32_t p)
{
    return below(100) < p;
}

const Input& Monkey::next(const Screen& s)
{
    if (s.game_state == STATE_PLAYING && --spell_ <= 0) {
        seeking_ = percent(70);
        spell_ = seeking_ ? 100 + static_cast<int>(below(700)) : 50 + static_cast<int>(below(350));
    }
    // Seeking steers by the facing, which changes every tick.
    if (--hold_ <= 0 || (seeking_ && s.game_state == STATE_PLAYING && hold_ > 3)) {
        choose(s);
    }
    return current_;
}

void Monkey::choose(const Screen& s)
{
    const int mouse_x = current_.mouse_x;
    const int mouse_y = current_.mouse_y;
    current_ = Input{};
    current_.mouse_x = mouse_x;
    current_.mouse_y = mouse_y;
    hold_ = 1 + static_cast<int>(below(12));

    switch (s.game_state) {
    case STATE_TITLE:
        if (percent(60))
            press(KEY_ENTER);
        if (chance(3000))
            press(KEY_ESC);
        break;
    case STATE_MENU:
        // Mostly onto "Play"; now and then the instructions or "Quit".
        // A choice with neither key lets go, so the next is a new press.
        if (s.menu_selection == 0 ? percent(60) : percent(6))
            press(KEY_ENTER);
        else if (percent(50))
            press(KEY_RSHIFT);
        if (chance(3000))
            press(KEY_ESC);
        break;
    case STATE_INSTRUCTIONS:
        // Escape does nothing here; alone, so that it is up again before
        // the menu that Enter leads to could see it.
        if (percent(40))
            press(KEY_ENTER);
        else if (percent(10))
            press(KEY_ESC);
        break;
    case STATE_LEVEL_INTRO:
        if (percent(25))
            press(KEY_ENTER);
        if (chance(3000))
            press(KEY_ESC);
        break;
    case STATE_PAUSED:
        // Resume and both powers are chosen freely; "Quit" only rarely.
        if (s.menu_selection == 3 ? percent(2) : percent(35))
            press(KEY_ENTER);
        else if (percent(55))
            press(KEY_RSHIFT);
        if (chance(3000))
            press(KEY_ESC);
        break;
    case STATE_GAME_OVER:
        if (percent(50))
            press(KEY_ENTER);
        break;
    case STATE_PLAYING:
        choose_play();
        break;
    default:
        break;
    }
}

void Monkey::choose_play()
{
    if (seeking_)
        seek();
    else
        wild();

    if (chance(400))
        press(KEY_ENTER);  // pause
    if (chance(20000))
        press(KEY_ESC);
    // In mouse mode these switch a power on while the meter has something.
    if (use_mouse && chance(60))
        press(percent(50) ? KEY_LSHIFT : KEY_LCONTROL);
}

void Monkey::wild()
{
    if (percent(5)) {
        // Anything the game reads but Enter and Escape, at random.
        for (int k : {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_SPACE, KEY_LCONTROL, KEY_LSHIFT, KEY_RSHIFT,
                      KEY_W, KEY_S})
            current_.keys[k] = percent(50);
        current_.mouse_b = static_cast<int>(below(8));
        current_.mouse_x = static_cast<int>(below(640));
        current_.mouse_y = static_cast<int>(below(480));
        return;
    }
    if (percent(40))
        press(use_mouse ? KEY_W : KEY_UP);
    else if (percent(20))
        press(use_mouse ? KEY_S : KEY_DOWN);
    if (!use_mouse) {
        if (percent(25))
            press(KEY_LEFT);
        else if (percent(33))
            press(KEY_RIGHT);
        if (percent(30))
            press(KEY_SPACE);
        if (percent(12))
            press(KEY_LCONTROL);
    } else {
        if (percent(60)) {
            current_.mouse_x = std::clamp(current_.mouse_x + static_cast<int>(below(161)) - 80, 0, 639);
            current_.mouse_y = std::clamp(current_.mouse_y + static_cast<int>(below(121)) - 60, 0, 479);
        }
        if (percent(30))
            current_.mouse_b |= 1;
        if (percent(12))
            current_.mouse_b |= 2;
    }
}

void Monkey::seek()
{
    hold_ = 1 + static_cast<int>(below(3));
    const Target t = pick_target();
    if (!t.found)
        return;
    const float wanted = angle_to(player_x, player_y, t.x, t.y);
    const float turn = turn_between(player_angle, wanted);
    // Boxes are walked onto; enemies are shot from a little way off.
    const bool walk = t.box || t.dist > 40.0f;

    if (use_mouse) {
        // The crosshair's centre lands on the target.
        current_.mouse_x = std::clamp(static_cast<int>(t.x * 4.0f) - 16, 0, 639);
        current_.mouse_y = std::clamp(static_cast<int>(t.y * 4.0f) - 16, 0, 479);
        if (walk)
            press(KEY_W);
        if (!t.box)
            current_.mouse_b = percent(75) ? 1 : 2;
        return;
    }
    if (turn > 3.0f)
        press(KEY_RIGHT);
    else if (turn < -3.0f)
        press(KEY_LEFT);
    if (walk && std::fabs(turn) < 24.0f)
        press(KEY_UP);
    if (!t.box && std::fabs(turn) < 8.0f)
        press(percent(75) ? KEY_SPACE : KEY_LCONTROL);
}
