// Entry of the headless tests: the library without a system driver, at 32
// bits per pixel, so that memory bitmaps, makecol, text and sprites work.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 2;
    set_color_depth(32);
    text_mode(-1);  // as the game's start-up does: text over a transparent background
    return RUN_ALL_TESTS();
}
