// Taking the game's objects out of a datafile, with a made-up datafile
// whose entries can be removed, cut short or given the wrong type.
#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data.h"
#include "fixture.h"
#include "resources.h"

namespace {

// The entries that hold sounds. The fake datafile first makes every object a picture and then
// overwrites these, so a new sound has to be added here as well.
const int sample_indices[] = {DATA_BOOM, DATA_DROP, DATA_ZDL, DATA_SHOTGUN};

// A datafile in memory with 34 objects and an end marker. All picture entries share one bitmap and
// all sound entries one sample. The entries own nothing, so a test can blank, retype or replace
// one without freeing what it pointed to.
struct FakeDatafile {
    TestBitmap picture{8, 8};
    // The arguments are 8 bits, mono, 22050 Hz and 16 samples long.
    SAMPLE* sample = create_sample(8, 0, 22050, 16);
    std::vector<DATAFILE> entries;

    FakeDatafile() : entries(35)
    {
        for (int i = 0; i < 34; ++i)
            entries[i] = {picture.bmp, DAT_BITMAP, 0, nullptr};
        for (int i : sample_indices)
            entries[i] = {sample, DAT_SAMPLE, 0, nullptr};
        // The last object is neither a picture nor a sound, and taking the objects succeeds
        // without it, as the case with 33 objects shows.
        entries[33] = {const_cast<char*>("info"), DAT_ID('i', 'n', 'f', 'o'), 4, nullptr};
        entries[34] = {nullptr, DAT_END, 0, nullptr};
    }
    ~FakeDatafile() { destroy_sample(sample); }

    // Allegro datafiles carry no count and end at the DAT_END entry, so moving the marker forward
    // shortens the file: end_at(32) leaves objects 0 to 31.
    void end_at(int index) { entries[index] = {nullptr, DAT_END, 0, nullptr}; }
    // The data pointer stays valid, so only a check of the type can notice this damage.
    void wrong_type(int index) { entries[index].type = DAT_ID('D', 'A', 'T', 'A'); }

    // A null message means success and becomes an empty string, because a std::string must not be
    // built from null.
    std::string take(Resources& res)
    {
        const char* message = take_objects(res, entries.data());
        return message ? message : "";
    }
};

}  // namespace

TEST(Resources, MissingObjectsGiveOneMessage)
{
    const std::string images = "Can't find image files!\n";
    const std::string sounds = "Can't find sound files!\n";
    // The lambdas capture nothing, so they convert to plain function pointers. Each changes one
    // thing in an otherwise complete datafile.
    struct Case { const char* name; void (*damage)(FakeDatafile&); std::string message; };
    const Case cases[] = {
        {"complete", [](FakeDatafile&) {}, ""},
        {"a picture with no data", [](FakeDatafile& d) { d.entries[DATA_QORB].dat = nullptr; }, images},
        {"a tile with no data", [](FakeDatafile& d) { d.entries[DATA_WALLVERT].dat = nullptr; }, images},
        {"33 objects", [](FakeDatafile& d) { d.end_at(33); }, ""},
        {"32 objects", [](FakeDatafile& d) { d.end_at(32); }, images},
        {"the shotgun missing", [](FakeDatafile& d) { d.entries[DATA_SHOTGUN].dat = nullptr; }, sounds},
        {"the drop missing", [](FakeDatafile& d) { d.entries[DATA_DROP].dat = nullptr; }, sounds},
        {"cut short after ten: the picture message only", [](FakeDatafile& d) { d.end_at(10); }, images},
        {"a sound where a picture belongs", [](FakeDatafile& d) { d.wrong_type(DATA_PLAYER); }, images},
        {"a picture where a sound belongs", [](FakeDatafile& d) { d.entries[DATA_BOOM].type = DAT_BITMAP; }, sounds},
        {"the jingle is not required", [](FakeDatafile& d) { d.wrong_type(DATA_ZDL); }, ""},
    };
    for (const Case& c : cases) {
        // The damage lasts as long as the object, so each case starts from a new one.
        FakeDatafile data;
        c.damage(data);
        Resources res;
        EXPECT_EQ(data.take(res), c.message) << c.name;
    }
}

TEST(Resources, TileTableFollowsTheWallMask)
{
    FakeDatafile data;
    // Give every entry its own bitmap so the table's choice is visible.
    std::vector<BITMAP*> own(34, nullptr);
    for (int i = 0; i < 33; ++i)
        if (data.entries[i].type == DAT_BITMAP)
            data.entries[i].dat = own[i] = create_bitmap(8, 8);
    Resources res;
    ASSERT_EQ(data.take(res), "");
    // Codes 0 to 4 are floor and a wall is 5 plus its neighbour mask: 1 left, 2 below, 4 right, 8
    // above. Walls below and above give 5 + 2 + 8 = 15, the vertical piece.
    const int expected[TILE_CODES] = {
        DATA_DIRT, DATA_DIRT1, DATA_DIRT2, DATA_DIRT3, DATA_DIRT4,
        DATA_WALL, DATA_WALLSINGLEFT, DATA_WALLSINGDOWN, DATA_WALLUPRIGHT,
        DATA_WALLSINGRIGHT, DATA_WALLHOR, DATA_WALLUPLEFT, DATA_WALLTRIDOWN,
        DATA_WALLSINGUP, DATA_WALLBOTRIGHT, DATA_WALLVERT, DATA_WALLTRILEFT,
        DATA_WALLBOTLEFT, DATA_WALLTRIUP, DATA_WALLTRIRIGHT, DATA_WALLQUAD,
    };
    for (int code = 0; code < TILE_CODES; ++code)
        EXPECT_EQ(res.tile_bitmaps[code], own[expected[code]]) << code;
    // The jingle may be absent without a message, but when present it must still be stored.
    EXPECT_EQ(res.zdl, data.sample);
    for (BITMAP* b : own)
        if (b)
            destroy_bitmap(b);
}

TEST(Resources, BuffersAreFieldSizedAndTheFlashIsWhite)
{
    Resources res;
    create_buffers(res);
    // The pointers are tested before their sizes are read, since create_bitmap returns null on
    // failure.
    for (BITMAP* b : {res.back_buffer, res.flash_bitmap, res.shake_buffer}) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->w, 160);
        EXPECT_EQ(b->h, 120);
    }
    EXPECT_EQ(getpixel(res.flash_bitmap, 0, 0), makecol(255, 255, 255));
    // The opposite corner shows that the white reaches the last row and column; getpixel gives -1
    // outside a bitmap.
    EXPECT_EQ(getpixel(res.flash_bitmap, 159, 119), makecol(255, 255, 255));
    destroy_bitmap(res.back_buffer);
    destroy_bitmap(res.flash_bitmap);
    destroy_bitmap(res.shake_buffer);
}
