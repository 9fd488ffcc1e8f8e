// The game's entry: start-up, resources, the loop, and the release at quit.
#include <allegro.h>

#include "loop.h"
#include "resources.h"
#include "signals.h"
#include "startup.h"
#include "world.h"

int main()
{
    if (init() != 0)
        return 1;

    Resources res;
    if (!set_up_resources(res))
        return 1;

    Screen s;
    tick_counter = 0;  // ticks counted while loading are dropped
    run_loop(s, res);

    release_resources(res);
    end_by_quit_signal();
    return 0;
}
END_OF_MAIN()
