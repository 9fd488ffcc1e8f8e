// The 20 by 15 arena: which cells are walls and which picture each shows.
#pragma once

struct BITMAP;

constexpr int MAP_COLUMNS = 20;
constexpr int MAP_ROWS = 15;
constexpr int MAP_CELLS = MAP_COLUMNS * MAP_ROWS;
constexpr int TILE_SIZE = 8;
constexpr int TILE_CODES = 21;   // 5 floor variants, then 16 wall pieces
constexpr int FIRST_WALL_CODE = 5;

// Indexed by column * 15 + row, so a column's cells are consecutive.
extern unsigned char wall_map[MAP_CELLS];  // 1 wall, 0 floor
extern int tile_map[MAP_CELLS];            // tile code 0 to 20

// Fills both maps; takes exactly 600 numbers from rand().
void generate_level();

void draw_arena(BITMAP* dest, BITMAP* const tile_bitmaps[TILE_CODES]);

// The cell index of a position inside the field.
int cell_at(float x, float y);
bool in_wall(float x, float y);
