/*
 * Turns script text into statements, one for each line that still has words once a '#' comment is
 * cut off. The first word selects a directive; anything else there must be a tick count, followed
 * by the keys, buttons and pointer position to hold. Parsing stops at the first bad line with a
 * message naming it, and the statements before it stay in the output.
 */
#include "script.h"

#include <allegro.h>

#include <sstream>

namespace {

struct Name {
    const char* name;
    int code;
};

// The keys the game reads.
const Name key_names[] = {
    {"enter", KEY_ENTER}, {"esc", KEY_ESC},       {"up", KEY_UP},
    {"down", KEY_DOWN},   {"left", KEY_LEFT},     {"right", KEY_RIGHT},
    {"space", KEY_SPACE}, {"lctrl", KEY_LCONTROL}, {"lshift", KEY_LSHIFT},
    {"rshift", KEY_RSHIFT}, {"w", KEY_W},         {"s", KEY_S},
};

// The codes are the bits of mouse_b, so several buttons can be combined. None is 0, which leaves 0
// free to mean an unknown name.
const Name button_names[] = {{"lmb", 1}, {"rmb", 2}, {"mmb", 4}};

int button_by_name(const std::string& name)
{
    for (const Name& b : button_names)
        if (name == b.name)
            return b.code;
    return 0;
}

// A whole word as a non-negative number no greater than limit.
bool number(const std::string& word, int limit, int& value)
{
    // At most nine digits keep stoi within a 32-bit int: 999999999 converts and then meets the
    // limit, while ten digits fail here. Signs are not digits, so "-1" fails as well.
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoi(word);
    return value <= limit;
}

}  // namespace

int key_by_name(const std::string& name)
{
    for (const Name& k : key_names)
        if (name == k.name)
            return k.code;
    return -1;
}

bool parse_script(std::istream& in, std::vector<Statement>& out, std::string& error)
{
    // Declared outside the loop so that the pointer stays put between lines: after "10 mouse 100
    // 50", the line "20 w" still points at 100, 50. Keys and buttons start afresh on each line.
    int mouse_x = 0;
    int mouse_y = 0;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        // Without a '#', find returns npos and substr keeps the whole line.
        text = text.substr(0, text.find('#'));
        std::istringstream words(text);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;

        const std::string where = "line " + std::to_string(line) + ": ";
        Statement st;
        st.line = line;
        if (w[0] == "use_mouse") {
            if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) {
                error = where + "use_mouse takes on or off";
                return false;
            }
            st.kind = Statement::USE_MOUSE;
            st.value = w[1] == "on";
        } else if (w[0] == "frames" || w[0] == "level") {
            if (w.size() != 2 || !number(w[1], 1000000, st.value)) {
                error = where + w[0] + " takes one number";
                return false;
            }
            st.kind = w[0] == "frames" ? Statement::FRAMES : Statement::LEVEL;
        } else if (w[0] == "digest") {
            if (w.size() != 1) {
                error = where + "digest takes nothing";
                return false;
            }
            st.kind = Statement::DIGEST;
        } else if (w[0] == "shot") {
            // The name becomes a file name: no folders, nothing hidden.
            if (w.size() != 2 || w[1].find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") !=
                                     std::string::npos) {
                error = where + "shot takes one name of letters, digits, '-' and '_'";
                return false;
            }
            st.kind = Statement::SHOT;
            st.name = w[1];
        } else {
            // A misspelt directive also ends up here, hence the message that mentions both forms.
            if (!number(w[0], 100000000, st.ticks)) {
                error = where + "expected a tick count or a directive, found '" + w[0] + "'";
                return false;
            }
            st.kind = Statement::HOLD;
            for (std::size_t i = 1; i < w.size(); ++i) {
                if (w[i] == "mouse") {
                    // The size is checked before the two words are read. In "30 mouse 320 240
                    // lmb", i goes from 1 to 3 below and the loop's own step then lands on "lmb".
                    if (i + 2 >= w.size() || !number(w[i + 1], 639, mouse_x) || !number(w[i + 2], 479, mouse_y)) {
                        error = where + "mouse takes X (0 to 639) and Y (0 to 479)";
                        return false;
                    }
                    i += 2;
                } else if (const int b = button_by_name(w[i])) {
                    // "lmb rmb" gives 1 | 2 = 3, and naming a button twice changes nothing.
                    st.input.mouse_b |= b;
                } else if (const int k = key_by_name(w[i]); k >= 0) {
                    st.input.keys[k] = true;
                } else {
                    error = where + "unknown key '" + w[i] + "'";
                    return false;
                }
            }
            // Copied once all words are read, so "mouse" may stand anywhere after the count, and
            // the last one on a line wins.
            st.input.mouse_x = mouse_x;
            st.input.mouse_y = mouse_y;
        }
        out.push_back(st);
    }
    return true;
}
