// The two full-screen pictures, composed from the pixel-map art: the title
// screen and the map behind the level intro.
#pragma once

#include <vector>

#include "pixmap.h"

struct BITMAP;

struct ArtSet {
    Palette palette;
    std::vector<PixelMap> glyphs;   // the capital letters of font.txt
    std::vector<PixelMap> pictures; // sprites and tiles, 8 by 8
};

// 160 by 120, 24-bit: the name over a glimpse of play, inside the arena's
// ring of walls. Between the side walls the band from y 96 to 111 stays
// black for the prompt the game writes over it.
BITMAP* compose_title(const ArtSet& art);

// 160 by 120, 24-bit: a caption at the top and a globe of radius 38 centred
// on (80, 80).
BITMAP* compose_map(const ArtSet& art);
