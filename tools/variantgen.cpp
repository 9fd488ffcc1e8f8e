// Writes the source files that the tests' datafile variants are built from
// with the library's `dat` tool: pictures in several formats, fonts of every
// kind dat imports, a MIDI tune, samples of 8 and 16 bits in mono and stereo,
// and a block of plain data.
//
//   variantgen PALETTE SPRITES OUTDIR
//
// The pictures are the `player` sprite of the game's pixel maps; the font
// glyphs are the library's own 8 by 8 font.
#include <allegro.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "pixmap.h"
#include "wav.h"

namespace {

std::string out_dir;

std::string out(const std::string& name)
{
    return out_dir + "/" + name;
}

void write_bytes(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(out(name).c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        throw std::runtime_error("cannot write " + out(name));
}

void check(int result, const std::string& name)
{
    if (result != 0)
        throw std::runtime_error("cannot write " + out(name));
}

// An 8-bit picture with one palette entry per legend colour, mask pink at
// index 0 (the library's transparent index at 8 bits).
void write_paletted(const PixelMap& map, const Palette& legend)
{
    PALETTE pal = {};
    BITMAP* bmp = create_bitmap_ex(8, map.width(), map.height());
    int next = 1;
    std::vector<char> index(256, 0);
    for (const auto& [c, rgb] : legend) {
        const bool pink = rgb.r == 255 && rgb.g == 0 && rgb.b == 255;
        const int i = pink ? 0 : next++;
        index[static_cast<unsigned char>(c)] = char(i);
        pal[i] = {static_cast<unsigned char>(rgb.r / 4), static_cast<unsigned char>(rgb.g / 4),
                  static_cast<unsigned char>(rgb.b / 4), 0};
    }
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            putpixel(bmp, x, y, static_cast<unsigned char>(index[static_cast<unsigned char>(map.rows[y][x])]));
    check(save_bmp(out("picture8.bmp").c_str(), bmp, pal), "picture8.bmp");
    destroy_bitmap(bmp);
}

// A 32-bit picture with an alpha channel: pink clear, the top rows half
// see-through, the rest opaque.
void write_alpha(const PixelMap& map, const Palette& legend)
{
    BITMAP* bmp = create_bitmap_ex(32, map.width(), map.height());
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x) {
            const Rgb& c = legend.at(map.rows[y][x]);
            const bool pink = c.r == 255 && c.g == 0 && c.b == 255;
            putpixel(bmp, x, y, makeacol32(c.r, c.g, c.b, pink ? 0 : (y < 3 ? 128 : 255)));
        }
    check(save_tga(out("alpha.tga").c_str(), bmp, nullptr), "alpha.tga");
    destroy_bitmap(bmp);
}

// The library's glyph of character c, 8 rows of 8 bits, leftmost pixel in
// the top bit.
std::vector<uint8_t> glyph_rows(int c)
{
    BITMAP* cell = create_bitmap_ex(8, 8, 8);
    clear_to_color(cell, 0);
    const char text[2] = {static_cast<char>(c), 0};
    textout_ex(cell, font, text, 0, 0, 1, 0);
    std::vector<uint8_t> rows(8, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (getpixel(cell, x, y) != 0)
                rows[y] |= uint8_t(0x80 >> x);
    destroy_bitmap(cell);
    return rows;
}

// BIOS-style fonts: 256 glyphs of 8 (2048 bytes) or 16 rows (4096 bytes);
// the tall one doubles every row.
void write_bios_font(const std::string& name, int rows_per_glyph)
{
    std::vector<uint8_t> bytes;
    for (int c = 0; c < 256; ++c)
        for (uint8_t row : glyph_rows(c >= 32 && c < 127 ? c : '?'))
            for (int k = 0; k < rows_per_glyph / 8; ++k)
                bytes.push_back(row);
    write_bytes(name, bytes);
}

enum class Ink { MONO, COLOUR, TRUECOLOUR };

// A font picture in the library's grid: the 95 characters from space to
// '~' in cells of 8 by 8, 16 to a row, each cell framed by the library's
// edge colour (palette index 255 at 8 bits, bright yellow above). MONO
// draws every glyph in one colour; COLOUR and TRUECOLOUR shade each row of
// a glyph in its own colour, from a palette or at 24 bits.
void write_font_picture(const std::string& name, Ink ink)
{
    constexpr int COLUMNS = 16, FIRST = 32, COUNT = 95, CELL = 8, PITCH = CELL + 1;
    const int depth = ink == Ink::TRUECOLOUR ? 24 : 8;
    const int rows = (COUNT + COLUMNS - 1) / COLUMNS;
    BITMAP* bmp = create_bitmap_ex(depth, COLUMNS * PITCH + 1, rows * PITCH + 1);
    PALETTE pal = {};
    pal[255] = {63, 63, 0, 0};
    for (int i = 1; i <= CELL; ++i)
        pal[i] = {static_cast<unsigned char>(63 - i * 4), static_cast<unsigned char>(20 + i * 5), 40, 0};
    // Around the glyphs: the mask colour, index 0 or pink.
    auto colour = [&](int i) {
        if (depth == 8)
            return i;
        if (i == 255)
            return makecol24(255, 255, 0);
        return i == 0 ? makecol24(255, 0, 255) : makecol24(pal[i].r * 4, pal[i].g * 4, pal[i].b * 4);
    };
    clear_to_color(bmp, colour(255));
    for (int k = 0; k < COUNT; ++k) {
        const int x0 = (k % COLUMNS) * PITCH + 1, y0 = (k / COLUMNS) * PITCH + 1;
        rectfill(bmp, x0, y0, x0 + CELL - 1, y0 + CELL - 1, colour(0));
        const std::vector<uint8_t> glyph = glyph_rows(FIRST + k);
        for (int y = 0; y < CELL; ++y)
            for (int x = 0; x < CELL; ++x)
                if (glyph[y] & (0x80 >> x))
                    putpixel(bmp, x0 + x, y0 + y, colour(ink == Ink::MONO ? 1 : 1 + y));
    }
    check(save_bmp(out(name).c_str(), bmp, pal), name);
    destroy_bitmap(bmp);
}

// A font script: ranges taken from other font files.
void write_font_script()
{
    const std::string text =
        "font-mono.bmp 0x20\n"
        "bios8.fnt 0x100 0x17f\n"
        "font-colour.bmp 0x400\n";
    write_bytes("fonts.txt", std::vector<uint8_t>(text.begin(), text.end()));
}

void put_be(std::vector<uint8_t>& v, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        v.push_back(uint8_t(value >> (8 * i)));
}

// A standard MIDI file of one track: a tempo, an instrument and a rising
// phrase of eight quarter notes.
void write_midi()
{
    std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // 120 beats a minute
                                  0x00, 0xC0, 0x0B};                         // vibraphone
    const int notes[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int note : notes) {
        track.insert(track.end(), {0x00, 0x90, uint8_t(note), 0x60});  // on at once
        track.insert(track.end(), {0x83, 0x60, 0x80, uint8_t(note), 0x00});  // off 480 ticks later
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});  // end of track
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
    put_be(file, 6, 4);
    put_be(file, 0, 2);    // format 0
    put_be(file, 1, 2);    // one track
    put_be(file, 480, 2);  // ticks per quarter note
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    put_be(file, uint32_t(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    write_bytes("tune.mid", file);
}

// A short chime at 11025 Hz; in stereo the right side a fifth higher.
void write_sample(const std::string& name, int bits, int channels)
{
    constexpr int RATE = 11025;
    constexpr float PI = 3.14159265f;
    const int frames = RATE / 5;
    std::vector<float> s;
    for (int i = 0; i < frames; ++i) {
        const float t = float(i) / RATE, fade = 1.0f - float(i) / frames;
        s.push_back(0.6f * fade * std::sin(2 * PI * 660.0f * t));
        if (channels == 2)
            s.push_back(0.6f * fade * std::sin(2 * PI * 990.0f * t));
    }
    if (!write_wav(out(name), RATE, bits, channels, s))
        throw std::runtime_error("cannot write " + out(name));
}

void write_data()
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(uint8_t(i * 37 + (i >> 3)));
    write_bytes("block.bin", bytes);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: variantgen PALETTE SPRITES OUTDIR\n");
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    try {
        const Palette legend = read_palette(argv[1]);
        const std::vector<PixelMap> maps = read_pixel_maps(argv[2], legend);
        const PixelMap& sprite = find_map(maps, "player");
        out_dir = argv[3];

        BITMAP* picture = to_bitmap(sprite, legend);
        check(save_bmp(out("picture.bmp").c_str(), picture, nullptr), "picture.bmp");
        destroy_bitmap(picture);
        write_paletted(sprite, legend);
        write_alpha(sprite, legend);

        write_bios_font("bios8.fnt", 8);
        write_bios_font("bios16.fnt", 16);
        write_font_picture("font-mono.bmp", Ink::MONO);
        write_font_picture("font-colour.bmp", Ink::COLOUR);
        write_font_picture("font-truecolour.bmp", Ink::TRUECOLOUR);
        write_font_script();

        write_midi();
        write_sample("mono8.wav", 8, 1);
        write_sample("stereo8.wav", 8, 2);
        write_sample("mono16.wav", 16, 1);
        write_sample("stereo16.wav", 16, 2);
        write_data();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "variantgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
