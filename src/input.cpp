#include "input.h"

#include <allegro.h>

#include "signals.h"

void (*release_hook)(int scancode) = nullptr;

void wait_for_release(int scancode)
{
    // key[] is volatile: every pass reads the current state. A quit signal
    // ends the wait, so a held key cannot keep the game from quitting.
    while (key[scancode] && !quit_requested()) {
        if (release_hook)
            release_hook(scancode);
    }
}
