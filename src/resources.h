// Everything main draws with and plays: three off-screen bitmaps and the
// pictures and sounds of the datafile appended to the executable.
#pragma once

#include "arena.h"

struct BITMAP;
struct DATAFILE;
struct SAMPLE;

constexpr int FIELD_W = 160;
constexpr int FIELD_H = 120;

struct Resources {
    BITMAP* back_buffer = nullptr;   // every screen is drawn here
    BITMAP* flash_bitmap = nullptr;  // all white, laid over play translucently
    BITMAP* shake_buffer = nullptr;  // the frame moved while the player is hurt
    DATAFILE* game_data = nullptr;

    // Pointers into game_data; they die with it.
    BITMAP* player = nullptr;
    BITMAP* enemy = nullptr;
    BITMAP* enemyshot = nullptr;
    BITMAP* enemyroam = nullptr;
    BITMAP* crosshair = nullptr;
    BITMAP* qorb = nullptr;
    BITMAP* title = nullptr;
    BITMAP* map = nullptr;
    BITMAP* tile_bitmaps[TILE_CODES] = {};
    SAMPLE* shotgun = nullptr;
    SAMPLE* boom = nullptr;
    SAMPLE* drop = nullptr;
    SAMPLE* zdl = nullptr;  // may be null: the jingle is then left out
};

// The whole set-up before the loop: the buffers, the "Loading..." frame,
// the datafile appended to the executable and its objects. False after a
// failure, which has been shown with allegro_message. True, with no
// datafile, when a quit signal cut the load short.
bool set_up_resources(Resources& res);

// Creates the three field-sized bitmaps; the flash one is cleared to white.
void create_buffers(Resources& res);

// Takes the game's objects out of a loaded datafile. Returns null when all
// are there, else the message that names what is missing.
const char* take_objects(Resources& res, DATAFILE* data);

// Destroys the bitmaps and unloads the datafile.
void release_resources(Resources& res);
