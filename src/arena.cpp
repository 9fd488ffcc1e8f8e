#include "arena.h"

#include <allegro.h>

#include <cstdlib>

unsigned char wall_map[MAP_CELLS];
int tile_map[MAP_CELLS];

namespace {

// Which of the four side neighbours are walls: 1 left, 2 below, 4 right,
// 8 above. Cells off the map count as floor.
int neighbour_mask(int column, int row)
{
    const int k = column * MAP_ROWS + row;
    int mask = 0;
    if (column > 0 && wall_map[k - MAP_ROWS])
        mask += 1;
    if (row < MAP_ROWS - 1 && wall_map[k + 1])
        mask += 2;
    if (column < MAP_COLUMNS - 1 && wall_map[k + MAP_ROWS])
        mask += 4;
    if (row > 0 && wall_map[k - 1])
        mask += 8;
    return mask;
}

bool on_border(int column, int row)
{
    return column == 0 || column == MAP_COLUMNS - 1 || row == 0 || row == MAP_ROWS - 1;
}

}  // namespace

void generate_level()
{
    // Both numbers are drawn for every cell, border included, so a level
    // always takes the same 600 numbers whatever they turn out to be.
    for (int c = 0; c < MAP_COLUMNS; ++c) {
        for (int r = 0; r < MAP_ROWS; ++r) {
            const int k = c * MAP_ROWS + r;
            const int v = rand() % 64;
            tile_map[k] = v < FIRST_WALL_CODE ? v : 0;
            const int w = rand() % 300;
            wall_map[k] = (w < 20 || on_border(c, r)) ? 1 : 0;
        }
    }

    // Wall pieces join up with the walls beside them.
    for (int c = 0; c < MAP_COLUMNS; ++c)
        for (int r = 0; r < MAP_ROWS; ++r)
            if (wall_map[c * MAP_ROWS + r])
                tile_map[c * MAP_ROWS + r] = FIRST_WALL_CODE + neighbour_mask(c, r);
}

void draw_arena(BITMAP* dest, BITMAP* const tile_bitmaps[TILE_CODES])
{
    // The tiles cover the whole field, so nothing is cleared first.
    for (int c = 0; c < MAP_COLUMNS; ++c)
        for (int r = 0; r < MAP_ROWS; ++r)
            blit(tile_bitmaps[tile_map[c * MAP_ROWS + r]], dest, 0, 0,
                 c * TILE_SIZE, r * TILE_SIZE, TILE_SIZE, TILE_SIZE);
}

int cell_at(float x, float y)
{
    // Truncate first, then divide as integers.
    const int column = static_cast<int>(x) / TILE_SIZE;
    const int row = static_cast<int>(y) / TILE_SIZE;
    return column * MAP_ROWS + row;
}

bool in_wall(float x, float y)
{
    return wall_map[cell_at(x, y)] != 0;
}
