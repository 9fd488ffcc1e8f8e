#include "resources.h"

#include <allegro.h>

#include <initializer_list>

#include "data.h"
#include "datacheck.h"
#include "loop.h"
#include "signals.h"

namespace {

// Datafile object behind each tile code: floors, then the wall pieces by
// the mask of their wall neighbours (1 left, 2 below, 4 right, 8 above).
constexpr int tile_objects[TILE_CODES] = {
    DATA_DIRT, DATA_DIRT1, DATA_DIRT2, DATA_DIRT3, DATA_DIRT4,
    DATA_WALL,          // none
    DATA_WALLSINGLEFT,  // left
    DATA_WALLSINGDOWN,  // below
    DATA_WALLUPRIGHT,   // left, below
    DATA_WALLSINGRIGHT, // right
    DATA_WALLHOR,       // left, right
    DATA_WALLUPLEFT,    // below, right
    DATA_WALLTRIDOWN,   // left, below, right
    DATA_WALLSINGUP,    // above
    DATA_WALLBOTRIGHT,  // left, above
    DATA_WALLVERT,      // below, above
    DATA_WALLTRILEFT,   // left, below, above
    DATA_WALLBOTLEFT,   // right, above
    DATA_WALLTRIUP,     // left, right, above
    DATA_WALLTRIRIGHT,  // below, right, above
    DATA_WALLQUAD,      // all four
};

// The object at index, or null when the datafile ends before it or holds
// something else there: the game would crash on an object of the wrong
// type, so such an object counts as missing.
void* object(DATAFILE* data, int index, int type)
{
    for (int i = 0; i < index; ++i)
        if (data[i].type == DAT_END)
            return nullptr;
    if (data[index].type != type)
        return nullptr;
    return data[index].dat;
}

BITMAP* picture(DATAFILE* data, int index)
{
    return static_cast<BITMAP*>(object(data, index, DAT_BITMAP));
}

SAMPLE* sound(DATAFILE* data, int index)
{
    return static_cast<SAMPLE*>(object(data, index, DAT_SAMPLE));
}

}  // namespace

bool set_up_resources(Resources& res)
{
    create_buffers(res);
    // Shown on whatever a new bitmap holds, while the datafile loads.
    textout_centre(res.back_buffer, font, "Loading...", 80, 55, makecol(255, 255, 255));
    stretch_to_screen(res.back_buffer);

    // At 8 bits the mask is palette index 0, which pink would not convert
    // to: keep transparency through the conversion so sprites stay cut out.
    if (bitmap_color_depth(screen) == 8)
        set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    // The library's loader crashes or hangs on some damaged datafiles
    // instead of failing, so it is tried out of harm's way first.
    DATAFILE* data = datafile_is_readable("#") ? load_datafile("#") : nullptr;
    if (!data) {
        // A quit signal cut the load short: nothing is wrong with the file,
        // and the loop will not start.
        if (quit_requested())
            return true;
        allegro_message("Couldn't find datafile!\n");
        return false;
    }
    if (const char* missing = take_objects(res, data)) {
        allegro_message("%s", missing);
        return false;
    }
    return true;
}

void create_buffers(Resources& res)
{
    res.back_buffer = create_bitmap(FIELD_W, FIELD_H);
    res.flash_bitmap = create_bitmap(FIELD_W, FIELD_H);
    res.shake_buffer = create_bitmap(FIELD_W, FIELD_H);
    clear_to_color(res.flash_bitmap, makecol(255, 255, 255));
}

const char* take_objects(Resources& res, DATAFILE* data)
{
    const char* const no_images = "Can't find image files!\n";
    res.game_data = data;

    res.player = picture(data, DATA_PLAYER);
    res.enemy = picture(data, DATA_ENEMY);
    res.enemyshot = picture(data, DATA_ENEMYSHOT);
    res.enemyroam = picture(data, DATA_ENEMYROAM);
    res.crosshair = picture(data, DATA_CROSSHAIR);
    res.qorb = picture(data, DATA_QORB);
    res.title = picture(data, DATA_TITLE);
    res.map = picture(data, DATA_MAP);
    for (BITMAP* p : {res.player, res.enemy, res.enemyshot, res.enemyroam,
                      res.crosshair, res.qorb, res.title, res.map})
        if (!p)
            return no_images;

    for (int code = 0; code < TILE_CODES; ++code)
        res.tile_bitmaps[code] = picture(data, tile_objects[code]);
    for (BITMAP* tile : res.tile_bitmaps)
        if (!tile)
            return no_images;

    res.shotgun = sound(data, DATA_SHOTGUN);
    res.boom = sound(data, DATA_BOOM);
    res.drop = sound(data, DATA_DROP);
    res.zdl = sound(data, DATA_ZDL);  // optional: without it no jingle plays
    for (SAMPLE* s : {res.shotgun, res.boom, res.drop})
        if (!s)
            return "Can't find sound files!\n";
    return nullptr;
}

void release_resources(Resources& res)
{
    destroy_bitmap(res.back_buffer);
    destroy_bitmap(res.flash_bitmap);
    destroy_bitmap(res.shake_buffer);
    unload_datafile(res.game_data);
    res = Resources{};
}
