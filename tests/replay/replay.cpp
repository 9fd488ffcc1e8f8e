/*
 * Walks the parsed statements in order and turns each into a setting, a jump to a level, a digest,
 * a picture or a run of ticks. Only held input moves the game on, and the event bits of each tick
 * decide what is checked and logged. A quit ends the walk early, but the closing digest, random
 * number and tally are still written.
 */
#include "replay.h"

#include <allegro.h>

#include <cstdlib>
#include <string>

#include "digest.h"
#include "invariants.h"
#include "world.h"

namespace {

void report(Harness& h, std::FILE* out, const std::string& what)
{
    std::fprintf(out, "== tick %lld: %s\n%s", static_cast<long long>(h.tally.ticks), what.c_str(),
                 world_digest(h.screen).c_str());
}

// Digests for what one tick did; true once the game has quit.
bool report_events(Harness& h, std::FILE* out, unsigned events)
{
    // Read after the tick, so when play moves from level 3 to 4 the completion line names 4.
    const std::string level = std::to_string(h.screen.level);
    if (events & EVENT_LOGIC) {
        // A broken rule is logged and the run goes on; it does not change the result of
        // run_script.
        const std::string broken = check_world(h.screen, (events & EVENT_STAYED_IN_PLAY) != 0);
        if (!broken.empty())
            std::fprintf(out, "!! tick %lld: %s\n", static_cast<long long>(h.tally.ticks), broken.c_str());
    }
    if (events & EVENT_SETUP) {
        report(h, out, "level " + level + " set up");
        std::fputs(arena_picture().c_str(), out);
    }
    if (events & EVENT_COMPLETED)
        report(h, out, "level completed, now level " + level);
    if (events & EVENT_DEATH)
        report(h, out, "game over at level " + level);
    if (events & EVENT_QUIT)
        report(h, out, "quit");
    return h.screen.game_state == STATE_QUIT;
}

// The frame as the window shows it: stretched over 640 by 480 pixels.
bool save_shot(const Harness& h, const std::string& path)
{
    // Null until a drawing pass has presented something, as with a shot before the first tick. The
    // frame is borrowed from the harness; only the stretched copy is destroyed here.
    BITMAP* frame = h.presented_frame();
    if (!frame)
        return false;
    BITMAP* window = create_bitmap(640, 480);
    stretch_frame(frame, window, window->w, window->h);
    const bool saved = save_bmp(path.c_str(), window, nullptr) == 0;
    destroy_bitmap(window);
    return saved;
}

}  // namespace

bool run_script(Harness& h, const std::vector<Statement>& script, std::FILE* out, const std::string& shots)
{
    bool quit = false;
    bool saved = true;
    for (const Statement& st : script) {
        if (quit)
            break;
        switch (st.kind) {
        case Statement::USE_MOUSE:
            use_mouse = st.value != 0;
            break;
        case Statement::FRAMES:
            h.frame_every = st.value;
            break;
        case Statement::LEVEL:
            h.enter_level(st.value);
            break;
        case Statement::DIGEST:
            report(h, out, "digest at line " + std::to_string(st.line));
            break;
        case Statement::SHOT:
            if (!shots.empty() && !save_shot(h, shots + "/" + st.name + ".bmp")) {
                std::fprintf(stderr, "zandrel-replay: line %d: cannot save the frame as %s/%s.bmp\n", st.line,
                             shots.c_str(), st.name.c_str());
                // One failed picture is enough for a false result, but the remaining statements
                // still run.
                saved = false;
            }
            break;
        case Statement::HOLD:
            // The flag is tested before each tick: a quit in tick 3 of 100 drops the other 97, and
            // the outer loop then stops too.
            for (int t = 0; t < st.ticks && !quit; ++t)
                quit = report_events(h, out, h.step(st.input));
            break;
        }
    }

    report(h, out, quit ? "end: the game has quit" : "end of the script");
    // How far the random sequence has got: the next number it would give.
    std::fprintf(out, "next_rand %d\n", std::rand());
    // Ends the summary at the last level with a count: entries in levels 0, 1 and 4 give 4, and
    // none at all gives 0.
    int last_level = 0;
    for (int n = 0; n < Tally::LEVELS; ++n)
        if (h.tally.setups[n] || h.tally.play_ticks[n])
            last_level = n;
    std::fputs(tally_summary(h.tally, 0, last_level).c_str(), out);
    return saved;
}
