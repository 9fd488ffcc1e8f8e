// The fastest a frame can reach the screen here: a loop that only stretches
// a 160 by 120 bitmap over the same 640 by 480 window the game opens, with
// no logic, no drawing and no retrace wait. The game's frame rate is
// compared against this one; run_bench.py counts both with the same
// LD_PRELOAD shim over the same stretch of time.
//
// Usage: bare-loop SECONDS [DEPTH]. DEPTH defaults to the desktop's, as the
// game's does. Runs for SECONDS after its first frame, then prints
// "frames N seconds S fps F depth D".
#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SECONDS [DEPTH]\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    if (allegro_init() != 0) {
        std::fprintf(stderr, "no display: %s\n", allegro_error);
        return 1;
    }
    const int depth = argc > 2 ? std::atoi(argv[2]) : desktop_color_depth();
    set_color_depth(depth);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0) {
        std::fprintf(stderr, "no 640x480 window at %d bits: %s\n", depth, allegro_error);
        return 1;
    }

    // Something to copy that is not all one colour.
    BITMAP* frame = create_bitmap(160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            putpixel(frame, x, y, makecol(x * 255 / 159, y * 255 / 119, (x ^ y) & 255));

    // The first frame maps the window; counting starts after it.
    stretch_blit(frame, screen, 0, 0, 160, 120, 0, 0, SCREEN_W, SCREEN_H);
    const double start = now();
    const double end = start + seconds;
    long frames = 0;
    double t = start;
    while (t < end) {
        stretch_blit(frame, screen, 0, 0, 160, 120, 0, 0, SCREEN_W, SCREEN_H);
        ++frames;
        t = now();
    }
    std::printf("frames %ld seconds %.3f fps %.1f depth %d\n", frames, t - start,
                frames / (t - start), bitmap_color_depth(screen));
    destroy_bitmap(frame);
    return 0;
}
