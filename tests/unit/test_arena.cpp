// The generated arena: its draws, its wall pieces, its drawing and the
// wall test.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

// Both maps are stored column by column, so cell (1, 7) is at 1 * 15 + 7 = 22.
int code(int column, int row) { return tile_map[column * MAP_ROWS + row]; }
bool wall(int column, int row) { return wall_map[column * MAP_ROWS + row] != 0; }

const unsigned SEEDS[] = {1, 7, 42, 1234, 99991};

}  // namespace

// Replays the same random numbers beside the generator and works out each cell from them. Cell k
// owns draws 2k and 2k + 1, the first for its floor tile and the second for its wall, so changing
// the order or number of draws fails here.
TEST(Arena, CellsFollowTheirTwoDrawsInColumnOrder)
{
    for (unsigned seed : SEEDS) {
        reset_world();
        // Two draws for each of 300 cells, plus one to compare with the next rand(). The helper
        // seeds again before returning, so generate_level starts from the first of these numbers.
        const std::vector<int> seq = rand_sequence(seed, 601);
        generate_level();
        // Exactly 600 numbers: the next one is the 601st.
        EXPECT_EQ(rand(), seq[600]) << "seed " << seed;

        for (int c = 0; c < MAP_COLUMNS; ++c) {
            for (int r = 0; r < MAP_ROWS; ++r) {
                const int k = c * MAP_ROWS + r;
                const bool border = c == 0 || c == 19 || r == 0 || r == 14;
                // Cell (2, 3) has k = 33, so its wall hangs on seq[67]; a remainder of 0 to 19 out
                // of 300 makes one. On the border the draw is still used up but has no say.
                const bool expect_wall = border || seq[2 * k + 1] % 300 < 20;
                ASSERT_EQ(wall(c, r), expect_wall) << "seed " << seed << " cell " << k;
                if (expect_wall) {
                    // The exact piece depends on the neighbours, so only the range of wall codes
                    // is checked here.
                    EXPECT_GE(code(c, r), 5);
                    EXPECT_LE(code(c, r), 20);
                } else {
                    // Remainders 1 to 4 give their own tile; 0 and 5 to 63 all give tile 0.
                    const int v = seq[2 * k] % 64;
                    EXPECT_EQ(code(c, r), v < 5 ? v : 0) << "seed " << seed << " cell " << k;
                }
            }
        }
    }
}

TEST(Arena, CornersAndEdgesJoinTheRing)
{
    for (unsigned seed : SEEDS) {
        reset_world();
        srand(seed);
        generate_level();
        EXPECT_EQ(code(0, 0), 11);    // wallupleft
        EXPECT_EQ(code(19, 0), 8);    // wallupright
        EXPECT_EQ(code(0, 14), 17);   // wallbotleft
        EXPECT_EQ(code(19, 14), 14);  // wallbotright

        // An edge piece changes when the cell just inside it is a wall: on the top row 12 replaces
        // 10. The corners are left out because their pieces are fixed.
        for (int c = 1; c < 19; ++c) {
            EXPECT_EQ(code(c, 0), wall(c, 1) ? 12 : 10) << "top " << c;
            EXPECT_EQ(code(c, 14), wall(c, 13) ? 18 : 10) << "bottom " << c;
        }
        for (int r = 1; r < 14; ++r) {
            EXPECT_EQ(code(0, r), wall(1, r) ? 19 : 15) << "left " << r;
            EXPECT_EQ(code(19, r), wall(18, r) ? 16 : 15) << "right " << r;
        }
    }
}

TEST(Arena, LoneInnerWallIsThePlainPiece)
{
    // Counts the matches so that the test cannot pass merely because no seed produced a lone wall.
    int lone = 0;
    for (unsigned seed : SEEDS) {
        reset_world();
        srand(seed);
        generate_level();
        for (int c = 1; c < 19; ++c) {
            for (int r = 1; r < 14; ++r) {
                if (wall(c, r) && !wall(c - 1, r) && !wall(c + 1, r) && !wall(c, r - 1) && !wall(c, r + 1)) {
                    EXPECT_EQ(code(c, r), 5) << "seed " << seed << " cell " << c << "," << r;
                    ++lone;
                }
            }
        }
    }
    EXPECT_GT(lone, 0);  // the seeds do hold such walls
}

TEST(Arena, RegeneratingOverwritesEveryCell)
{
    reset_world();
    // Starts from values unlike the zeros of the second run, so a cell the generator skipped would
    // make the two results differ.
    for (int k = 0; k < MAP_CELLS; ++k) {
        wall_map[k] = 1;
        tile_map[k] = 20;
    }
    srand(5);
    generate_level();
    std::vector<unsigned char> walls(wall_map, wall_map + MAP_CELLS);
    std::vector<int> tiles(tile_map, tile_map + MAP_CELLS);

    reset_world();
    srand(5);
    generate_level();
    EXPECT_EQ(walls, std::vector<unsigned char>(wall_map, wall_map + MAP_CELLS));
    EXPECT_EQ(tiles, std::vector<int>(tile_map, tile_map + MAP_CELLS));
}

TEST(Arena, DrawPutsEachCellsTileAtItsCorner)
{
    reset_world();
    // Each tile is one colour with a marked top-left pixel, so both the
    // picture and its placement show.
    std::vector<BITMAP*> tiles(TILE_CODES);
    BITMAP* table[TILE_CODES];
    for (int t = 0; t < TILE_CODES; ++t) {
        tiles[t] = create_bitmap(8, 8);
        clear_to_color(tiles[t], makecol(10 * t, 100, 200));
        // The pixel differs from the rest of the tile in green and blue, so a tile drawn off its
        // corner shows even among equal tiles.
        putpixel(tiles[t], 0, 0, makecol(10 * t, 50, 0));
        table[t] = tiles[t];
    }
    for (int k = 0; k < MAP_CELLS; ++k)
        tile_map[k] = (k * 7) % TILE_CODES;

    // Tile colours have green 50 or 100 and the marker has 0, so a pixel still in this colour was
    // never drawn over.
    const int marker = makecol(255, 0, 255);
    TestBitmap back(160, 120, marker);
    draw_arena(back, table);

    for (int c = 0; c < MAP_COLUMNS; ++c) {
        for (int r = 0; r < MAP_ROWS; ++r) {
            const int t = tile_map[c * MAP_ROWS + r];
            ASSERT_EQ(getpixel(back, 8 * c, 8 * r), makecol(10 * t, 50, 0)) << c << "," << r;
            // The opposite corner of the 8 by 8 cell, which shows that the tile fills it at full
            // size.
            ASSERT_EQ(getpixel(back, 8 * c + 7, 8 * r + 7), makecol(10 * t, 100, 200)) << c << "," << r;
        }
    }
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_NE(getpixel(back, x, y), marker) << x << "," << y;

    for (BITMAP* b : tiles)
        destroy_bitmap(b);
}

TEST(Arena, WallTestTruncatesThenDivides)
{
    reset_world();
    struct Case {
        float x, y;
        int cell;
    };
    // Coordinates lose their fraction, then are divided by 8. (12.5, 15.99) becomes (12, 15), then
    // column 1 and row 1, hence cell 1 * 15 + 1 = 16. The first two cases sit on either side of a
    // column boundary, and the last is the far corner, 19 * 15 + 14 = 299.
    const Case cases[] = {
        {7.9f, 60.0f, 0 * 15 + 7},
        {8.0f, 60.0f, 1 * 15 + 7},
        {12.5f, 15.99f, 16},
        {0.0f, 0.0f, 0},
        {159.9f, 119.9f, 299},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cell_at(c.x, c.y), c.cell) << c.x << "," << c.y;
        // Splits the index back into column and row. Setting and then clearing this one wall shows
        // that the answer follows that cell.
        set_wall(c.cell / 15, c.cell % 15);
        EXPECT_TRUE(in_wall(c.x, c.y));
        set_wall(c.cell / 15, c.cell % 15, false);
        EXPECT_FALSE(in_wall(c.x, c.y));
    }
}
