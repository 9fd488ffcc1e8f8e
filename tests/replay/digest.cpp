/*
 * Writes the world, the wall map and a run's counts as plain text that can be compared line by
 * line. The world digest takes the screen values from its argument and the rest from the game's
 * globals, and sends its floats through one helper that keeps their exact value. Entities come out
 * in list order after the size of their list, so a change of order alone makes two digests differ.
 */
#include "digest.h"

#include <cstdio>
#include <cstdlib>

#include "arena.h"
#include "world.h"

namespace {

// Shortest form that reads back as the same float.
std::string num(float v)
{
    char text[32];
    // Six digits are tried first and nine are enough for any float. 0.3f stops at once with "0.3";
    // 7.9999995f gives "8" at six and seven digits, which reads back as another float, and stops
    // at eight. A NaN equals nothing, so it runs through to nine and prints as "nan".
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(text, nullptr) == v)
            break;
    }
    return text;
}

// An unknown kind becomes '?', so a broken enemy shows up in the digest instead of stopping it.
char kind_letter(int kind)
{
    switch (kind) {
    case ENEMY_WANDERER: return 'W';
    case ENEMY_SHOOTER: return 'S';
    case ENEMY_CHASER: return 'C';
    default: return '?';
    }
}

// An empty list still gives its line, such as "enemy_bullets 0:", so the number of lines in a
// digest does not depend on the entities.
void bullets(std::string& out, const char* name, const std::list<Bullet>& list)
{
    out += name;
    out += " " + std::to_string(list.size()) + ":";
    for (const Bullet& b : list)
        out += " " + num(b.getX()) + "," + num(b.getY()) + " h" + num(b.getHeading()) + " v" +
               num(b.getSpeed()) + (b.getColour() ? " w" : " b") + ";";
    out += "\n";
}

}  // namespace

const char* state_name(GameState state)
{
    // The order must follow the values of GameState, which are used as the index. A name left out
    // at the end would leave a null pointer in the table.
    static const char* const names[STATE_COUNT] = {
        "title", "menu", "playing", "paused", "level-setup", "level-intro", "instructions", "game-over", "quit",
    };
    return state >= 0 && state < STATE_COUNT ? names[state] : "?";
}

std::string world_digest(const Screen& s)
{
    std::string out;
    out += "state " + std::string(state_name(s.game_state)) + " level " + std::to_string(s.level) + " menu " +
           std::to_string(s.menu_selection) + " cooldown " + num(s.fire_cooldown) + " blink " +
           std::to_string(s.blink) + " zoom " + num(s.zoom) + " intro " + num(s.intro_x) + "," +
           num(s.intro_y) + "\n";
    out += "player " + num(player_x) + "," + num(player_y) + " angle " + num(player_angle) + " health " +
           num(player_health) + "\n";
    out += "power " + num(power_meter) + " slow " + num(slow_factor) + " speed " + num(speed_factor) +
           " flash " + num(flash_alpha) + " shake " + std::to_string(shake_timer) + " crates_left " +
           std::to_string(crates_left) + " blink_counter " + std::to_string(blink_counter) + "\n";

    out += "enemies " + std::to_string(enemies.size()) + ":";
    for (const Enemy& e : enemies)
        out += std::string(" ") + kind_letter(e.getKind()) + " " + num(e.getX()) + "," + num(e.getY()) + " a" +
               num(e.getAngle()) + " hp" + std::to_string(e.getHitPoints()) + ";";
    out += "\n";
    bullets(out, "player_bullets", player_bullets);
    bullets(out, "enemy_bullets", enemy_bullets);

    out += "explosions " + std::to_string(explosions.size()) + ":";
    for (const Explosion& e : explosions)
        out += " " + num(e.getX()) + "," + num(e.getY()) + " r" + num(e.getRadius()) +
               (e.getColour() ? " w" : " b") + (e.isLarge() ? " L" : " s") + (e.isDone() ? " done" : "") + ";";
    out += "\n";

    out += "boxes " + std::to_string(crates.size()) + ":";
    for (const Crate& c : crates)
        out += " " + num(c.getX()) + "," + num(c.getY()) + ";";
    out += "\n";
    return out;
}

std::string arena_picture()
{
    std::string out;
    for (int r = 0; r < MAP_ROWS; ++r) {
        out += "  ";
        // The map is stored column by column: row 3 of column 2 is at 2 * MAP_ROWS + 3. Going
        // through the rows outside turns it into text lines.
        for (int c = 0; c < MAP_COLUMNS; ++c)
            out += wall_map[c * MAP_ROWS + r] ? '#' : '.';
        out += "\n";
    }
    return out;
}

std::string tally_summary(const Tally& t, int first, int last)
{
    std::string out;
    auto line = [&out](const char* name, long long v) { out += std::string(name) + " " + std::to_string(v) + "\n"; };
    // Both ends are included, so first 0 and last 2 give "0:", "1:" and "2:". A last beyond the
    // array stops at its final slot, but first is not checked and must not be negative.
    auto per_level = [&](const char* name, const std::array<std::int64_t, Tally::LEVELS>& by_level) {
        out += name;
        for (int n = first; n <= last && n < Tally::LEVELS; ++n)
            out += " " + std::to_string(n) + ":" + std::to_string(by_level[n]);
        out += "\n";
    };
    line("ticks", t.ticks);
    line("logic_ticks", t.logic_ticks);
    line("frames", t.frames);
    line("shaken_frames", t.shaken_frames);
    per_level("setups", t.setups);
    per_level("play_ticks", t.play_ticks);
    line("keyboard_play_ticks", t.keyboard_play_ticks);
    line("mouse_play_ticks", t.mouse_play_ticks);
    line("power_ticks", t.power_ticks);
    line("deaths", t.deaths);
    line("levels_completed", t.completed);
    line("kills", t.kills);
    line("boxes", t.boxes);
    line("spread_shots", t.spread_shots);
    line("pellets", t.pellets);
    line("precise_shots", t.precise_shots);
    line("pauses", t.pauses);
    line("slow_toggles", t.slow_toggles);
    line("speed_toggles", t.speed_toggles);
    line("quits", t.quits);
    line("most_enemies", static_cast<long long>(t.most_enemies));
    line("most_bullets", static_cast<long long>(t.most_bullets));
    line("most_explosions", static_cast<long long>(t.most_explosions));
    return out;
}
