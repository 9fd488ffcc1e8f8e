/* Preloaded into the game by the tests: loading the datafile waits for a
   signal first, so a test can send one while the "Loading..." frame shows.
   The load itself then runs as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>

typedef void* (*load_fn)(const char*);

void* load_datafile(const char* name)
{
    sigset_t none;
    sigemptyset(&none);
    sigsuspend(&none);  /* returns once a handler has run */
    const load_fn next = (load_fn)dlsym(RTLD_NEXT, "load_datafile");
    return next(name);
}
