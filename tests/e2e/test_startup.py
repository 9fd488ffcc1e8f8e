"""Start-up as a player meets it: what "config.cfg" changes, and how the game
fails without a display or with a datafile that lacks something."""

import os
import unittest

from checks import (ENTER, FAST, START, TITLE, Frame, HeldMessages, ScreenTestCase, colour_map, datafile_objects,
                    ink, picture, text_width, title_frame, window_size)
from harness import BARE, WHITE, GameTestCase, build_datafile, make_exe

PROMPT_ROWS = range(100, 108)
DESKTOP, DEPTH16, DEPTH8 = "desktop", "16", "8"
WARN8 = "WARNING! 8-bit color is NOT SUPPORTED\n"
NO_DATAFILE = "Couldn't find datafile!\n"
NO_IMAGES = "Can't find image files!\n"
NO_SOUNDS = "Can't find sound files!\n"

GARBAGE = (b"\x00\xff\xfe\x89PNG\r\n\x1a\n]]][[[ = == =\n[graphics\ncolor depth 16\n=16\n"
           + bytes(range(256)) * 4 + b"x" * 10000 + b"\n[\n]\n= =\n")


def title_colours(g):
    """Waits for the title and returns how each colour of its picture is shown."""
    pic, found = picture(TITLE), {}

    def shows_title(shot):
        try:
            found["map"] = colour_map(shot.field_shot(), pic, skip=PROMPT_ROWS)
        except AssertionError:
            return False  # "Loading..." or a half-drawn frame
        return len(set(found["map"].values())) == len(found["map"])

    shot = g.wait_shot(shows_title, what="the title picture")
    return shot, found["map"]


class ConfigTest(GameTestCase):
    # What Xvfb (at depth 24, so a desktop depth of 32) shows for each
    # config.cfg: how the title's colours come out, the window's size and
    # the prompt's wording, plus the messages.
    CASES = [
        # name, config.cfg, depth, full screen, prompt, messages
        ("no file", None, DESKTOP, False, START, []),
        ("color_depth -1", "[graphics]\ncolor_depth = -1\n", DESKTOP, False, START, []),
        ("color_depth 32", "[graphics]\ncolor_depth = 32\n", DESKTOP, False, START, []),
        ("color_depth 16", "[graphics]\ncolor_depth = 16\n", DEPTH16, False, START, []),
        ("color_depth 0", "[graphics]\ncolor_depth = 0\n", DEPTH16, False, START, []),
        ("color_depth 8", "[graphics]\ncolor_depth = 8\n", DEPTH8, False, START, [WARN8]),
        ("fullscreen 1", "[graphics]\nfullscreen = 1\n", DESKTOP, True, START, []),
        ("fullscreen -1", "[graphics]\nfullscreen = -1\n", DESKTOP, True, START, []),
        ("vsync 0", "[graphics]\nvsync = 0\n", DESKTOP, False, START, []),
        ("use_mouse 1", "[input]\nuse_mouse = 1\n", DESKTOP, False, ENTER, []),
        ("use_mouse under graphics", "[graphics]\nuse_mouse = 1\n", DESKTOP, False, START, []),
        ("keys of graphics under input", "[input]\ncolor_depth = 16\nfullscreen = 1\n",
         DESKTOP, False, START, []),
        ("empty values", "[graphics]\ncolor_depth =\nfullscreen =\nvsync =\n[input]\nuse_mouse =\n",
         DESKTOP, False, START, []),
        ("garbage", GARBAGE, DESKTOP, False, START, []),
        ("all four", "# all set\n[graphics]\ncolor_depth = 16\nfullscreen = 1\nvsync = 0\n"
         "[input]\nuse_mouse = 2\n", DEPTH16, True, ENTER, []),
    ]

    def test_config_table(self):
        for name, config, depth, full, prompt, messages in self.CASES:
            with self.subTest(config=name):
                files = {"config.cfg": config} if isinstance(config, bytes) else None
                g = self.game(None if files else config, files=files)
                g.wait_window()
                self.assertEqual(window_size(g), (1024, 768) if full else (640, 480), "window size")
                shot, shown = title_colours(g)
                self.check_depth(depth, shown)
                # The prompt, in the picture's white, on one of the next frames.
                want = Frame(picture(TITLE)).map(shown).text(prompt, 80, 100, centre=True,
                                                             colour=shown[WHITE]).shot()
                g.wait_shot(lambda s: s.field_shot().rgb == want.rgb, what=f"the title with {prompt!r}"
                            ).save_as(name.replace(" ", "_"))
                if full:
                    g.screenshot(name.replace(" ", "_") + "-whole-screen", root=True)
                self.assertEqual(g.hold_until_exit("Escape"), 0)
                g.close()
                self.assertEqual(g.messages, messages)

    def check_depth(self, depth, shown):
        if depth == DESKTOP:  # 32 bits: the picture as it is
            self.assertEqual({k: v for k, v in shown.items() if k != v}, {}, "colours changed")
            return
        self.assertNotEqual([k for k, v in shown.items() if k != v], [], "the picture shown unchanged")
        if depth == DEPTH16:
            # 5 bits of red and blue, 6 of green: greys come out a little
            # off, and their green apart from their red.
            for k, v in shown.items():
                self.assertTrue(all(abs(a - b) <= 8 for a, b in zip(k, v)), f"{k} shown as {v}")
            self.assertTrue(any(v[0] != v[1] for v in shown.values()), f"not 16 bits: {shown}")


class EightBitTest(ScreenTestCase):
    def test_eight_bits_warns_before_the_window_and_then_plays(self):
        held = HeldMessages(self.tempdir())
        g = self.game("[graphics]\ncolor_depth = 8\nvsync = 0\n", env=held.env())
        self.assertTrue(held.wait_pending(g), "no message")
        # The warning comes before any graphics mode is set: no window is shown yet.
        shown = g.xvfb.run("xdotool", "search", "--onlyvisible", "--name", f"^{g.window_name}$", check=False)
        self.assertEqual(shown.split(), [], "a window is shown while the warning is up")
        held.release(g)
        g.wait_window()
        title_colours(g)[0].save_as("title-8bit")
        self.to_play(g).save_as("play-8bit-start")
        # The arena moves on (the flash overlay is left out at 8 bits).
        self.play_goes_on(g).save_as("play-8bit-later")
        self.assertEqual(g.hold_until_exit("Escape"), 0)
        self.assertEqual(g.messages, [WARN8])


class NoDisplayTest(GameTestCase):
    def test_without_a_display_it_says_so_and_fails(self):
        g = self.game(display=False)
        self.assertEqual(g.wait_exit(15), 1)
        self.assertIn("Unable to initialise", g.stdout)


def with_object(index, replacement):
    objects = list(datafile_objects())
    objects[index] = datafile_objects()[replacement]
    return objects


class DatafileTest(ScreenTestCase):
    # Objects are found by index, and an object of the wrong type counts as
    # missing: a sound can only be missing by something else standing in its
    # place.
    BOOM, CROSSHAIR, DIRT, DROP, ZDL, SHOTGUN = 0, 1, 2, 7, 12, 15

    def failing_cases(self):
        objs = datafile_objects()
        return [
            ("no datafile", None, NO_DATAFILE),
            ("not a datafile", b"slh.JUNKjunkjunk", NO_DATAFILE),
            ("last picture cut off", objs[:32], NO_IMAGES),
            ("title is a sound", with_object(TITLE, self.BOOM), NO_IMAGES),
            ("a floor tile is a sound", with_object(self.DIRT, self.BOOM), NO_IMAGES),
            ("shotgun is a picture", with_object(self.SHOTGUN, self.CROSSHAIR), NO_SOUNDS),
            ("boom is a picture", with_object(self.BOOM, self.CROSSHAIR), NO_SOUNDS),
            ("drop is a picture", with_object(self.DROP, self.CROSSHAIR), NO_SOUNDS),
            ("cut after 10 objects: pictures and sounds missing", objs[:10], NO_IMAGES),
        ]

    def exe_with(self, datafile):
        if datafile is None:
            return BARE
        if not isinstance(datafile, bytes):
            datafile = build_datafile(datafile)
        return make_exe(datafile, os.path.join(self.tempdir(), "zandrel"))

    def test_what_is_missing_is_named_and_the_game_fails(self):
        held = HeldMessages(self.tempdir())
        loading = ink("Loading...")
        left = 80 - text_width("Loading...") // 2
        for name, datafile, message in self.failing_cases():
            with self.subTest(datafile=name):
                exe = self.exe_with(datafile)
                g = self.game(FAST, exe=exe, env=held.env())
                self.assertTrue(held.wait_pending(g), f"no message; status {g.status}")
                # While the message is up, "Loading..." is still on the screen.
                g.wait_window()
                shot = g.wait_shot(lambda s: all(s.field(left + x, 55 + y) == WHITE for x, y in loading),
                                   what='"Loading..."')
                shot.save_as("loading-" + name.split(":")[0].replace(" ", "_"))
                held.release(g)
                self.assertEqual(g.wait_exit(10), 1)
                g.close()
                self.assertEqual(g.messages, [message])

    def test_what_the_game_does_not_need_may_be_missing(self):
        # The grabber's info object is never read, and the first level's
        # jingle is optional: play starts without it.
        for name, objects in (("no GrabberInfo", datafile_objects()[:33]),
                              ("zdl is a picture", with_object(self.ZDL, self.CROSSHAIR))):
            with self.subTest(datafile=name):
                exe = self.exe_with(objects)
                g = self.game(FAST, exe=exe)
                g.wait_window()
                g.wait_shot(lambda s: s.field_shot().rgb in (title_frame().rgb, title_frame(START).rgb),
                            what="the title")
                self.to_play(g).save_as("play-" + name.replace(" ", "_"))
                self.play_goes_on(g)
                self.assertEqual(g.hold_until_exit("Escape"), 0)
                g.close()
                self.assertEqual(g.messages, [])


if __name__ == "__main__":
    unittest.main()
