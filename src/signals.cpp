#include "signals.h"

#include <allegro.h>

#include <csignal>
#include <initializer_list>

namespace {

// The library's own threads block these signals, so the handler always
// runs on the main thread, between two of its steps.
volatile std::sig_atomic_t quit_signal = 0;

void record_quit(int sig)
{
    quit_signal = sig;
}

}  // namespace

void catch_quit_signals()
{
    struct sigaction sa = {};
    sa.sa_handler = record_quit;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
    // SIGQUIT asks for a core dump of the game as it is, not a tidy end:
    // its default action does that, with nothing run inside a handler.
    std::signal(SIGQUIT, SIG_DFL);
}

bool quit_requested()
{
    return quit_signal != 0;
}

void end_by_quit_signal()
{
    const int sig = quit_signal;
    if (sig == 0)
        return;
    allegro_exit();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}
