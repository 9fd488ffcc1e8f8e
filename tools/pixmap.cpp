/*
 * Reads a colour legend and text pictures, then turns a picture into a bitmap. The legend has to
 * be read first, because each pixel row is checked against it on loading. A picture that passed
 * can therefore be converted with the same palette without meeting an unknown character.
 */
#include "pixmap.h"

#include <allegro.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::runtime_error error_at(const std::string& path, int line, const std::string& what)
{
    return std::runtime_error(path + ":" + std::to_string(line) + ": " + what);
}

bool is_comment(const std::string& line)
{
    return !line.empty() && line[0] == ';';
}

}  // namespace

Palette read_palette(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    Palette palette;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty() || is_comment(line))
            continue;
        std::istringstream fields(line);
        char c = 0;
        Rgb rgb{};
        // Extraction skips whitespace, so a space can't become a legend character. Anything after
        // the third number stays unread.
        if (!(fields >> c >> rgb.r >> rgb.g >> rgb.b))
            throw error_at(path, n, "expected: char red green blue");
        if (palette.count(c))
            throw error_at(path, n, std::string("colour '") + c + "' defined twice");
        palette[c] = rgb;
    }
    return palette;
}

std::vector<PixelMap> read_pixel_maps(const std::string& path, const Palette& palette)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<PixelMap> maps;
    bool open = false;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        // Tested before the blank line, so a comment between two rows leaves the picture open.
        if (is_comment(line))
            continue;
        if (line.empty()) {
            open = false;
            continue;
        }
        // A new header also ends the picture before it, with or without a blank line between them.
        if (line.compare(0, 2, "= ") == 0) {
            maps.push_back(PixelMap{line.substr(2), {}});
            open = true;
            continue;
        }
        if (!open)
            throw error_at(path, n, "pixel row outside a picture");
        // Fetched again for each row, since adding a picture may move the vector's elements.
        PixelMap& map = maps.back();
        if (!map.rows.empty() && line.size() != map.rows[0].size())
            throw error_at(path, n, "row of another width in " + map.name);
        for (char c : line)
            if (!palette.count(c))
                throw error_at(path, n, std::string("colour '") + c + "' not in the legend");
        map.rows.push_back(line);
    }
    return maps;
}

// The result refers into `maps`, which must outlive it unchanged. The first of several equal names
// wins.
const PixelMap& find_map(const std::vector<PixelMap>& maps, const std::string& name)
{
    for (const PixelMap& map : maps)
        if (map.name == name)
            return map;
    throw std::runtime_error("no picture named " + name);
}

int colour_of(const Palette& palette, char c)
{
    // Throws std::out_of_range for a character outside the legend.
    const Rgb& rgb = palette.at(c);
    return makecol24(rgb.r, rgb.g, rgb.b);
}

BITMAP* to_bitmap(const PixelMap& map, const Palette& palette)
{
    // The caller owns the bitmap and frees it with destroy_bitmap.
    BITMAP* bmp = create_bitmap_ex(24, map.width(), map.height());
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            putpixel(bmp, x, y, colour_of(palette, map.rows[y][x]));
    return bmp;
}
