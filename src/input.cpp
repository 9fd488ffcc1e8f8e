#include "input.h"

#include <allegro.h>

void (*release_hook)(int scancode) = nullptr;

void wait_for_release(int scancode)
{
    // key[] is volatile: every pass reads the current state.
    while (key[scancode]) {
        if (release_hook)
            release_hook(scancode);
    }
}
