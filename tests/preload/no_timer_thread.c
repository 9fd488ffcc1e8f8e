/* Preloaded into the game by the tests: the library's timer thread cannot
   start, as under a thread limit. Every other thread starts as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <pthread.h>
#include <string.h>

typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

static int called_from(const char* name)
{
    void* frames[32];
    const int n = backtrace(frames, 32);
    for (int i = 0; i < n; ++i) {
        Dl_info info;
        if (dladdr(frames[i], &info) && info.dli_sname && strcmp(info.dli_sname, name) == 0)
            return 1;
    }
    return 0;
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    if (called_from("install_timer"))
        return EAGAIN;
    const create_fn next = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
    return next(thread, attr, start, arg);
}
