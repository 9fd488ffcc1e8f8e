#pragma once
// True when the datafile `name` (e.g. "#") is whole and every object in it
// is one that load_datafile can load without crashing.
bool datafile_is_whole(const char* name);
