#include "datacheck.h"

#include <allegro.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <thread>

#include "signals.h"

namespace {

using namespace std::chrono_literals;

// Hundreds of times what the game's own datafile takes on a busy machine;
// a loader stuck in a loop on a damaged file takes for ever.
constexpr auto TIME_LIMIT = 3s;
constexpr auto POLL = 5ms;

// Memory the trial load may map on top of what the process maps already:
// ample for any set of pictures and sounds, while a file that asks for
// huge bitmaps or samples fails there instead of filling the machine.
// Counted from the present size, not from zero, because the sanitizer
// build reserves terabytes of address space up front.
constexpr rlim_t MEMORY_LIMIT = rlim_t(1) << 30;

constexpr int READABLE = 0;  // the child's exit status when it loaded

rlim_t mapped_now()
{
    unsigned long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

// The library reads a sample's frames without noticing that the file holds
// fewer, and sizes an 8-bit sample's buffer in an int: a sample whose header
// claims more than its chunk holds comes back with a buffer that can be
// shorter than its length, and playing it would crash the mixer.
bool samples_whole(const DATAFILE* data)
{
    for (; data->type != DAT_END; ++data) {
        if (data->type == DAT_FILE && !samples_whole(static_cast<const DATAFILE*>(data->dat)))
            return false;
        if (data->type != DAT_SAMPLE)
            continue;
        const SAMPLE* s = static_cast<const SAMPLE*>(data->dat);
        const long frame = (s->bits == 8 ? 1 : 2) * (s->stereo ? 2 : 1);
        const long header = 8;  // bits, frequency, length
        if (data->size < header || s->len > static_cast<unsigned long>((data->size - header) / frame))
            return false;
    }
    return true;
}

// The child: load, and tell only whether it worked. It shares the game's
// display connection and library state, so it never returns into the game
// and never runs exit handlers.
[[noreturn]] void try_load(const char* name, pid_t game, rlim_t memory)
{
    // The library's own handlers would shut it down from inside the child,
    // over the game's display connection: let any signal simply end it.
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(sig, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    // It goes when the game goes, however the game ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != game)
        _exit(1);

    // A crash here is an answer, not a fault of the game: no core file, and
    // what a failing load prints (the C library's or the sanitizer's
    // complaint about the library's own fault) is not the game's to show.
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere >= 0) {
        dup2(nowhere, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
    }
    const rlimit as = {memory, memory};
    setrlimit(RLIMIT_AS, &as);

    DATAFILE* data = load_datafile(name);
    if (!data || !samples_whole(data))
        _exit(1);
    // Released as the game releases it at quit: a loader that damaged the
    // heap is mostly caught here.
    unload_datafile(data);
    _exit(READABLE);
}

enum class Answer { READABLE, UNREADABLE, TOO_SLOW, GIVEN_UP };

Answer answer(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == READABLE ? Answer::READABLE : Answer::UNREADABLE;
}

void stop(pid_t child)
{
    kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// Waits for the child's answer; a child that takes too long is killed, and
// so is one whose answer no longer matters because the game is quitting.
Answer wait_for(pid_t child)
{
    const auto deadline = std::chrono::steady_clock::now() + TIME_LIMIT;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return answer(status);
        if (done < 0 && errno != EINTR)
            return Answer::UNREADABLE;
        if (quit_requested()) {
            stop(child);
            return Answer::GIVEN_UP;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            stop(child);
            return Answer::TOO_SLOW;
        }
        std::this_thread::sleep_for(POLL);
    }
}

Answer try_once(const char* name)
{
    const pid_t game = getpid();
    const rlim_t memory = mapped_now() + MEMORY_LIMIT;
    const pid_t child = fork();
    if (child < 0)
        return Answer::UNREADABLE;  // no way to try it safely
    if (child == 0)
        try_load(name, game, memory);
    return wait_for(child);
}

}  // namespace

bool datafile_is_readable(const char* name)
{
    // A child that takes too long gets one more try. Besides a loader stuck
    // on a damaged file it may be a child stuck on a lock that another
    // thread held when it was forked: the sanitizer build's allocator is not
    // safe across fork (about one start in a few thousand there), and that
    // does not happen twice in a row.
    Answer a = try_once(name);
    if (a == Answer::TOO_SLOW)
        a = try_once(name);
    return a == Answer::READABLE;
}
