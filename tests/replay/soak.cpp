/*
 * Drives the monkey through one segment per level and round, feeding each step the input chosen
 * from the current screen. Before a step the loop may restart a game that has quit or redirect a
 * level set-up; after it, the world is checked and the tally is watched for lack of progress. A
 * broken invariant ends the run at once, while gaps in coverage are judged from the tally only
 * after the last segment. The tally belongs to the harness, so whatever it already holds counts
 * too.
 */
#include "soak.h"

#include <chrono>
#include <string>

#include "digest.h"
#include "invariants.h"
#include "monkey.h"
#include "world.h"

namespace {

struct Requirement {
    const char* what;
    bool met;
};

}  // namespace

int run_soak(Harness& h, const SoakOptions& opt, std::FILE* out)
{
    const auto started = std::chrono::steady_clock::now();
    Monkey monkey(opt.monkey_seed);
    const int levels = opt.last_level - opt.first_level + 1;
    const long long segments = static_cast<long long>(opt.rounds) * levels;
    // Rounds up so that the segments together reach the requested total. With the defaults there
    // are 2 * 26 = 52 segments of 3847 ticks, 200044 in all. Rounds and the level range must each
    // give at least one, as segments is the divisor.
    const long long per_segment = (opt.ticks + segments - 1) / segments;

    long long fresh_setups = 0;
    long long restarts = 0;
    long long games_from_title = 0;
    long long sent_to_level = 0;
    for (int round = 0; round < opt.rounds; ++round) {
        for (int level = opt.first_level; level <= opt.last_level; ++level) {
            // Each level is met in both aiming modes over two rounds.
            use_mouse = (level + round) % 2 == 1;
            h.enter_level(level);
            long long last_progress = h.tally.ticks;
            // No count of kills and boxes equals -1, so the segment's first tick registers as
            // progress and starts the timer.
            std::int64_t progress = -1;
            bool via_title = false;
            for (long long t = 0; t < per_segment; ++t) {
                // Tested before the step, so a quit raised by the previous tick is followed by a
                // restart and not by another step.
                if (h.screen.game_state == STATE_QUIT) {
                    h.restart();
                    ++restarts;
                }
                // Every game from the title starts at level 0; every other
                // one is sent to this segment's level instead, so that the
                // crowded levels get their share of play.
                if (h.screen.game_state == STATE_TITLE)
                    via_title = true;
                // The flag tells a set-up reached from the title from one that follows a completed
                // level, which must keep its own number. It is cleared here so that one visit to
                // the title redirects at most one set-up.
                if (h.screen.game_state == STATE_LEVEL_SETUP && via_title) {
                    via_title = false;
                    // Counted before the test, and across all segments: the first game keeps its
                    // level, the second is redirected, and so on.
                    if (++games_from_title % 2 == 0) {
                        h.screen.level = level;
                        ++sent_to_level;
                    }
                }
                const unsigned events = h.step(monkey.next(h.screen));
                if (events & EVENT_LOGIC) {
                    const std::string broken = check_world(h.screen, (events & EVENT_STAYED_IN_PLAY) != 0);
                    if (!broken.empty()) {
                        std::fprintf(out, "invariant broken at tick %lld: %s\n%s", static_cast<long long>(h.tally.ticks),
                                     broken.c_str(), world_digest(h.screen).c_str());
                        return 1;
                    }
                }

                const std::int64_t now = h.tally.kills + h.tally.boxes;
                // A set-up also restarts the timer, so a new arena gets the full allowance even if
                // the counts did not move.
                if (now != progress || (events & EVENT_SETUP)) {
                    progress = now;
                    last_progress = h.tally.ticks;
                }
                // Made only in play, so a menu or pause is never replaced by a set-up, however
                // long it lasts.
                if (h.screen.game_state == STATE_PLAYING && h.tally.ticks - last_progress > opt.stuck_ticks) {
                    h.enter_level(h.screen.level);
                    ++fresh_setups;
                    last_progress = h.tally.ticks;
                }
            }
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const Tally& t = h.tally;
    std::fprintf(out, "soak: %lld ticks in %d rounds over levels %d to %d, monkey seed %llu\n",
                 static_cast<long long>(t.ticks), opt.rounds, opt.first_level, opt.last_level,
                 static_cast<unsigned long long>(opt.monkey_seed));
    std::fputs(tally_summary(t, opt.first_level, opt.last_level).c_str(), out);
    std::fprintf(out, "fresh_setups %lld\nrestarts_after_quit %lld\ngames_sent_to_segment_level %lld\nseconds %.1f\n",
                 fresh_setups, restarts, sent_to_level, seconds);

    bool every_level = true;
    // The second bound keeps the index inside the tally's array when last_level is set beyond it.
    for (int n = opt.first_level; n <= opt.last_level && n < Tally::LEVELS; ++n)
        every_level = every_level && t.setups[n] > 0;
    const Requirement wanted[] = {
        {"every level set up", every_level},
        {"frames drawn", t.frames > 0},
        {"shaken frames", t.shaken_frames > 0},
        {"keyboard play", t.keyboard_play_ticks > 0},
        {"mouse play", t.mouse_play_ticks > 0},
        {"deaths", t.deaths > 0},
        {"levels completed", t.completed > 0},
        {"kills", t.kills > 0},
        {"boxes collected", t.boxes > 0},
        {"spread shots", t.spread_shots > 0},
        {"precise shots", t.precise_shots > 0},
        {"pauses", t.pauses > 0},
        {"slow power toggled", t.slow_toggles > 0},
        {"speed power toggled", t.speed_toggles > 0},
        {"a power on in play", t.power_ticks > 0},
    };
    std::string missing;
    // Collects every unmet entry before failing, so that one run shows all the gaps.
    for (const Requirement& r : wanted)
        if (!r.met)
            missing += std::string(missing.empty() ? "" : ", ") + r.what;
    if (!missing.empty()) {
        std::fprintf(out, "soak did not reach: %s\n", missing.c_str());
        return 1;
    }
    std::fputs("soak ok\n", out);
    return 0;
}
