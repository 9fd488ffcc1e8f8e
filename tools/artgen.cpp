// Turns the text pixel maps into the 24-bit BMP files the datafile is built
// from, and composes the title and map pictures.
//
//   artgen PALETTE FONT OUTDIR MAPFILE...
//
// Writes OUTDIR/<name>.bmp for every picture of the map files (all 8 by 8),
// then OUTDIR/title.bmp and OUTDIR/map.bmp.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "pixmap.h"
#include "scenes.h"

namespace {

void save(BITMAP* bmp, const std::string& path)
{
    if (save_bmp(path.c_str(), bmp, nullptr) != 0)
        throw std::runtime_error("cannot write " + path);
    destroy_bitmap(bmp);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: artgen PALETTE FONT OUTDIR MAPFILE...\n");
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    try {
        ArtSet art;
        art.palette = read_palette(argv[1]);
        art.glyphs = read_pixel_maps(argv[2], art.palette);
        const std::string out = argv[3];
        for (int i = 4; i < argc; ++i) {
            std::vector<PixelMap> maps = read_pixel_maps(argv[i], art.palette);
            for (const PixelMap& map : maps) {
                if (map.width() != 8 || map.height() != 8)
                    throw std::runtime_error(std::string(argv[i]) + ": " + map.name + " is not 8 by 8");
                art.pictures.push_back(map);
                save(to_bitmap(map, art.palette), out + "/" + map.name + ".bmp");
            }
        }
        save(compose_title(art), out + "/title.bmp");
        save(compose_map(art), out + "/map.bmp");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
