"""The title, the menus, the instructions and the level intro as a player
meets them: what each screen shows, pixel for pixel, and how Enter, right
Shift and Escape move between them."""

import math
import unittest

from checks import (ENTER, FAST, MAP, MOUSE, START, Frame, FrameSet, ScreenTestCase, instructions_frame,
                    intro_square, is_intro, menu_frame, pause_frame, picture, title_frame)
from harness import BLACK, RSHIFT, WHITE, Misfits


class TitleAndMenuTest(ScreenTestCase):
    def test_title_menu_instructions_and_back(self):
        # Enter moves on in both modes; only the prompt's wording differs.
        for config, prompt, mode in ((FAST, START, "keyboard"), (MOUSE, ENTER, "mouse")):
            with self.subTest(mode=mode):
                g = self.game(config)
                g.wait_window()
                shot = self.watch_title_blink(g, prompt, f"{mode}-title")
                g.steady_shot().field_shot(uniform=True)  # every field pixel a 4x4 block
                g.press("Return")
                self.wait_frame(g, menu_frame(0), f"{mode}-menu-play")
                # Right Shift goes round: Instructions, Quit, Play, Instructions.
                for selected, name in ((1, "instructions"), (2, "quit"), (0, "play-again"),
                                       (1, "instructions-again")):
                    g.press(RSHIFT)
                    self.wait_frame(g, menu_frame(selected), f"{mode}-menu-{name}")
                g.press("Return")
                self.wait_frame(g, instructions_frame(prompt), f"{mode}-instructions")
                # Escape does nothing here: held while the game runs on, and
                # still down in the tick that takes the Enter that follows
                # it, which then leaves for the menu, the selection where
                # it was. Escape goes up before Enter does, or the menu's
                # first tick would quit.
                with g.held("Escape"):
                    g.run_for(0.1, what="the instructions screen to stay, Escape down")
                    g.take("Return")
                g.keyup("Return")
                self.wait_frame(g, menu_frame(1), f"{mode}-menu-back")
                self.assertEqual(g.hold_until_exit("Escape"), 0)
                g.close()
                self.assertEqual(g.messages, [])

    def test_quit_on_the_menu_ends_the_game(self):
        g = self.game(FAST)
        g.wait_window()
        g.press("Return")
        self.wait_frame(g, menu_frame(0), "menu")
        g.press(RSHIFT)
        g.press(RSHIFT)
        self.wait_frame(g, menu_frame(2), "menu-quit")
        g.press("Return")
        self.assertEqual(g.wait_exit(10), 0)
        self.assertEqual(g.messages, [])


def intro_frame(ix, iy, zoom):
    """The level intro with its square around the intro point (ix, iy)."""
    x1, y1, x2, y2 = int(ix - zoom), int(iy - zoom), int(ix + 4 + zoom), int(iy + 4 + zoom)
    return Frame(picture(MAP)).rect(x1, y1, x2, y2, WHITE).rect(x1 + 1, y1 + 1, x2 - 1, y2 - 1, BLACK).shot()


class LevelIntroTest(ScreenTestCase):
    def test_square_closes_in_on_a_point_of_the_globe(self):
        g = self.game(FAST)
        g.wait_window()
        g.press("Return")
        self.wait_frame(g, menu_frame(0), "menu")
        g.press("Return")
        # Every shot on the way in, until the square stops 13 pixels wide
        # (its bottom edge may lie below the field).
        seen = []

        def closed(shot):
            field = shot.field_shot()
            if is_intro(field):
                seen.append((shot, field))
            return intro_square(field)[2] == 13

        g.wait_shot(closed, what="the square at its smallest")
        x1, y1, _, _ = intro_square(seen[-1][1])
        self.wait_frame(g, intro_frame(x1 + 4, y1 + 4, 4), "intro-final")
        # Its 4x4 core starts at the intro point, less than 35 pixels from (80, 80).
        self.assertLess(math.hypot(x1 + 4.5 - 80, y1 + 4.5 - 80), 35.8)
        # Each earlier frame is the same square with more room around the
        # point: the intro point's fraction only shows where a corner
        # truncates from below 0. A shot that is none of them was caught
        # while a frame went out, unless such shots persist.
        squares = FrameSet({(zoom, fx, fy): intro_frame(x1 + 4 + fx, y1 + 4 + fy, zoom)
                            for zoom in range(4, 101) for fx in (0.0, 0.5) for fy in (0.0, 0.5)})
        misfits = Misfits(f"level intro frames that are no square around ({x1 + 4}, {y1 + 4})")
        zooms = []
        for shot, field in seen:
            keys = squares.whole(field)
            misfits.see(shot, keys is not None)
            found = {key[0] for key in keys or ()}
            if len(found) == 1 and found != {4} and found != set(zooms[-1:]):
                zooms.append(found.pop())
                shot.save_as(f"intro-zoom-{zooms[-1]}")
        self.assertGreaterEqual(len(zooms), 2, "the square was not seen closing in")
        self.assertEqual(zooms, sorted(zooms, reverse=True), "the square grew")
        self.assertEqual(g.hold_until_exit("Escape"), 0)
        self.assertEqual(g.messages, [])


class PauseMenuTest(ScreenTestCase):
    def test_pause_menu_cycles_toggles_the_powers_and_quits(self):
        g = self.game(FAST)
        g.wait_window()
        self.to_play(g).save_as("play")
        g.press("Return")
        self.wait_frame(g, pause_frame(0), "pause-resume")
        g.press(RSHIFT)
        self.wait_frame(g, pause_frame(1), "pause-slow")
        g.press("Return")
        self.wait_frame(g, pause_frame(1, slow=True), "pause-slow-on")
        g.press(RSHIFT)
        g.press("Return")
        self.wait_frame(g, pause_frame(2, slow=True, speed=True), "pause-speed-on")
        g.press(RSHIFT)
        self.wait_frame(g, pause_frame(3, True, True), "pause-quit")
        g.press(RSHIFT)
        self.wait_frame(g, pause_frame(0, True, True), "pause-resume-again")
        for _ in range(3):
            g.press(RSHIFT)
        self.wait_frame(g, pause_frame(3, True, True), "pause-quit-again")
        g.press("Return")
        self.assertEqual(g.wait_exit(10), 0)
        self.assertEqual(g.messages, [])


class EscapeTest(ScreenTestCase):
    def test_escape_quits_from_every_screen_but_the_instructions(self):
        def keys(*names):
            return lambda g: [g.press(k) for k in names]

        def play_then(*names):
            return lambda g: (self.to_play(g), keys(*names)(g))

        cases = [
            ("title", keys(), lambda f: f.rgb in (title_frame().rgb, title_frame(START).rgb)),
            ("menu", keys("Return"), lambda f: f.rgb == menu_frame(0).rgb),
            ("level intro", keys("Return", "Return"), is_intro),
            ("play", play_then(), None),
            ("pause", play_then("Return"), lambda f: f.rgb == pause_frame(0).rgb),
        ]
        for name, go_there, shows in cases:
            with self.subTest(screen=name):
                g = self.game(FAST)
                g.wait_window()
                go_there(g)
                if shows:
                    g.wait_shot(lambda s: shows(s.field_shot()), what=f"the {name} screen")
                self.assertEqual(g.hold_until_exit("Escape"), 0)
                g.close()
                self.assertEqual(g.messages, [])


if __name__ == "__main__":
    unittest.main()
