// The monkey let loose on every level: the game's own level set-up is
// entered for each level in turn, round after round, with keyboard and
// mouse aiming taking turns, and the monkey plays on from there wherever
// the game leads (pause, game over, the title, the next level). A game
// started from the title begins at level 0; every other such game has its
// level set-up made for the segment's level instead, so the crowded levels
// get their share of play. A quit is followed by a new start at the title.
#pragma once

#include <cstdint>
#include <cstdio>

#include "harness.h"

struct SoakOptions {
    long long ticks = 200000;  // at least this many in all
    int rounds = 2;            // passes over the levels
    int first_level = 0;
    int last_level = 25;
    std::uint64_t monkey_seed = 1;
    // Play that has killed or collected nothing for this many ticks since
    // the last level set-up, kill or box is given a fresh set-up of the
    // same level.
    int stuck_ticks = 6000;
};

// Plays the soak and writes its summary. Returns 0 when every invariant
// held and the run covered what it should (every level, deaths, finished
// levels, kills, boxes, both shots, pauses, both powers, both aiming
// modes), else 1 with what went wrong.
int run_soak(Harness& h, const SoakOptions& opt, std::FILE* out);
