"""What the screens should show, built from the game's own datafile and the
library's own font, plus a way to hold the game inside a message.

Standard library only (the font comes from liballeg through ctypes).

    picture(index, objects=None) -> Shot   a 24-bit picture of the datafile
    Frame(base=None)        a 160x120 expected field: black, or a copy of a
                            Shot; .text(s, x, y, centre=False), .rect(x1, y1,
                            x2, y2, colour), .map(colours) and .shot() draw
                            as the game's textout(_centre) and rect do.
    ink(text)               the pixels of text in the built-in font, as
                            (dx, dy) offsets from its top-left corner.
    frame_mismatches(field, frame, box=None, tol=0, limit=10)
                            [(x, y, shown, wanted)]; same_frame(...) -> bool
    FrameSet({key: frame}).whole(field) -> keys or None
                            the frames the field is, whole; .match(field) ->
                            (top keys, bottom keys) or None: which frames
                            make up a field caught while the window was
                            half updated.
    colour_map(field, picture, skip=())    {picture colour: shown colour};
                            raises when one colour is shown as two.
    window_size(game)       (width, height) of the game's window.
    HeldMessages            a stand-in xmessage that waits for a go-ahead.

The screens: title_frame(prompt=None), menu_frame(selected),
pause_frame(selected, slow, speed), instructions_frame(prompt),
intro_frame(ix, iy, zoom) are the exact 160x120 fields; intro_point(seed)
is where a seeded game's intro square closes; ScreenTestCase adds wait_frame (until the field is
exactly a frame), watch_title_blink, to_play (title to the arena) and
play_goes_on (the arena keeps changing).
"""

import collections
import ctypes
import ctypes.util
import functools
import math
import os
import struct
import time

from harness import (BLACK, DATAFILE, FIELD_H, FIELD_W, WHITE, GameTestCase, GameTimeout, Shot,
                     read_objects, unpack_datafile)

TITLE, MAP = 16, 13


@functools.lru_cache(maxsize=None)
def datafile_objects():
    return tuple(read_objects(unpack_datafile(DATAFILE)))


@functools.lru_cache(maxsize=None)
def _stored_picture(index):
    return picture(index, datafile_objects())


def picture(index, objects=None):
    """A 24-bit DAT_BITMAP of the datafile as a Shot (the stored pixels are r, g, b)."""
    if objects is None:
        return _stored_picture(index)
    obj = objects[index]
    if obj.type != "BMP ":
        raise ValueError(f"object {index} is {obj.type!r}, not a picture")
    data = obj.chunk[8:]
    bits, w, h = struct.unpack(">hhh", data[:6])
    if bits != 24:
        raise ValueError(f"object {index} has {bits} bits a pixel, not 24")
    return Shot(w, h, data[6:6 + w * h * 3])


# --------------------------------------------------------------------------
# The library's built-in 8x8 font, drawn by the library itself


class _Allegro:
    def __init__(self):
        lib = ctypes.CDLL(ctypes.util.find_library("alleg") or "liballeg.so.4.4")
        libc = ctypes.CDLL(ctypes.util.find_library("c"))
        # No system driver: nothing is opened, memory bitmaps and fonts work.
        # The atexit it asks for is a no-op, so no Allegro code runs when
        # Python exits (glibc's atexit is no symbol to hand over anyway).
        self._atexit = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)(lambda f: 0)
        lib.install_allegro.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p]
        system_none = int.from_bytes(b"NONE", "big")
        errno = ctypes.c_int.in_dll(libc, "errno")
        atexit = ctypes.cast(self._atexit, ctypes.c_void_p)
        if lib.install_allegro(system_none, ctypes.addressof(errno), atexit):
            raise RuntimeError("install_allegro(SYSTEM_NONE) failed")
        lib.create_bitmap_ex.restype = ctypes.c_void_p
        lib.create_bitmap_ex.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int]
        lib.destroy_bitmap.argtypes = [ctypes.c_void_p]
        lib.text_length.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        lib.textout_ex.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_char_p] + [ctypes.c_int] * 4
        lib.getpixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.lib = lib
        self.font = ctypes.c_void_p.in_dll(lib, "font")

    def ink(self, text):
        s = text.encode("latin-1")
        w = self.lib.text_length(self.font, s)
        bmp = self.lib.create_bitmap_ex(8, max(w, 1), 8)
        try:
            self.lib.textout_ex(bmp, self.font, s, 0, 0, 1, 0)
            return w, tuple((x, y) for y in range(8) for x in range(w) if self.lib.getpixel(bmp, x, y) == 1)
        finally:
            self.lib.destroy_bitmap(bmp)


@functools.lru_cache(maxsize=None)
def _allegro():
    return _Allegro()


@functools.lru_cache(maxsize=None)
def _ink(text):
    return _allegro().ink(text)


def ink(text):
    return _ink(text)[1]


def text_width(text):
    return _ink(text)[0]


class Frame:
    """An expected 160x120 field, drawn the way the game draws."""

    def __init__(self, base=None):
        if base is None:
            self.rgb = bytearray(FIELD_W * FIELD_H * 3)
        else:
            if base.size != (FIELD_W, FIELD_H):
                raise ValueError(f"a {base.size} base for a field")
            self.rgb = bytearray(base.rgb)

    def put(self, x, y, colour):
        if 0 <= x < FIELD_W and 0 <= y < FIELD_H:
            at = (y * FIELD_W + x) * 3
            self.rgb[at:at + 3] = bytes(colour)

    def text(self, s, x, y, centre=False, colour=WHITE):
        """textout (left edge at x) or textout_centre, over a transparent background."""
        if centre:
            x -= text_width(s) // 2
        for dx, dy in ink(s):
            self.put(x + dx, y + dy, colour)
        return self

    def rect(self, x1, y1, x2, y2, colour):
        """A one-pixel outline with both corners drawn, clipped to the field."""
        x1, x2 = sorted((x1, x2))
        y1, y2 = sorted((y1, y2))
        for x in range(x1, x2 + 1):
            self.put(x, y1, colour)
            self.put(x, y2, colour)
        for y in range(y1, y2 + 1):
            self.put(x1, y, colour)
            self.put(x2, y, colour)
        return self

    def map(self, colours):
        """Every pixel through {colour: colour}; colours not in it stay."""
        out = bytearray(len(self.rgb))
        for i in range(0, len(self.rgb), 3):
            c = tuple(self.rgb[i:i + 3])
            out[i:i + 3] = bytes(colours.get(c, c))
        self.rgb = out
        return self

    def shot(self):
        return Shot(FIELD_W, FIELD_H, bytes(self.rgb))


def frame_mismatches(field, frame, box=None, tol=0, limit=10):
    """[(x, y, shown, wanted)] where the field differs from the frame."""
    want = frame.shot() if isinstance(frame, Frame) else frame
    if tol == 0 and box is None and field.rgb == want.rgb:
        return []
    x0, y0, w, h = box or (0, 0, FIELD_W, FIELD_H)
    found = []
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            a, b = field.pixel(x, y), want.pixel(x, y)
            if any(abs(p - q) > tol for p, q in zip(a, b)):
                found.append((x, y, a, b))
                if len(found) >= limit:
                    return found
    return found


class FrameSet:
    """Candidate frames {key: Shot}, matched row by row. The window is
    updated in strips, so a screenshot taken meanwhile holds the top rows of
    the newer frame over the bottom rows of the older one."""

    def __init__(self, frames):
        stride = FIELD_W * 3
        self.keys = set(frames)
        self.rows = [collections.defaultdict(set) for _ in range(FIELD_H)]
        for key, f in frames.items():
            for y in range(FIELD_H):
                self.rows[y][f.rgb[y * stride:(y + 1) * stride]].add(key)

    def whole(self, field):
        """The keys of the frames that the field is, whole, in every row;
        None when it is no one frame (torn, or none of them)."""
        stride = FIELD_W * 3
        keys = set(self.keys)
        for y in range(FIELD_H):
            keys &= self.rows[y].get(field.rgb[y * stride:(y + 1) * stride], set())
            if not keys:
                return None
        return keys

    def match(self, field):
        """(top, bottom): the keys whose frames give the field's first and
        last band of rows; the same set when the field is one whole frame.
        On a loaded machine a screenshot can span several updates, so any
        number of bands is allowed, each from a later frame. None when some
        row comes from none of the frames."""
        stride = FIELD_W * 3
        fits = [self.rows[y].get(field.rgb[y * stride:(y + 1) * stride], set()) for y in range(FIELD_H)]
        whole = set(self.keys)
        for m in fits:
            whole &= m
        if whole:
            return whole, whole
        bands, current = [], None
        for m in fits:
            if not m:
                return None
            if current and current & m:
                current &= m
            else:
                if current:
                    bands.append(current)
                current = set(m)
        bands.append(current)
        return bands[0], bands[-1]


def same_frame(field, frame, box=None, tol=0):
    return not frame_mismatches(field, frame, box, tol, limit=1)


def colour_map(field, pic, skip=()):
    """How each colour of pic is shown in field (rows in skip left out)."""
    seen = {}
    for y in range(FIELD_H):
        if y in skip:
            continue
        for x in range(FIELD_W):
            src, got = pic.pixel(x, y), field.pixel(x, y)
            if seen.setdefault(src, got) != got:
                raise AssertionError(f"{src} of the picture is shown as both {seen[src]} and {got} "
                                     f"(e.g. at field ({x}, {y})): the screen is not the picture")
    return seen


def window_size(game):
    geo = game.xvfb.run("xdotool", "getwindowgeometry", "--shell", game.window)
    vals = dict(line.split("=", 1) for line in geo.split() if "=" in line)
    return int(vals["WIDTH"]), int(vals["HEIGHT"])


# --------------------------------------------------------------------------
# Holding a message


_HOLD = """#!/bin/sh
# Waits, as a real message box would, until the test lets it go; then the
# harness's own stub records the message.
: > message-pending
while [ ! -e message-go ]; do sleep 0.01; done
exec ./.bin/xmessage "$@"
"""


class HeldMessages:
    """A stand-in xmessage that keeps the game inside allegro_message until
    release(). Pass env() to Game; the stand-in runs in the game's working
    folder and hands over to the harness's recording stub there."""

    def __init__(self, folder):
        self.bindir = os.path.join(folder, "hold-bin")
        os.makedirs(self.bindir, exist_ok=True)
        path = os.path.join(self.bindir, "xmessage")
        with open(path, "w") as f:
            f.write(_HOLD)
        os.chmod(path, 0o755)

    def env(self):
        return {"PATH": self.bindir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")}

    @staticmethod
    def wait_pending(game, timeout=15):
        """Waits until the game shows a message; False if it ended first."""
        flag = os.path.join(game.workdir, "message-pending")
        deadline = time.monotonic() + timeout
        while not os.path.exists(flag):
            if not game.running:
                return False
            if time.monotonic() > deadline:
                raise GameTimeout(f"no message within {timeout} s")
            time.sleep(0.01)
        return True

    @staticmethod
    def release(game):
        open(os.path.join(game.workdir, "message-go"), "w").close()


# --------------------------------------------------------------------------
# The game's screens as they should look, and getting to them


FAST = "[graphics]\nvsync = 0\n"
MOUSE = FAST + "[input]\nuse_mouse = 1\n"
START, ENTER = "[Press Start]", "[Press Enter]"


@functools.lru_cache(maxsize=None)
def title_frame(prompt=None):
    f = Frame(picture(TITLE))
    if prompt:
        f.text(prompt, 80, 100, centre=True)
    return f.shot()


def menu_lines(lines, selected):
    f = Frame()
    for i, (y, text) in enumerate(lines):
        f.text(f"> {text} <" if i == selected else text, 80, y, centre=True)
    return f.shot()


@functools.lru_cache(maxsize=None)
def menu_frame(selected):
    return menu_lines([(45, "Play"), (55, "Instructions"), (65, "Quit")], selected)


@functools.lru_cache(maxsize=None)
def pause_frame(selected, slow=False, speed=False):
    return menu_lines([(40, "Resume"), (50, "Disable Slow" if slow else "Activate Slow"),
                       (60, "Disable Speed" if speed else "Activate Speed"), (70, "Quit")], selected)


@functools.lru_cache(maxsize=None)
def instructions_frame(prompt):
    f = Frame()
    for y, text in ((0, "   Welcome to"), (10, "Zandrel. Just blow"), (20, "up enemies and get"),
                    (30, "the boxes of qorb"), (40, "It's that simple!"), (60, "Lets get qorby!"),
                    (110, prompt)):
        f.text(text, 0, y)
    return f.shot()


_NONZERO = bytes([0] + [1] * 255)


def pixels_unlike(field, pic):
    n = len(field.rgb)
    differ = (int.from_bytes(field.rgb, "big") ^ int.from_bytes(pic.rgb, "big")).to_bytes(n, "big").translate(_NONZERO)
    pixels = (int.from_bytes(differ[0::3], "big") | int.from_bytes(differ[1::3], "big")
              | int.from_bytes(differ[2::3], "big"))
    return pixels.to_bytes(n // 3, "big").count(1)


def _float(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def intro_point(seed):
    """Where the level intro's square closes in a game seeded with seed
    (Game's seed): the title's Enter makes the first two rand() draws, an
    angle (256 a turn) and a distance under 35 from (80, 80); the game keeps
    the point in floats. The test process's own rand() is the same libc's."""
    libc = ctypes.CDLL(ctypes.util.find_library("c"))
    libc.srand(ctypes.c_uint(seed))
    a = libc.rand() % 256
    r = libc.rand() % 35
    q = a / 128.0 * _float(math.pi)
    return _float(80 + r * math.cos(q)), _float(80 + r * math.sin(q))


def intro_frame(ix, iy, zoom):
    """The level intro with its square around the intro point (ix, iy)."""
    x1, y1, x2, y2 = int(ix - zoom), int(iy - zoom), int(ix + 4 + zoom), int(iy + 4 + zoom)
    return Frame(picture(MAP)).rect(x1, y1, x2, y2, WHITE).rect(x1 + 1, y1 + 1, x2 - 1, y2 - 1, BLACK).shot()


def is_intro(field):
    """The map picture with at most a square's outline over it (the square
    at its largest visible is under 1300 pixels)."""
    return pixels_unlike(field, picture(MAP)) < 2000


def intro_square(field):
    """The bounding box (x, y, w, h) of the level intro's square, (0, 0, 0, 0)
    when none is seen or the screen is not the level intro."""
    return (is_intro(field) and field.diff_box(picture(MAP))) or (0, 0, 0, 0)


class ScreenTestCase(GameTestCase):
    def wait_frame(self, g, want, name, timeout=15):
        """Waits until the field is exactly want; saves the screen as name."""
        last = []

        def shows(shot):
            last[:] = [shot.field_shot()]
            return last[0].rgb == want.rgb

        try:
            shot = g.wait_shot(shows, timeout, f"the {name} screen")
        except GameTimeout as e:
            want.save_as(f"expected-{name}")
            bad = frame_mismatches(last[0], want, limit=6) if last else []
            raise GameTimeout(f"{e}\n  (field x, y, shown, expected): {bad}") from None
        shot.save_as(name)
        return shot

    def watch_title_blink(self, g, prompt, name):
        """Every frame is the title picture with or without the prompt, and
        both kinds come and go: shown, hidden, shown (or the other way). A
        shot that is neither fails only if such shots persist."""
        frames = {"shown": title_frame(prompt), "hidden": title_frame()}
        both = FrameSet(frames)
        # "Loading..." comes first: the watch starts at the first title frame.
        self.wait_frame_in(g, frames.values(), f"{name}-first")
        states = []

        def judge(shot):
            keys = both.whole(shot.field_shot())
            return next(iter(keys)) if keys else None
        for shot, state in g.watch(judge, timeout=20, what=f"the title's frames, with and without {prompt!r}"):
            if not states or states[-1] != state:
                states.append(state)
                shot.save_as(f"{name}-{state}")
            if len(states) >= 3:
                return shot

    def wait_frame_in(self, g, frames, name, timeout=15):
        """Waits until the field is exactly one of the frames; saves it as name."""
        wanted = {f.rgb for f in frames}
        shot = g.wait_shot(lambda s: s.field_shot().rgb in wanted, timeout, f"the {name} screen")
        shot.save_as(name)
        return shot

    def to_play(self, g):
        """Title -> menu -> level intro -> play; returns the first play shot.
        Works at any colour depth: only the menu is compared exactly."""
        g.press("Return")
        self.wait_frame(g, menu_frame(0), "menu")
        g.press("Return")
        # A whole intro frame: one caught while the menu was still partly
        # on the screen would make the rest of the intro look like the arena.
        intro = g.steady_shot(lambda s: s.field_shot().rgb != menu_frame(0).rgb,
                              what="the level intro").field_shot()
        g.press("Return")
        # Far more changed than the intro's square could: the arena.
        return g.wait_shot(lambda s: pixels_unlike(s.field_shot(), intro) > 4000,
                           what="the play screen")

    def play_goes_on(self, g, changes=20):
        """The play screen keeps changing: the start marker shrinks every
        tick, the enemies walk. Each change is a tick or more that the game
        ran and drew, however slowly the machine lets it."""
        shot = g.screenshot()
        for _ in range(changes):
            shot = g.wait_change(shot)
        return shot
