// Replay scripts: what the player does, tick by tick, as plain text.
//
// One statement per line; '#' starts a comment that runs to the end of the
// line, and blank lines are ignored.
//
//   <ticks> [key|button ...] [mouse X Y]
//       Holds this input for <ticks> timer ticks (1/100 s each). Listed
//       keys and buttons are down, all others up.
//       Keys:    enter esc up down left right space lctrl lshift rshift w s
//       Buttons: lmb rmb mmb
//       mouse X Y moves the pointer to screen pixel (X, Y), 0..639 by
//       0..479; the pointer stays there until a later line moves it.
//       A key held across several lines is one press. When the game waits
//       for a key to come up (Enter, right Shift), the player lets go at
//       once: the key stays up until a line without it, and a later line
//       with it is a new press. To press a key twice, put a line without
//       it between the two.
//       A line of just "<ticks>" waits with nothing pressed.
//
//   use_mouse on|off   aim with the mouse, as config.cfg's use_mouse does
//                      (default off); it can change between lines
//   frames N           a drawing pass after every N ticks; 0: never
//                      (default 1)
//   level N            go through the level set-up into level N at once,
//                      wherever the game is
//   digest             print the world's digest now
//   shot NAME          save the frame shown last, stretched to the
//                      window's 640 by 480, as NAME.bmp in the folder
//                      given by --shots (skipped without it); NAME is
//                      letters, digits, '-' and '_'
//
// Example: from the title into the first level, turn right a quarter
// turn, walk half a second, fire the spread shot once the cooldown is full:
//
//   2 enter        # title -> menu
//   2 enter        # "Play" -> level intro
//   2 enter        # -> level set-up -> play
//   32 right
//   50 up
//   60 space
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "harness.h"

struct Statement {
    enum Kind { HOLD, USE_MOUSE, FRAMES, LEVEL, DIGEST, SHOT };
    Kind kind = HOLD;
    int line = 0;    // where it stands in the script, from 1
    int ticks = 0;   // HOLD
    int value = 0;   // USE_MOUSE (0 or 1), FRAMES, LEVEL
    Input input;     // HOLD; the pointer as the script has left it
    std::string name;  // SHOT
};

// Reads a whole script. On a fault returns false with the line and what is
// wrong in error.
bool parse_script(std::istream& in, std::vector<Statement>& out, std::string& error);

// The library's scancode for a key name of the script, or -1.
int key_by_name(const std::string& name);
