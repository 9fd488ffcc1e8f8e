/*
 * Starts one-shot samples and can log each request.
 */
#include "sound.h"

#include <allegro.h>

std::vector<SoundCall>* sound_log = nullptr;

void play_sound(SAMPLE* sample, int volume, int pan, int frequency)
{
    // Logged before the null test, so a missing sample is still recorded.
    if (sound_log)
        sound_log->push_back({sample, volume, pan, frequency});
    if (sample)
        play_sample(sample, volume, pan, frequency, 0);
}
