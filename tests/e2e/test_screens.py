"""The title, the menus, the instructions and the level intro as a player
meets them: what each screen shows, pixel for pixel, and how Enter, right
Shift and Escape move between them."""

import unittest

from checks import (ENTER, FAST, MOUSE, START, FrameSet, ScreenTestCase, instructions_frame, intro_frame, intro_point,
                    is_intro, menu_frame, pause_frame, title_frame)
from harness import RSHIFT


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


# The game's rand() seed for the level intro (see Game's seed).
SEED = 1700000193


class LevelIntroTest(ScreenTestCase):
    def test_square_closes_in_on_the_intro_point(self):
        # Each frame is the map with the square around the point that the
        # seed gives, at a zoom that only shrinks until the square is 13
        # pixels wide (its bottom edge may lie below the field). A shot that
        # is none of them was caught while a frame went out, unless such
        # shots persist.
        ix, iy = intro_point(SEED)
        squares = FrameSet({zoom: intro_frame(ix, iy, zoom) for zoom in range(4, 101)})
        g = self.game(FAST, seed=SEED)
        g.wait_window()
        g.press("Return")
        self.wait_frame(g, menu_frame(0), "menu")
        g.press("Return")

        def judge(shot):
            field = shot.field_shot()
            if field.rgb == menu_frame(0).rgb:
                return "menu"
            keys = squares.whole(field)
            return min(keys) if keys else None
        zooms = []
        for shot, zoom in g.watch(judge, what=f"level intro frames with a square around ({ix:.2f}, {iy:.2f})"):
            if zoom == "menu":
                self.assertEqual(zooms, [], "the menu came back")
                continue
            if zoom not in zooms[-1:]:
                zooms.append(zoom)
                shot.save_as(f"intro-zoom-{zoom}")
            if zoom == 4:
                break
        self.assertGreaterEqual(len(zooms), 3, f"the square was not seen closing in: {zooms}")
        self.assertEqual(zooms, sorted(zooms, reverse=True), "the square grew")
        # Where it stops it stays.
        self.wait_frame(g, intro_frame(ix, iy, 4), "intro-final")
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
