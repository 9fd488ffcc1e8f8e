// Waiting for a key to come up again, so the next state never sees the
// same press.
#pragma once

// Spins, re-reading the library's key array, until key[scancode] is up
// or a quit signal arrives.
void wait_for_release(int scancode);

// Headless drivers have no input thread to release keys; they install a
// hook that the wait calls on every pass.
extern void (*release_hook)(int scancode);
