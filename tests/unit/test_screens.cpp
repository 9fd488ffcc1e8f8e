// What the menu and message screens draw, compared with frames built from
// the texts and places the screens must show.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fixture.h"
#include "loop.h"
#include "screens.h"

namespace {

// One row of text in an expected frame, with y as the top of its letters. A frame is a list of
// these, so anything drawn but not listed counts as a difference.
struct Line {
    const char* text;
    int y;
    bool centred;  // on x 80; otherwise left-aligned at x 0
};

// Test resources: the two pictures hold a pattern, so that a picture that
// is not drawn, or drawn shifted, shows.
struct ScreenFixture {
    TestBitmap back{160, 120};
    TestBitmap title{160, 120};
    TestBitmap map{160, 120};
    TestBitmap expected{160, 120};
    Resources res;

    ScreenFixture()
    {
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                // The coordinates go into red and green here and into green and blue for the map,
                // so using the wrong picture shows as well as a shift.
                putpixel(title, x, y, makecol(x, y, 128));
                putpixel(map, x, y, makecol(128, x, y));
            }
        res.back_buffer = back;
        res.title = title;
        res.map = map;
        reset_world();
    }

    // The expected frame: a background, then each line in white where it
    // belongs; a centred text of n characters starts 4n left of x 80.
    void expect(BITMAP* background, const std::vector<Line>& lines)
    {
        if (background)
            blit(background, expected, 0, 0, 0, 0, 160, 120);
        else
            clear_to_color(expected, makecol(0, 0, 0));
        for (const Line& l : lines) {
            // Letters of Allegro's built-in font are 8 pixels wide, so half a text is 4 per
            // character: the 13 of "[Press Start]" start at 80 - 52 = 28.
            const int x = l.centred ? 80 - 4 * static_cast<int>(std::strlen(l.text)) : 0;
            textout(expected, font, l.text, x, l.y, makecol(255, 255, 255));
        }
    }

    // Compares against the frame of the latest expect() call, so that call must come first. Zero
    // means every pixel agrees.
    int differing_pixels() const
    {
        int n = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                n += getpixel(back, x, y) != getpixel(expected, x, y);
        return n;
    }
};

}  // namespace

TEST(Screens, TitlePromptFollowsBlinkAndMode)
{
    ScreenFixture f;
    Screen s;
    // The back buffer is kept between passes, so each draw has to cover what the last one left
    // there.
    for (bool mouse : {false, true}) {
        use_mouse = mouse;
        s.blink = true;
        draw_title(s, f.res);
        f.expect(f.title, {{mouse ? "[Press Enter]" : "[Press Start]", 100, true}});
        EXPECT_EQ(f.differing_pixels(), 0) << mouse;
        s.blink = false;
        draw_title(s, f.res);
        // With the blink off just the picture remains, which also proves that the prompt of the
        // previous draw is gone.
        f.expect(f.title, {});
        EXPECT_EQ(f.differing_pixels(), 0) << mouse;
    }
}

TEST(Screens, MainMenuMarksTheSelection)
{
    ScreenFixture f;
    Screen s;
    // The marks are part of the centred text, so choosing a line shifts it: "Play" starts at x 64
    // and "> Play <" at 48.
    const std::vector<std::vector<Line>> frames = {
        {{"> Play <", 45, true}, {"Instructions", 55, true}, {"Quit", 65, true}},
        {{"Play", 45, true}, {"> Instructions <", 55, true}, {"Quit", 65, true}},
        {{"Play", 45, true}, {"Instructions", 55, true}, {"> Quit <", 65, true}},
    };
    for (int sel = 0; sel < 3; ++sel) {
        clear_to_color(f.back, makecol(9, 9, 9));  // a frame is cleared first
        s.menu_selection = sel;
        draw_menu(s, f.res);
        f.expect(nullptr, frames[sel]);
        EXPECT_EQ(f.differing_pixels(), 0) << sel;
    }
}

TEST(Screens, PauseMenuNamesWhatEnterWouldDo)
{
    ScreenFixture f;
    Screen s;
    struct Case { float slow, speed; int sel; std::vector<Line> lines; };
    // The labels follow the factors and not a separate flag. The last row sits on the limits: 0.9
    // already counts as slow and 1.1 as speed, so both lines offer to disable.
    const Case cases[] = {
        {1.0f, 1.0f, 0, {{"> Resume <", 40, true}, {"Activate Slow", 50, true}, {"Activate Speed", 60, true}, {"Quit", 70, true}}},
        {0.3f, 1.0f, 1, {{"Resume", 40, true}, {"> Disable Slow <", 50, true}, {"Activate Speed", 60, true}, {"Quit", 70, true}}},
        {1.0f, 2.0f, 2, {{"Resume", 40, true}, {"Activate Slow", 50, true}, {"> Disable Speed <", 60, true}, {"Quit", 70, true}}},
        {0.9f, 1.1f, 3, {{"Resume", 40, true}, {"Disable Slow", 50, true}, {"Disable Speed", 60, true}, {"> Quit <", 70, true}}},
    };
    for (const Case& c : cases) {
        slow_factor = c.slow;
        speed_factor = c.speed;
        s.menu_selection = c.sel;
        draw_paused(s, f.res);
        f.expect(nullptr, c.lines);
        EXPECT_EQ(f.differing_pixels(), 0) << c.sel;
    }
}

TEST(Screens, InstructionsText)
{
    ScreenFixture f;
    Screen s;
    for (bool mouse : {false, true}) {
        use_mouse = mouse;
        draw_instructions(s, f.res);
        // These lines start at x 0, so the leading spaces of the first are part of what is
        // compared. The steps of 10 skip y 50 and leave an empty row there.
        f.expect(nullptr, {{"   Welcome to", 0, false},
                           {"Zandrel. Just blow", 10, false},
                           {"up enemies and get", 20, false},
                           {"the boxes of qorb", 30, false},
                           {"It's that simple!", 40, false},
                           {"Lets get qorby!", 60, false},
                           {mouse ? "[Press Enter]" : "[Press Start]", 110, false}});
        EXPECT_EQ(f.differing_pixels(), 0) << mouse;
    }
}

TEST(Screens, GameOverShowsTheLevelsCompleted)
{
    ScreenFixture f;
    Screen s;
    s.level = 3;
    draw_game_over(s, f.res);
    f.expect(nullptr, {{"You made it to", 51, true}, {"level: 3", 61, true}});
    EXPECT_EQ(f.differing_pixels(), 0);
}

TEST(Screens, LevelIntroSquareClosesOnThePoint)
{
    ScreenFixture f;
    Screen s;
    const int white = makecol(255, 255, 255);
    const int black = makecol(0, 0, 0);

    s.intro_x = 100.5f;
    s.intro_y = 60.25f;
    // The square runs from the point minus the zoom to the point plus 4 plus the zoom, cut to
    // whole pixels. For x that is 96.5 to 108.5, so 96 to 108; for y it is 56.25 to 68.25, so 56
    // to 68.
    s.zoom = 4.0f;
    draw_level_intro(s, f.res);
    EXPECT_EQ(getpixel(f.back, 96, 56), white);
    EXPECT_EQ(getpixel(f.back, 108, 68), white);
    // This pixel lies on the top edge between the corners, so the outline is a line and not just
    // four dots.
    EXPECT_EQ(getpixel(f.back, 102, 56), white);
    // A second, black outline lies one pixel inside the white one, from (97, 57) to (107, 67).
    EXPECT_EQ(getpixel(f.back, 97, 57), black);
    EXPECT_EQ(getpixel(f.back, 107, 67), black);
    EXPECT_EQ(getpixel(f.back, 97, 62), black);
    // Inside and outside the outline the map shows through.
    EXPECT_EQ(getpixel(f.back, 102, 62), getpixel(f.map, 102, 62));
    // One pixel beyond the left and right edges the map must be untouched, which fixes the width
    // of the outline.
    EXPECT_EQ(getpixel(f.back, 95, 56), getpixel(f.map, 95, 56));
    EXPECT_EQ(getpixel(f.back, 109, 68), getpixel(f.map, 109, 68));

    // A corner between -1 and 0 truncates to 0, not -1.
    s.intro_x = 46.5f;
    // The left edge is 46.5 - 47 = -0.5. Rounding down would put the white line at -1, off the
    // bitmap, and the black one at 0.
    s.zoom = 47.0f;
    draw_level_intro(s, f.res);
    // Row 60 is well between the top edge at 13 and the bottom at 111, so it meets just the side
    // lines.
    EXPECT_EQ(getpixel(f.back, 0, 60), white);
    EXPECT_EQ(getpixel(f.back, 1, 60), black);
}
