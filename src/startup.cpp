#include "startup.h"

#include <allegro.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "signals.h"
#include "world.h"

namespace {

// Xlib's own handlers for a lost server connection and for a failed
// request (the window destroyed from outside) call exit(), whose handlers
// shut the library down and wait for ever on a lock that the library's X
// thread holds. The game cannot go on without its display: it says so in
// one line and ends at once.
[[noreturn]] void display_lost(const char* why)
{
    char line[160];
    const int n = std::snprintf(line, sizeof line, "zandrel: lost the display%s\n", why);
    const ssize_t written = write(STDERR_FILENO, line, n);
    static_cast<void>(written);
    _exit(1);
}

int on_connection_lost(Display*)
{
    display_lost("");
}

int on_request_failed(Display* display, XErrorEvent* error)
{
    char text[80] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    char why[100];
    std::snprintf(why, sizeof why, " (X error: %s)", text);
    display_lost(why);
}

// The one thing the game sets below the library. A connection closed by
// the server makes the next write raise SIGPIPE, which would end the game
// before Xlib could tell it why: ignored, the write fails and Xlib calls
// the handler.
void end_when_display_lost()
{
    std::signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(on_connection_lost);
    XSetErrorHandler(on_request_failed);
}

// Without the timer no logic tick would ever run: the game would draw the
// title for ever and ignore every key.
void timer_failed()
{
    if (allegro_error[0])
        allegro_message("Error installing timer!\nError: %s", allegro_error);
    else
        allegro_message("Error installing timer!\n");
}

}  // namespace

void tick()
{
    tick_counter.fetch_add(1);
}

int init()
{
    srand(static_cast<unsigned>(time(nullptr)));
    end_when_display_lost();

    // Without a display the library is left half set up and every later
    // call would crash, so this one result is examined.
    if (allegro_init() != 0) {
        if (allegro_error[0])
            allegro_message("Unable to initialise the game library!\nError: %s", allegro_error);
        else
            allegro_message("Unable to initialise the game library!\nIs there a display?\n");
        return 1;
    }
    catch_quit_signals();
    install_keyboard();
    install_mouse();
    if (install_timer() != 0) {
        timer_failed();
        return 1;
    }
    if (install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr) != 0) {
        allegro_message("Error installing sound!\nError: %s", allegro_error);
        return 1;
    }
    if (install_int_ex(tick, BPS_TO_TIMER(100)) != 0) {
        timer_failed();
        return 1;
    }
    text_mode(-1);

    // "config.cfg" is pushed over the library's own configuration and
    // popped again, so only these four keys ever come from it.
    push_config_state();
    set_config_file("config.cfg");
    int depth = get_config_int("graphics", "color_depth", -1);
    if (depth == -1)
        depth = desktop_color_depth();
    if (depth == 0)
        depth = 16;
    if (depth == 8)
        allegro_message("WARNING! 8-bit color is NOT SUPPORTED\n");
    const int fullscreen = get_config_int("graphics", "fullscreen", 0);
    if (get_config_int("input", "use_mouse", 0) != 0)
        use_mouse = true;
    if (get_config_int("graphics", "vsync", 1) != 0)
        use_vsync = true;
    pop_config_state();

    const int card = fullscreen != 0 ? GFX_AUTODETECT_FULLSCREEN : GFX_AUTODETECT_WINDOWED;
    set_color_depth(depth);
    if (set_gfx_mode(card, 640, 480, 0, 0) == 0)
        return 0;
    allegro_message("Unable to set mode... attempting safe\nError: %s", allegro_error);
    if (set_gfx_mode(GFX_SAFE, 640, 480, 0, 0) == 0)
        return 0;
    allegro_message("GFX error! (safe mode failed.. something is wrong)\nError: %s", allegro_error);
    return 1;
}
