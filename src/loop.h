// The screen state machine and the fixed-rate loop that drives it.
#pragma once

#include "resources.h"

enum GameState {
    STATE_TITLE = 0,
    STATE_MENU = 1,
    STATE_PLAYING = 2,
    STATE_PAUSED = 3,
    STATE_LEVEL_SETUP = 4,
    STATE_LEVEL_INTRO = 5,
    STATE_INSTRUCTIONS = 6,
    STATE_GAME_OVER = 7,
    STATE_QUIT = 8,
};
constexpr int STATE_COUNT = 9;

// The values the loop keeps for every state; they belong to main and are
// handed to each logic tick and drawing pass.
struct Screen {
    GameState game_state = STATE_TITLE;
    int level = 0;           // counts from 0: the levels completed
    int menu_selection = 0;
    float fire_cooldown = 0.0f;
    bool blink = true;       // title prompt shown; start marker shown
    float zoom = 100.0f;     // level intro square; start marker size
    float intro_x = 0.0f;    // where the level intro's square closes
    float intro_y = 0.0f;
};

using LogicTick = void (*)(Screen&, const Resources&);
using DrawPass = void (*)(const Screen&, const Resources&);
using Presenter = void (*)(const Resources&);

// One row per state: its logic tick, the pass that draws it into the back
// buffer, and how the finished frame reaches the screen. Null: nothing.
struct StateHandlers {
    LogicTick tick;
    DrawPass draw;
    Presenter present;
};

extern const StateHandlers state_table[STATE_COUNT];

// One turn of the loop: a logic tick when one is pending, else a frame.
void loop_iteration(Screen& s, const Resources& res, const StateHandlers* table);

// Runs until the state becomes STATE_QUIT or a quit signal arrives.
void run_loop(Screen& s, const Resources& res);

void new_intro_point(Screen& s);

// Waits for the retrace if configured, then stretches the back buffer
// over the whole screen.
void present_frame(const Resources& res);
void stretch_to_screen(BITMAP* frame);
// The same stretch onto width by height pixels of any bitmap.
void stretch_frame(BITMAP* frame, BITMAP* onto, int width, int height);
