// Signals that ask the game to end. SIGINT, SIGTERM and SIGHUP are only
// recorded when they arrive; the loop and the key-release waits look at the
// record, so the game ends through its own quit path and then by the signal.
#pragma once

// Replaces the handlers that allegro_init installs: those shut the library
// down from inside the handler, which aborts or waits for ever on the X
// lock when the main thread holds it. Call right after allegro_init.
void catch_quit_signals();

// True once one of the three signals has arrived.
bool quit_requested();

// Called after the release at quit. If a signal asked to quit, shuts the
// library down and ends the process by that same signal, so the sender
// (a shell, a service manager) sees how it ended. Else returns.
void end_by_quit_signal();
