// Whether the library can read a datafile, asked without risking the game.
#pragma once

// True when load_datafile(name) (e.g. "#") gives a datafile. The library's
// loader crashes or hangs on some damaged files instead of failing, so it
// is tried first in a child process, with a time and a memory limit; a
// crash, a hang or a null result there means unreadable. False as well
// when a quit signal came meanwhile: the check is then given up.
bool datafile_is_readable(const char* name);
