"""Runs the real game executable under its own Xvfb and drives it like a player.

Standard library only. CTest runs every tests/e2e/test_*.py file with these
environment variables:

    ZANDREL_EXE       the stripped game with the datafile appended
    ZANDREL_BARE      the same game without a datafile (file name zandrel-nodata)
    ZANDREL_DATAFILE  the datafile built from data/
    ZANDREL_SHOTS     where screenshots go (build/e2e-shots); one folder per test
    ZANDREL_PRELOADS  the built tests/preload libraries (fixed_time.so for
                      Game(seed=...))

Run them all with `ctest --test-dir build -L e2e -j8 --output-on-failure`
(after a full build), or one file by hand from this folder with those
variables set: `python3 -m unittest -v test_smoke`. `sh stress.sh` runs the
label ten times with half the cores kept busy.

These tests share the machine with other work: wait for what the screen or
the sound shows, and let the game run (run_for) rather than sleep.

Typical use::

    from harness import Game, GameTestCase, WHITE

    class TitleTest(GameTestCase):
        def test_escape_quits(self):
            g = self.game(config="[graphics]\\nvsync = 0\\n")
            g.wait_window()
            shot = g.wait_shot(lambda s: not s.is_black(), what="the title")
            shot.save_as("title")                 # build/e2e-shots/<test id>/title.png
            self.assertEqual(g.hold_until_exit("Escape"), 0)
            self.assertEqual(g.messages, [])

`Game` is also a context manager (``with Game(...) as g:``) for use outside a
`GameTestCase`; either way everything it started is ended by PID when the test
ends, fails or raises.

Game(config=None, exe=None, *, display=True, depth=24, screen=(1024, 768),
     sound=False, files=None, env=None, args=(), window_name=None,
     shots_dir=None, lifetime=120, xvfb=None, keep=False, seed=None)
    config       text written to "config.cfg" in a fresh working directory;
                 None writes no file.
    exe          the executable to run (default $ZANDREL_EXE); any path, e.g. a
                 copy with a damaged datafile made by `make_exe`.
    display      False runs the game with no DISPLAY at all (no Xvfb started).
    depth        Xvfb's colour depth (24 or 16); screen is its size.
    sound        True points ALSA's default device at a WAV file; `sound()`
                 reads it (complete once the game has exited cleanly).
    files        {name: str or bytes} more files for the working directory.
    env          extra environment for the game (a value of None removes one).
    window_name  the title to look for (default: the executable's file name).
    lifetime     seconds after which a watchdog kills the game, whatever the
                 test is doing, so a wedged game never hangs CTest.
    xvfb         an `Xvfb` to share instead of starting one of its own.
    keep         keep the working directory (printed) for a look afterwards.
    seed         the game's rand() seed: time() starts at this second (an
                 LD_PRELOAD library; the game seeds with time(nullptr) once),
                 so the title's intro point, the arena and the enemies are
                 the same every run. tests/replay shows what a seed gives:
                 `zandrel-replay --seed N SCRIPT` with a script that enters
                 level 0 prints its set-up.

  Always: the game's working directory and HOME are a fresh temporary folder,
  $ALLEGRO is removed, and a stub `xmessage` first on PATH records every
  `allegro_message` and exits 101 at once so the game never blocks on a box.

  start()                 starts Xvfb and the game (done by __enter__ and
                          GameTestCase.game).
  wait_window(timeout=30) waits until the game's window is mapped, focuses it
                          and returns its id; fails at once if the game exits.
  focus()                 gives the window the keyboard focus again.
  keydown(*keys), keyup(*keys), key(*keys)
                          real key events (XTEST) to the focused window. A key
                          is an xdotool keysym name ("Return", "Escape", "Up",
                          "space", "Control_L", "w") or an int keycode: use
                          RSHIFT (62) and LSHIFT (50), since the keysym Shift_R
                          presses both shifts in Xvfb's keymap. Several keys go
                          down or up together. key() presses and releases at
                          once, which the game's 100 Hz polling may miss.
  tap(*keys, hold=0.1, pause=0.05)
                          keydown, hold, keyup, then a short pause. A busy
                          machine can keep the game from ticking for all
                          of the hold: prefer the calls below.
  press(*keys, settle=0.03, timeout=15), take(*keys, ...)
                          keys that the game waits to see go up again (Enter
                          everywhere, right Shift on a menu): down until the
                          game has taken them (its main thread then spins
                          without drawing), then up; take() leaves them down.
  held(*keys)             a context manager: down for the block, then up.
                          Hold a key until what it does shows, e.g.
                          `with g.held("Up"): g.wait_shot(moved)`.
  hold_until_exit(*keys, timeout=15) -> int
                          down until the game ends (Escape); the exit status.
  mouse_move(x, y, pause=0.05)
                          pointer to (x, y) of the 640x480 picture. In full
                          screen Allegro confines the pointer to the picture.
  mouse_down(button=1), mouse_up(button=1), click(button=1, hold=0.1)
                          X buttons: 1 left, 2 middle, 3 right.
  screenshot(name=None, root=False) -> Shot
                          the 640x480 picture (the window, or the picture
                          centred in a full-screen window); root=True for the
                          whole screen. A name saves it as <shots_dir>/<name>.png.
                          The game's X11 driver may put a frame out in pieces
                          (MIT-SHM): a shot can hold parts of several frames,
                          in any pattern, even within a row. So a test that
                          judges frames accepts only whole ones (watch,
                          steady_shot, or an exact wait) and fails on a shot
                          that fits nothing only when such shots persist.
  wait_shot(pred, timeout=15, what=None) -> Shot
                          screenshots until pred(shot) is true; on a timeout the
                          last one is saved as timeout-<n>.png and the test
                          fails; fails at once if the game exits meanwhile.
  wait_pixel(x, y, colour, tol=None, timeout=15) -> Shot
  wait_field(fx, fy, colour, tol=None, timeout=15) -> Shot
  wait_change(ref, box=None, timeout=15) -> Shot
                          the first shot that differs from ref (in box).
  watch(judge, timeout=15, what=None, hold=0.15, grabs=3)
                          yields (shot, value) for each shot that judge(shot)
                          knows as one whole frame (value not None); shots it
                          gives None are skipped unless they persist (see
                          Misfits), which fails the test.
  steady_shot(pred=None, timeout=15, what=None) -> Shot
                          a shot that the next one repeats exactly, the game
                          having drawn in between: a whole frame.
  drew_since(mark=False) -> bool
                          whether the game has drawn into its window since
                          the last mark (a frame counts even when unchanged).
  cpu_time() -> seconds   CPU time of the game's main thread: the game's own
                          clock, standing still while the machine keeps it
                          waiting; with vsync = 0 a second of it is at least
                          100 ticks (more when the game catches up on some).
  run_for(seconds, timeout=60)
                          waits until the game has run that much longer; the
                          way to let N ticks pass, where a sleep would not.
  wait_exit(timeout=15) -> int
                          the exit status (negative: killed by that signal);
                          on a timeout the game is killed and the test fails.
  running, status         whether it runs; its status once it has ended.
  kill()                  kills the game (its whole process group).
  close()                 ends everything, keeps messages, output and sound.
  drop_display()          closes the harness's own X connections, e.g. before
                          a test kills the X server (Xlib would end the test).
  messages                the texts of the `allegro_message` calls, in order,
                          exactly as Allegro hands them to xmessage (Allegro adds
                          a final "\\n" when the text lacks one).
  message_calls           the full argument lists given to xmessage.
  stdout, stderr          the game's output (no display: messages go to stdout).
  sound() -> Sound        the captured audio (needs sound=True); also while the
                          game runs, as far as it has been mixed.
  workdir, display, window, area
                          working folder, ":N", window id, (x, y, w, h) of the
                          picture on the root window.

Shot (a screenshot; coordinates are relative to its top-left corner)
  width, height, size, depth, origin, rgb (bytes, 3 per pixel)
  pixel(x, y) -> (r, g, b)
  field(fx, fy, uniform=False) -> (r, g, b)
                          the pixel of the 160x120 field, i.e. the 4x4 block at
                          (4fx, 4fy); uniform=True fails unless all 16 agree.
  field_shot(uniform=False) -> Shot   the picture shrunk back to 160x120.
  crop(box) -> Shot;  save(path) / save_as(name) -> path of a PNG
  region_is(colour, box=None, tol=None) -> bool
  mismatches(colour, box=None, tol=None, limit=10) -> [(x, y, (r, g, b)), ...]
  count(colour, box=None, tol=None) -> int;  colours(box=None) -> Counter
  is_uniform(box=None), is_black(box=None), same_as(other, box=None)
  diff_box(other) -> bounding box of the differing pixels, or None
  A box is (x, y, w, h); field_box(fx, fy, fw=1, fh=1) gives a field area's box.
  cpu                     (before, after): the game's cpu_time() around the
                          grab, for shots from Game.screenshot.

  tol is the largest difference allowed per channel; None means 0 at depth 24
  and 8 at depth 16 (where Allegro keeps only 5 or 6 bits a channel).

Misfits(what, hold=0.15, grabs=3).see(shot, fits)
                          fails (AssertionError, the first misfit saved) once
                          grabs shots in a row over hold seconds of the game
                          running fit nothing: a wrong frame stays on the
                          screen, a torn shot is gone with the next frame.

Sound (16-bit PCM read with the wave module, or from a header left unfinished)
  rate, channels, frames, duration, samples (array of ints, interleaved)
  peak(start=0, end=None) -> int        largest |sample| in that time span (s)
  has_sound(threshold=64) -> bool
  spans(threshold=64, gap=0.05, step=0.005) -> [(start_s, end_s), ...]
  first_sound(threshold=64) -> seconds or None
  onset(start=0, end=None) -> the first sample from start on that is not
                          silence (the mix is exactly 0 where nothing plays)
  likeness(wave, at, pitch=1000, length=0.045, search=8) -> -1 to 1
                          how much the mix from `at` on sounds like a
                          DatSample played at pitch/1000 of its speed.
  Times are in the stream's own time: ALSA's null device runs faster than real
  time, so check whether, in which order and for how many samples sounds
  come, not when: spans(threshold=0) gives sounds' exact lengths.

Xvfb(depth=24, screen=(1024, 768)): start() -> self, stop(), display (":N");
  a free display is chosen among :100 to :899 by its lock files, and Xvfb's
  -displayfd tells when it is ready. Also a context manager.

GameTestCase(unittest.TestCase)
  game(**kw) -> a started Game, closed when the test ends; its screenshots go
               to $ZANDREL_SHOTS/<test id>/ (emptied when the test starts).
  tempdir() -> a temporary folder removed when the test ends.
  assertRegion(shot, colour, box=None, tol=None), assertField(shot, fx, fy,
               colour, tol=None, uniform=True): failures list what was seen.

side_by_side(items, run, servers) -> [run(item, server) for item in items]
               many games at once, each run on one of the servers (Xvfb)
               while no other run uses it; an exception in a run is raised.
SANITIZER_REPORT  a pattern that finds a sanitizer's report in stderr.

Datafiles and executables
  exedat_trailer(path) -> size of the appended block, or None
  appended_datafile(path) -> the appended datafile's body ("ALL." ...) or None
  unpack_datafile(path or bytes) -> the body of a .dat file ("slh!" or "slh.")
  lzss_unpack(data) -> bytes             Allegro's packing, undone
  read_objects(body) -> [DatObject(type, props, chunk)]
  build_datafile(objects) -> bytes       an uncompressed .dat file
  datafile_samples(path=None) -> {name: DatSample(rate, data)}
                          the datafile's sounds, samples centred on 0
  make_exe(datafile, dest, bare=None) -> dest
                          the bare game (default $ZANDREL_BARE), stripped, with
                          this datafile (a path or bytes) appended by exedat.
"""

import array
import collections
import concurrent.futures
import contextlib
import ctypes
import ctypes.util
import io
import json
import math
import operator
import os
import queue
import random
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import wave
import zlib

EXE = os.environ.get("ZANDREL_EXE", "")
BARE = os.environ.get("ZANDREL_BARE", "")
DATAFILE = os.environ.get("ZANDREL_DATAFILE", "")
# The libraries of tests/preload; fixed_time.so starts time() at a chosen second.
PRELOADS = os.environ.get("ZANDREL_PRELOADS") or os.path.join(os.path.dirname(EXE or "."), "tests", "preload")
FIXED_TIME = os.path.join(PRELOADS, "fixed_time.so")
SHOTS = os.environ.get("ZANDREL_SHOTS") or os.path.join(tempfile.gettempdir(), "zandrel-e2e-shots")

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
RSHIFT = 62  # keycodes: the keysym Shift_R would press both shifts
LSHIFT = 50

WIDTH, HEIGHT = 640, 480
FIELD_W, FIELD_H = 160, 120
SCALE = 4

_SETPRIV = shutil.which("setpriv")


class GameTimeout(AssertionError):
    """Something the test waited for did not happen in time."""


class GameExited(AssertionError):
    """The game ended while the test still expected it to run."""


def _die_with_us(cmd):
    # Children get SIGKILL when the test process dies, even by SIGKILL
    # (a CTest timeout), so no Xvfb or game outlives a test.
    return [_SETPRIV, "--pdeathsig", "KILL", "--"] + cmd if _SETPRIV else cmd


def _ere_escape(text):
    return re.sub(r"([.\[\]()*+?{}|^$\\])", r"\\\1", text)


# --------------------------------------------------------------------------
# Xvfb


class Xvfb:
    """An Xvfb server on a display of its own."""

    def __init__(self, depth=24, screen=(1024, 768)):
        self.depth = depth
        self.screen = tuple(screen)
        self.display = None
        self.proc = None
        self._log = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def _candidates(self):
        first = random.Random(os.getpid() ^ time.monotonic_ns()).randrange(100, 900)
        for i in range(800):
            n = 100 + (first - 100 + i) % 800
            if not (os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}")):
                yield n

    def start(self, timeout=20):
        if self.proc:
            return self
        self._log = tempfile.TemporaryFile()
        size = "%dx%dx%d" % (self.screen[0], self.screen[1], self.depth)
        for tries, n in enumerate(self._candidates()):
            if tries >= 20:
                break
            rfd, wfd = os.pipe()
            try:
                proc = subprocess.Popen(
                    _die_with_us(["Xvfb", f":{n}", "-displayfd", str(wfd), "-screen", "0", size,
                                  "-nolisten", "tcp", "-noreset"]),
                    pass_fds=(wfd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=self._log, start_new_session=True)
                os.close(wfd)
                wfd = None
                deadline = time.monotonic() + timeout
                got = b""
                while time.monotonic() < deadline and proc.poll() is None:
                    if select.select([rfd], [], [], 0.05)[0]:
                        chunk = os.read(rfd, 64)
                        got += chunk
                        if got.endswith(b"\n") or not chunk:
                            break
                if got.strip() == str(n).encode() and proc.poll() is None:
                    self.proc, self.display = proc, f":{n}"
                    return self
                # Taken meanwhile by another test, or too slow: try the next one.
                if proc.poll() is None:
                    proc.kill()
                proc.wait()
            finally:
                os.close(rfd)
                if wfd is not None:
                    os.close(wfd)
        self._log.seek(0)
        raise RuntimeError("could not start Xvfb: " + self._log.read()[-500:].decode(errors="replace"))

    def stop(self):
        if self.proc is None:
            return
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None
        if self._log:
            self._log.close()
            self._log = None

    def run(self, *cmd, timeout=10, check=True):
        """Runs an X client (xdotool, ...) on this display and returns its stdout."""
        env = dict(os.environ, DISPLAY=self.display)
        env.pop("XAUTHORITY", None)
        try:
            res = subprocess.run(list(cmd), env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                 timeout=timeout)
        except subprocess.TimeoutExpired:
            raise GameTimeout(f"{' '.join(map(str, cmd))} took more than {timeout} s")
        if check and res.returncode != 0:
            raise RuntimeError(f"{' '.join(map(str, cmd))} failed ({res.returncode}): "
                               + res.stderr.decode(errors="replace"))
        return res.stdout.decode(errors="replace")


# --------------------------------------------------------------------------
# Screen capture: XGetImage through ctypes, `import` if that is unavailable


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong)]


_xlib = None
_XERROR = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


@_XERROR
def _ignore_x_error(_display, _event):
    return 0  # Xlib's default handler would exit the test process


def _load_xlib():
    global _xlib
    if _xlib is None:
        name = ctypes.util.find_library("X11") or "libX11.so.6"
        try:
            lib = ctypes.CDLL(name)
        except OSError:
            _xlib = False
            return _xlib
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XGetImage.restype = ctypes.POINTER(_XImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XPending.argtypes = [ctypes.c_void_p]
        lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        lib.XSetErrorHandler(_ignore_x_error)
        _xlib = lib
    return _xlib


def _channel(mask):
    shift = (mask & -mask).bit_length() - 1
    width = bin(mask).count("1")
    return shift, width


def _decode(data, w, h, bpl, bpp, masks, msb_first):
    """Pixels of a ZPixmap image as RGB bytes, 8 bits a channel."""
    step = bpp // 8
    if bpl != w * step:
        data = b"".join(data[y * bpl:y * bpl + w * step] for y in range(h))
    planes = []
    if bpp == 32:
        for mask in masks:
            shift, width = _channel(mask)
            if width != 8 or shift % 8:
                return None
            index = 3 - shift // 8 if msb_first else shift // 8
            planes.append(data[index::4])
    elif bpp == 16:
        lo, hi = (data[1::2], data[0::2]) if msb_first else (data[0::2], data[1::2])
        n = w * h
        for mask in masks:
            shift, width = _channel(mask)
            if width > 8 or width == 0:
                return None
            t_hi = bytes((((v << 8) & mask) >> shift) for v in range(256))
            t_lo = bytes(((v & mask) >> shift) for v in range(256))
            raw = (int.from_bytes(hi.translate(t_hi), "big") | int.from_bytes(lo.translate(t_lo), "big"))
            top = (1 << width) - 1
            expand = bytes(min(255, v * 255 // top) for v in range(256))  # as Allegro's getr16
            planes.append(raw.to_bytes(n, "big").translate(expand))
    else:
        return None
    rgb = bytearray(w * h * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = planes
    return bytes(rgb)


class _Capture:
    def __init__(self, xvfb, depth):
        self.xvfb = xvfb
        self.depth = depth
        self.dpy = None
        self.root = None
        self.use_import = False

    def grab(self, x, y, w, h):
        if not self.use_import:
            lib = _load_xlib()
            if lib:
                if self.dpy is None:
                    self.dpy = lib.XOpenDisplay(self.xvfb.display.encode())
                    if self.dpy:
                        self.root = lib.XDefaultRootWindow(self.dpy)
                if self.dpy:
                    img = lib.XGetImage(self.dpy, self.root, x, y, w, h, ~0 & 0xFFFFFFFFFFFFFFFF, 2)
                    if img:
                        try:
                            im = img.contents
                            data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
                            rgb = _decode(data, im.width, im.height, im.bytes_per_line, im.bits_per_pixel,
                                          (im.red_mask, im.green_mask, im.blue_mask), im.byte_order == 1)
                        finally:
                            lib.XFree(img.contents.data)
                            lib.XFree(img)
                        if rgb is not None:
                            return rgb
            self.use_import = True
        out = subprocess.run(
            ["/usr/bin/import", "-display", self.xvfb.display, "-window", "root",
             "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "ppm:-"],
            capture_output=True, timeout=30, check=True).stdout
        pw, ph, rgb = _parse_ppm(out)
        return rgb

    def close(self):
        if self.dpy:
            _xlib.XCloseDisplay(self.dpy)
            self.dpy = None


class _Drawing:
    """Tells whether anything has been drawn into a window since a mark,
    through the DAMAGE extension: a frame the game presents counts even
    when it is the same picture as before."""

    NOTIFY = 0       # XDamageNotify, from the extension's event base
    NON_EMPTY = 3    # XDamageReportNonEmpty: one event until subtracted

    def __init__(self, display, window):
        self.lib = _load_xlib()
        self.damage = None
        try:
            self.ext = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
        except OSError:
            self.ext = None
        if not self.lib or not self.ext:
            raise RuntimeError("telling presented frames apart needs libX11 and libXdamage")
        self.ext.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                   ctypes.POINTER(ctypes.c_int)]
        self.ext.XDamageCreate.restype = ctypes.c_ulong
        self.ext.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.ext.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        self.ext.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.dpy = self.lib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        base, err = ctypes.c_int(), ctypes.c_int()
        if not self.ext.XDamageQueryExtension(self.dpy, ctypes.byref(base), ctypes.byref(err)):
            self.close()
            raise RuntimeError("the X server has no DAMAGE extension")
        self.event = base.value + self.NOTIFY
        self.buf = ctypes.create_string_buffer(256)  # an XEvent is 192 bytes
        self.damage = self.ext.XDamageCreate(self.dpy, int(window), self.NON_EMPTY)
        self.seen = False
        self.mark()

    def _drain(self):
        self.lib.XSync(self.dpy, 0)
        got = False
        while self.lib.XPending(self.dpy):
            self.lib.XNextEvent(self.dpy, self.buf)
            if ctypes.c_int.from_buffer(self.buf).value == self.event:
                got = True
        if got:
            self.ext.XDamageSubtract(self.dpy, self.damage, 0, 0)
        return got

    def mark(self):
        # An event still on its way from before the subtract counts as
        # drawn after it: the error is on the side of "drawn".
        self._drain()
        self.ext.XDamageSubtract(self.dpy, self.damage, 0, 0)
        self.lib.XSync(self.dpy, 0)
        self.seen = False

    def drawn(self):
        self.seen = self._drain() or self.seen
        return self.seen

    def close(self):
        if self.dpy:
            if self.damage:
                self.ext.XDamageDestroy(self.dpy, self.damage)
            self.lib.XCloseDisplay(self.dpy)
            self.dpy = None


def _parse_ppm(data):
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit P6 picture")
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[pos + 1:pos + 1 + w * h * 3]


def _png(width, height, rgb):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    stride = width * 3
    raw = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def field_box(fx, fy, fw=1, fh=1):
    """The box of the screen that a field area covers."""
    return (fx * SCALE, fy * SCALE, fw * SCALE, fh * SCALE)


class Shot:
    """A screenshot as RGB pixels."""

    def __init__(self, width, height, rgb, depth=24, origin=(0, 0), shots_dir=None):
        self.width, self.height = width, height
        self.rgb = bytes(rgb)
        self.depth = depth
        self.origin = origin
        self.shots_dir = shots_dir
        # (before, after): the game's cpu_time() around the grab, when a
        # Game took it.
        self.cpu = None

    @property
    def size(self):
        return (self.width, self.height)

    def __repr__(self):
        return f"<Shot {self.width}x{self.height} at {self.origin}>"

    def _tol(self, tol):
        if tol is not None:
            return tol
        return 0 if self.depth >= 24 else 8

    def _box(self, box):
        if box is None:
            return (0, 0, self.width, self.height)
        x, y, w, h = box
        if x < 0 or y < 0 or w < 0 or h < 0 or x + w > self.width or y + h > self.height:
            raise ValueError(f"box {box} is outside the {self.width}x{self.height} shot")
        return box

    def _rows(self, box):
        x, y, w, h = self._box(box)
        stride = self.width * 3
        for j in range(y, y + h):
            yield j, self.rgb[j * stride + x * 3:j * stride + (x + w) * 3]

    def _pixels(self, box):
        x = self._box(box)[0]
        for j, row in self._rows(box):
            for i in range(0, len(row), 3):
                yield x + i // 3, j, (row[i], row[i + 1], row[i + 2])

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise ValueError(f"({x}, {y}) is outside the {self.width}x{self.height} shot")
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])

    def field(self, fx, fy, uniform=False):
        colour = self.pixel(fx * SCALE, fy * SCALE)
        if uniform and not self.is_uniform(field_box(fx, fy)):
            seen = sorted(self.colours(field_box(fx, fy)).items())
            raise AssertionError(f"field pixel ({fx}, {fy}) is not one colour: {seen}")
        return colour

    def field_shot(self, uniform=False):
        fw, fh = self.width // SCALE, self.height // SCALE
        if uniform:
            out = bytearray()
            for fy in range(fh):
                for fx in range(fw):
                    out += bytes(self.field(fx, fy, uniform))
        else:
            # Every 4th pixel of every 4th row, by slicing.
            stride, out = self.width * 3, bytearray(fw * fh * 3)
            for fy in range(fh):
                row = self.rgb[fy * SCALE * stride:fy * SCALE * stride + fw * SCALE * 3]
                line = bytearray(fw * 3)
                for c in range(3):
                    line[c::3] = row[c::SCALE * 3]
                out[fy * fw * 3:(fy + 1) * fw * 3] = line
        return Shot(fw, fh, out, self.depth, self.origin, self.shots_dir)

    def crop(self, box):
        x, y, w, h = self._box(box)
        rgb = b"".join(row for _, row in self._rows(box))
        return Shot(w, h, rgb, self.depth, (self.origin[0] + x, self.origin[1] + y), self.shots_dir)

    def save(self, path):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        with open(path, "wb") as f:
            f.write(_png(self.width, self.height, self.rgb))
        return path

    def save_as(self, name):
        """Saves as <shots_dir>/<name>.png."""
        return self.save(os.path.join(self.shots_dir or SHOTS, name + ".png"))

    def colours(self, box=None):
        return collections.Counter(c for _, _, c in self._pixels(box))

    def _near(self, c, colour, tol):
        return all(abs(a - b) <= tol for a, b in zip(c, colour))

    def mismatches(self, colour, box=None, tol=None, limit=10):
        tol = self._tol(tol)
        colour = tuple(colour)
        if tol == 0:
            want = bytes(colour) * self._box(box)[2]
            if all(row == want for _, row in self._rows(box)):
                return []
        found = []
        for x, y, c in self._pixels(box):
            if not self._near(c, colour, tol):
                found.append((x, y, c))
                if len(found) >= limit:
                    break
        return found

    def region_is(self, colour, box=None, tol=None):
        return not self.mismatches(colour, box, tol, limit=1)

    def count(self, colour, box=None, tol=None):
        tol = self._tol(tol)
        return sum(1 for _, _, c in self._pixels(box) if self._near(c, colour, tol))

    def is_uniform(self, box=None):
        x, y, _, _ = self._box(box)
        return self.region_is(self.pixel(x, y), box, tol=0)

    def is_black(self, box=None):
        return self.region_is(BLACK, box, tol=0)

    def same_as(self, other, box=None):
        if box is None and self.size == other.size:
            return self.rgb == other.rgb
        return all(a == b for (_, a), (_, b) in zip(self._rows(box), other._rows(box)))

    def diff_box(self, other):
        if self.size != other.size:
            raise ValueError("shots of different sizes")
        stride = self.width * 3
        rows = [y for y in range(self.height)
                if self.rgb[y * stride:(y + 1) * stride] != other.rgb[y * stride:(y + 1) * stride]]
        if not rows:
            return None
        xs = [x for x in range(self.width)
              if any(self.rgb[(y * self.width + x) * 3:(y * self.width + x) * 3 + 3]
                     != other.rgb[(y * self.width + x) * 3:(y * self.width + x) * 3 + 3] for y in rows)]
        return (xs[0], rows[0], xs[-1] - xs[0] + 1, rows[-1] - rows[0] + 1)


# --------------------------------------------------------------------------
# Sound


class Sound:
    """16-bit PCM audio as the game played it."""

    def __init__(self, data):
        self.rate, self.channels, self.samples = self._parse(data)
        self.frames = len(self.samples) // self.channels if self.channels else 0
        self.duration = self.frames / self.rate if self.rate else 0.0

    @staticmethod
    def _parse(data):
        if len(data) < 12 or data[:4] != b"RIFF" or data[8:12] != b"WAVE":
            return 44100, 2, array.array("h")
        try:
            with wave.open(io.BytesIO(data)) as w:
                if w.getsampwidth() != 2:
                    raise ValueError("only 16-bit audio is read")
                pcm = w.readframes(w.getnframes())
                rate, channels = w.getframerate(), w.getnchannels()
                if pcm or len(data) <= 44:
                    return rate, channels, Sound._samples(pcm)
        except (wave.Error, EOFError):
            pass
        # A header that was never finished (the game did not exit cleanly):
        # take the format from "fmt " and everything after "data".
        pos, rate, channels, pcm = 12, 44100, 2, b""
        while pos + 8 <= len(data):
            kind, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
            if kind == b"fmt ":
                channels, rate = struct.unpack("<HI", data[pos + 10:pos + 16])
            if kind == b"data":
                pcm = data[pos + 8:]
                break
            pos += 8 + size + (size & 1)
        return rate, channels, Sound._samples(pcm)

    @staticmethod
    def _samples(pcm):
        a = array.array("h")
        a.frombytes(pcm[:len(pcm) // 2 * 2])
        if sys.byteorder == "big":
            a.byteswap()
        return a

    def peak(self, start=0.0, end=None):
        lo = int(start * self.rate) * self.channels
        hi = len(self.samples) if end is None else int(end * self.rate) * self.channels
        part = self.samples[lo:hi]
        return max(max(part), -min(part)) if part else 0

    def has_sound(self, threshold=64):
        return self.peak() > threshold

    def spans(self, threshold=64, gap=0.05, step=0.005):
        block = max(1, int(step * self.rate)) * self.channels
        found = []
        for lo in range(0, len(self.samples), block):
            part = self.samples[lo:lo + block]
            if max(max(part), -min(part)) > threshold:
                t0 = lo / self.channels / self.rate
                t1 = (lo + len(part)) / self.channels / self.rate
                if found and t0 - found[-1][1] <= gap:
                    found[-1] = (found[-1][0], t1)
                else:
                    found.append((t0, t1))
        return found

    def first_sound(self, threshold=64):
        spans = self.spans(threshold)
        return spans[0][0] if spans else None

    def onset(self, start=0.0, end=None):
        """The time of the first sample that is not silence (not 0) from
        start on, or None. Where nothing plays the mix is exactly 0."""
        lo = int(start * self.rate) * self.channels
        hi = len(self.samples) if end is None else int(end * self.rate) * self.channels
        for i in range(max(0, lo), min(hi, len(self.samples))):
            if self.samples[i]:
                return (i // self.channels) / self.rate
        return None

    def _mono(self, first, count):
        c, x = self.channels, self.samples
        return [sum(x[(first + k) * c:(first + k + 1) * c]) for k in range(count)
                if (first + k + 1) * c <= len(x)]

    def likeness(self, wave, at, pitch=1000, length=0.045, search=8):
        """How much the mix from `at` s on sounds like wave, a DatSample,
        played at pitch/1000 of its speed (the library's frequency): the
        best normalised correlation (1 for the same sound, about 0 for an
        unrelated one) of length s of each, the mix starting up to search
        samples either side of at. Linear interpolation stands in for the
        mixer's resampling."""
        n = int(length * self.rate)
        step = wave.rate * pitch / 1000 / self.rate
        tpl = []
        for k in range(n):
            pos = k * step
            i = int(pos)
            if i + 1 >= len(wave.data):
                break
            tpl.append(wave.data[i] + (wave.data[i + 1] - wave.data[i]) * (pos - i))
        first = int(round(at * self.rate)) - search
        mix = self._mono(max(0, first), len(tpl) + 2 * search)
        tt = sum(v * v for v in tpl)
        best = 0.0
        for lag in range(len(mix) - len(tpl) + 1):
            part = mix[lag:lag + len(tpl)]
            mm = sum(v * v for v in part)
            if mm and tt:
                best = max(best, sum(map(operator.mul, part, tpl)) / math.sqrt(mm * tt))
        return best


_ASOUND = """pcm.!default {
  type plug
  slave {
    pcm { type file  slave.pcm { type null }  file "%s"  format "wav" }
    format S16_LE
  }
}
"""

_STUB = """#!%s -IS
import json, sys
with open(%r, "a") as f:
    f.write(json.dumps(sys.argv[1:]) + "\\n")
sys.exit(101)
"""


# --------------------------------------------------------------------------
# The game


class Game:
    """One run of the game executable; see the module's docstring."""

    def __init__(self, config=None, exe=None, *, display=True, depth=24, screen=(1024, 768),
                 sound=False, files=None, env=None, args=(), window_name=None, shots_dir=None,
                 lifetime=120, xvfb=None, keep=False, seed=None):
        self.exe = os.path.abspath(exe or EXE)
        self.config = config
        self.use_display = display
        self.depth = depth
        self.screen = screen
        self.capture_sound = sound
        self.files = files or {}
        self.extra_env = env or {}
        self.args = list(args)
        self.window_name = window_name or os.path.basename(self.exe)
        self.shots_dir = shots_dir or SHOTS
        self.lifetime = lifetime
        self.keep = keep
        self.seed = seed
        self.xvfb = xvfb
        self._own_xvfb = False
        self.proc = None
        self.workdir = None
        self.window = None
        self.area = (0, 0, WIDTH, HEIGHT)
        self.expired = False
        self._capture = None
        self._drawing = None
        self._watchdog = None
        self._closed = False
        self._saved = None
        self._timeouts = 0

    # -- life cycle

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()

    @property
    def display(self):
        return self.xvfb.display if self.xvfb else None

    def start(self):
        if self.proc:
            return self
        if not os.path.isfile(self.exe):
            raise RuntimeError(f"no executable at {self.exe!r}: build the targets zandrel and zandrel_bare")
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def _start(self):
        self.workdir = tempfile.mkdtemp(prefix="zandrel-e2e-")
        bindir = os.path.join(self.workdir, ".bin")
        os.mkdir(bindir)
        stub = os.path.join(bindir, "xmessage")
        with open(stub, "w") as f:
            f.write(_STUB % (sys.executable, self._path("messages.jsonl")))
        os.chmod(stub, 0o755)
        if self.config is not None:
            self.files = dict(self.files, **{"config.cfg": self.config})
        for name, content in self.files.items():
            mode = "wb" if isinstance(content, bytes) else "w"
            with open(os.path.join(self.workdir, name), mode) as f:
                f.write(content)

        env = dict(os.environ)
        for name in ("DISPLAY", "ALLEGRO", "XAUTHORITY", "ALSA_CONFIG_PATH"):
            env.pop(name, None)
        env["HOME"] = self.workdir  # no ~/.allegrorc from the real home
        env["PATH"] = bindir + os.pathsep + env.get("PATH", "/usr/bin:/bin")
        if self.capture_sound:
            conf = self._path("asound.conf")
            with open(conf, "w") as f:
                f.write(_ASOUND % self._path("sound.wav"))
            env["ALSA_CONFIG_PATH"] = conf
        if self.use_display:
            if self.xvfb is None:
                self.xvfb = Xvfb(self.depth, self.screen).start()
                self._own_xvfb = True
            self.depth = self.xvfb.depth
            env["DISPLAY"] = self.xvfb.display
            self._capture = _Capture(self.xvfb, self.depth)
        for name, value in self.extra_env.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        if self.seed is not None:
            # The game seeds rand() with time(nullptr) once, at start.
            if not os.path.isfile(FIXED_TIME):
                raise RuntimeError(f"no {FIXED_TIME}: build the target fixed_time")
            env["ZANDREL_TIME"] = str(int(self.seed))
            env["LD_PRELOAD"] = ":".join(filter(None, [FIXED_TIME, env.get("LD_PRELOAD")]))

        with open(self._path("stdout"), "wb") as out, open(self._path("stderr"), "wb") as err:
            self.proc = subprocess.Popen(_die_with_us([self.exe] + self.args), cwd=self.workdir, env=env,
                                         stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                         start_new_session=True)
        self._watchdog = threading.Timer(self.lifetime, self._expire)
        self._watchdog.daemon = True
        self._watchdog.start()

    def _path(self, name):
        return os.path.join(self.workdir, name)

    def _expire(self):
        self.expired = True
        self.kill()

    def kill(self):
        proc = self.proc
        if proc is not None and proc.returncode is None:
            try:
                # While the game is unreaped its group id cannot be reused.
                os.killpg(proc.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                pass

    def drop_display(self):
        """Closes this process's own connections to the game's X server (the
        screenshots' and the drawing watch's): Xlib would end the whole test
        process when a server dies under an open one."""
        if self._capture:
            self._capture.close()
        if self._drawing:
            self._drawing.close()

    def close(self):
        if self._closed:
            return
        self._closed = True
        if self._watchdog:
            self._watchdog.cancel()
        self.kill()
        if self.workdir and os.path.isdir(self.workdir):
            self._saved = {name: self._read(name) for name in ("messages.jsonl", "stdout", "stderr", "sound.wav")}
        self.drop_display()
        if self._own_xvfb:
            self.xvfb.stop()
        if self.workdir:
            if self.keep:
                print(f"kept {self.workdir}", file=sys.stderr)
            else:
                shutil.rmtree(self.workdir, ignore_errors=True)

    def _read(self, name):
        if self._saved is not None:
            return self._saved.get(name) or b""
        try:
            with open(self._path(name), "rb") as f:
                return f.read()
        except (OSError, TypeError):
            return b""

    # -- process

    @property
    def running(self):
        return self.proc is not None and self.proc.poll() is None

    @property
    def status(self):
        return None if self.proc is None else self.proc.poll()

    def wait_exit(self, timeout=15):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise GameTimeout(f"the game did not exit within {timeout} s (killed){self._report()}")

    def cpu_time(self):
        """Seconds of CPU that the game's main thread has had: the game's own
        clock, which stands still while the machine keeps it waiting. With
        vsync = 0 the loop never sleeps, so a second of it is a second of
        the game running: hundreds of frames, and at least 100 logic
        ticks (they come by the wall clock, and a game kept waiting catches
        up on them in a burst). None once the game has ended."""
        pid = self.proc.pid if self.proc else None
        if pid is None:
            return None
        try:
            with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
                return int(f.read().split()[0]) / 1e9
        except (OSError, ValueError, IndexError):
            pass
        try:
            with open(f"/proc/{pid}/task/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        except (OSError, ValueError, IndexError):
            return None

    def run_for(self, seconds, timeout=60, what=None):
        """Waits until the game's main thread has had `seconds` more CPU
        time: lets the game run that long however busy the machine is (at
        least 100 ticks a second with vsync = 0). Fails if the game ends
        first."""
        what = what or f"the game to run for {seconds} s"
        start = self.cpu_time()
        deadline = time.monotonic() + timeout
        while True:
            self._check_running(what)
            now = self.cpu_time()
            if start is not None and now is not None and now - start >= seconds:
                return now
            if time.monotonic() > deadline:
                raise GameTimeout(f"timed out after {timeout} s waiting for {what}{self._report()}")
            time.sleep(0.002)

    @property
    def message_calls(self):
        text = self._read("messages.jsonl").decode(errors="replace")
        return [json.loads(line) for line in text.splitlines() if line.strip()]

    @property
    def messages(self):
        return [call[-1] if call else "" for call in self.message_calls]

    @property
    def stdout(self):
        return self._read("stdout").decode(errors="replace")

    @property
    def stderr(self):
        return self._read("stderr").decode(errors="replace")

    def sound(self):
        if not self.capture_sound:
            raise RuntimeError("start the game with sound=True to capture its sound")
        return Sound(self._read("sound.wav"))

    def _report(self):
        lines = [l for l in self.stderr.splitlines() if not l.startswith("ALSA lib ")]
        text = f"\n  status: {self.status}\n  messages: {self.messages!r}"
        if self.expired:
            text += f"\n  killed by the watchdog after {self.lifetime} s"
        if lines:
            text += "\n  stderr: " + "\n          ".join(lines[-8:])
        out = self.stdout.strip()
        if out:
            text += "\n  stdout: " + out[-400:]
        return text

    def _check_running(self, what):
        if not self.running:
            raise GameExited(f"the game ended while waiting for {what}{self._report()}")

    # -- window and input

    def _x(self, *cmd, timeout=10, check=True):
        if not self.xvfb:
            raise RuntimeError("the game runs without a display")
        return self.xvfb.run(*cmd, timeout=timeout, check=check)

    def wait_window(self, timeout=30):
        deadline = time.monotonic() + timeout
        pattern = "^" + _ere_escape(self.window_name) + "$"
        while True:
            self._check_running(f"its window {self.window_name!r}")
            found = self._x("xdotool", "search", "--onlyvisible", "--name", pattern,
                            check=False).split()
            if not found and self._x("xdotool", "search", "--name", pattern, check=False).split():
                # Full screen: the named window stays unmapped and an unnamed
                # one of the root's size shows the picture. Nothing else runs
                # on this display, so any other visible top-level window is it.
                root = re.search(r"Window id: (0x[0-9a-f]+)", self._x("xwininfo", "-root"))
                found = [w for w in self._x("xdotool", "search", "--onlyvisible", "--maxdepth", "1",
                                            "--name", "", check=False).split()
                         if int(w) != int(root.group(1), 16)]
            if found:
                break
            if time.monotonic() > deadline:
                raise GameTimeout(f"no window {self.window_name!r} within {timeout} s{self._report()}")
            time.sleep(0.05)
        self.window = found[0]
        geo = self._x("xdotool", "getwindowgeometry", "--shell", self.window)
        vals = dict(line.split("=", 1) for line in geo.split() if "=" in line)
        x, y, w, h = (int(vals[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        if w >= WIDTH and h >= HEIGHT:
            self.area = (x + (w - WIDTH) // 2, y + (h - HEIGHT) // 2, WIDTH, HEIGHT)
        else:
            self.area = (x, y, w, h)
        self.focus()
        return self.window

    def focus(self):
        self._x("xdotool", "windowfocus", "--sync", self.window, timeout=10)

    @staticmethod
    def _keys(keys):
        if not keys:
            raise ValueError("no key given")
        return [str(k) for k in keys]

    def keydown(self, *keys):
        self._x("xdotool", "keydown", *self._keys(keys))

    def keyup(self, *keys):
        self._x("xdotool", "keyup", *self._keys(keys))

    def key(self, *keys):
        self._x("xdotool", "key", *self._keys(keys))

    def tap(self, *keys, hold=0.1, pause=0.05):
        self.keydown(*keys)
        time.sleep(hold)
        self.keyup(*keys)
        time.sleep(pause)

    def mouse_move(self, x, y, pause=0.05):
        if self.window is None:
            self._x("xdotool", "mousemove", str(self.area[0] + x), str(self.area[1] + y))
        else:
            wx, wy = self._window_origin()
            self._x("xdotool", "mousemove", "--window", self.window,
                    str(self.area[0] - wx + x), str(self.area[1] - wy + y))
        time.sleep(pause)  # a click sent at once may reach Allegro before the motion

    def _window_origin(self):
        geo = self._x("xdotool", "getwindowgeometry", "--shell", self.window)
        vals = dict(line.split("=", 1) for line in geo.split() if "=" in line)
        return int(vals["X"]), int(vals["Y"])

    def mouse_down(self, button=1):
        self._x("xdotool", "mousedown", str(button))

    def mouse_up(self, button=1):
        self._x("xdotool", "mouseup", str(button))

    def click(self, button=1, hold=0.1, pause=0.05):
        self.mouse_down(button)
        time.sleep(hold)
        self.mouse_up(button)
        time.sleep(pause)

    @contextlib.contextmanager
    def held(self, *keys):
        """The keys down for the block, up again however it ends."""
        self.keydown(*keys)
        try:
            yield
        finally:
            if self.xvfb and self.xvfb.proc:
                self.keyup(*keys)

    def drew_since(self, mark=False):
        """Whether the game has drawn into its window since the last mark
        (mark=True sets a new one). A frame counts even when it is the same
        picture as before."""
        if self._drawing is None:
            if self.window is None:
                raise RuntimeError("wait_window() first")
            self._drawing = _Drawing(self.xvfb.display, self.window)
        if mark:
            self._drawing.mark()
            return False
        return self._drawing.drawn()

    def take(self, *keys, settle=0.03, timeout=15):
        """Holds the keys down until the game has taken them: the keys that
        the game waits to see go up again (Enter, right Shift on a menu)
        make its main thread spin without drawing. So: the game draws while
        it runs for settle seconds (its cpu_time) before the keys go down
        (it is past loading, in its loop), and then runs as long without
        drawing. Leaves the keys down; the caller lets them go (keyup) in
        the order it needs. A fast tap can fall between two ticks of a busy
        game; a taken key cannot."""
        what = f"the game to take {keys}"
        deadline = time.monotonic() + timeout

        def drew_while_running():
            self.drew_since(mark=True)
            start = self.cpu_time()
            while True:
                self._check_running(what)
                now = self.cpu_time()
                if now is not None and start is not None and now - start >= settle:
                    return self.drew_since()
                if time.monotonic() > deadline:
                    raise GameTimeout(f"timed out after {timeout} s waiting for {what}{self._report()}")
                time.sleep(0.002)

        while not drew_while_running():
            pass
        self.keydown(*keys)
        try:
            while drew_while_running():
                pass
        except BaseException:
            if self.xvfb and self.xvfb.proc:
                self.keyup(*keys)
            raise

    def press(self, *keys, settle=0.03, timeout=15):
        """take(), then the keys up: one press the game has surely seen."""
        self.take(*keys, settle=settle, timeout=timeout)
        self.keyup(*keys)

    def hold_until_exit(self, *keys, timeout=15):
        """Holds the keys down until the game ends (Escape quits from a
        tick that sees it down, however late that tick comes); returns the
        exit status as wait_exit does."""
        with self.held(*keys):
            return self.wait_exit(timeout)

    # -- screenshots

    def screenshot(self, name=None, root=False):
        if not self._capture:
            raise RuntimeError("the game runs without a display")
        box = (0, 0) + tuple(self.xvfb.screen) if root else self.area
        before = self.cpu_time()
        rgb = self._capture.grab(*box)
        shot = Shot(box[2], box[3], rgb, self.depth, box[:2], self.shots_dir)
        shot.cpu = (before, self.cpu_time())
        if name:
            shot.save_as(name)
        return shot

    def wait_shot(self, pred, timeout=15, what=None, interval=0.03):
        what = what or getattr(pred, "__name__", "a condition on the screen")
        deadline = time.monotonic() + timeout
        while True:
            self._check_running(what)
            shot = self.screenshot()
            if pred(shot):
                return shot
            if time.monotonic() > deadline:
                self._timeouts += 1
                path = shot.save_as(f"timeout-{self._timeouts}")
                raise GameTimeout(f"timed out after {timeout} s waiting for {what}; "
                                  f"last screen: {path}{self._report()}")
            time.sleep(interval)

    def watch(self, judge, timeout=15, what=None, hold=0.15, grabs=3, interval=0.0):
        """Yields (shot, value) for each screenshot that judge(shot) knows as
        one whole frame (any value but None), until the caller stops.
        Shots it gives None are skipped, unless they persist (see Misfits),
        which fails the test. Fails on a timeout or if the game ends."""
        what = what or getattr(judge, "__name__", "frames")
        misfits = Misfits(what, hold, grabs)
        deadline = time.monotonic() + timeout
        while True:
            self._check_running(what)
            shot = self.screenshot()
            value = judge(shot)
            misfits.see(shot, value is not None)
            if value is not None:
                yield shot, value
            if time.monotonic() > deadline:
                self._timeouts += 1
                path = shot.save_as(f"timeout-{self._timeouts}")
                raise GameTimeout(f"timed out after {timeout} s watching {what}; last screen: {path}"
                                  f"{self._report()}")
            if interval:
                time.sleep(interval)

    def steady_shot(self, pred=None, timeout=15, what=None):
        """A screenshot that the next one repeats exactly, with the game
        having drawn in between (and pred(shot) true, if given): a frame
        presented again unchanged, not one caught half out."""
        what = what or "a steady frame" + (f" ({pred.__name__})" if pred else "")
        deadline = time.monotonic() + timeout
        last = None
        while True:
            self._check_running(what)
            drew = last is not None and self.drew_since()  # since the last shot
            shot = self.screenshot()
            if drew and shot.rgb == last.rgb and (pred is None or pred(shot)):
                return shot
            self.drew_since(mark=True)
            last = shot
            if time.monotonic() > deadline:
                self._timeouts += 1
                path = shot.save_as(f"timeout-{self._timeouts}")
                raise GameTimeout(f"timed out after {timeout} s waiting for {what}; last screen: {path}"
                                  f"{self._report()}")

    def wait_pixel(self, x, y, colour, tol=None, timeout=15):
        return self.wait_shot(lambda s: s.region_is(colour, (x, y, 1, 1), tol), timeout,
                              f"pixel ({x}, {y}) to be {tuple(colour)}")

    def wait_field(self, fx, fy, colour, tol=None, timeout=15):
        return self.wait_shot(lambda s: s.region_is(colour, field_box(fx, fy), tol), timeout,
                              f"field pixel ({fx}, {fy}) to be {tuple(colour)}")

    def wait_change(self, ref, box=None, timeout=15):
        return self.wait_shot(lambda s: not s.same_as(ref, box), timeout,
                              "the screen to change" + (f" in {box}" if box else ""))


class Misfits:
    """Tells a wrong frame from a screenshot caught while a frame was going
    out. The game's X11 driver may put a frame out in pieces (MIT-SHM), so a
    shot can hold parts of several frames, even within one row; a torn shot
    lasts only until the next frame is out, while a wrong frame is drawn
    again and again. So a shot that fits none of what a test allows fails
    the test only when every shot after it fits nothing either, over at
    least `grabs` shots and `hold` seconds of the game's own running
    (Game.cpu_time). The shots must come from Game.screenshot."""

    def __init__(self, what, hold=0.15, grabs=3):
        self.what = what
        self.hold = hold
        self.grabs = grabs
        self.run = []

    def see(self, shot, fits, detail=None):
        """Notes one shot and whether it fit. Raises AssertionError (with
        the first shot of the run saved) once the misfits persist."""
        if fits:
            self.run = []
            return
        self.run.append((shot, detail))
        first, last = self.run[0][0], shot
        if len(self.run) < self.grabs or not first.cpu or not last.cpu or None in first.cpu + last.cpu:
            return
        ran = last.cpu[0] - first.cpu[1]  # the game ran this long with only misfits shown
        if ran >= self.hold:
            path = first.save_as("misfit")
            raise AssertionError(f"{self.what}: {len(self.run)} shots in a row over {ran:.2f} s of the game "
                                 f"running fit nothing; the first: {path}"
                                 + (f"\n  {self.run[0][1]}" if self.run[0][1] else ""))


# --------------------------------------------------------------------------
# unittest glue


class GameTestCase(unittest.TestCase):
    """A TestCase whose games and folders are cleaned up whatever happens."""

    @property
    def shots_dir(self):
        return os.path.join(SHOTS, self.id())

    def setUp(self):
        super().setUp()
        shutil.rmtree(self.shots_dir, ignore_errors=True)

    def game(self, config=None, **kw):
        kw.setdefault("shots_dir", self.shots_dir)
        g = Game(config, **kw)
        self.addCleanup(g.close)
        return g.start()

    def tempdir(self):
        path = tempfile.mkdtemp(prefix="zandrel-e2e-")
        self.addCleanup(shutil.rmtree, path, True)
        return path

    def assertRegion(self, shot, colour, box=None, tol=None, msg=None):
        bad = shot.mismatches(colour, box, tol)
        if bad:
            self.fail(self._formatMessage(msg, f"{box or 'the shot'} is not {tuple(colour)}: e.g. "
                                          + ", ".join(f"({x}, {y}) {c}" for x, y, c in bad)))

    def assertField(self, shot, fx, fy, colour, tol=None, uniform=True, msg=None):
        self.assertRegion(shot, colour, field_box(fx, fy) if uniform else (fx * SCALE, fy * SCALE, 1, 1),
                          tol, msg or f"field pixel ({fx}, {fy})")


# --------------------------------------------------------------------------
# Many games at once

SANITIZER_REPORT = re.compile(r"ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer")


def side_by_side(items, run, servers):
    """[run(item, server) for item in items], as many at once as there are
    servers, each server used by one run at a time. Start the servers from
    the test's own thread: the harness gives each one a parent-death
    signal, which Linux sends when the starting thread ends."""
    free = queue.Queue()
    for server in servers:
        free.put(server)

    def one(item):
        server = free.get()
        try:
            return run(item, server)
        finally:
            free.put(server)

    with concurrent.futures.ThreadPoolExecutor(len(servers)) as pool:
        return list(pool.map(one, items))


# --------------------------------------------------------------------------
# Datafiles and executables

DatObject = collections.namedtuple("DatObject", "type props chunk")
DatObject.__doc__ = ("An object of a datafile: its 4-letter type, its properties {id: bytes} "
                     "and its chunk as stored (both size fields and the data).")


def lzss_unpack(data):
    """Undoes Allegro's LZSS packing (4096-byte window, zero-filled)."""
    n, f, threshold = 4096, 18, 2
    text = bytearray(n)
    r = n - f
    out = bytearray()
    pos, end = 0, len(data)
    while pos < end:
        flags = data[pos]
        pos += 1
        for bit in range(8):
            if pos >= end:
                break
            if flags & (1 << bit):
                c = data[pos]
                pos += 1
                out.append(c)
                text[r] = c
                r = (r + 1) & (n - 1)
            else:
                if pos + 1 >= end:
                    pos = end
                    break
                i = data[pos] | ((data[pos + 1] & 0xF0) << 4)
                length = (data[pos + 1] & 0x0F) + threshold + 1
                pos += 2
                for k in range(length):
                    c = text[(i + k) & (n - 1)]
                    out.append(c)
                    text[r] = c
                    r = (r + 1) & (n - 1)
    return bytes(out)


def _read_file(path_or_bytes):
    if isinstance(path_or_bytes, (bytes, bytearray)):
        return bytes(path_or_bytes)
    with open(path_or_bytes, "rb") as f:
        return f.read()


def unpack_datafile(path_or_bytes):
    """The body ("ALL." and the objects) of a datafile, packed ("slh!") or not ("slh.")."""
    data = _read_file(path_or_bytes)
    if data[:4] == b"slh!":
        return lzss_unpack(data[4:])
    if data[:4] == b"slh.":
        return data[4:]
    raise ValueError("not an Allegro packfile: " + repr(data[:4]))


def exedat_trailer(path):
    """The size of the block that exedat appended (its last 8 bytes included), or None."""
    with open(path, "rb") as f:
        f.seek(0, os.SEEK_END)
        if f.tell() < 8:
            return None
        f.seek(-8, os.SEEK_END)
        tail = f.read(8)
    return struct.unpack(">I", tail[4:])[0] if tail[:4] == b"slh+" else None


def appended_datafile(path):
    """The datafile body appended to an executable, or None. Raises ValueError if the block is damaged."""
    size = exedat_trailer(path)
    if size is None:
        return None
    data = _read_file(path)
    if not 16 <= size <= len(data):
        raise ValueError(f"appended block of {size} bytes in a file of {len(data)}")
    block = data[len(data) - size:len(data) - 8]
    stored, raw = struct.unpack(">ii", block[:8])
    if stored != len(block) - 8:
        raise ValueError(f"chunk says {stored} stored bytes, the block holds {len(block) - 8}")
    body = block[8:]
    if raw < 0:
        body = lzss_unpack(body)
    if len(body) != abs(raw):
        raise ValueError(f"chunk says {abs(raw)} bytes, unpacked to {len(body)}")
    return body


def read_objects(body):
    """The objects of a datafile body, in their order."""
    if body[:4] != b"ALL.":
        raise ValueError("not a datafile body: " + repr(body[:4]))
    count = struct.unpack(">i", body[4:8])[0]
    pos, objects = 8, []
    for _ in range(count):
        props = {}
        while body[pos:pos + 4] == b"prop":
            pid, size = body[pos + 4:pos + 8].decode("latin-1"), struct.unpack(">i", body[pos + 8:pos + 12])[0]
            props[pid] = body[pos + 12:pos + 12 + size]
            pos += 12 + size
        kind = body[pos:pos + 4].decode("latin-1")
        stored = struct.unpack(">i", body[pos + 4:pos + 8])[0]
        objects.append(DatObject(kind, props, body[pos + 4:pos + 12 + stored]))
        pos += 12 + stored
    return objects


DatSample = collections.namedtuple("DatSample", "rate data")
DatSample.__doc__ = "A sound of a datafile: its rate in Hz and its samples, centred on 0."


def datafile_samples(path=None):
    """{name: DatSample} of the 8-bit mono sounds of a datafile (default $ZANDREL_DATAFILE)."""
    found = {}
    for obj in read_objects(unpack_datafile(path or DATAFILE)):
        if obj.type != "SAMP":
            continue
        bits, freq, length = struct.unpack(">hHI", obj.chunk[8:16])
        if bits != 8:
            raise ValueError(f"{obj.props.get('NAME')}: a {bits}-bit sound")
        found[obj.props["NAME"].decode()] = DatSample(freq, [b - 128 for b in obj.chunk[16:16 + length]])
    return found


def build_datafile(objects):
    """An uncompressed datafile ("slh." file) holding these objects."""
    out = bytearray(b"slh.ALL." + struct.pack(">i", len(objects)))
    for obj in objects:
        for pid, value in obj.props.items():
            out += b"prop" + pid.encode("latin-1") + struct.pack(">i", len(value)) + value
        out += obj.type.encode("latin-1") + obj.chunk
    return bytes(out)


def make_exe(datafile, dest, bare=None):
    """Copies the bare game to dest, strips it and appends datafile (path or bytes) with exedat."""
    shutil.copyfile(bare or BARE, dest)
    os.chmod(dest, 0o755)
    subprocess.run(["strip", dest], check=True, timeout=60)
    if isinstance(datafile, (bytes, bytearray)):
        path = dest + ".dat"
        with open(path, "wb") as f:
            f.write(datafile)
        datafile = path
    subprocess.run(["exedat", "-a", dest, datafile], check=True, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return dest
