// Plays a script through the headless game and writes what happened: the
// world's digest at every level set-up, level end, game over and quit,
// where the script asks for one, and at the end.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "script.h"

// Pictures asked for by "shot" lines go into the folder shots; with an
// empty one they are skipped. Returns false when one could not be written.
bool run_script(Harness& h, const std::vector<Statement>& script, std::FILE* out,
                const std::string& shots = "");
