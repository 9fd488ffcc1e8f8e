// Renders every object of the built datafile, scaled up, onto one sheet for
// looking the art over: the sprites raw and on the floor, turned as the game
// turns them, the floor and wall tiles, a showcase of every wall join, the
// title and map with what the game draws over them, two generated arenas
// with sprites and the HUD, and the waveforms of the four sounds.
//
//   contact_sheet DATAFILE OUT.bmp
#include <allegro.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data.h"
#include "prng.h"

namespace {

constexpr int SHEET_W = 1320;
constexpr int SHEET_H = 1660;
constexpr int COLS = 20;
constexpr int ROWS = 15;

DATAFILE* data = nullptr;

BITMAP* pic(int index)
{
    return static_cast<BITMAP*>(data[index].dat);
}

const char* name_of(int index)
{
    return get_datafile_property(&data[index], DAT_ID('N', 'A', 'M', 'E'));
}

int white()
{
    return makecol(255, 255, 255);
}

int black()
{
    return makecol(0, 0, 0);
}

// The game's tile table: tile code to datafile object.
const int TILE_OBJECT[21] = {
    DATA_DIRT, DATA_DIRT1, DATA_DIRT2, DATA_DIRT3, DATA_DIRT4,
    DATA_WALL, DATA_WALLSINGLEFT, DATA_WALLSINGDOWN, DATA_WALLUPRIGHT,
    DATA_WALLSINGRIGHT, DATA_WALLHOR, DATA_WALLUPLEFT, DATA_WALLTRIDOWN,
    DATA_WALLSINGUP, DATA_WALLBOTRIGHT, DATA_WALLVERT, DATA_WALLTRILEFT,
    DATA_WALLBOTLEFT, DATA_WALLTRIUP, DATA_WALLTRIRIGHT, DATA_WALLQUAD,
};

void label(BITMAP* sheet, const std::string& text, int x, int y, int scale = 2)
{
    int w = text_length(font, text.c_str()), h = text_height(font);
    BITMAP* t = create_bitmap(w, h);
    clear_to_color(t, bitmap_mask_color(t));
    textout_ex(t, font, text.c_str(), 0, 0, makecol(255, 230, 120), -1);
    stretch_sprite(sheet, t, x, y, w * scale, h * scale);
    destroy_bitmap(t);
}

void big(BITMAP* sheet, BITMAP* src, int x, int y, int scale)
{
    stretch_blit(src, sheet, 0, 0, src->w, src->h, x, y, src->w * scale, src->h * scale);
}

struct Arena {
    unsigned char wall[COLS * ROWS] = {};  // cell = column * ROWS + row
    int tile[COLS * ROWS] = {};

    // Which side neighbours are walls: 1 left, 2 below, 4 right, 8 above.
    int mask(int c, int r) const
    {
        const int k = c * ROWS + r;
        int m = 0;
        if (c > 0 && wall[k - ROWS])
            m += 1;
        if (r < ROWS - 1 && wall[k + 1])
            m += 2;
        if (c < COLS - 1 && wall[k + ROWS])
            m += 4;
        if (r > 0 && wall[k - 1])
            m += 8;
        return m;
    }

    void join()
    {
        for (int c = 0; c < COLS; ++c)
            for (int r = 0; r < ROWS; ++r)
                if (wall[c * ROWS + r])
                    tile[c * ROWS + r] = 5 + mask(c, r);
    }

    // As the game builds its levels: a ring of walls, scattered inner walls
    // (`per_300` in 300 cells), and the rare floor variants.
    void generate(uint32_t seed, int per_300)
    {
        Prng rng(seed);
        for (int c = 0; c < COLS; ++c)
            for (int r = 0; r < ROWS; ++r) {
                int v = rng.below(64);
                tile[c * ROWS + r] = v < 5 ? v : 0;
                bool border = c == 0 || r == 0 || c == COLS - 1 || r == ROWS - 1;
                wall[c * ROWS + r] = (rng.below(300) < per_300 || border) ? 1 : 0;
            }
        join();
    }

    void draw(BITMAP* field) const
    {
        for (int c = 0; c < COLS; ++c)
            for (int r = 0; r < ROWS; ++r)
                blit(pic(TILE_OBJECT[tile[c * ROWS + r]]), field, 0, 0, c * 8, r * 8, 8, 8);
    }

    bool free_cell(int c, int r) const { return !wall[c * ROWS + r]; }
};

// Puts the cast on the arena the way the play screen draws it.
void draw_play_scene(BITMAP* field, const Arena& arena, uint32_t seed)
{
    Prng rng(seed);
    auto free_spot = [&](int& x, int& y) {
        for (;;) {
            int c = 1 + rng.below(COLS - 2), r = 1 + rng.below(ROWS - 2);
            if (arena.free_cell(c, r)) {
                x = c * 8 + 4;
                y = r * 8 + 4;
                return;
            }
        }
    };
    arena.draw(field);
    int x, y;
    for (int i = 0; i < 6; ++i) {
        free_spot(x, y);
        int kind = i % 3;
        if (kind == 0)
            draw_sprite(field, pic(DATA_ENEMY), x - 4, y - 4);
        else
            rotate_sprite(field, pic(kind == 1 ? DATA_ENEMYSHOT : DATA_ENEMYROAM), x - 4, y - 4,
                          itofix(rng.below(256)));
    }
    int px, py;
    free_spot(px, py);
    int angle = 40;
    rotate_sprite(field, pic(DATA_PLAYER), px - 4, py - 4, itofix(angle));
    for (int i = 0; i < 3; ++i) {
        free_spot(x, y);
        draw_sprite(field, pic(DATA_QORB), x - 4 + 2, y - 4 + 1);
    }
    // A small explosion of each colour and a large one.
    free_spot(x, y);
    circlefill(field, x, y, 3, white());
    circle(field, x, y, 4, black());
    free_spot(x, y);
    circlefill(field, x, y, 3, black());
    circle(field, x, y, 4, white());
    free_spot(x, y);
    circlefill(field, x, y, 7, white());
    circle(field, x, y, 10, black());
    // A spread of pellets leaving the player, and a few enemy shots.
    float a = (angle - 64) / 128.0f * 3.14159265f;
    for (int i = 0; i < 7; ++i) {
        float spread = a + (rng.below(100) - 50) / 400.0f;
        float d = 8.0f + rng.below(30);
        putpixel(field, int(px + d * std::cos(spread)), int(py + d * std::sin(spread)),
                 rng.below(2) ? white() : black());
    }
    for (int i = 0; i < 6; ++i) {
        free_spot(x, y);
        putpixel(field, x + rng.below(5), y + rng.below(5), rng.below(2) ? white() : black());
    }
    draw_sprite(field, pic(DATA_CROSSHAIR), int(px + 20 * std::cos(a)), int(py + 20 * std::sin(a)));
    // The HUD as the play screen draws it: health 70, power 45.
    rect(field, 28, 2, 130, 5, white());
    rectfill(field, 29, 3, 29 + 70, 4, black());
    rectfill(field, 28, 115, 28 + 45, 116, black());
    rect(field, 28, 114, 130, 117, white());
}

// A hand-made layout that uses all sixteen wall pieces.
Arena showcase()
{
    static const char* layout[ROWS] = {
        "####################",
        "#..................#",
        "#.#..##..###..#.#..#",
        "#....#...#.#..###..#",
        "#.##.#...###..#.#..#",
        "#................#.#",
        "#..#..####..###..#.#",
        "#.###.#..#..#.#....#",
        "#..#..####..###..###",
        "#..#.............#.#",
        "#....##.##.#.#.#...#",
        "#..###.....#####...#",
        "#....##.##.#.#.#.#.#",
        "#..................#",
        "####################",
    };
    Arena arena;
    for (int c = 0; c < COLS; ++c)
        for (int r = 0; r < ROWS; ++r) {
            int k = c * ROWS + r;
            arena.wall[k] = layout[r][c] == '#' ? 1 : 0;
            arena.tile[k] = k % 23 < 5 ? k % 23 : 0;
        }
    arena.join();
    return arena;
}

void waveform(BITMAP* sheet, int index, int x, int y, int w, int h)
{
    SAMPLE* s = static_cast<SAMPLE*>(data[index].dat);
    rectfill(sheet, x, y, x + w - 1, y + h - 1, makecol(20, 30, 40));
    hline(sheet, x, y + h / 2, x + w - 1, makecol(60, 80, 100));
    const unsigned char* d = static_cast<const unsigned char*>(s->data);
    for (int i = 0; i < w; ++i) {
        unsigned long from = s->len * i / w, to = s->len * (i + 1) / w;
        int lo = 255, hi = 0;
        for (unsigned long k = from; k < to; ++k) {
            lo = d[k] < lo ? d[k] : lo;
            hi = d[k] > hi ? d[k] : hi;
        }
        vline(sheet, x + i, y + (255 - hi) * h / 256, y + (255 - lo) * h / 256, makecol(120, 220, 160));
    }
    char text[96];
    std::snprintf(text, sizeof text, "%s %d Hz %.2f s", name_of(index), s->freq, double(s->len) / s->freq);
    label(sheet, text, x, y + h + 4, 1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: contact_sheet DATAFILE OUT.bmp\n");
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    set_color_depth(32);
    data = load_datafile(argv[1]);
    if (!data) {
        std::fprintf(stderr, "contact_sheet: cannot load %s\n", argv[1]);
        return 1;
    }
    BITMAP* sheet = create_bitmap(SHEET_W, SHEET_H);
    clear_to_color(sheet, makecol(40, 60, 80));
    BITMAP* field = create_bitmap(160, 120);

    // Sprites: raw (pink shows), then on the floor as the game draws them.
    const int sprites[] = {DATA_PLAYER, DATA_ENEMY, DATA_ENEMYSHOT, DATA_ENEMYROAM, DATA_QORB, DATA_CROSSHAIR};
    int x = 10;
    for (int index : sprites) {
        label(sheet, name_of(index), x, 14, 1);
        big(sheet, pic(index), x, 28, 8);
        BITMAP* cell = create_bitmap(8, 8);
        blit(pic(DATA_DIRT), cell, 0, 0, 0, 0, 8, 8);
        draw_sprite(cell, pic(index), 0, 0);
        big(sheet, cell, x, 100, 8);
        destroy_bitmap(cell);
        x += 84;
    }
    // The turned sprites at 0, 1/8, 1/4 and 1/2 of a turn, on the floor.
    const int turned[] = {DATA_PLAYER, DATA_ENEMYSHOT, DATA_ENEMYROAM};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 4; ++k) {
            static const int angles[] = {0, 32, 64, 128};
            BITMAP* cell = create_bitmap(12, 12);
            clear_to_color(cell, makecol(128, 128, 128));
            rotate_sprite(cell, pic(turned[i]), 2, 2, itofix(angles[k]));
            big(sheet, cell, 10 + k * 76, 180 + i * 76, 6);
            destroy_bitmap(cell);
        }
    }
    label(sheet, "turned 0, 32, 64, 128", 10, 412, 1);

    // Floor tiles, then a patch of floor with the variants as rare as in play.
    x = 520;
    for (int index = DATA_DIRT; index <= DATA_DIRT4; ++index) {
        label(sheet, name_of(index), x, 14, 1);
        big(sheet, pic(index), x, 28, 8);
        x += 84;
    }
    Prng rng(7);
    for (int c = 0; c < 16; ++c)
        for (int r = 0; r < 8; ++r) {
            int v = rng.below(64);
            big(sheet, pic(TILE_OBJECT[v < 5 ? v : 0]), 330 + c * 32, 190 + r * 32, 4);
        }
    label(sheet, "floor as in play", 330, 452);
    // Wall pieces by neighbour mask: 1 left, 2 below, 4 right, 8 above.
    for (int mask = 0; mask < 16; ++mask) {
        int index = TILE_OBJECT[5 + mask];
        int wx = 870 + (mask % 4) * 112, wy = 180 + (mask / 4) * 100;
        char text[8];
        std::snprintf(text, sizeof text, "%d", mask);
        label(sheet, name_of(index), wx, wy, 1);
        label(sheet, text, wx + 70, wy + 36);
        big(sheet, pic(index), wx, wy + 12, 8);
    }

    // Title with its prompt, the map with the intro square at its floor.
    label(sheet, "title + [Press Start]", 10, 580);
    blit(pic(DATA_TITLE), field, 0, 0, 0, 0, 160, 120);
    textout_centre_ex(field, font, "[Press Start]", 80, 100, white(), -1);
    big(sheet, field, 10, 600, 3);
    label(sheet, "map + intro square", 510, 580);
    blit(pic(DATA_MAP), field, 0, 0, 0, 0, 160, 120);
    const float ix = 100.5f, iy = 60.25f, zoom = 4.0f;
    rect(field, int(ix - zoom), int(iy - zoom), int(ix + 4 + zoom), int(iy + 4 + zoom), white());
    rect(field, int(ix - zoom) + 1, int(iy - zoom) + 1, int(ix + 4 + zoom) - 1, int(iy + 4 + zoom) - 1, black());
    big(sheet, field, 510, 600, 3);

    // Two generated arenas in play, and the showcase of every join.
    Arena arena;
    arena.generate(12345, 20);
    draw_play_scene(field, arena, 99);
    label(sheet, "generated arena in play", 10, 980);
    big(sheet, field, 10, 1000, 4);
    Arena shown = showcase();
    shown.draw(field);
    label(sheet, "every wall join", 670, 980);
    big(sheet, field, 670, 1000, 4);

    // At their own size: title, map, the arena, a denser arena.
    label(sheet, "1:1", 1010, 580);
    big(sheet, pic(DATA_TITLE), 1010, 600, 1);
    big(sheet, pic(DATA_MAP), 1010, 730, 1);
    draw_play_scene(field, arena, 99);
    big(sheet, field, 1010, 860, 1);
    Arena dense;
    dense.generate(777, 60);
    draw_play_scene(field, dense, 5);
    big(sheet, field, 1180, 600, 1);
    dense.draw(field);
    big(sheet, field, 1180, 730, 1);

    // The sounds.
    const int sounds[] = {DATA_BOOM, DATA_DROP, DATA_ZDL, DATA_SHOTGUN};
    for (int i = 0; i < 4; ++i)
        waveform(sheet, sounds[i], 10 + i * 328, 1500, 310, 120);

    int rc = save_bmp(argv[2], sheet, nullptr);
    destroy_bitmap(field);
    destroy_bitmap(sheet);
    unload_datafile(data);
    return rc == 0 ? 0 : 1;
}
