#include "loop.h"

#include <allegro.h>

#include <cmath>
#include <cstdlib>

#include "geometry.h"
#include "level.h"
#include "play.h"
#include "screens.h"
#include "signals.h"
#include "world.h"

// Indexed by GameState.
const StateHandlers state_table[STATE_COUNT] = {
    {title_tick, draw_title, present_frame},                      // STATE_TITLE
    {menu_tick, draw_menu, present_frame},                        // STATE_MENU
    {play_tick, draw_play, present_play},                         // STATE_PLAYING
    {paused_tick, draw_paused, present_frame},                    // STATE_PAUSED
    {setup_level, nullptr, nullptr},                              // STATE_LEVEL_SETUP
    {level_intro_tick, draw_level_intro, present_frame},          // STATE_LEVEL_INTRO
    {instructions_tick, draw_instructions, present_frame},        // STATE_INSTRUCTIONS
    {game_over_tick, draw_game_over, present_frame},              // STATE_GAME_OVER
    {nullptr, nullptr, nullptr},                                  // STATE_QUIT
};

void loop_iteration(Screen& s, const Resources& res, const StateHandlers* table)
{
    // A backlog of more than a second is dropped whole rather than run
    // as a burst of logic with nothing drawn.
    if (tick_counter.load() > 100)
        tick_counter.store(0);

    const StateHandlers& state = table[s.game_state];
    if (tick_counter.load() <= 0) {
        if (state.draw)
            state.draw(s, res);
        if (state.present)
            state.present(res);
        return;
    }
    if (state.tick)
        state.tick(s, res);
    // Also after a tick that reset the counter, which leaves it at -1.
    tick_counter.fetch_sub(1);
}

void run_loop(Screen& s, const Resources& res)
{
    // A quit signal ends the loop like STATE_QUIT, also one that came while
    // the game was loading.
    while (s.game_state != STATE_QUIT && !quit_requested())
        loop_iteration(s, res, state_table);
}

void new_intro_point(Screen& s)
{
    const int a = rand() % 256;
    const int r = rand() % 35;
    const double q = angle_to_rad(static_cast<float>(a));
    s.intro_x = static_cast<float>(80 + r * std::cos(q));
    s.intro_y = static_cast<float>(80 + r * std::sin(q));
}

void stretch_frame(BITMAP* frame, BITMAP* onto, int width, int height)
{
    stretch_blit(frame, onto, 0, 0, FIELD_W, FIELD_H, 0, 0, width, height);
}

void stretch_to_screen(BITMAP* frame)
{
    stretch_frame(frame, screen, SCREEN_W, SCREEN_H);
}

void present_frame(const Resources& res)
{
    if (use_vsync)
        vsync();
    stretch_to_screen(res.back_buffer);
}
