"""Play with the keyboard: the arena and the HUD, the start marker, walking,
turning, both shots, the pause menu with its powers; and what is heard: the
jingle that starts the first level and a shot.

The tests pin the game's rand() seed (SEED), so the arena and the enemies
are the same every run; still nothing is looked for at fixed coordinates,
and what the test relies on from the level is asserted where it is used:
tiles and sprites are found by their pictures in the built
datafile (the player starts upright, centred on a tile), the facing from the
crosshair, which keyboard mode draws 20 pixels ahead of the player, and
pellets as lone white or black pixels that a frame gained over one from
before the shot. A frame shaken after a hit is moved back by the offset of
its HUD; one caught while the game was still drawing it may mix two frames,
so every look is retried until it holds.

test_play_mouse uses the helpers of this file.
"""

import math
import struct
import time
import unittest

from harness import DATAFILE, RSHIFT, GameTestCase, GameTimeout, datafile_samples, read_objects, unpack_datafile

KEYS = "[graphics]\nvsync = 0\n"
# The game's rand() seed for play (see Game's seed): level 0 has four
# wanderers, all far from the player, who starts at the bottom left with an
# open column above.
SEED = 1700000193
MASK = (255, 0, 255)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
FW, FH = 160, 120
UNSEEN = (1, 2, 3)  # no colour of the game's

# Tile codes 0 to 20 in the game's order: floors, then the wall pieces by
# the mask of their wall neighbours (1 left, 2 below, 4 right, 8 above).
TILES = ["dirt", "dirt1", "dirt2", "dirt3", "dirt4",
         "wall", "wallsingleft", "wallsingdown", "wallupright", "wallsingright", "wallhor",
         "wallupleft", "walltridown", "wallsingup", "wallbotright", "wallvert", "walltrileft",
         "wallbotleft", "walltriup", "walltriright", "wallquad"]
FIRST_WALL = 5

# The pause menu's lines: their rows and what each can say.
PAUSE_LINES = [(40, ["Resume"]), (50, ["Activate Slow", "Disable Slow"]),
               (60, ["Activate Speed", "Disable Speed"]), (70, ["Quit"])]


def load_pictures(path=DATAFILE):
    """The datafile's pictures by name, as rows of (r, g, b)."""
    pictures = {}
    for obj in read_objects(unpack_datafile(path)):
        if obj.type != "BMP ":
            continue
        bits, w, h = struct.unpack(">hhh", obj.chunk[8:14])
        if bits != 24:
            raise ValueError(f"{obj.props.get('NAME')}: a {bits}-bit picture")
        data = obj.chunk[14:]
        pictures[obj.props["NAME"].decode()] = [
            [tuple(data[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]
    return pictures


PICTURES = load_pictures()


_OPAQUE = {}


def opaque(picture):
    """(x, y, colour) of a picture's pixels that are not the mask colour."""
    key = id(picture)
    if key not in _OPAQUE:
        _OPAQUE[key] = (picture, [(i, j, c) for j, row in enumerate(picture)
                                  for i, c in enumerate(row) if c != MASK])
    return _OPAQUE[key][1]


def in_hud(x, y):
    # The HUD frames and bars are drawn over everything but the flash.
    return 28 <= x <= 130 and (2 <= y <= 5 or 114 <= y <= 117)


def heading(units):
    """The unit vector of a facing (256 units a turn, 0 up, clockwise)."""
    a = units * math.pi / 128
    return math.sin(a), -math.cos(a)


def facing_of(dx, dy):
    """The facing, in units from -128 to 128, of a vector on the screen."""
    return math.atan2(dx, -dy) * 128 / math.pi


def wrap(units):
    return (units + 128.0) % 256.0 - 128.0


class Field:
    """A play screen shrunk back to its 160x120 field."""

    def __init__(self, shot):
        # Field pixel (x, y) is the 4x4 block at (4x, 4y): take its top-left.
        self.shot = shot
        self.px = []
        stride = shot.width * 3
        for y in range(FH):
            row = shot.rgb[4 * y * stride:4 * y * stride + FW * 12]
            self.px.extend(zip(row[0::12], row[1::12], row[2::12]))

    def at(self, x, y):
        return self.px[y * FW + x]

    @staticmethod
    def inside(x, y):
        return 0 <= x < FW and 0 <= y < FH

    def offset(self):
        """(dx, dy) by which a play frame is shaken, found from the HUD
        frames, which shake with the field; None if this is no play frame."""
        for dy in (0, -3, -2, -1, 1, 2):
            for dx in (0, -3, -2, -1, 1, 2):
                if all(self.px[(y + dy) * FW + x + dx] == WHITE for y in (2, 5, 114, 117) for x in range(28, 131)):
                    return dx, dy
        return None

    def steady(self):
        """Whether this is a play frame that is not shaken."""
        return self.offset() == (0, 0)

    def unshaken(self):
        """This play frame moved back to where the game drew it (what the
        shake uncovered matches nothing), or None if it is no play frame."""
        off = self.offset()
        if off is None:
            return None
        if off == (0, 0):
            return self
        dx, dy = off
        f = Field.__new__(Field)
        f.shot, f.px = self.shot, []
        for y in range(FH):
            if not 0 <= y + dy < FH:
                f.px.extend([UNSEEN] * FW)
                continue
            row = self.px[(y + dy) * FW:(y + dy + 1) * FW]
            f.px.extend(row[dx:] + [UNSEEN] * dx if dx >= 0 else [UNSEEN] * -dx + row[:FW + dx])
        return f

    def rows_are(self, colour, y0, y1):
        return all(c == colour for c in self.px[y0 * FW:y1 * FW])

    def shows(self, picture, x0, y0, least=12):
        """Whether all the opaque pixels of a picture with its top-left at
        (x0, y0) are shown, leaving out what lies off the field or under the
        HUD, and at least least of them."""
        seen = 0
        for i, j, c in opaque(picture):
            x, y = x0 + i, y0 + j
            if not (0 <= x < FW and 0 <= y < FH) or in_hud(x, y):
                continue
            if self.px[y * FW + x] != c:
                return False
            seen += 1
        return seen >= least

    def find(self, picture, xs=range(-7, FW), ys=range(-7, FH), least=12):
        """Every top-left corner at which all the picture's opaque pixels are shown."""
        return [(x, y) for y in ys for x in xs if self.shows(picture, x, y, least)]

    def tile_at(self, column, row):
        """(the best fitting tile code, its mismatching pixels) for one map cell."""
        best = None
        for code, name in enumerate(TILES):
            bad = 0
            for j, line in enumerate(PICTURES[name]):
                for i, c in enumerate(line):
                    x, y = column * 8 + i, row * 8 + j
                    if not in_hud(x, y) and self.px[y * FW + x] != c:
                        bad += 1
            if best is None or bad < best[1]:
                best = (code, bad)
        return best

    def tiles(self):
        """{(column, row): (code, mismatches)} for the whole map."""
        return {(c, r): self.tile_at(c, r) for c in range(20) for r in range(15)}

    def marker_at(self, px, py, half):
        """Whether a white square with its sides half pixels from (px, py) is
        drawn. The crosshair, drawn after it, may cover a few of its pixels."""
        # The middles of the sides first: most guesses fail there at once.
        mids = [(px - half, py), (px + half, py), (px, py - half), (px, py + half)]
        if not any(self.inside(x, y) and self.px[y * FW + x] == WHITE for x, y in mids):
            return False
        seen = bad = 0
        for x0, y0, dx, dy in ((px - half, py - half, 1, 0), (px - half, py + half, 1, 0),
                               (px - half, py - half, 0, 1), (px + half, py - half, 0, 1)):
            for k in range(2 * half + 1):
                x, y = x0 + k * dx, y0 + k * dy
                if not self.inside(x, y) or in_hud(x, y):
                    continue
                seen += 1
                if self.px[y * FW + x] != WHITE:
                    bad += 1
                    if bad > 8:
                        return False
        return seen >= 24 and bad * 4 <= seen

    def find_markers(self):
        """Every (px, py, half) around a tile centre that the start marker
        shown could have: when sides are clipped away, several fit. A frame
        caught while the game was drawing it may show none."""
        # A side is a long white line: only columns and rows with a good
        # part of one are worth a look.
        cols, rows = [0] * FW, [0] * FH
        for i, c in enumerate(self.px):
            if c == WHITE:
                x, y = i % FW, i // FW
                if not in_hud(x, y):
                    cols[x] += 1
                    rows[y] += 1
        cols = {x for x, n in enumerate(cols) if n >= 6}
        rows = {y for y, n in enumerate(rows) if n >= 6}
        found = set()
        if not cols and not rows:
            return found
        for column in range(20):
            for row in range(15):
                px, py = column * 8 + 4, row * 8 + 4
                # The sides lie 4 + zoom from the centre, zoom even, 8 to 150.
                for half in range(12, 155, 2):
                    if ({px - half, px + half} & cols or {py - half, py + half} & rows) \
                            and self.marker_at(px, py, half):
                        found.add((px, py, half))
        return found

    def ink(self, y, h=8):
        """(leftmost, rightmost) x of the white pixels in rows y to y + h - 1, or None."""
        xs = [x for yy in range(y, y + h) for x in range(FW) if self.px[yy * FW + x] == WHITE]
        return (min(xs), max(xs)) if xs else None

    def health(self):
        """The health bar's black columns inside its frame (row 3)."""
        return sum(1 for x in range(29, 130) if self.px[3 * FW + x] == BLACK)

    def crosshair_facing(self, px, py):
        """The facing that the keyboard-mode crosshair shows around a player
        at (px, py) (truncated), from -128 to 128, or None if it is not found."""
        picture = PICTURES["crosshair"]
        places = set()
        for k in range(512):
            dx, dy = heading(k / 2)
            for i in (-1, 0, 1):
                for j in (-1, 0, 1):
                    places.add((int(px + 0.5 + 20 * dx) + i, int(py + 0.5 + 20 * dy) + j))
        found = [p for p in places if self.shows(picture, p[0], p[1], least=16)]
        if len(found) != 1:
            return None
        (x, y), = found
        return facing_of(x - px, y - py)


def text_fits(ink, text, centre=80):
    """Whether ink spans what the library's 8x8 font shows for text centred there."""
    if ink is None:
        return False
    n = len(text)
    left, right = centre - 4 * n, centre + 4 * n - 1
    # The glyphs leave up to two blank columns at the left of their cell
    # and one to four at the right.
    return left <= ink[0] <= left + 3 and right - 4 <= ink[1] <= right


def shown_texts(field, lines):
    """For each (y, texts) the one text, plain or as "> text <", that fits the
    line's width; what was seen where none or several fit."""
    found = []
    for y, texts in lines:
        ink = field.ink(y)
        fits = [t for text in texts for t in (text, f"> {text} <") if text_fits(ink, t)]
        found.append(fits[0] if len(fits) == 1 else f"{ink} fits {fits}")
    return found


def pellets(before, after, origin, facing, cone=24.0, near=4.0, far=200.0):
    """Lone white or black pixels that after shows and before did not, within
    cone units of facing as seen from origin, and near to far from it."""
    changed = {}
    for i, (a, b) in enumerate(zip(before.px, after.px)):
        if a != b and UNSEEN not in (a, b):
            changed[(i % FW, i // FW)] = b
    found, done = [], set()
    for (x, y), c in changed.items():
        if c not in (WHITE, BLACK) or in_hud(x, y) or (x, y) in done:
            continue
        # A pellet is one pixel, and a few may touch; a moved sprite or an
        # explosion changes a patch, or greys.
        patch, todo = {(x, y)}, [(x, y)]
        while todo and len(patch) <= 3:
            i, j = todo.pop()
            for n in ((i + a, j + b) for a in (-1, 0, 1) for b in (-1, 0, 1)):
                if n in changed and n not in patch:
                    patch.add(n)
                    todo.append(n)
        done |= patch
        if len(patch) > 3 or any(changed[p] not in (WHITE, BLACK) for p in patch):
            continue
        dx, dy = x + 0.5 - origin[0], y + 0.5 - origin[1]
        if near <= math.hypot(dx, dy) <= far and abs(wrap(facing_of(dx, dy) - facing)) <= cone:
            found.append((x, y))
    return found


def free_run(walls, x, y, facing, limit=120):
    """How far from (x, y) along facing the way is clear of wall cells."""
    ux, uy = heading(facing)
    d = 0.0
    while d < limit:
        cx, cy = int(x + d * ux), int(y + d * uy)
        if not Field.inside(cx, cy) or (cx // 8, cy // 8) in walls:
            break
        d += 0.5
    return d


def box_cells(x0, y0, w=8, h=8):
    """The map cells that a box of pixels touches."""
    return {(c, r) for c in range(x0 // 8, (x0 + w - 1) // 8 + 1) for r in range(y0 // 8, (y0 + h - 1) // 8 + 1)}


def blocked_cells(field, walls, keep=()):
    """Walls, and the cells that something hides (enemies above all) but
    for those in keep (the player's, the crosshair's)."""
    hidden = {k for k, (_, bad) in field.tiles().items() if bad}
    return set(walls) | (hidden - set(keep))


def room(blocked, x, y, facing, limit=60):
    """How far a spread fired from (x, y) along facing gets, by its middle
    and its outermost pellets, before a blocked cell."""
    return min(limit, *(free_run(blocked, x, y, facing + s) for s in (-16, 0, 16)))


def is_play(shot):
    """Whether the shot shows the play screen, shaken or not."""
    return Field(shot).offset() is not None


def has_grey(shot):
    # The title and the level intro's map have greys; menus are black and white.
    return bool(shot.rgb.translate(None, b"\0\xff"))


class PlayCase(GameTestCase):
    """Getting into play and finding things there."""

    def enter_play(self, g):
        """Title, menu, Play, the level intro and Enter: returns the first play shot."""
        g.wait_window()
        g.wait_shot(has_grey, what="the title")
        g.press("Return")
        g.wait_shot(lambda s: not has_grey(s) and not s.is_black(), what="the main menu")
        g.press("Return")
        g.wait_shot(has_grey, what="the level intro")
        g.press("Return")
        return g.wait_shot(is_play, what="the play screen")

    def look(self, g, fn, what, timeout=15, steady=False):
        """Waits for a play frame, moved back if shaken (or only one that is
        not shaken), for which fn(Field) gives something true; returns (that,
        the shot)."""
        got = []

        def pred(shot):
            f = Field(shot)
            f = (f.steady() and f) if steady else f.unshaken()
            value = fn(f) if f else None
            got[:] = [value]
            return bool(value)
        shot = g.wait_shot(pred, timeout, what)
        return got[0], shot

    def watch_marker(self, g, first):
        """Screens from the first play frame until the start marker is gone.

        Returns ([the markers that each frame showing one could show],
        how long the game ran (its cpu_time) from the first play frame to
        the last one seen with the marker: less than the marker's life,
        however late the test looked)."""
        start = first.cpu[1]
        shot, seen, misses, last = first, [], 0, None
        # A frame caught while the game was drawing it can lack the marker:
        # gone means gone from three frames in a row. It lives 72 ticks.
        while misses < 3:
            self.assertTrue(g.running, "the game ended while the start marker was watched")
            ran = (shot.cpu[0] or start) - start
            self.assertLess(ran, 10, "the start marker does not go away")
            if not seen and ran > 3:
                break
            field = Field(shot).unshaken()
            found = field.find_markers() if field else None
            if found:
                if not seen:
                    shot.save_as("marker-first")
                seen.append(found)
                misses, last = 0, shot
            elif seen and found is not None:
                if not misses:
                    gone = shot
                misses += 1
            shot = g.screenshot()
        self.assertTrue(seen, "no start marker")
        gone.save_as("marker-gone")
        return seen, last.cpu[0] - start

    def steady_look(self, g, fn, what, hold=0.1, timeout=15):
        """Like look, for a value that is still moving: the value fn gives
        once it has stayed the same over hold seconds of the game running
        (its cpu_time), e.g. where the player stopped after a walk."""
        deadline = time.monotonic() + timeout
        value, since = None, None
        while True:
            self.assertLess(time.monotonic(), deadline, f"{what} does not settle")
            now, shot = self.look(g, fn, what, timeout=timeout)
            if now != value:
                value, since = now, shot.cpu[1]
            elif shot.cpu[0] - since >= hold:
                return value, shot

    def check_marker(self, seen, px, py):
        """The marker was centred on (px, py) and only shrank."""
        halves = [max(h for x, y, h in found if (x, y) == (px, py))
                  for found in seen if (px, py) in {(x, y) for x, y, _ in found}]
        self.assertTrue(halves, f"no marker around ({px}, {py}): {[sorted(found)[:3] for found in seen]}")
        self.assertEqual(halves, sorted(halves, reverse=True), f"the marker grew: {halves}")
        self.assertGreaterEqual(min(halves), 12, f"the marker got smaller than 12: {halves}")

    def check_hud(self, field, health=101):
        """The two white frames; health black columns inside the top one, an empty power bar."""
        for y in (2, 5, 114, 117):
            self.assertTrue(all(field.at(x, y) == WHITE for x in range(28, 131)), f"HUD frame row {y}")
        for x in (28, 130):
            for y in (3, 4, 115, 116):
                self.assertEqual(field.at(x, y), WHITE, f"HUD frame side at ({x}, {y})")
        for y in (3, 4):
            bar = [x for x in range(29, 130) if field.at(x, y) == BLACK]
            self.assertEqual(bar, list(range(29, 29 + health)), f"health bar, row {y}")
        # An empty meter leaves the arena showing inside the power frame.
        dark = [x for x in range(29, 130) if field.at(x, 115) == BLACK and field.at(x, 116) == BLACK]
        self.assertLess(len(dark), 10, f"power bar columns {dark}")

    def check_arena(self, field):
        """Every cell shows a tile of the datafile, the border is wall and wall
        pieces join their neighbours. Returns {cell: the best fitting tile
        code} and the cells shown whole."""
        tiles = field.tiles()
        codes = {k: code for k, (code, _) in tiles.items()}
        walls = {k for k, code in codes.items() if code >= FIRST_WALL}
        border = {(c, r) for c in range(20) for r in range(15) if c in (0, 19) or r in (0, 14)}
        self.assertEqual(border - walls, set(), "border cells without a wall")
        self.assertGreater(300 - len(walls), 150, "hardly any floor")
        # Only sprites may hide parts of tiles: four enemies, the player
        # and the crosshair (and a shot or two). An enemy off its corner can
        # hide most of a cell, so only cells shown whole say what they are.
        hidden = {k for k, (_, bad) in tiles.items() if bad}
        self.assertLessEqual(len(hidden), 30, f"cells that show no tile: {sorted(hidden)}")
        for (c, r), code in sorted(codes.items()):
            sides = [(c - 1, r), (c, r + 1), (c + 1, r), (c, r - 1)]
            if code < FIRST_WALL or (c, r) in hidden or any(s in hidden for s in sides):
                continue
            mask = sum(1 << i for i, s in enumerate(sides) if s in walls)
            self.assertEqual(TILES[code], TILES[FIRST_WALL + mask], f"wall piece at cell ({c}, {r})")
        return codes, set(codes) - hidden

    def wait_menu(self, g, lines, want, what):
        """Waits for a black screen whose menu lines show want; returns that shot."""
        last = []

        def shows(shot):
            f = Field(shot)
            last[:] = [shown_texts(f, lines)]
            top, bottom = lines[0][0], lines[-1][0] + 8
            return last[0] == want and f.rows_are(BLACK, 0, top) and f.rows_are(BLACK, bottom, FH)
        try:
            return g.wait_shot(shows, what=what)
        except GameTimeout as e:
            raise AssertionError(f"{e}\n  menu lines seen: {last}") from None

    def enemies_near(self, field, px, py, keep, reach=50):
        """The cells within reach of (px, py) that an enemy which turns hides:
        a chaser there can be on the player before the test has shot."""
        hidden = {k for k, (_, bad) in field.tiles().items() if bad} - set(keep)
        for x, y in field.find(PICTURES["enemy"]):  # wanderers stand upright
            hidden -= box_cells(x, y)
        return sorted(k for k in hidden if math.hypot(k[0] * 8 + 4 - px, k[1] * 8 + 4 - py) <= reach)

    def settled(self, g, origin, far=35):
        """A play frame after which no pellet moved within far of origin
        while the game ran for 0.15 s (a pellet flies 0.75 pixels a tick or
        more)."""
        deadline = time.monotonic() + 20
        while True:
            self.assertLess(time.monotonic(), deadline, "pellets keep flying near the player")
            first = self.look(g, lambda f: f, "a play frame")[0]
            g.run_for(0.15)
            last = self.look(g, lambda f: f, "a play frame")[0]
            if not pellets(first, last, origin, 0, cone=128, far=far):
                return last

    @staticmethod
    def held(g, key):
        return g.held(key)


class KeyboardPlayTest(PlayCase):
    def setUp(self):
        super().setUp()
        self.turns = []

    def test_walk_turn_fire_pause_and_quit(self):
        upright = PICTURES["player"]
        g = self.game(KEYS, seed=SEED)
        first = self.enter_play(g)
        first.save_as("play-first")

        seen, ran = self.watch_marker(g, first)
        # 71 ticks from zoom 150 down to 8: well under a second of the game
        # running, which is what ran measures, however busy the machine.
        self.assertLess(ran, 2.5, "the start marker stayed too long")
        # Nothing has touched the player yet: full health, empty meter (in
        # a whole frame: the bars are thin).
        self.check_hud(Field(g.steady_shot(is_play, what="a steady play frame")).unshaken())
        # The player starts upright on a tile: a frame that does not
        # shake shows where, and the arena whole.
        field = self.look(g, lambda f: f, "a frame that does not shake", steady=True)[0]
        players = [(c * 8 + 4, r * 8 + 4) for c in range(20) for r in range(15)
                   if field.shows(upright, c * 8, r * 8)]
        self.assertEqual(len(players), 1, f"upright players at {players}")
        (px, py), = players
        self.check_marker(seen, px, py)
        codes, shown = self.check_arena(field)
        # The seed's level has only wanderers, none near: nothing is on the
        # player before the shots. The crosshair stands 20 pixels above it.
        keep = box_cells(px - 4, py - 4) | box_cells(px - 2, py - 22, 11, 11)
        self.assertEqual(self.enemies_near(field, px, py, keep), [], f"seed {SEED}: an enemy near the start")
        walls = {k for k, code in codes.items() if code >= FIRST_WALL}
        self.assertNotIn((px // 8, py // 8), walls)

        # Up walks along the facing, which starts upwards: the sprite climbs
        # its column, held until it is a cell higher. A wall right above
        # still lets the centre reach the cell's edge, 4 pixels up.
        def climbed(f):
            found = f.find(upright, xs=[px - 4], ys=range(-4, py - 4))
            return found[0][1] + 4 if len(found) == 1 else None
        with g.held("Up"):
            self.look(g, lambda f: (climbed(f) or py) <= py - 8, "the player a cell higher up")
        y, shot = self.steady_look(g, climbed, "the player higher up")
        shot.save_as("walked-up")
        self.assertLessEqual(y, py - 4)

        # Turn towards the way with the most room, a little back and there
        # again: Right turns clockwise, Left anticlockwise, and the crosshair
        # goes round the player at 20 pixels.
        f = self.look(g, lambda f: f, "a play frame")[0]
        u = f.crosshair_facing(px, y)
        if u is not None:  # near the top it may hide under the HUD or off the field
            self.assertAlmostEqual(u, 0.0, delta=8)
        target, clear = self.facing_to_shoot(f, walls, px, y)
        way = 1 if target > 0 else -1
        facing = self.turn_to(g, px, y, 0.0, target)
        facing = self.turn_to(g, px, y, facing, target - 20 * way, tolerance=6)
        facing = self.turn_to(g, px, y, facing, target)
        self.assertEqual({key for key, _, _ in self.turns} & {"Left", "Right"}, {"Left", "Right"}, self.turns)
        start, shot = self.look(g, lambda f: self.crosshair_at(f, px, y),
                                f"the crosshair turned to {facing:.0f}, aiming at {target}: {self.turns}")
        shot.save_as("turned")
        self.assertFalse(Field(shot).unshaken().shows(upright, px - 4, y - 4), f"still upright: {self.turns}")

        # Space fires a spread ahead: the cooldown has long been full.
        before = self.look(g, lambda f: f, "a play frame")[0]
        with self.held(g, "space"):
            _, shot = self.look(g, lambda f: len(pellets(before, f, (px + 0.5, y + 0.5), facing)) >= 3,
                                "pellets ahead of the player")
        shot.save_as("spread")
        for k in range(4):
            g.screenshot(f"spread-after-{k}")

        # Left Control, held until the cooldown has refilled: one precise
        # pellet, straight ahead, once the spread is out of the way.
        ox, oy = px + 0.5, y + 0.5
        before = self.settled(g, (ox, oy))
        ux, uy = heading(facing)

        def straight_ahead(f):
            # Off the line by no more than the player's and the pellet's
            # positions, truncated, can make it.
            return [(x, y1) for x, y1 in pellets(before, f, (ox, oy), facing, cone=64, far=30)
                    if (x + 0.5 - ox) * ux + (y1 + 0.5 - oy) * uy > 2
                    and abs((x + 0.5 - ox) * uy - (y1 + 0.5 - oy) * ux) < 3]
        with self.held(g, "Control_L"):
            _, shot = self.look(g, straight_ahead, "the precise shot", timeout=30)
        shot.save_as("precise")
        # A spread would show several pellets ahead.
        near = pellets(before, Field(shot).unshaken(), (ox, oy), facing, cone=32, far=30)
        self.assertLessEqual(len(near), 2, f"pellets ahead of the player: {near}")

        # Walking follows the new facing: the crosshair moves along with
        # the player (unless it would leave the field or go under the HUD).
        mx, my = start
        if clear(facing):
            with g.held("Up"):
                self.look(g, lambda f: self.moved_crosshair(f, start, facing), "the crosshair to move along the facing")
            (mx, my), _ = self.steady_look(g, lambda f: self.moved_crosshair(f, start, facing),
                                           "the crosshair moved along the facing")

        # Pause: the menu opens on Resume; right Shift walks it round,
        # Enter on the slow power switches it on.
        g.press("Return")
        shot = self.wait_menu(g, PAUSE_LINES, ["> Resume <", "Activate Slow", "Activate Speed", "Quit"],
                              "the pause menu")
        shot.save_as("paused-0")
        steps = 1
        for key, want in [
                (RSHIFT, ["Resume", "> Activate Slow <", "Activate Speed", "Quit"]),
                ("Return", ["Resume", "> Disable Slow <", "Activate Speed", "Quit"]),
                (RSHIFT, ["Resume", "Disable Slow", "> Activate Speed <", "Quit"]),
                (RSHIFT, ["Resume", "Disable Slow", "Activate Speed", "> Quit <"]),
                (RSHIFT, ["> Resume <", "Disable Slow", "Activate Speed", "Quit"])]:
            g.press(key)
            self.wait_menu(g, PAUSE_LINES, want, f"{want} after {key}").save_as(f"paused-{steps}")
            steps += 1

        # Resume: the same level, the player where it stood.
        g.press("Return")
        _, shot = self.look(g, lambda f: self.crosshair_at(f, px, y, near=(mx, my)),
                            "play again with the crosshair where it was")
        shot.save_as("resumed")
        again = {k: code for k, (code, bad) in Field(shot).unshaken().tiles().items() if not bad}
        changed = sorted(k for k, code in again.items() if k in shown and codes[k] != code)
        self.assertEqual(changed, [], "cells that show another tile after the pause")

        # The meter is empty, so the first tick switched the slow power off.
        g.press("Return")
        self.wait_menu(g, PAUSE_LINES, ["> Resume <", "Activate Slow", "Activate Speed", "Quit"],
                       "the pause menu with the slow power off again")
        g.press("Return")
        g.wait_shot(is_play, what="play again")

        self.assertEqual(g.hold_until_exit("Escape"), 0)
        self.assertEqual(g.messages, [])

    def facing_to_shoot(self, field, walls, px, y):
        """A facing to turn to and shoot along from (px, y), and a test of
        whether the crosshair stays clear of the field's edges and the HUD
        in a walk along a facing.

        The turn is read off the crosshair, so it has to show there and a
        little short of it. Room for the spread counts first, then room for
        the crosshair past the target, where the turn may overshoot, then a
        crosshair that stays clear in the walk that follows."""
        mark = self.crosshair_at(field, px, y)
        blocked = blocked_cells(field, walls, box_cells(px - 4, y - 4) | (box_cells(*mark) if mark else set()))

        def clear(u):
            ux, uy = heading(u)
            return all(0 <= px + d * ux <= FW - 9 and 6 <= y + d * uy <= 105 for d in (20, 40))

        def shows_crosshair(u):
            ux, uy = heading(u)
            x0, y0 = int(px + 0.5 + 20 * ux), int(y + 0.5 + 20 * uy)
            return sum(1 for i, j, _ in opaque(PICTURES["crosshair"])
                       if Field.inside(x0 + i, y0 + j) and not in_hud(x0 + i, y0 + j)) >= 20

        def margin(u):
            way = 1 if u > 0 else -1
            return next((d for d in range(-20, 72, 4) if not shows_crosshair(u + d * way)), 72)
        facings = [u for u in map(wrap, range(32, 225, 8)) if margin(u) >= 4]
        target = max(facings, key=lambda u: (min(40, room(blocked, px + 0.5, y + 0.5, u)), min(40, margin(u)),
                                             clear(u), -abs(u)))
        return target, clear

    def facing_now(self, g, px, y, near, sign=0):
        """The crosshair's facing in one frame, as a running angle near the
        one before, or None; and the shot. While the crosshair is off the
        field the facing may have gone more than half round, the way the
        key turns."""
        shot = g.screenshot()
        f = Field(shot).unshaken()
        u = f.crosshair_facing(px, y) if f else None
        if u is None:
            return None, shot
        step = wrap(u - near)
        if step * sign < -40:
            step += 256 * sign
        return near + step, shot

    def settle(self, g, px, y, near, sign=0, hold=0.3):
        """The facing once it stands: the same in readings over hold seconds
        of the game running (it may still turn for a moment after the key
        goes up). None if the crosshair does not show while the game runs
        for a second: off the field or under the HUD."""
        readings = []
        start = None
        deadline = time.monotonic() + 30
        while True:
            self.assertLess(time.monotonic(), deadline, f"the facing does not settle: {readings}")
            u, shot = self.facing_now(g, px, y, readings[-1][1] if readings else near, sign)
            start = start if start is not None else shot.cpu[1]
            if u is None:
                if not readings and shot.cpu[0] - start > 1:
                    return None
                continue
            if readings and abs(u - readings[-1][1]) >= 0.5:
                readings = []
            readings.append((shot.cpu[1] if not readings else shot.cpu[0], u))
            if len(readings) >= 2 and readings[-1][0] - readings[0][0] >= hold:
                return u

    def turn_to(self, g, px, y, start, target, tolerance=8, timeout=60):
        """Turns with Left and Right in short presses, reading the facing off
        the crosshair after each, until it is within tolerance of target;
        returns it. Each key must turn its own way: Right clockwise."""
        facing = start
        hidden = 0  # presses since the crosshair last showed
        deadline = time.monotonic() + timeout
        while hidden or abs(target - facing) > tolerance:
            self.assertLess(time.monotonic(), deadline, f"turning to {target}: {self.turns}")
            if not hidden:
                sign = 1 if target > facing else -1
            elif hidden == 1 and abs(target - facing) <= 30:
                sign = -sign  # just past the target, out of sight: back
            # Else, out of sight on the way there: on the same way.
            key = "Right" if sign > 0 else "Left"
            with self.held(g, key):
                time.sleep(0.1 if hidden or abs(target - facing) > 40 else 0.04)  # 2 units a tick
            # Turned past the crosshair's reach the facing may have gone
            # more than half round since the last reading.
            now = self.settle(g, px, y, facing, sign, hold=0.1)
            if now is None:
                hidden += 1
                continue
            if hidden:
                self.turns.append((f"{key} after {hidden} out of sight", round(facing), round(now)))
            else:
                self.turns.append((key, round(facing), round(now)))
                # A reading is off by up to a pixel at 20 pixels: 3 units.
                self.assertGreater((now - facing) * sign, -4, f"{key} turned the other way: {self.turns}")
            facing, hidden = now, 0
        return self.settle(g, px, y, facing) or facing

    @staticmethod
    def crosshair_at(field, px, y, near=None):
        """The crosshair's top-left corner, searched around the player or near a point."""
        picture = PICTURES["crosshair"]
        if near:
            xs, ys = range(near[0] - 1, near[0] + 2), range(near[1] - 1, near[1] + 2)
        else:
            xs, ys = range(px - 28, px + 22), range(y - 28, y + 22)
        found = field.find(picture, xs, ys, least=8)
        return found[0] if len(found) == 1 else None

    @staticmethod
    def moved_crosshair(field, start, facing):
        """Where the crosshair went from start walking forward along facing
        (sliding along a wall keeps part of the way), or None."""
        ux, uy = heading(facing)
        picture = PICTURES["crosshair"]
        places = {(round(start[0] + d * ux) + i, round(start[1] + d * uy) + j)
                  for d in range(0, 40) for i in range(-3, 4) for j in range(-3, 4)}
        ahead = [((x - start[0]) * ux + (y - start[1]) * uy, (x, y)) for x, y in places
                 if field.shows(picture, x, y, least=8)]
        ahead = [a for a in ahead if a[0] >= 2]
        return max(ahead)[1] if len(ahead) == 1 else None


# The pitches (1000: the sound's own speed) each sound is played at.
PITCHES = {"zdl": [1000], "boom": range(1000, 1100), "drop": [1300],
           "shotgun": list(range(1000, 1100)) + list(range(1300, 1400))}


def heard_as(sound, at):
    """Which of the datafile's sounds the mix starting at `at` s is, by its
    waveform: (name, pitch, likeness) of the best fit, and the best
    likeness of each sound."""
    best, scores = None, {}
    for name, wave in datafile_samples().items():
        for pitch in PITCHES[name]:
            like = sound.likeness(wave, at, pitch)
            scores[name] = max(scores.get(name, 0.0), like)
            if best is None or like > best[2]:
                best = (name, pitch, like)
    return best, {k: round(v, 2) for k, v in scores.items()}


class SoundTest(PlayCase):
    def test_the_jingle_starts_the_level_and_a_shot_sounds(self):
        g = self.game(KEYS, sound=True, seed=SEED)
        self.enter_play(g)
        # The gun is ready a second into the level (100 ticks).
        g.run_for(1.5)
        # Enter, and Space while the game waits for Enter to go up: the
        # tick that pauses then shoots, so the pellets never fly, and the
        # pause holds them before any can reach a wall and boom. Space stays
        # down until the pause menu shows, after that tick.
        g.take("Return")
        with g.held("space"):
            g.keyup("Return")
            self.wait_menu(g, PAUSE_LINES, ["> Resume <", "Activate Slow", "Activate Speed", "Quit"],
                           "the pause menu")
        # The shot plays out in the pause menu. Unheld pellets would have
        # hit a wall well within 200 ticks; what their boom or any other
        # sound would add is in the mix once it has grown on.
        g.run_for(2.0)
        heard = g.sound().duration
        deadline = time.monotonic() + 30
        while g.sound().duration < heard + 0.2:
            self.assertLess(time.monotonic(), deadline, "the sound stopped growing")
            g.run_for(0.05)
        self.assertEqual(g.hold_until_exit("Escape"), 0)
        self.assertEqual(g.messages, [])

        # What is heard, in the mix's own time, where nothing but lengths
        # and waveforms count. The jingle starts the level: its last sample
        # that is not silence comes 0.597 s in, at its own pitch. Then, after
        # a silence, the shot, whose voices play at 1000 to 1099: its last
        # sound comes 1.21 s after its onset at the latest, less at a higher
        # pitch, and its faintest end may round away in the mix at half
        # volume. Nothing else: a boom lasts 1.38 s or more, and would
        # lengthen any sound it overlapped. A voice started a mixing period
        # after the others may add a little.
        snd = g.sound()
        spans = [(snd.onset(a - 0.01), b) for a, b in snd.spans(threshold=0, gap=0.02)]
        self.assertEqual(len(spans), 2, f"the sounds heard: {spans}")
        (jingle, jingle_end), (shot, shot_end) = spans
        kind, scores = heard_as(snd, jingle)
        self.assertEqual(kind[:2], ("zdl", 1000), f"the first sound is no jingle: {scores}")
        self.assertGreater(kind[2], 0.9, f"the first sound is no jingle: {scores}")
        self.assertTrue(0.58 <= jingle_end - jingle <= 0.66, f"the jingle's length: {spans}")
        kind, scores = heard_as(snd, shot)
        self.assertEqual(kind[0], "shotgun", f"the second sound is no shot: {scores}")
        self.assertIn(kind[1], range(1000, 1100), f"the shot is no spread: {kind}")
        self.assertGreater(kind[2], 0.4, f"the second sound is no shot: {scores}")
        self.assertTrue(0.8 <= shot_end - shot <= 1.3, f"the shot's length: {spans}")


if __name__ == "__main__":
    unittest.main()
