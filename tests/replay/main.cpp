// zandrel-replay: the game's logic and drawing without a window.
//
//   zandrel-replay [--datafile PATH] [--seed N] [--frame-every N] [--shots DIR] SCRIPT
//       plays SCRIPT (format in script.h) and prints the world's digest at
//       every level set-up, level end, game over and quit, and at the end;
//       with --shots its "shot" lines save pictures into DIR.
//   zandrel-replay --soak [--datafile PATH] [--seed N] [--monkey N]
//                  [--ticks N] [--rounds N] [--levels A-B] [--frame-every N]
//       random play over levels A to B (default 0-25); prints a summary and
//       fails when an invariant breaks or the run missed something.
//
// --seed seeds rand() once, before anything runs (default 1). The drawing
// pass runs after every --frame-every ticks (default 1 for a script, 4 for
// a soak); a script's "frames" lines override it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"
#include "replay.h"
#include "script.h"
#include "soak.h"

namespace {

int usage()
{
    std::fputs("usage: zandrel-replay [--datafile PATH] [--seed N] [--frame-every N] [--shots DIR] SCRIPT\n"
               "       zandrel-replay --soak [--datafile PATH] [--seed N] [--monkey N] [--ticks N]\n"
               "                      [--rounds N] [--levels A-B] [--frame-every N]\n",
               stderr);
    return 2;
}

bool whole_number(const char* text, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return *text != '\0' && *end == '\0' && value >= 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string datafile = ZANDREL_DATAFILE;
    std::string script_path;
    std::string shots;
    bool soak = false;
    long long seed = 1;
    long long frame_every = -1;
    SoakOptions opt;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        long long n = 0;
        if (arg == "--soak") {
            soak = true;
        } else if (arg == "--datafile" && has_value) {
            datafile = argv[++i];
        } else if (arg == "--shots" && has_value) {
            shots = argv[++i];
        } else if (arg == "--levels" && has_value) {
            if (std::sscanf(argv[++i], "%d-%d", &opt.first_level, &opt.last_level) != 2 || opt.first_level < 0 ||
                opt.last_level < opt.first_level || opt.last_level >= Tally::LEVELS)
                return usage();
        } else if (has_value && arg.rfind("--", 0) == 0 && whole_number(argv[i + 1], n)) {
            ++i;
            if (arg == "--seed")
                seed = n;
            else if (arg == "--frame-every")
                frame_every = n;
            else if (arg == "--monkey")
                opt.monkey_seed = static_cast<std::uint64_t>(n);
            else if (arg == "--ticks")
                opt.ticks = n;
            else if (arg == "--rounds" && n > 0)
                opt.rounds = static_cast<int>(n);
            else
                return usage();
        } else if (arg.rfind("--", 0) != 0 && script_path.empty() && !soak) {
            script_path = arg;
        } else {
            return usage();
        }
    }
    if (soak == !script_path.empty() || (soak && !shots.empty()))
        return usage();

    std::vector<Statement> script;
    if (!soak) {
        std::ifstream in(script_path);
        if (!in) {
            std::fprintf(stderr, "zandrel-replay: cannot read %s\n", script_path.c_str());
            return 2;
        }
        std::string error;
        if (!parse_script(in, script, error)) {
            std::fprintf(stderr, "zandrel-replay: %s: %s\n", script_path.c_str(), error.c_str());
            return 2;
        }
    }

    Harness h(datafile);
    if (!h.ok()) {
        std::fprintf(stderr, "zandrel-replay: %s\n", h.error().c_str());
        return 2;
    }
    h.frame_every = static_cast<int>(frame_every >= 0 ? frame_every : (soak ? 4 : 1));
    // The one seeding of the run; the game itself never seeds again.
    std::srand(static_cast<unsigned>(seed));

    if (soak)
        return run_soak(h, opt, stdout);
    std::printf("# zandrel-replay seed %lld\n", seed);
    return run_script(h, script, stdout, shots) ? 0 : 1;
}
