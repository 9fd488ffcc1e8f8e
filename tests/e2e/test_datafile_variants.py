"""Datafiles that a maintainer makes with the library's dat tool: the game
takes every one that holds its objects in their places, whatever else it
holds and however it is compressed.

The variants are built from the game's own datafile by
tests/variants/build_variants.py into $ZANDREL_VARIANTS (set by CTest like
the harness's variables), with variants.json naming each one, what it
holds and what the game says to it. Each is appended to the bare game with
exedat and started under Xvfb, several side by side: one that holds the
game's objects shows the title picture and quits with status 0 on Escape,
with no message; one with a valid object of another type where the game
needs a picture or a sound ends with status 1 and that group's message.
"""

import json
import os
import unittest

from checks import FAST, START, title_frame
from harness import (Game, GameExited, GameTestCase, GameTimeout, Xvfb, make_exe, read_objects, side_by_side,
                     unpack_datafile)

VARIANTS = os.environ.get("ZANDREL_VARIANTS", "")
WORKERS = 4
GAME_OBJECTS = 33  # the game addresses objects 0 to 32; GrabberInfo stays last


class Shared:
    xvfbs = []


def setUpModule():
    # Started from this thread: the harness gives each server a parent-death
    # signal, which Linux sends when the starting thread ends.
    Shared.xvfbs = [Xvfb().start() for _ in range(WORKERS)]


def tearDownModule():
    for xvfb in Shared.xvfbs:
        xvfb.stop()


def load_manifest():
    with open(os.path.join(VARIANTS, "variants.json")) as f:
        return json.load(f)


def shows_title(shot):
    field = shot.field_shot().rgb
    return field in (title_frame().rgb, title_frame(START).rgb)


def run_variant(variant, exe, xvfb):
    """(status, messages, what went wrong or None) of one start."""
    g = Game(FAST, exe=exe, xvfb=xvfb, lifetime=60)
    problem = None
    try:
        g.start()
        if not variant["message"]:
            g.wait_window()
            g.wait_shot(shows_title, what="the title")
            g.hold_until_exit("Escape", timeout=15)
        else:
            g.wait_exit(15)
    except (GameExited, GameTimeout, RuntimeError) as e:
        # RuntimeError: an X call on a window that went away meanwhile.
        problem = str(e)
    finally:
        g.close()
    return g.status, g.messages, problem


class DatafileVariantTest(GameTestCase):
    def test_every_variant(self):
        variants = load_manifest()
        self.assertTrue(variants, "no variants in " + VARIANTS)
        game = [o.type for o in read_objects(unpack_datafile(os.path.join(VARIANTS, "whole.dat")))]
        folder = self.tempdir()
        exes = [make_exe(os.path.join(VARIANTS, v["name"] + ".dat"), os.path.join(folder, v["name"]))
                for v in variants]
        outcomes = side_by_side(list(zip(variants, exes)), lambda row, xvfb: run_variant(*row, xvfb),
                                Shared.xvfbs)
        results = {v["name"]: out for v, out in zip(variants, outcomes)}

        for v in variants:
            with self.subTest(v["name"], what=v["what"]):
                # The file holds what its row says: the extra object after
                # the game's, or the game's objects only.
                types = [o.type for o in read_objects(unpack_datafile(os.path.join(VARIANTS, v["name"] + ".dat")))]
                if v["message"]:
                    self.assertEqual(len(types), len(game))
                    self.assertEqual(sum(a != b for a, b in zip(types, game)), 1, types)
                else:
                    self.assertEqual(types[:GAME_OBJECTS], game[:GAME_OBJECTS])
                    self.assertEqual(types[GAME_OBJECTS:-1], v["extra"])
                    self.assertEqual(types[-1], "info")
                status, messages, problem = results[v["name"]]
                self.assertIsNone(problem)
                self.assertEqual((status, messages), (1, [v["message"]]) if v["message"] else (0, []))


if __name__ == "__main__":
    unittest.main()
