// Starting a sample. Every sound of the game goes through here so that
// headless drivers can hear what would have played.
#pragma once

#include <vector>

struct SAMPLE;

struct SoundCall {
    SAMPLE* sample;
    int volume;
    int pan;
    int frequency;
};

// play_sample without looping; a null sample plays nothing.
void play_sound(SAMPLE* sample, int volume, int pan, int frequency);

// When set, every call is also appended here.
extern std::vector<SoundCall>* sound_log;
