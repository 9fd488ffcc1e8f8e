/*
 * Runs and draws the screens around play, with a tick and a drawing pass for each. A tick reads
 * the keys and changes the shared state; a pass only reads that state and paints the back buffer.
 * Enter leads from the title to the menu, then to the instructions or the level intro, whose own
 * Enter asks for level setup. The title resets the level and prepares the intro, so a new game
 * after game over goes through it.
 */
#include "screens.h"

#include <allegro.h>

#include "input.h"
#include "world.h"

namespace {

// Worked out on each call, since makecol packs the colour for the current colour depth.
int white() { return makecol(255, 255, 255); }
int black() { return makecol(0, 0, 0); }

// A menu line: its text, framed as "> text <" while selected.
void menu_line(BITMAP* bmp, const char* plain, const char* selected, bool is_selected, int y)
{
    textout_centre(bmp, font, is_selected ? selected : plain, 80, y, white());
}

// Right Shift moves the selection down a menu of `items` lines, wrapping.
void next_item(Screen& s, int items)
{
    // The wrap tests for equality, so the selection must be below items on entry: with 3 items, 2
    // becomes 0.
    if (++s.menu_selection == items)
        s.menu_selection = 0;
    wait_for_release(KEY_RSHIFT);
}

const char* start_prompt()
{
    return use_mouse ? "[Press Enter]" : "[Press Start]";
}

}  // namespace

// Logic ticks. Each runs all its tests in order; a transition only assigns
// the state, so when several fire in one tick the last one wins.

void title_tick(Screen& s, const Resources&)
{
    // Cleared here and not in game_over_tick, because draw_game_over still prints the level.
    s.level = 0;
    if (key[KEY_ENTER]) {
        s.game_state = STATE_MENU;
        wait_for_release(KEY_ENTER);
        new_intro_point(s);
        // level_intro_tick takes 1 off this per tick, reaching its floor of 4 after 96 ticks.
        s.zoom = 100.0f;
        // Drops the ticks already due, so the menu doesn't start with a backlog to run.
        tick_counter = 0;
    }
    if (key[KEY_ESC])
        s.game_state = STATE_QUIT;
    // The 40th tick flips the prompt, which is every 0.4 s at 100 ticks a second.
    if (++blink_counter > 39) {
        s.blink = !s.blink;
        blink_counter = 0;
    }
}

void menu_tick(Screen& s, const Resources&)
{
    if (key[KEY_ENTER]) {
        wait_for_release(KEY_ENTER);
        // The case numbers follow the order of the lines in draw_menu; change both together, along
        // with the count given to next_item.
        switch (s.menu_selection) {
        case 0:
            s.game_state = STATE_LEVEL_INTRO;
            tick_counter = 0;
            break;
        case 1:
            s.game_state = STATE_INSTRUCTIONS;
            tick_counter = 0;
            break;
        case 2:
            s.game_state = STATE_QUIT;
            break;
        }
    }
    if (key[KEY_RSHIFT])
        next_item(s, 3);
    if (key[KEY_ESC])
        s.game_state = STATE_QUIT;
}

void instructions_tick(Screen& s, const Resources&)
{
    if (key[KEY_ENTER]) {
        wait_for_release(KEY_ENTER);
        s.game_state = STATE_MENU;
        tick_counter = 0;
    }
}

void level_intro_tick(Screen& s, const Resources&)
{
    s.zoom -= 1.0f;
    if (s.zoom < 4.0f)
        s.zoom = 4.0f;
    if (key[KEY_ENTER]) {
        s.game_state = STATE_LEVEL_SETUP;
        wait_for_release(KEY_ENTER);
    }
    if (key[KEY_ESC])
        s.game_state = STATE_QUIT;
}

void paused_tick(Screen& s, const Resources&)
{
    if (key[KEY_ENTER]) {
        wait_for_release(KEY_ENTER);
        switch (s.menu_selection) {
        case 0:
            s.game_state = STATE_PLAYING;
            tick_counter = 0;
            break;
        case 1:
            // The threshold lies between the two settings, so no exact float comparison is needed.
            // The state stays paused, and the line's text flips on the next draw.
            slow_factor = slow_factor > 0.9f ? 0.3f : 1.0f;
            break;
        case 2:
            // Both powers can be on together: control_player multiplies the factors, giving 0.6.
            speed_factor = speed_factor < 1.1f ? 2.0f : 1.0f;
            break;
        case 3:
            s.game_state = STATE_QUIT;
            break;
        }
    }
    if (key[KEY_RSHIFT])
        next_item(s, 4);
    if (key[KEY_ESC])
        s.game_state = STATE_QUIT;
}

void game_over_tick(Screen& s, const Resources&)
{
    if (key[KEY_ENTER]) {
        wait_for_release(KEY_ENTER);
        s.game_state = STATE_TITLE;
    }
    if (key[KEY_ESC])
        s.game_state = STATE_QUIT;
}

// Drawing passes: each redraws the whole back buffer.

void draw_title(const Screen& s, const Resources& res)
{
    blit(res.title, res.back_buffer, 0, 0, 0, 0, 160, 120);
    if (s.blink)
        textout_centre(res.back_buffer, font, start_prompt(), 80, 100, white());
}

void draw_menu(const Screen& s, const Resources& res)
{
    BITMAP* bmp = res.back_buffer;
    clear(bmp);
    menu_line(bmp, "Play", "> Play <", s.menu_selection == 0, 45);
    menu_line(bmp, "Instructions", "> Instructions <", s.menu_selection == 1, 55);
    menu_line(bmp, "Quit", "> Quit <", s.menu_selection == 2, 65);
}

void draw_paused(const Screen& s, const Resources& res)
{
    BITMAP* bmp = res.back_buffer;
    clear(bmp);
    // Each power line names what Enter on it would do now.
    const bool slow_off = slow_factor > 0.9f;
    const bool speed_off = speed_factor < 1.1f;
    menu_line(bmp, "Resume", "> Resume <", s.menu_selection == 0, 40);
    menu_line(bmp, slow_off ? "Activate Slow" : "Disable Slow",
              slow_off ? "> Activate Slow <" : "> Disable Slow <", s.menu_selection == 1, 50);
    menu_line(bmp, speed_off ? "Activate Speed" : "Disable Speed",
              speed_off ? "> Activate Speed <" : "> Disable Speed <", s.menu_selection == 2, 60);
    menu_line(bmp, "Quit", "> Quit <", s.menu_selection == 3, 70);
}

void draw_level_intro(const Screen& s, const Resources& res)
{
    BITMAP* bmp = res.back_buffer;
    blit(res.map, bmp, 0, 0, 0, 0, 160, 120);
    // The box keeps zoom as a margin around a 4-unit spot: intro_x 50 and zoom 4 give 46 to 58. At
    // zoom 100 it spans 204, more than the buffer, and rect clips what falls outside.
    const int x1 = static_cast<int>(s.intro_x - s.zoom);
    const int y1 = static_cast<int>(s.intro_y - s.zoom);
    const int x2 = static_cast<int>(s.intro_x + 4 + s.zoom);
    const int y2 = static_cast<int>(s.intro_y + 4 + s.zoom);
    rect(bmp, x1, y1, x2, y2, white());
    // A black outline one pixel inside the white one keeps the box visible on both light and dark
    // parts of the map.
    rect(bmp, x1 + 1, y1 + 1, x2 - 1, y2 - 1, black());
}

void draw_instructions(const Screen&, const Resources& res)
{
    BITMAP* bmp = res.back_buffer;
    clear(bmp);
    textout(bmp, font, "   Welcome to", 0, 0, white());
    textout(bmp, font, "Zandrel. Just blow", 0, 10, white());
    textout(bmp, font, "up enemies and get", 0, 20, white());
    textout(bmp, font, "the boxes of qorb", 0, 30, white());
    textout(bmp, font, "It's that simple!", 0, 40, white());
    textout(bmp, font, "Lets get qorby!", 0, 60, white());
    textout(bmp, font, start_prompt(), 0, 110, white());
}

void draw_game_over(const Screen& s, const Resources& res)
{
    BITMAP* bmp = res.back_buffer;
    clear(bmp);
    textprintf_centre(bmp, font, 80, 51, white(), "You made it to");
    textprintf_centre(bmp, font, 80, 61, white(), "level: %i", s.level);
}
