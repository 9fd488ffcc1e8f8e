// Plays a script through the headless game and writes what happened: the
// world's digest at every level set-up, level end, game over and quit,
// where the script asks for one, and at the end.
#pragma once

#include <cstdio>
#include <vector>

#include "harness.h"
#include "script.h"

// Returns the number of ticks played.
long long run_script(Harness& h, const std::vector<Statement>& script, std::FILE* out);
