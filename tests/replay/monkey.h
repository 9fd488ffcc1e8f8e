// A random player for soaking: keys, buttons and the pointer change every
// few ticks. It looks at the screen it is on, so that it mostly gets into
// play and stays there: it presses Enter through the title, menus and
// intros, works the pause menu (toggling both powers), rarely presses
// Escape, and in play alternates wild spells of random input with spells
// of seeking: turning towards and shooting the nearest enemy, walking onto
// boxes. Its numbers come from a generator of its own, never from rand(),
// so it adds no draws to the game's sequence.
#pragma once

#include <cstdint>

#include "harness.h"

class Monkey {
public:
    explicit Monkey(std::uint64_t seed);

    // The input for the next tick.
    const Input& next(const Screen& s);

private:
    std::uint32_t below(std::uint32_t n);  // 0 to n - 1
    bool chance(std::uint32_t in);         // one chance in `in`
    bool percent(std::uint32_t p);

    void choose(const Screen& s);
    void choose_play();
    void wild();
    void seek();
    void press(int scancode) { current_.keys[scancode] = true; }

    std::uint64_t state_;
    Input current_;
    int hold_ = 0;         // ticks until the next choice
    int spell_ = 0;        // play ticks left in the current spell
    bool seeking_ = false;
};
