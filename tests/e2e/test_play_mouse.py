"""Play with the mouse: the crosshair follows the pointer and the player
faces it, the buttons fire towards it, W walks towards it, the keyboard's
play keys do nothing; and a game lost to the enemies goes back to the title.

A pointer at picture x puts the crosshair's corner at field x / 4 and its
centre, which the player faces, at (x + 16) / 4: pointing along a row or a
column of the player's position makes the facing exactly a quarter turn,
and the player's sprite then is the datafile's picture turned by quarters.
"""

import collections
import time
import unittest

from harness import GameTimeout
from test_play import (FH, FIRST_WALL, FW, PICTURES, SEED, UNSEEN, Field, PlayCase, blocked_cells, box_cells,
                       facing_of, free_run, heading, in_hud, opaque, pellets, room, shown_texts, wrap)

MOUSE = "[graphics]\nvsync = 0\n[input]\nuse_mouse = 1\n"

# Facing in quarter turns for a pointer on each side of the player.
SIDES = {"up": (0, 0, -1), "right": (1, 1, 0), "down": (2, 0, 1), "left": (3, -1, 0)}

GAME_OVER_LINES = [(51, ["You made it to"]), (61, ["level: 0"])]


def turned(picture, quarters):
    """The picture turned clockwise by that many quarter turns."""
    for _ in range(quarters % 4):
        n = len(picture)
        picture = [[picture[n - 1 - x][y] for x in range(n)] for y in range(n)]
    return picture


def roomiest(blocked, x, y, facings):
    """Of the facings, the one with the most room; the one nearest up among equals."""
    return max(facings, key=lambda u: (room(blocked, x, y, u), -abs(wrap(u))))


def pointer_for(cx, cy, side):
    """The picture point that puts the crosshair's centre at field (cx, cy),
    moved by 3 along the line to the player: truncated away, and leaving the
    facing exact."""
    mx, my = 4 * cx - 16, 4 * cy - 16
    return (mx + 3, my) if side in ("left", "right") else (mx, my + 3)


class MousePlayCase(PlayCase):
    # Allegro puts the pointer in the middle of the window at start.
    pointer = (320, 240)

    def point(self, g, mx, my):
        """Moves the pointer and waits for the crosshair there; on a loaded
        machine a move now and then does not reach the game, so it is sent
        again."""
        self.assertTrue(0 <= mx < 640 and 0 <= my < 480, f"pointer ({mx}, {my}) off the picture")
        self.pointer = (mx, my)
        crosshair = PICTURES["crosshair"]
        for attempt in range(10):
            g.mouse_move(mx + (attempt % 2), my)
            g.mouse_move(mx, my)
            try:
                self.look(g, lambda f: f.shows(crosshair, mx // 4, my // 4, least=8), "the crosshair", timeout=2)
                return
            except GameTimeout:
                pass
        self.fail(f"no crosshair at the pointer ({mx}, {my})")

    def aim(self, g, px, py, side, d):
        """Points d pixels to that side of (px, py); returns the pointer."""
        _, ux, uy = SIDES[side]
        mx, my = pointer_for(px + d * ux, py + d * uy, side)
        self.point(g, mx, my)
        return mx, my

    def sides_with_room(self, px, py, d):
        """The sides on which a crosshair d pixels away stays on the field."""
        out = []
        for side, (_, ux, uy) in SIDES.items():
            cx, cy = px + d * ux, py + d * uy
            if 4 <= cx <= FW - 5 and 4 <= cy <= FH - 5:
                out.append(side)
        return out

    def find_player(self, g, seen, walls):
        """The start tile among those the marker frames allow most often: the
        floor tile whose pixels change most when the pointer goes from far
        left to far right (the player turns half round)."""
        votes = collections.Counter(c for found in seen for c in {(x, y) for x, y, _ in found})
        centres = [c for c, n in votes.items() if n * 2 >= max(votes.values())
                   and (c[0] // 8, c[1] // 8) not in walls]
        self.assertTrue(centres, f"no floor tile inside the markers: {votes}")
        frames = []
        for mx in (0, 600):
            # The crosshair shows where the pointer went; the ticks after it
            # turn the player.
            self.point(g, mx, 240)
            g.run_for(0.05)
            frames.append(self.look(g, lambda f: f, "a play frame")[0])
        score = {}
        for x, y in centres:
            score[(x, y)] = sum(1 for i in range(x - 5, x + 6) for j in range(y - 5, y + 6)
                                if Field.inside(i, j) and UNSEEN not in (frames[0].at(i, j), frames[1].at(i, j))
                                and frames[0].at(i, j) != frames[1].at(i, j))
        best = max(centres, key=score.get)
        self.assertGreater(score[best], 10, f"no player turned: {score}")
        return best

    def start(self):
        """A game in play on the seed's level: returns it, the player's start
        and the wall cells."""
        self.pointer = (320, 240)
        g = self.game(MOUSE, seed=SEED)
        first = self.enter_play(g)
        seen, _ = self.watch_marker(g, first)
        codes, _ = self.check_arena(self.look(g, lambda f: f, "a frame that does not shake", steady=True)[0])
        walls = {k for k, code in codes.items() if code >= FIRST_WALL}
        px, py = self.find_player(g, seen, walls)
        self.check_marker(seen, px, py)
        return g, px, py, walls


class MousePlayTest(MousePlayCase):
    def test_aim_fire_and_walk(self):
        g, px, py, walls = self.start()
        # The seed's level has only wanderers, none near: nothing is on the
        # player before the shots.
        field = self.look(g, lambda f: f, "a frame that does not shake", steady=True)[0]
        keep = box_cells(px - 6, py - 6, 12, 12) | box_cells(self.pointer[0] // 4, self.pointer[1] // 4)
        self.assertEqual(self.enemies_near(field, px, py, keep, reach=40), [], f"seed {SEED}: an enemy near the start")
        player = PICTURES["player"]
        crosshair = PICTURES["crosshair"]

        # The left button fires a spread towards the pointer, here the way
        # with the most room (the cooldown is full a second into the level);
        # the earlier, the less likely an enemy is in the way.
        mx, my = self.aim_roomiest(g, walls, px, py)
        facing = facing_of((mx + 16) / 4 - px, (my + 16) / 4 - py)
        before = self.look(g, lambda f: f, "a play frame")[0]
        g.mouse_down(1)
        try:
            _, shot = self.look(g, lambda f: len(pellets(before, f, (px + 0.5, py + 0.5), facing)) >= 3,
                                "pellets towards the pointer")
        finally:
            g.mouse_up(1)
        shot.save_as("spread")

        # The right button, held until the cooldown has refilled: one pellet
        # straight at the pointer, once the spread is out of the way.
        x, y = px, py
        ax, ay = heading(facing)
        before = self.settled(g, (x + 0.5, y + 0.5))

        def straight_ahead(f):
            return [(i, j) for i, j in pellets(before, f, (x + 0.5, y + 0.5), facing, cone=64, far=30)
                    if (i - x) * ax + (j - y) * ay > 2 and abs((i - x) * ay - (j - y) * ax) < 2.5]
        g.mouse_down(3)
        try:
            _, shot = self.look(g, straight_ahead, "the precise shot", timeout=30)
        finally:
            g.mouse_up(3)
        shot.save_as("precise")
        near = pellets(before, Field(shot).unshaken(), (x + 0.5, y + 0.5), facing, cone=32, far=30)
        self.assertLessEqual(len(near), 2, f"pellets ahead of the player: {near}")

        # The crosshair's corner at the pointer / 4, the player facing its
        # centre, on every side there is room for.
        sides = self.sides_with_room(px, py, 20)
        self.assertGreaterEqual(len(sides), 2, f"room only on {sides}")
        for side in sides:
            mx, my = self.aim(g, px, py, side, 20)
            quarters = SIDES[side][0]
            picture = turned(player, quarters)
            _, shot = self.look(g, lambda f: f.shows(picture, px - 4, py - 4)
                                and f.shows(crosshair, mx // 4, my // 4), f"the player facing {side}")
            shot.save_as(f"facing-{side}")

        # The keyboard's walking, turning and shooting keys do nothing here:
        # with them all down, the pointer turns the player to another side,
        # so the game has run ticks with the keys down; they stay down while
        # it runs past the gun's cooldown (a second), and the player has
        # neither walked nor turned by them nor fired.
        before = self.look(g, lambda f: f, "a play frame")[0]
        last = side
        side = next(s for s in reversed(sides) if s != last)
        quarters = SIDES[side][0]
        picture = turned(player, quarters)
        fired = []

        def no_pellets(f):
            # One lone pixel may be an enemy's shot passing by.
            fired.extend(len(pellets(before, f, (px + 0.5, py + 0.5), q * 64, far=40)) for q in range(4))
            return f
        with g.held("Up", "Down", "Left", "space", "Control_L"):
            mx, my = self.aim(g, px, py, side, 20)
            _, shot = self.look(g, lambda f: no_pellets(f).shows(picture, px - 4, py - 4)
                                and f.shows(crosshair, mx // 4, my // 4),
                                f"the player facing {side} by the pointer, the keys down")
            shot.save_as(f"keys-down-facing-{side}")
            end = shot.cpu[1] + 1.3
            while shot.cpu[0] < end:
                _, shot = self.look(g, no_pellets, "a play frame")
        self.assertLess(max(fired), 3, "the keyboard fired in mouse mode")
        self.look(g, lambda f: f.shows(picture, px - 4, py - 4),
                  "the player unmoved and unturned by the keyboard")

        # W walks towards the pointer, along the row or column with the most
        # room, held until the player has gone 3 pixels or more.
        side = max(sides, key=lambda s: min(30, free_run(walls, px + 0.5, py + 0.5, SIDES[s][0] * 64)))
        quarters, ux, uy = SIDES[side]
        far = 36 if side in self.sides_with_room(px, py, 36) else 20
        self.aim(g, px, py, side, far)
        picture = turned(player, quarters)
        self.look(g, lambda f: f.shows(picture, px - 4, py - 4), f"the player facing {side}")

        def walked(f):
            found = [k for k in range(1, far) if f.shows(picture, px - 4 + k * ux, py - 4 + k * uy)]
            return found[0] if len(found) == 1 else None
        with g.held("w"):
            self.look(g, lambda f: (walked(f) or 0) >= 3, f"the player 3 pixels further {side}")
        k, shot = self.steady_look(g, walked, f"the player further {side}")
        shot.save_as("walked")
        self.assertGreaterEqual(k, 3)

        self.assertEqual(g.hold_until_exit("Escape"), 0)
        self.assertEqual(g.messages, [])

    def aim_roomiest(self, g, walls, x, y):
        """Points 40 pixels (less at the field's edge) the way with the most
        room for a spread from (x, y); returns the pointer."""
        f = self.look(g, lambda f: f, "a play frame")[0]
        # The player and the crosshair hide cells too; enemies block.
        mark = (self.pointer[0] // 4, self.pointer[1] // 4)
        blocked = blocked_cells(f, walls, box_cells(x - 5, y - 5, 10, 10) | box_cells(*mark))
        u = roomiest(blocked, x + 0.5, y + 0.5, range(0, 256, 8))
        ux, uy = heading(u)
        d = next((d for d in range(40, 0, -1) if 4 <= x + d * ux <= FW - 5 and 4 <= y + d * uy <= FH - 5), 0)
        self.assertGreaterEqual(d, 12, f"no room to aim at facing {u}")
        cx, cy = x + d * ux, y + d * uy
        mx, my = int(4 * cx - 16), int(4 * cy - 16)
        self.point(g, mx, my)
        return mx, my


class GameOverTest(MousePlayCase):
    @staticmethod
    def wanderer_beside(f, x0, y0, cx, cy, covered):
        """Whether a wanderer is drawn at (x0, y0) as far as a player centred
        at (cx, cy) and the covered pixels (the crosshair's) leave it to be
        seen."""
        seen = 0
        for i, j, c in opaque(PICTURES["enemy"]):
            x, y = x0 + i, y0 + j
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= 36 or not f.inside(x, y) or in_hud(x, y) \
                    or (x, y) in covered:
                continue
            if f.at(x, y) != c:
                return False
            seen += 1
        return seen >= 10

    def test_caught_by_the_enemies_then_enter_goes_to_the_title(self):
        # Walk onto a wanderer and stay on it: contact costs 0.1 health a
        # tick, so some ten seconds of it end the game. The crosshair is put
        # on the wanderer, which the player then walks to and covers.
        g, px, py, _ = self.start()
        enemy = PICTURES["enemy"]
        aim = None
        health = []
        over = False
        touched = 0.0
        g.keydown("w")
        try:
            deadline = time.monotonic() + 90
            last_search = 0.0
            while time.monotonic() < deadline:
                shot = g.screenshot()
                f = Field(shot)
                if shown_texts(f, GAME_OVER_LINES) == ["You made it to", "level: 0"]:
                    over = True
                    break
                f = f.unshaken()
                if not f:
                    continue
                now = time.monotonic()
                health.append(f.health())
                if len(health) > 1 and health[-1] < health[-2]:
                    touched = now
                # Follow the wanderer aimed at as it walks off from under the
                # player, who is drawn on top of it around the aim. Only
                # when nothing has touched the player for a while, go for
                # the nearest wanderer in sight; wanderers are drawn upright.
                found = []
                if aim:
                    covered = {(aim[0] + i, aim[1] + j) for i, j, _ in opaque(PICTURES["crosshair"])}
                    found = [(x, y) for x in range(aim[0] - 10, aim[0] + 11) for y in range(aim[1] - 10, aim[1] + 11)
                             if self.wanderer_beside(f, x, y, aim[0] + 4, aim[1] + 4, covered)]
                if not found and now - touched > 0.5 and now - last_search > 0.5:
                    last_search = now
                    found = f.find(enemy)
                if found:
                    here = aim or (px - 4, py - 4)
                    aim = min(found, key=lambda p: (p[0] - here[0]) ** 2 + (p[1] - here[1]) ** 2)
                    # The pointer at 4 times the sprite's corner puts the
                    # crosshair's centre on the wanderer's.
                    g.mouse_move(4 * aim[0], 4 * aim[1], pause=0)
        finally:
            g.keyup("w")
        if not over:
            self.fail(f"the game did not end; health columns seen: {health[::20]}")
        # Nothing but the two lines (a frame caught while drawn may show
        # some of the arena still).
        shot = self.wait_menu(g, GAME_OVER_LINES, ["You made it to", "level: 0"], "the game-over screen")
        shot.save_as("game-over")
        self.assertLess(min(health), 101, "health never fell")

        # Enter: the title picture, all but the blinking prompt's rows.
        title = PICTURES["title"]
        bad = []

        def is_title(shot):
            f = Field(shot)
            bad[:] = [(x, y) for y in range(FH) if not 100 <= y < 108 for x in range(FW)
                      if f.at(x, y) != title[y][x]][:10]
            return not bad
        g.press("Return")
        try:
            g.wait_shot(is_title, what="the title").save_as("title")
        except AssertionError as e:
            raise AssertionError(f"{e}\n  differing pixels: {bad}") from None
        self.assertEqual(g.hold_until_exit("Escape"), 0)
        self.assertEqual(g.messages, [])


if __name__ == "__main__":
    unittest.main()
