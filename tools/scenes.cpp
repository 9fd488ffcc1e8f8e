/*
 * Paints two pictures back to front, each on a new bitmap, so the order of the drawing calls
 * decides what stays visible. Sprites, tiles and letters are looked up by name in the art set, and
 * a missing one throws. Shaded areas go through the dithering, which keeps them to the fixed list
 * of greys. Stars come from fixed seeds and the globe's continents from hashed coordinates, so the
 * same art gives the same pixels each time.
 */
#include "scenes.h"
#include "prng.h"

#include <allegro.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr int W = 160;
constexpr int H = 120;

// The greys the game's pictures are drawn in.
constexpr int LEVELS[] = {0, 52, 128, 192, 230, 255};
// Must equal the number of entries in LEVELS, as the dithering uses it as its bound.
constexpr int LEVEL_COUNT = 6;

int grey(int v)
{
    return makecol24(v, v, v);
}

// Ordered dithering of any intensity between the two greys around it.
int dithered(float v, int x, int y)
{
    static const int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    if (v <= LEVELS[0])
        return grey(LEVELS[0]);
    for (int i = 1; i < LEVEL_COUNT; ++i) {
        if (v <= LEVELS[i]) {
            // An intensity of 90 lies between 52 and 128, so t is 0.5. That exceeds the thresholds
            // of cells 0 to 7, and 8 of every 16 pixels turn 128. An intensity equal to a level
            // gives t = 1, above every threshold, and comes out solid.
            float t = (v - LEVELS[i - 1]) / float(LEVELS[i] - LEVELS[i - 1]);
            float threshold = (BAYER[y & 3][x & 3] + 0.5f) / 16.0f;
            return grey(t > threshold ? LEVELS[i] : LEVELS[i - 1]);
        }
    }
    return grey(LEVELS[LEVEL_COUNT - 1]);
}

// Negative coordinates wrap to unsigned values and the products wrap too, both well defined, so a
// lattice point hashes the same everywhere.
uint32_t hash3(int x, int y, int z)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(z) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

float lattice(int x, int y, int z)
{
    return float(hash3(x, y, z) & 0xffff) / 65535.0f;
}

// The slope is zero at 0 and 1, so neighbouring noise cells meet without a crease.
float smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// Blends the eight lattice corners around the point along x, then y, then z. Using floor rather
// than a plain cast keeps the fraction in range below zero: -0.3 falls in cell -1 with fraction
// 0.7.
float value_noise(float x, float y, float z)
{
    int ix = int(std::floor(x)), iy = int(std::floor(y)), iz = int(std::floor(z));
    float fx = smooth(x - ix), fy = smooth(y - iy), fz = smooth(z - iz);
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    float v[2][2];
    for (int dz = 0; dz < 2; ++dz)
        for (int dy = 0; dy < 2; ++dy)
            v[dz][dy] = lerp(lattice(ix, iy + dy, iz + dz), lattice(ix + 1, iy + dy, iz + dz), fx);
    return lerp(lerp(v[0][0], v[0][1], fy), lerp(v[1][0], v[1][1], fy), fz);
}

float fractal_noise(float x, float y, float z)
{
    float sum = 0.0f, amplitude = 0.5f;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * value_noise(x, y, z);
        x *= 2.03f;
        y *= 2.03f;
        z *= 2.03f;
        amplitude *= 0.5f;
    }
    // The weights 0.5, 0.25, 0.125 and 0.0625 add up to 0.9375, so this brings the sum back to the
    // range 0 to 1.
    return sum / 0.9375f;
}

// Text in the pixel-map capitals, scaled, with a black outline and a shadow
// falling down and to the right. `fill` gives the ink's intensity for a row
// of the text (0 at its top, 1 at its bottom).
struct TextStyle {
    int scale;
    int shadow;  // depth of the shadow in pixels
    float (*fill)(float);
};

// Includes the gap of one unscaled pixel after a letter. A space needs no glyph; any other
// character without one throws.
int glyph_advance(const ArtSet& art, char c, int scale)
{
    if (c == ' ')
        return 4 * scale;
    return (find_map(art.glyphs, std::string(1, c)).width() + 1) * scale;
}

int text_width(const ArtSet& art, const std::string& text, int scale)
{
    int w = 0;
    for (char c : text)
        w += glyph_advance(art, c, scale);
    // Drops the gap after the last letter. Two letters 5 wide at scale 2 give 12 + 12 - 2 = 22.
    return w - scale;
}

void draw_text(BITMAP* bmp, const ArtSet& art, const std::string& text, int left, int top,
               const TextStyle& style)
{
    const int s = style.scale;
    // The letter A sets the height for the whole text. No glyph may be taller, because ink is
    // written to the mask without a bounds check.
    int glyph_h = find_map(art.glyphs, "A").height() * s;
    int w = text_width(art, text, s) + style.shadow + 2;
    int h = glyph_h + style.shadow + 2;
    // Ink mask with a one-pixel margin for the outline.
    std::vector<uint8_t> ink(w * h, 0);
    int x0 = 1;
    for (char c : text) {
        if (c != ' ') {
            const PixelMap& g = find_map(art.glyphs, std::string(1, c));
            for (int gy = 0; gy < g.height(); ++gy)
                for (int gx = 0; gx < g.width(); ++gx)
                    if (g.rows[gy][gx] == '#')
                        for (int sy = 0; sy < s; ++sy)
                            for (int sx = 0; sx < s; ++sx)
                                ink[(1 + gy * s + sy) * w + x0 + gx * s + sx] = 1;
        }
        x0 += glyph_advance(art, c, s);
    }
    auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && ink[y * w + x]; };
    // Looks up and to the left along the diagonal and returns the distance to the nearest ink, or
    // 0 if none is within the shadow's depth.
    auto shade = [&](int x, int y) {
        for (int k = 1; k <= style.shadow; ++k)
            if (at(x - k, y - k))
                return k;
        return 0;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Undoes the mask's margin, so mask pixel (1, 1) lands on (left, top).
            int px = left - 1 + x, py = top - 1 + y;
            if (at(x, y)) {
                // Ink rows run from 1 to glyph_h, which takes t from 0 to 1. The text must be at
                // least two pixels tall for the division to work.
                float t = float(y - 1) / float(glyph_h - 1);
                putpixel(bmp, px, py, dithered(style.fill(t), px, py));
                continue;
            }
            int k = shade(x, y);
            // The outline surrounds the shadow as well as the ink, but a pixel already in shadow
            // doesn't test for neighbouring shadow.
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx)
                    edge = at(x + dx, y + dy) || (k == 0 && shade(x + dx, y + dy) > 0);
            // Shadow wins over outline where both apply. Pixels that are neither stay untouched,
            // so the background shows through.
            if (k > 0)
                putpixel(bmp, px, py, grey(k == 1 ? 128 : 52));
            else if (edge)
                putpixel(bmp, px, py, grey(0));
        }
    }
}

float metal_fill(float t)
{
    // Three bands, brightest on top, like polished metal.
    if (t < 0.34f)
        return 255.0f;
    if (t < 0.67f)
        return 230.0f;
    return 192.0f;
}

float white_fill(float)
{
    return 255.0f;
}

float light_fill(float)
{
    return 192.0f;
}

// Returns a new bitmap that the caller must destroy.
BITMAP* picture(const ArtSet& art, const std::string& name)
{
    return to_bitmap(find_map(art.pictures, name), art.palette);
}

// A picture scaled up by `scale` and turned by `angle` (256 per turn) with its
// top-left corner at (x, y); pink pixels stay out.
void draw_big(BITMAP* bmp, const ArtSet& art, const std::string& name, int x, int y, int scale,
              int angle = 0)
{
    BITMAP* small = picture(art, name);
    BITMAP* big = create_bitmap_ex(24, small->w * scale, small->h * scale);
    // A plain copy carries the pink pixels into the enlarged bitmap, where the sprite calls below
    // then skip them.
    stretch_blit(small, big, 0, 0, small->w, small->h, 0, 0, big->w, big->h);
    if (angle == 0)
        draw_sprite(bmp, big, x, y);
    else
        rotate_sprite(bmp, big, x, y, itofix(angle));
    destroy_bitmap(big);
    destroy_bitmap(small);
}

void draw_tile(BITMAP* bmp, const ArtSet& art, const std::string& name, int x, int y, int scale = 1)
{
    BITMAP* tile = picture(art, name);
    // Copies every pixel, pink included, and takes the source to be 8 by 8.
    stretch_blit(tile, bmp, 0, 0, 8, 8, x, y, 8 * scale, 8 * scale);
    destroy_bitmap(tile);
}

// The arena's border ring of wall pieces around the whole picture.
void draw_frame(BITMAP* bmp, const ArtSet& art)
{
    // The picture is 20 by 15 tiles. The loops leave out the first and last of each side, which
    // the corner pieces fill.
    for (int c = 1; c < 19; ++c) {
        draw_tile(bmp, art, "wallhor", c * 8, 0);
        draw_tile(bmp, art, "wallhor", c * 8, 112);
    }
    for (int r = 1; r < 14; ++r) {
        draw_tile(bmp, art, "wallvert", 0, r * 8);
        draw_tile(bmp, art, "wallvert", 152, r * 8);
    }
    draw_tile(bmp, art, "wallupleft", 0, 0);
    draw_tile(bmp, art, "wallupright", 152, 0);
    draw_tile(bmp, art, "wallbotleft", 0, 112);
    draw_tile(bmp, art, "wallbotright", 152, 112);
}

// Rows run from `top` up to but not including `bottom`, which must be larger. The seed must not be
// 0, since the generator would then stay at 0 and stack the stars on one pixel.
void draw_stars(BITMAP* bmp, uint32_t seed, int count, int top, int bottom)
{
    Prng stars(seed);
    for (int i = 0; i < count; ++i) {
        int x = stars.below(W), y = top + stars.below(bottom - top);
        // About 70% of the stars are dim, 20% middling and 10% bright.
        int level = stars.below(10) < 7 ? 52 : (stars.below(3) ? 128 : 230);
        putpixel(bmp, x, y, grey(level));
    }
}

}  // namespace

BITMAP* compose_title(const ArtSet& art)
{
    BITMAP* bmp = create_bitmap_ex(24, W, H);
    clear_to_color(bmp, grey(0));
    // Stars may fall in any column, so the frame comes afterwards and covers those under the side
    // walls.
    draw_stars(bmp, 0x7111eu, 40, 8, 50);
    draw_frame(bmp, art);

    const std::string name = "ZANDREL";
    TextStyle big{2, 3, metal_fill};
    int tw = text_width(art, name, 2);
    draw_text(bmp, art, name, (W - tw) / 2 - 1, 15, big);
    const std::string motto = "GET THE QORB";
    TextStyle small{1, 1, light_fill};
    draw_text(bmp, art, motto, (W - text_width(art, motto, 1)) / 2, 42, small);

    // A glimpse of play: the player firing a spread at the three enemy kinds.
    const int strip_y = 56;
    // Nine double-size tiles span x 8 to 151, exactly between the side walls, and two rows end at
    // y 87.
    for (int c = 0; c < 9; ++c)
        for (int r = 0; r < 2; ++r)
            draw_tile(bmp, art, "dirt", 8 + c * 16, strip_y + r * 16, 2);
    // 64 is a quarter turn; the 192 used below is three quarters.
    draw_big(bmp, art, "player", 14, strip_y + 8, 2, 64);
    const int pellets[][2] = {{35, 13}, {41, 18}, {46, 15}, {52, 11}, {57, 20}, {63, 16}};
    for (const auto& p : pellets)
        rectfill(bmp, p[0], strip_y + p[1], p[0] + 1, strip_y + p[1] + 1, grey(255));
    draw_big(bmp, art, "enemy", 76, strip_y + 4, 2);
    circlefill(bmp, 72, strip_y + 13, 2, grey(255));
    circle(bmp, 72, strip_y + 13, 3, grey(0));
    draw_big(bmp, art, "qorb", 98, strip_y + 16, 2);
    draw_big(bmp, art, "enemyroam", 112, strip_y + 1, 2, 192);
    draw_big(bmp, art, "enemyshot", 132, strip_y + 14, 2, 192);
    return bmp;
}

BITMAP* compose_map(const ArtSet& art)
{
    BITMAP* bmp = create_bitmap_ex(24, W, H);
    clear_to_color(bmp, grey(0));

    // Drawn before the globe, whose disc then hides the stars behind it.
    draw_stars(bmp, 0x5eed1u, 70, 22, H);

    const std::string caption = "DROP ZONE";
    TextStyle small{1, 1, white_fill};
    draw_text(bmp, art, caption, (W - text_width(art, caption, 1)) / 2, 5, small);
    hline(bmp, 24, 18, W - 25, grey(52));

    // The globe, lit from the upper left, with noise continents.
    const float cx = 80.0f, cy = 80.0f, radius = 38.0f;
    const float lx = -0.5f, ly = -0.6f, lz = 0.62f;
    const float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // Measures from the pixel's centre in units of the radius, so the globe's edge lies at
            // distance 1.
            float dx = (x + 0.5f - cx) / radius, dy = (y + 0.5f - cy) / radius;
            float d2 = dx * dx + dy * dy;
            if (d2 > 1.0f) {
                float d = std::sqrt(d2);
                if (d < 1.0f + 1.5f / radius)
                    putpixel(bmp, x, y, grey(52));
                continue;
            }
            // Height of the sphere's front above this pixel. The three components form a unit
            // vector, which is also the surface normal, so the dot product below is the cosine of
            // the angle to the light.
            float dz = std::sqrt(1.0f - d2);
            float light = (dx * lx + dy * ly + dz * lz) / ll;
            if (light < 0.0f)
                light = 0.0f;
            // Turn the globe a little so the continents are not face-on.
            float tilt = 0.35f;
            // Only the noise lookup uses the turned coordinates; the light keeps its direction.
            float py = dy * std::cos(tilt) - dz * std::sin(tilt);
            float pz = dy * std::sin(tilt) + dz * std::cos(tilt);
            float land = fractal_noise(dx * 2.2f + 11.0f, py * 2.2f + 3.0f, pz * 2.2f + 7.0f);
            bool is_land = land > 0.52f;
            float base = is_land ? 215.0f : 95.0f;
            // The unlit side keeps 18% of its brightness. Sea there is 95 * 0.18 = 17.1, which
            // dithers to 5 pixels of grey 52 in every 16.
            float v = base * (0.18f + 0.82f * light);
            if (d2 > 0.92f)
                v *= 0.8f;
            putpixel(bmp, x, y, dithered(v, x, y));
        }
    }
    return bmp;
}
