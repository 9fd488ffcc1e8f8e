"""The built game starts, shows its title, quits, and needs its datafile."""

import os
import shutil
import subprocess
import unittest

from harness import BARE, DATAFILE, EXE, GameTestCase, appended_datafile, exedat_trailer, unpack_datafile

FAST = "[graphics]\nvsync = 0\n"


class ExecutableTest(GameTestCase):
    def test_game_is_the_stripped_bare_game_with_the_datafile_appended(self):
        with open(EXE, "rb") as f:
            exe = f.read()
        self.assertEqual(exe[-8:-4], b"slh+", "no exedat trailer at the end of the game")
        size = exedat_trailer(EXE)
        self.assertLess(size, len(exe))

        stripped = os.path.join(self.tempdir(), "stripped")
        shutil.copyfile(BARE, stripped)
        subprocess.run(["strip", stripped], check=True)
        with open(stripped, "rb") as f:
            self.assertTrue(exe[:len(exe) - size] == f.read(),
                            "the game minus the appended block is not the stripped bare game")

        # The chunk's sizes must add up to the trailer's, and it must hold
        # exactly the datafile built from data/.
        body, want = appended_datafile(EXE), unpack_datafile(DATAFILE)
        self.assertEqual(len(body), len(want))
        self.assertTrue(body == want, "the appended datafile differs from " + DATAFILE)

    def test_bare_game_has_no_datafile(self):
        self.assertIsNone(exedat_trailer(BARE))


class StartTest(GameTestCase):
    def test_title_is_shown_and_escape_quits(self):
        g = self.game(FAST)
        g.wait_window()
        # "Loading..." is white on black; the title picture has greys.
        shot = g.wait_shot(lambda s: s.rgb.translate(None, b"\0\xff"), what="the title to be drawn")
        shot.save_as("title")
        self.assertEqual(shot.size, (640, 480))
        self.assertEqual(g.hold_until_exit("Escape"), 0)
        self.assertEqual(g.messages, [])

    def test_without_datafile_it_says_so_and_fails(self):
        g = self.game(FAST, exe=BARE)
        self.assertEqual(g.wait_exit(15), 1)
        self.assertEqual(g.messages, ["Couldn't find datafile!\n"])


if __name__ == "__main__":
    unittest.main()
