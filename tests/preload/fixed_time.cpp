// Starts the clock that time() reads at a chosen second. Loaded with
// LD_PRELOAD, it answers time() with $ZANDREL_TIME plus the whole seconds
// since the program first asked, so a program that seeds rand() with
// time(nullptr) at start gets that seed, and later readings still move on
// as a clock should. Without the variable, time() tells the real time.
#include <cstdlib>
#include <ctime>

namespace {

timespec now(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return t;
}

std::time_t seconds_since_first_call()
{
    static const timespec first = now(CLOCK_MONOTONIC);
    const timespec t = now(CLOCK_MONOTONIC);
    return t.tv_sec - first.tv_sec - (t.tv_nsec < first.tv_nsec ? 1 : 0);
}

}  // namespace

extern "C" std::time_t time(std::time_t* tloc)
{
    const char* start = std::getenv("ZANDREL_TIME");
    const std::time_t t = start && *start ? static_cast<std::time_t>(std::strtoll(start, nullptr, 10)) +
                                                seconds_since_first_call()
                                          : now(CLOCK_REALTIME).tv_sec;
    if (tloc)
        *tloc = t;
    return t;
}
