// The datafile as the build makes it: the game takes every object by its
// index, so order, names, types and formats must be exactly these.
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data.h"

namespace {

const int DAT_INFO_TYPE = DAT_ID('i', 'n', 'f', 'o');

struct Expected {
    int index;     // where the game looks for it
    int constant;  // what data.h says
    const char* name;
    int type;
    int width, height;  // pictures
    int rate;           // samples, Hz
    float seconds;
    bool transparent;   // has mask-pink pixels
};

#define PICTURE(i, c, n, w, h, t) {i, c, n, DAT_BITMAP, w, h, 0, 0.0f, t}
#define SOUND(i, c, n, r, s) {i, c, n, DAT_SAMPLE, 0, 0, r, s, false}

const Expected OBJECTS[] = {
    SOUND(0, DATA_BOOM, "boom", 22050, 1.53f),
    PICTURE(1, DATA_CROSSHAIR, "crosshair", 8, 8, true),
    PICTURE(2, DATA_DIRT, "dirt", 8, 8, false),
    PICTURE(3, DATA_DIRT1, "dirt1", 8, 8, false),
    PICTURE(4, DATA_DIRT2, "dirt2", 8, 8, false),
    PICTURE(5, DATA_DIRT3, "dirt3", 8, 8, false),
    PICTURE(6, DATA_DIRT4, "dirt4", 8, 8, false),
    SOUND(7, DATA_DROP, "drop", 22050, 0.34f),
    PICTURE(8, DATA_ENEMY, "enemy", 8, 8, true),
    PICTURE(9, DATA_ENEMYROAM, "enemyroam", 8, 8, true),
    PICTURE(10, DATA_ENEMYSHOT, "enemyshot", 8, 8, true),
    PICTURE(11, DATA_QORB, "qorb", 8, 8, false),
    SOUND(12, DATA_ZDL, "zdl", 44100, 0.60f),
    PICTURE(13, DATA_MAP, "map", 160, 120, false),
    PICTURE(14, DATA_PLAYER, "player", 8, 8, true),
    SOUND(15, DATA_SHOTGUN, "shotgun", 16000, 1.27f),
    PICTURE(16, DATA_TITLE, "title", 160, 120, false),
    PICTURE(17, DATA_WALL, "wall", 8, 8, false),
    PICTURE(18, DATA_WALLBOTLEFT, "wallbotleft", 8, 8, false),
    PICTURE(19, DATA_WALLBOTRIGHT, "wallbotright", 8, 8, false),
    PICTURE(20, DATA_WALLHOR, "wallhor", 8, 8, false),
    PICTURE(21, DATA_WALLQUAD, "wallquad", 8, 8, false),
    PICTURE(22, DATA_WALLSINGDOWN, "wallsingdown", 8, 8, false),
    PICTURE(23, DATA_WALLSINGLEFT, "wallsingleft", 8, 8, false),
    PICTURE(24, DATA_WALLSINGRIGHT, "wallsingright", 8, 8, false),
    PICTURE(25, DATA_WALLSINGUP, "wallsingup", 8, 8, false),
    PICTURE(26, DATA_WALLTRIDOWN, "walltridown", 8, 8, false),
    PICTURE(27, DATA_WALLTRILEFT, "walltrileft", 8, 8, false),
    PICTURE(28, DATA_WALLTRIRIGHT, "walltriright", 8, 8, false),
    PICTURE(29, DATA_WALLTRIUP, "walltriup", 8, 8, false),
    PICTURE(30, DATA_WALLUPLEFT, "wallupleft", 8, 8, false),
    PICTURE(31, DATA_WALLUPRIGHT, "wallupright", 8, 8, false),
    PICTURE(32, DATA_WALLVERT, "wallvert", 8, 8, false),
    {33, -1, "GrabberInfo", DAT_INFO_TYPE, 0, 0, 0, 0.0f, false},
};
constexpr int OBJECT_COUNT = sizeof OBJECTS / sizeof OBJECTS[0];

// Wall pieces by the sides on which they join other walls.
constexpr int LEFT = 1, BELOW = 2, RIGHT = 4, ABOVE = 8;
const struct {
    int index;
    int joins;
} WALL_PIECES[] = {
    {DATA_WALL, 0},
    {DATA_WALLSINGLEFT, LEFT},
    {DATA_WALLSINGDOWN, BELOW},
    {DATA_WALLUPRIGHT, LEFT | BELOW},
    {DATA_WALLSINGRIGHT, RIGHT},
    {DATA_WALLHOR, LEFT | RIGHT},
    {DATA_WALLUPLEFT, BELOW | RIGHT},
    {DATA_WALLTRIDOWN, LEFT | BELOW | RIGHT},
    {DATA_WALLSINGUP, ABOVE},
    {DATA_WALLBOTRIGHT, LEFT | ABOVE},
    {DATA_WALLVERT, BELOW | ABOVE},
    {DATA_WALLTRILEFT, LEFT | BELOW | ABOVE},
    {DATA_WALLBOTLEFT, RIGHT | ABOVE},
    {DATA_WALLTRIUP, LEFT | RIGHT | ABOVE},
    {DATA_WALLTRIRIGHT, BELOW | RIGHT | ABOVE},
    {DATA_WALLQUAD, LEFT | BELOW | RIGHT | ABOVE},
};

struct Rgb {
    int r, g, b;
};

Rgb rgb_at(BITMAP* bmp, int x, int y)
{
    const int depth = bitmap_color_depth(bmp);
    const int c = getpixel(bmp, x, y);
    return {getr_depth(depth, c), getg_depth(depth, c), getb_depth(depth, c)};
}

bool is_pink(const Rgb& c)
{
    return c.r == 255 && c.g == 0 && c.b == 255;
}

bool is_black(const Rgb& c)
{
    return c.r == 0 && c.g == 0 && c.b == 0;
}

class Datafile : public ::testing::Test {
protected:
    // As stored (no colour conversion), and as the game loads it at 32 bpp.
    static DATAFILE* stored;
    static DATAFILE* converted;

    static void SetUpTestSuite()
    {
        const int conversion = get_color_conversion();
        set_color_conversion(COLORCONV_NONE);
        stored = load_datafile(ZANDREL_DATAFILE);
        set_color_conversion(conversion);
        set_color_depth(32);
        converted = load_datafile(ZANDREL_DATAFILE);
    }

    static void TearDownTestSuite()
    {
        if (stored)
            unload_datafile(stored);
        if (converted)
            unload_datafile(converted);
        stored = converted = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(stored, nullptr) << "cannot load " << ZANDREL_DATAFILE;
        ASSERT_NE(converted, nullptr);
    }

    static BITMAP* picture(int index) { return static_cast<BITMAP*>(stored[index].dat); }
    static SAMPLE* sound(int index) { return static_cast<SAMPLE*>(stored[index].dat); }
};

DATAFILE* Datafile::stored = nullptr;
DATAFILE* Datafile::converted = nullptr;

TEST_F(Datafile, HoldsEveryObjectInOrderWithItsNameTypeAndFormat)
{
    ASSERT_EQ(OBJECT_COUNT, 34);
    for (const Expected& e : OBJECTS) {
        SCOPED_TRACE(e.name);
        const DATAFILE& object = stored[e.index];
        ASSERT_NE(object.type, DAT_END);
        ASSERT_NE(object.dat, nullptr);
        EXPECT_STREQ(get_datafile_property(&object, DAT_ID('N', 'A', 'M', 'E')), e.name);
        EXPECT_EQ(object.type, e.type);
        if (e.type == DAT_BITMAP) {
            BITMAP* bmp = picture(e.index);
            EXPECT_EQ(bmp->w, e.width);
            EXPECT_EQ(bmp->h, e.height);
            EXPECT_EQ(bitmap_color_depth(bmp), 24);
        } else if (e.type == DAT_SAMPLE) {
            SAMPLE* s = sound(e.index);
            EXPECT_EQ(s->bits, 8);
            EXPECT_EQ(s->stereo, 0);
            EXPECT_EQ(s->freq, e.rate);
            EXPECT_NEAR(double(s->len) / s->freq, e.seconds, 0.02);
        } else {
            EXPECT_EQ(object.size, 32);
        }
    }
    EXPECT_EQ(stored[34].type, DAT_END);
    EXPECT_EQ(stored[34].dat, nullptr);
}

TEST_F(Datafile, HeaderConstantsMatchTheIndices)
{
    for (const Expected& e : OBJECTS) {
        if (e.constant >= 0) {
            EXPECT_EQ(e.constant, e.index) << e.name;
        }
    }
    EXPECT_EQ(DATA_COUNT, 33);
}

TEST_F(Datafile, IsCompressedAsAWhole)
{
    std::FILE* f = std::fopen(ZANDREL_DATAFILE, "rb");
    ASSERT_NE(f, nullptr);
    char magic[4] = {};
    EXPECT_EQ(std::fread(magic, 1, 4, f), 4u);
    std::fclose(f);
    EXPECT_EQ(std::string(magic, 4), "slh!");
}

TEST_F(Datafile, PicturesUseOnlyTheGreysAndPinkOnlyWhereTransparent)
{
    for (const Expected& e : OBJECTS) {
        if (e.type != DAT_BITMAP)
            continue;
        SCOPED_TRACE(e.name);
        BITMAP* bmp = picture(e.index);
        int pink = 0, off_palette = 0;
        for (int y = 0; y < bmp->h; ++y)
            for (int x = 0; x < bmp->w; ++x) {
                Rgb c = rgb_at(bmp, x, y);
                if (is_pink(c)) {
                    ++pink;
                    continue;
                }
                bool grey = c.r == c.g && c.g == c.b;
                bool level = c.r == 0 || c.r == 52 || c.r == 128 || c.r == 192 || c.r == 230 || c.r == 255;
                if (!grey || !level)
                    ++off_palette;
            }
        EXPECT_EQ(off_palette, 0);
        if (e.transparent)
            EXPECT_GT(pink, 0);
        else
            EXPECT_EQ(pink, 0);
    }
}

// The game never converts colours itself: pink must come out of the load as
// the mask colour so draw_sprite and rotate_sprite leave it out.
TEST_F(Datafile, PinkBecomesTheMaskColourWhenLoadedAt32Bits)
{
    for (const Expected& e : OBJECTS) {
        if (!e.transparent)
            continue;
        SCOPED_TRACE(e.name);
        BITMAP* bmp = static_cast<BITMAP*>(converted[e.index].dat);
        ASSERT_EQ(bitmap_color_depth(bmp), 32);
        int masked = 0;
        for (int y = 0; y < bmp->h; ++y)
            for (int x = 0; x < bmp->w; ++x)
                masked += getpixel(bmp, x, y) == bitmap_mask_color(bmp);
        EXPECT_GT(masked, 0);
        EXPECT_LT(masked, bmp->w * bmp->h);
    }
}

// An unjoined side is closed by a black outline; a joined side runs on to the
// edge, so pieces placed side by side read as one wall.
TEST_F(Datafile, WallPiecesAreOutlinedExactlyOnTheSidesTheyDoNotJoin)
{
    for (const auto& piece : WALL_PIECES) {
        SCOPED_TRACE(get_datafile_property(&stored[piece.index], DAT_ID('N', 'A', 'M', 'E')));
        BITMAP* bmp = picture(piece.index);
        struct Side {
            int bit, x0, y0, dx, dy;
        };
        const Side sides[] = {
            {LEFT, 0, 0, 0, 1}, {BELOW, 0, 7, 1, 0}, {RIGHT, 7, 0, 0, 1}, {ABOVE, 0, 0, 1, 0}};
        for (const Side& s : sides) {
            int black = 0;
            for (int i = 2; i <= 5; ++i)
                black += is_black(rgb_at(bmp, s.x0 + i * s.dx, s.y0 + i * s.dy));
            if (piece.joins & s.bit)
                EXPECT_EQ(black, 0) << "side " << s.bit << " should join";
            else
                EXPECT_EQ(black, 4) << "side " << s.bit << " should be closed";
        }
    }
}

// Both samples loaded and played as the game plays them: unsigned, silent at
// 128, and loud enough but never clipping when the most voices sound at once.
TEST_F(Datafile, SamplesAreCentredAndLeaveHeadroomForTheirVoices)
{
    const struct {
        int index;
        int voices, volume;  // the most that start together, and at what volume
    } cases[] = {
        {DATA_BOOM, 1, 192},
        {DATA_DROP, 1, 255},
        {DATA_ZDL, 5, 255},     // five voices of the jingle at the first level
        {DATA_SHOTGUN, 9, 128}, // one voice per pellet of the spread shot
    };
    for (const auto& c : cases) {
        SAMPLE* s = sound(c.index);
        SCOPED_TRACE(get_datafile_property(&stored[c.index], DAT_ID('N', 'A', 'M', 'E')));
        const unsigned char* d = static_cast<const unsigned char*>(s->data);
        long sum = 0;
        int peak = 0;
        for (unsigned long i = 0; i < s->len; ++i) {
            sum += d[i];
            peak = std::max(peak, std::abs(int(d[i]) - 128));
        }
        EXPECT_NEAR(double(sum) / s->len, 128.0, 4.0);
        EXPECT_NEAR(int(d[0]), 128, 2);
        EXPECT_NEAR(int(d[s->len - 1]), 128, 2);
        EXPECT_GT(peak, 32);
        // A centred voice gets half the output range, scaled by its volume.
        EXPECT_LE(c.voices * peak * c.volume / 255 / 2, 128);
    }
}

// The title leaves the prompt band dark for the white "[Press Start]", and
// the map's globe is where the intro square closes in.
TEST_F(Datafile, TitleKeepsThePromptBandDarkAndMapShowsTheGlobe)
{
    BITMAP* title = picture(DATA_TITLE);
    for (int y = 100; y < 108; ++y)
        for (int x = 28; x < 132; ++x)
            ASSERT_LE(rgb_at(title, x, y).r, 52) << x << "," << y;

    // Brighter inside a radius of 36 around (80, 80) than in the ring of
    // sky just outside radius 41 (the caption above it left out).
    BITMAP* map = picture(DATA_MAP);
    long inside = 0, inside_sum = 0, outside = 0, outside_sum = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const double dx = x + 0.5 - 80, dy = y + 0.5 - 80, d2 = dx * dx + dy * dy;
            const int v = rgb_at(map, x, y).r;
            if (d2 < 36 * 36) {
                ++inside;
                inside_sum += v;
            } else if (d2 > 41 * 41 && d2 < 50 * 50 && y > 24) {
                ++outside;
                outside_sum += v;
            }
        }
    const double inside_mean = double(inside_sum) / inside, outside_mean = double(outside_sum) / outside;
    EXPECT_GT(inside_mean, 80.0);
    EXPECT_LT(outside_mean, 20.0);
}

}  // namespace
