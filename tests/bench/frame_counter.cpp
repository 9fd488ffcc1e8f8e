// Counts the frames an unchanged program puts on the screen. Loaded with
// LD_PRELOAD, it stands in for the library's stretch_blit, hands every
// call on to the real one, and notes the time of each call whose
// destination is `screen` (the game presents every frame with one such
// call). At exit it writes those times, CLOCK_MONOTONIC nanoseconds, one a
// line, to the file named by $ZANDREL_FRAME_LOG. Nothing is written when the
// variable is unset, so other programs started under it are left alone.
#include <allegro.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using StretchBlit = void (*)(BITMAP*, BITMAP*, int, int, int, int, int, int, int, int);

StretchBlit real_stretch_blit = nullptr;

// A minute at several thousand frames a second fits without growing.
std::vector<std::int64_t>& frame_times()
{
    static std::vector<std::int64_t>* times = [] {
        auto* v = new std::vector<std::int64_t>;
        v->reserve(1 << 20);
        return v;
    }();
    return *times;
}

std::int64_t now_ns()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

__attribute__((destructor)) void write_log()
{
    const char* path = std::getenv("ZANDREL_FRAME_LOG");
    if (!path)
        return;
    FILE* f = std::fopen(path, "w");
    if (!f)
        return;
    for (std::int64_t t : frame_times())
        std::fprintf(f, "%lld\n", static_cast<long long>(t));
    std::fclose(f);
}

}  // namespace

extern "C" void stretch_blit(BITMAP* source, BITMAP* dest, int source_x, int source_y,
                             int source_width, int source_height, int dest_x, int dest_y,
                             int dest_width, int dest_height)
{
    if (!real_stretch_blit)
        real_stretch_blit = reinterpret_cast<StretchBlit>(dlsym(RTLD_NEXT, "stretch_blit"));
    real_stretch_blit(source, dest, source_x, source_y, source_width, source_height, dest_x, dest_y,
                      dest_width, dest_height);
    // Timed once the frame is out, so the last call's time ends a frame.
    if (dest == screen)
        frame_times().push_back(now_ns());
}
