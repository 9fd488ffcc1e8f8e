// Pictures kept as text: a legend of one character per colour and named
// blocks of rows, turned into 24-bit Allegro bitmaps.
#pragma once

#include <map>
#include <string>
#include <vector>

struct BITMAP;

struct Rgb {
    int r, g, b;
};

using Palette = std::map<char, Rgb>;

struct PixelMap {
    std::string name;
    std::vector<std::string> rows;
    int width() const { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); }
    int height() const { return static_cast<int>(rows.size()); }
};

// Lines "<char> <red> <green> <blue> [words]"; ';' starts a comment line.
// Throws std::runtime_error on a malformed file.
Palette read_palette(const std::string& path);

// Blocks that start with "= name" followed by equally long rows; blank lines
// end a block and ';' lines are comments. Every character must be in the
// palette. Throws std::runtime_error naming the file and line at fault.
std::vector<PixelMap> read_pixel_maps(const std::string& path, const Palette& palette);

const PixelMap& find_map(const std::vector<PixelMap>& maps, const std::string& name);

// A new 24-bit memory bitmap with the map's pixels.
BITMAP* to_bitmap(const PixelMap& map, const Palette& palette);

// Colour of a legend character as a 24-bit pixel value.
int colour_of(const Palette& palette, char c);
