// The game's entry: start-up, resources, the loop, and the release at quit.
#include <allegro.h>

#include "datacheck.h"
#include "loop.h"
#include "resources.h"
#include "startup.h"
#include "world.h"

int main()
{
    if (init() != 0)
        return 1;

    Resources res;
    create_buffers(res);
    // Shown on whatever a new bitmap holds, while the datafile loads.
    textout_centre(res.back_buffer, font, "Loading...", 80, 55, makecol(255, 255, 255));
    stretch_to_screen(res.back_buffer);

    // At 8 bits the mask is palette index 0, which pink would not convert
    // to: keep transparency through the conversion so sprites stay cut out.
    if (bitmap_color_depth(screen) == 8)
        set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    // The library's loader crashes or hangs on a damaged datafile instead of
    // failing, so the file is walked once before it is handed over.
    DATAFILE* data = datafile_is_whole("#") ? load_datafile("#") : nullptr;
    if (!data) {
        allegro_message("Couldn't find datafile!\n");
        return 1;
    }
    if (const char* missing = take_objects(res, data)) {
        allegro_message("%s", missing);
        return 1;
    }

    Screen s;
    tick_counter = 0;  // ticks counted while loading are dropped
    run_loop(s, res);

    release_resources(res);
    return 0;
}
END_OF_MAIN()
