/* Preloaded into the game by the tests: time() starts at a chosen second.
   It answers with $ZANDREL_TIME plus the whole seconds since the program
   first asked, so a program that seeds rand() with time(NULL) at start
   gets that seed, and later readings still move on as a clock should.
   Without the variable, time() tells the real time. */
#define _GNU_SOURCE
#include <stdlib.h>
#include <time.h>

static struct timespec now(clockid_t clock)
{
    struct timespec t;
    clock_gettime(clock, &t);
    return t;
}

static time_t seconds_since_first_call(void)
{
    static struct timespec first;
    static int started;
    if (!started) {
        first = now(CLOCK_MONOTONIC);
        started = 1;
    }
    const struct timespec t = now(CLOCK_MONOTONIC);
    return t.tv_sec - first.tv_sec - (t.tv_nsec < first.tv_nsec ? 1 : 0);
}

time_t time(time_t* tloc)
{
    const char* start = getenv("ZANDREL_TIME");
    const time_t t = start && *start ? (time_t)strtoll(start, NULL, 10) + seconds_since_first_call()
                                     : now(CLOCK_REALTIME).tv_sec;
    if (tloc)
        *tloc = t;
    return t;
}
