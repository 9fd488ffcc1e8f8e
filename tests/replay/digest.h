// A plain-text picture of the whole world, for comparing two runs: the
// screen values, the player, the powers and effects, and every entity.
#pragma once

#include <string>

#include "harness.h"
#include "loop.h"

const char* state_name(GameState state);

// Several lines, each ending in a newline. Floats are printed so that
// they read back as the same float.
std::string world_digest(const Screen& s);

// The wall map, one text row per map row: '#' wall, '.' floor.
std::string arena_picture();

// The counts of a run, one "name value" pair per line; the per-level counts
// for levels first to last.
std::string tally_summary(const Tally& t, int first, int last);
