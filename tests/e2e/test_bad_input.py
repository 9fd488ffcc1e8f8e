"""Bad input never crashes or hangs the game.

The real executable runs with damaged datafiles appended to it and with
broken "config.cfg" files. Every run must either reach the title (Escape
then quits with status 0) or end by itself with status 1 and one of the
game's datafile messages: never a signal, a hang or a sanitizer report.

The cases are tables; each table runs its games side by side, one Xvfb per
worker, and reports every case that went wrong (as a subTest).
"""

import collections
import os
import random
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

from harness import DATAFILE as DAT_FILE
from harness import (EXE, SANITIZER_REPORT, DatObject, Game, GameExited, GameTestCase, GameTimeout, Xvfb,
                     appended_datafile, build_datafile, exedat_trailer, read_objects, side_by_side,
                     unpack_datafile)

NO_DATAFILE = "Couldn't find datafile!\n"
NO_IMAGES = "Can't find image files!\n"
NO_SOUNDS = "Can't find sound files!\n"
EIGHT_BIT = "WARNING! 8-bit color is NOT SUPPORTED\n"
SAFE_MODE = "Unable to set mode... attempting safe\nError: Unsupported color depth\n"

# What a case may end with: (status, messages) pairs.
PLAY = ((0, ()),)
DATAFILE = ((1, (NO_DATAFILE,)),)
IMAGES = ((1, (NO_IMAGES,)),)
SOUNDS = ((1, (NO_SOUNDS,)),)
REFUSED = DATAFILE + IMAGES + SOUNDS
ANY = PLAY + REFUSED

FAST = "[graphics]\nvsync = 0\n"
WORKERS = 4
QUIT_WITHIN = 15   # seconds for a run to reach its end; longer is a hang
LIFETIME = 60      # the harness's own watchdog, behind ours

# Sanitizer builds: the failure paths leave their memory to the end of the
# process on purpose, and a huge allocation the library asks for must fail
# as it does with the plain allocator instead of aborting.
SANITIZER_ENV = {"ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                         "detect_leaks=0", "allocator_may_return_null=1"]))}

Case = collections.namedtuple("Case", "name exe want config play")
Outcome = collections.namedtuple("Outcome", "status messages hang stderr seconds heard")


# --------------------------------------------------------------------------
# The game's own datafile, taken apart once


class Data:
    head = None      # the stripped game, without its appended block
    chunk = None     # the appended block without its 8-byte trailer
    body = None      # the unpacked datafile: "ALL.", count, objects
    objects = None
    layout = None    # per object: (start of its properties, its type field, its data)
    dir = None
    xvfbs = None


def _layout(body):
    count = struct.unpack(">i", body[4:8])[0]
    pos, out = 8, []
    for _ in range(count):
        start = pos
        while body[pos:pos + 4] == b"prop":
            pos += 12 + struct.unpack(">i", body[pos + 8:pos + 12])[0]
        out.append((start, pos, pos + 12))
        pos += 12 + struct.unpack(">i", body[pos + 4:pos + 8])[0]
    return out


def setUpModule():
    with open(EXE, "rb") as f:
        exe = f.read()
    size = exedat_trailer(EXE)
    Data.head, Data.chunk = exe[:len(exe) - size], exe[len(exe) - size:-8]
    Data.body = appended_datafile(EXE)
    Data.objects = read_objects(Data.body)
    Data.layout = _layout(Data.body)
    Data.dir = tempfile.mkdtemp(prefix="zandrel-bad-")
    # Started from this thread: the harness gives each server a parent-death
    # signal, which Linux sends when the starting thread ends, and the
    # workers' threads come and go.
    Data.xvfbs = [Xvfb().start() for _ in range(WORKERS)]


def tearDownModule():
    for xvfb in Data.xvfbs or ():
        xvfb.stop()
    if Data.dir:
        shutil.rmtree(Data.dir, ignore_errors=True)


def index(name):
    for i, o in enumerate(Data.objects):
        if o.props.get("NAME") == name.encode():
            return i
    raise KeyError(name)


def trailer(size):
    return b"slh+" + struct.pack(">I", size & 0xFFFFFFFF)


def flip(data, at, mask=0xFF):
    b = bytearray(data)
    b[at] ^= mask
    return bytes(b)


def put(data, at, new):
    return data[:at] + new + data[at + len(new):]


def obj(kind, data, name="odd"):
    return DatObject(kind, {"NAME": name.encode()}, struct.pack(">ii", len(data), len(data)) + data)


def bitmap(w, h, bits=24, pixels=None):
    per_pixel = 4 if bits < 0 else (abs(bits) + 7) // 8
    data = struct.pack(">hHH", bits, w, h)
    return obj("BMP ", data + (b"\x80" * (w * h * per_pixel) if pixels is None else pixels))


def sample(length, bits=8, freq=22050, data=None):
    head = struct.pack(">hHI", bits, freq, length & 0xFFFFFFFF)
    return obj("SAMP", head + (b"\x80" * length if data is None else data))


def body_of(objects, count=None):
    body = build_datafile(objects)[4:]
    return body if count is None else put(body, 4, struct.pack(">I", count & 0xFFFFFFFF))


def with_objects(replacements):
    """The game's datafile with the objects named in replacements swapped."""
    objects = list(Data.objects)
    for name, o in replacements.items():
        objects[index(name)] = o
    return body_of(objects)


_serial = iter(range(1 << 30))


def exe_file(name, data):
    # The window is found by the file's name: keep it plain.
    slug = re.sub(r"[^A-Za-z0-9]+", "-", name).strip("-")[:40]
    path = os.path.join(Data.dir, "%s-%d" % (slug, next(_serial)))
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, 0o755)
    return path


def raw_exe(name, block):
    """The game with this block appended as it is."""
    return exe_file(name, Data.head + block)


def body_exes(name, body):
    """The game with this datafile body appended by exedat, packed (as the build does) and not."""
    dat = exe_file(name + ".dat", b"slh." + body)
    out = []
    for form, flags in (("packed", ["-a", "-c"]), ("unpacked", ["-a"])):
        path = exe_file(f"{name}-{form}", Data.head)
        subprocess.run(["exedat", *flags, path, dat], check=True, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        out.append((f"{name}, {form}", path))
    return out


# --------------------------------------------------------------------------
# Running the cases


def _play_a_little(g):
    # Title, menu, level intro, each taking its Enter however busy the
    # machine; then a second into the level (the gun is ready by then)
    # fire once, so every sound gets mixed.
    g.wait_window()
    for _ in range(3):
        g.press("Return", timeout=10)
    g.run_for(1.3, timeout=5)
    with g.held("space"):
        g.run_for(0.3, timeout=5)
    g.run_for(0.8, timeout=5)


def _quit(g, deadline):
    # Escape until it ends: a game that plays quits from the title, one that
    # failed ends by itself. Taps sent while it loads are simply lost.
    while g.running and time.monotonic() < deadline:
        try:
            if g.window is None:
                g.wait_window(timeout=1)
            g.tap("Escape")
        except (GameExited, GameTimeout, RuntimeError):
            pass
        time.sleep(0.1)


def run_case(case, xvfb):
    g = Game(case.config, exe=case.exe, xvfb=xvfb, env=SANITIZER_ENV, sound=case.play,
             lifetime=LIFETIME, window_name=os.path.basename(case.exe))
    started = time.monotonic()
    hang = False
    try:
        g.start()
        deadline = started + QUIT_WITHIN + (10 if case.play else 0)
        if case.play:
            try:
                _play_a_little(g)
            except (GameExited, GameTimeout, RuntimeError):
                pass  # it ended early or missed a key: the end is checked below
        _quit(g, deadline)
        if g.running:
            hang = True
            g.kill()
    finally:
        g.close()
    heard = case.play and g.sound().has_sound()
    return Outcome(g.status, tuple(g.messages), hang or g.expired, g.stderr, time.monotonic() - started, heard)


def run_cases(cases):
    return {case.name: out for case, out in zip(cases, side_by_side(cases, run_case, Data.xvfbs))}


def _describe(want):
    parts = []
    for status, messages in want:
        parts.append("plays" if status == 0 and not messages else f"status {status} with {list(messages)!r}")
    return " or ".join(parts)


class BadInputCase(GameTestCase):
    def check(self, cases):
        cases = list(cases)
        names = [c.name for c in cases]
        self.assertEqual(len(names), len(set(names)), "two cases share a name")
        results = run_cases(cases)
        for case in cases:
            got = results.get(case.name)
            with self.subTest(case.name):
                self.assertIsNotNone(got, "the case did not run")
                report = (f"\n  status: {got.status}, messages: {list(got.messages)!r}, "
                          f"{got.seconds:.1f} s\n  stderr: "
                          + "\n          ".join(l for l in got.stderr.splitlines()[-12:]
                                                if not l.startswith("ALSA lib ")))
                self.assertFalse(got.hang, "hung: still running after %d s%s" % (QUIT_WITHIN, report))
                self.assertIn(got.status, (0, 1), "ended by a signal" + report)
                self.assertIsNone(SANITIZER_REPORT.search(got.stderr), "sanitizer report" + report)
                self.assertIn((got.status, got.messages), case.want,
                              "wanted: " + _describe(case.want) + report)
        return results


def cases_for(exes, want, config=FAST, play=False):
    return [Case(name, exe, want, config, play) for name, exe in exes]


# --------------------------------------------------------------------------
# Damaged datafiles


class DamagedBlockTest(BadInputCase):
    """The appended block as the build makes it (exedat -a -c), cut, with its
    trailer damaged, and with bytes flipped."""

    def test_cut_short(self):
        chunk = Data.chunk
        cases = []
        # The cut block with the trailer set to its new size, and with the
        # old trailer kept (which then points before the block).
        for label, cut, want in (("inside the chunk header", 4, DATAFILE),
                                 ("inside the datafile header", 12, DATAFILE),
                                 ("inside the first object's header", 30, DATAFILE),
                                 ("inside the first object's properties", 60, DATAFILE),
                                 ("10000 bytes in", 10000, DATAFILE),
                                 ("halfway", len(chunk) // 2, DATAFILE),
                                 ("three quarters in", len(chunk) * 3 // 4, DATAFILE),
                                 ("20 bytes before the end", len(chunk) - 20, PLAY + DATAFILE),
                                 ("just before the trailer", len(chunk) - 1, PLAY + DATAFILE)):
            cases.append(Case(f"cut {label}, trailer fixed", raw_exe("cut", chunk[:cut] + trailer(cut + 8)),
                              want, FAST, False))
            cases.append(Case(f"cut {label}, trailer kept",
                              raw_exe("cutkept", chunk[:cut] + trailer(len(chunk) + 8)), DATAFILE, FAST, False))
        cases.append(Case("cut inside the trailer", raw_exe("cuttrailer", chunk + trailer(len(chunk) + 8)[:5]),
                          DATAFILE, FAST, False))
        self.check(cases)

    def test_damaged_trailer(self):
        chunk, whole = Data.chunk, len(Data.head) + len(Data.chunk) + 8
        cases = [Case(f"trailer {label}", raw_exe("trailer", chunk + tail), DATAFILE, FAST, False)
                 for label, tail in (("with the wrong magic", b"slh-" + trailer(len(chunk) + 8)[4:]),
                                     ("size larger than the file", trailer(whole + 100)),
                                     ("size the whole file", trailer(whole)),
                                     ("size 0", trailer(0)),
                                     ("size 4", trailer(4)),
                                     ("size 8: the trailer alone", trailer(8)),
                                     ("size 12: less than a chunk header", trailer(12)),
                                     ("size 0xffffffff", trailer(-1)),
                                     ("size one short", trailer(len(chunk) + 7)),
                                     ("size one over", trailer(len(chunk) + 9)))]
        self.check(cases)

    def test_flipped_bytes(self):
        chunk = Data.chunk
        # The chunk header (stored and unpacked size), then the packed stream
        # here and there: whatever a flip turns the datafile into, the game
        # plays or says it is damaged.
        spots = list(range(8)) + [8, 9, 12, 20, 40, 100, 1000, 5000]
        spots += sorted(random.Random(7).sample(range(5000, len(chunk) - 40), 10))
        spots += [len(chunk) - 30, len(chunk) - 2]
        cases = [Case(f"byte {at} flipped", raw_exe("flip", flip(chunk, at) + trailer(len(chunk) + 8)),
                      ANY, FAST, False) for at in spots]
        self.check(cases)


class DamagedDatafileTest(BadInputCase):
    """Damage at known places of the datafile, appended packed and unpacked."""

    def test_damaged_headers(self):
        body, lay = Data.body, Data.layout
        boom, player, title = index("boom"), index("player"), index("title")
        props0, type0, data0 = lay[boom]
        cases = []
        for label, damaged, want in (
                ("magic ALL. flipped", flip(body, 0), DATAFILE),
                ("old-format magic all.", b"all." + body[4:], REFUSED),
                ("object count negative", flip(body, 4, 0x80), DATAFILE),
                ("object count 16 million", flip(body, 5, 0x01), DATAFILE),
                ("one object more than there are", body_of(Data.objects, count=len(Data.objects) + 1), DATAFILE),
                ("object count -1", body_of(Data.objects, count=-1), REFUSED),
                ("no objects", body_of(Data.objects, count=0), IMAGES),
                ("a property marker flipped", flip(body, props0 + 1), REFUSED),
                ("a property size negative", flip(body, props0 + 8, 0x80), DATAFILE),
                ("a property size -1", put(body, props0 + 8, b"\xff" * 4), DATAFILE),
                ("a property size 64 too big", flip(body, props0 + 11, 0x40), DATAFILE),
                ("an object type 0xffffffff", put(body, lay[player][1], b"\xff" * 4), DATAFILE),
                ("an object type letter flipped", flip(body, lay[player][1] + 2, 0x01), IMAGES),
                ("an object's stored size flipped", flip(body, type0 + 4, 0x80), PLAY + DATAFILE),
                ("an object's size negative", flip(body, type0 + 8, 0x80), DATAFILE),
                ("an object's size 16 too big", flip(body, type0 + 11, 0x10), DATAFILE),
                ("a picture's depth 25", flip(body, lay[player][2] + 1, 0x01), DATAFILE),
                ("a picture's depth 12", put(body, lay[player][2], struct.pack(">h", 12)), DATAFILE),
                ("a picture's depth 4", put(body, lay[player][2], struct.pack(">h", 4)), DATAFILE),
                ("a picture's depth with its sign flipped", flip(body, lay[player][2], 0x80), DATAFILE),
                ("a picture's depth 8", flip(body, lay[player][2] + 1, 0x10), ANY),
                ("a sprite's width flipped", flip(body, lay[player][2] + 2), ANY),
                ("a sprite's height flipped", flip(body, lay[player][2] + 4), ANY),
                ("the title's width flipped", flip(body, lay[title][2] + 2), ANY),
                ("the title's height flipped", flip(body, lay[title][2] + 4), ANY),
                ("a sound's length top byte flipped", flip(body, data0 + 4, 0x80), DATAFILE),
                ("a sound's length 4 MB too long", flip(body, data0 + 5, 0x40), DATAFILE),
                ("a sound's bits 16", flip(body, data0 + 1, 0x18), ANY),
                ("a sound's bits stereo", flip(body, data0, 0x80), ANY),
                ("a sound's frequency flipped", flip(body, data0 + 2), PLAY)):
            cases += cases_for(body_exes(label, damaged), want)
        self.check(cases)

    def test_crafted_sizes(self):
        # Sizes chosen so the library's size arithmetic overflows.
        cases = []
        for label, damaged in (
                ("a 32768x32768 32-bit picture", with_objects({"player": bitmap(32768, 32768, 32, b"")})),
                ("a 65535x21846 24-bit picture", with_objects({"player": bitmap(65535, 21846, 24, b"")})),
                ("a sound of 2^31 samples", with_objects({"shotgun": sample(1 << 31, data=b"\x80" * 100)})),
                ("the jingle of 2^31 samples", with_objects({"zdl": sample(1 << 31, data=b"\x80" * 100)}))):
            cases += cases_for(body_exes(label, damaged), DATAFILE)
        self.check(cases)

    def test_objects_of_the_wrong_type(self):
        player, boom = Data.objects[index("player")], Data.objects[index("boom")]

        def nested(depth):
            # Each level: a count of 1 and a FILE object holding the next.
            return b"".join(struct.pack(">i4sii", 1, b"FILE", 4 + 16 * j, 4 + 16 * j)
                            for j in range(depth - 1, -1, -1)) + struct.pack(">i", 0)

        font = struct.pack(">hhBii", 0, 1, 1, 32, 32) + struct.pack(">HH", 8, 8) + b"\x18" * 8
        cases = []
        for label, replacements, want in (
                ("a picture where a sound belongs", {"boom": player}, SOUNDS),
                ("a sound where a picture belongs", {"player": boom}, IMAGES),
                ("a data object where a picture belongs", {"player": obj("DATA", b"x" * 198)}, IMAGES),
                ("a data object where a sound belongs", {"shotgun": obj("DATA", b"x" * 100)}, SOUNDS),
                ("a nested datafile where a picture belongs",
                 {"player": obj("FILE", body_of(Data.objects[:3])[4:])}, IMAGES),
                ("a nested datafile where a sound belongs",
                 {"drop": obj("FILE", body_of(Data.objects[:3])[4:])}, SOUNDS),
                ("a palette where a picture belongs", {"player": obj("PAL ", b"\x3f" * 768)}, IMAGES),
                ("a font where a picture belongs", {"player": obj("FONT", font)}, IMAGES + DATAFILE),
                ("a damaged font where a picture belongs",
                 {"player": obj("FONT", b"\0\0" + b"\xff" * 40)}, IMAGES + DATAFILE),
                ("a damaged RLE sprite where a picture belongs",
                 {"player": obj("RLE ", struct.pack(">hHHi", 24, 8, 8, 16) + b"\x01" * 16)}, IMAGES + DATAFILE),
                ("a damaged MIDI where a sound belongs",
                 {"shotgun": obj("MIDI", b"\x00\x60\x7f\xff\xff\xff")}, SOUNDS + DATAFILE),
                ("datafiles nested 100000 deep where a picture belongs",
                 {"player": obj("FILE", nested(100000))}, IMAGES + DATAFILE),
                ("a picture where the jingle belongs", {"zdl": player}, PLAY)):
            cases += cases_for(body_exes(label, with_objects(replacements)), want)
        # The wrong form: the .dat file appended as raw bytes (exedat -b).
        with open(DAT_FILE, "rb") as f:
            dat = f.read()
        cases.append(Case("the packed .dat file appended as raw bytes",
                          raw_exe("raw", struct.pack(">ii", len(dat), len(dat)) + dat + trailer(len(dat) + 16)),
                          DATAFILE, FAST, False))
        cases += cases_for(body_exes("six objects more", body_of(Data.objects + Data.objects[:6])), PLAY)
        cases += cases_for(body_exes("no grabber information", body_of(Data.objects[:-1])), PLAY)
        self.check(cases)

    def test_objects_of_the_wrong_size(self):
        sprites = {n: bitmap(0, 0) for n in ("player", "enemy", "enemyshot", "enemyroam", "crosshair", "qorb")}
        tiles = {n: bitmap(0, 0) for n in ("dirt", "dirt1", "dirt2", "dirt3", "dirt4", "wall", "wallhor", "wallvert",
                                            "wallquad", "wallbotleft", "wallbotright", "wallupleft", "wallupright",
                                            "wallsingdown", "wallsingleft", "wallsingright", "wallsingup",
                                            "walltridown", "walltrileft", "walltriright", "walltriup")}
        cases = []
        for label, replacements, want in (
                ("a 1x1 sprite", {"player": bitmap(1, 1)}, PLAY + IMAGES),
                ("a 0x8 sprite", {"player": bitmap(0, 8)}, PLAY + IMAGES),
                ("an 8x0 sprite", {"player": bitmap(8, 0)}, PLAY + IMAGES),
                ("a 300x200 sprite", {"player": bitmap(300, 200)}, PLAY + IMAGES),
                ("an 8-bit sprite", {"player": bitmap(8, 8, 8)}, PLAY),
                ("a 32-bit sprite", {"player": bitmap(8, 8, 32)}, PLAY),
                ("a 1x1 title", {"title": bitmap(1, 1)}, PLAY + IMAGES),
                ("a 0x0 title", {"title": bitmap(0, 0)}, PLAY + IMAGES),
                ("a 0x0 map", {"map": bitmap(0, 0)}, PLAY + IMAGES)):
            cases += cases_for(body_exes(label, with_objects(replacements)), want)
        # These play a little, with the mixer running, to draw and sound them.
        for label, replacements, want in (
                ("0x0 sprites", sprites, PLAY + IMAGES),
                ("0x0 tiles", tiles, PLAY + IMAGES),
                ("empty sounds", {n: sample(0) for n in ("boom", "drop", "shotgun", "zdl")}, PLAY + SOUNDS),
                ("a sound at 0 Hz", {"shotgun": sample(2000, freq=0)}, PLAY + SOUNDS),
                ("16-bit and stereo sounds",
                 {"shotgun": sample(2000, bits=16, data=b"\0\x80" * 2000),
                  "zdl": sample(2000, bits=-8, data=b"\x80" * 4000)}, PLAY + SOUNDS)):
            cases += cases_for(body_exes(label, with_objects(replacements))[:1], want, play=True)
        own = cases_for(body_exes("the game's own datafile", Data.body)[:1], PLAY, play=True)
        results = self.check(cases + own)
        # The walk through the game really reaches play, with the mixer on.
        self.assertTrue(results[own[0].name].heard, "the undamaged game played no sound on the way")


# --------------------------------------------------------------------------
# Damaged forms of datafiles that dat wrote in other ways


VARIANTS = os.environ.get("ZANDREL_VARIANTS", "")
EXTRA = 33  # where the variants keep the object they add to the game's


def variant(name):
    with open(os.path.join(VARIANTS, name + ".dat"), "rb") as f:
        return f.read()


class DamagedVariantTest(BadInputCase):
    """A datafile with its objects compressed one by one, cut inside a
    chunk; a 32-bit picture with a wrong size; fonts whose glyphs run past
    their data."""

    def test_cut_inside_a_chunk(self):
        file = variant("per-object")
        self.assertEqual(file[:4], b"slh.")
        body = file[4:]
        lay = _layout(body)
        boom, title, grabber = index("boom"), index("title"), len(lay) - 1
        cases = []
        # The loader crashes on each; only the grabber's information may go.
        for label, cut, want in (("inside the first sound's packed chunk", lay[boom][2] + 100, DATAFILE),
                                 ("just after the first sound's sizes", lay[boom][2], DATAFILE),
                                 ("inside the title's chunk", lay[title][2] + 1000, DATAFILE),
                                 ("inside the last picture", lay[grabber - 1][2] + 10, DATAFILE),
                                 ("inside the grabber information", lay[grabber][2] + 10, PLAY + DATAFILE)):
            cases += cases_for(body_exes(f"per-object cut {label}", body[:cut]), want)
        self.check(cases)

    def test_a_32_bit_picture_of_the_wrong_size(self):
        body = unpack_datafile(variant("picture-32"))
        at = _layout(body)[EXTRA][2]
        self.assertEqual(struct.unpack(">hHH", body[at:at + 6]), (32, 8, 8))
        cases = []
        # The loader reads missing pixels as whatever its end of data gives,
        # so a picture too large for its data still loads; one whose size
        # overflows its arithmetic crashes it.
        for label, head, want in (("one pixel wider than its data", (32, 9, 8), PLAY + DATAFILE),
                                  ("twice as tall as its data", (32, 8, 16), PLAY + DATAFILE),
                                  ("0 wide", (32, 0, 8), PLAY + DATAFILE),
                                  ("with alpha, 4 bytes a pixel", (-32, 8, 8), PLAY + DATAFILE),
                                  ("65535 by 65535", (32, 65535, 65535), DATAFILE),
                                  ("65535 by 16385, a size past 2^32 bytes", (32, 65535, 16385), DATAFILE)):
            damaged = put(body, at, struct.pack(">hHH", *head))
            cases += cases_for(body_exes(f"a 32-bit picture {label}", damaged), want)
        self.check(cases)

    def test_fonts_with_glyphs_past_their_data(self):
        cases = []
        for kind in ("font-bios16", "font-script"):
            body = unpack_datafile(variant(kind))
            at = _layout(body)[EXTRA][2]
            ranges = struct.unpack(">h", body[at + 2:at + 4])[0]
            end = struct.unpack(">i", body[at + 9:at + 13])[0]
            # A mono glyph past the data comes out empty; a colour one, or
            # a count the loader cannot allocate for, fails the load.
            for label, damaged, want in (
                    ("one glyph more", put(body, at + 9, struct.pack(">i", end + 1)), PLAY + DATAFILE),
                    ("1000 glyphs more", put(body, at + 9, struct.pack(">i", end + 1000)), PLAY + DATAFILE),
                    ("2^31 glyphs", put(body, at + 9, struct.pack(">i", 0x7FFFFFFF)), DATAFILE),
                    ("a range more", put(body, at + 2, struct.pack(">h", ranges + 1)), DATAFILE),
                    ("30000 ranges", put(body, at + 2, struct.pack(">h", 30000)), DATAFILE)):
                cases += cases_for(body_exes(f"{kind} with {label}", damaged), want)
        self.check(cases)


# --------------------------------------------------------------------------
# Broken config.cfg


def _junk(seed, size):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(size))


def _huge_config():
    lines = b"".join(b"key%d = value number %d\n" % (i, i) for i in range(20000))
    return FAST.encode() + lines * (50 * 1024 * 1024 // len(lines))


class BadConfigTest(BadInputCase):
    def test_bad_config_files(self):
        depth = "[graphics]\nvsync = 0\ncolor_depth = %s\n"
        safe = ((0, (SAFE_MODE,)),)  # a depth no mode has: the safe mode plays
        table = (
            ("garbage text", "Lorem ipsum\n%%%%\n[[[\n]]]\n=\n==\ncolor_depth\n[graphics\nvsync = 0\n", PLAY),
            ("color_depth 99999999999", depth % "99999999999", safe),
            ("color_depth 2^32 + 32, which wraps to 32", depth % "4294967328", PLAY),
            ("color_depth 010, which is octal 8", depth % "010", ((0, (EIGHT_BIT,)),)),
            ("color_depth sixteen", depth % "sixteen", PLAY),
            ("color_depth -5", depth % "-5", safe),
            ("color_depth -2", depth % "-2", safe),
            ("color_depth 7", depth % "7", safe),
            ("color_depth 12", depth % "12", safe),
            ("color_depth 24", depth % "24", PLAY),
            ("color_depth 12 in full screen", depth % "12" + "fullscreen = 1\n", safe),
            ("fullscreen 1e30", FAST + "fullscreen = 1e30\n", PLAY),
            ("fullscreen 10^30", FAST + "fullscreen = " + "9" * 30 + "\n", PLAY),
            ("use_mouse -10^20", FAST + "[input]\nuse_mouse = -" + "9" * 20 + "\n", PLAY),
            ("binary junk after the settings", FAST.encode() + _junk(1, 4096), PLAY),
            ("binary junk only", _junk(2, 4096), PLAY),
            ("NULs inside lines", b"[graphics]\x00\nvsync = 0\x00\ncolor_depth = 7\x00\n\x00\x00", safe),
            ("duplicate sections, searched through", "[graphics]\nvsync = 0\n[input]\n[graphics]\n"
                                                     "color_depth = 12\n[input]\nuse_mouse = 1\n", safe),
            ("duplicate keys, the first one counts", depth % "12" + "color_depth = 16\n", safe),
            ("a 1 MB line and a 100000-digit depth", FAST + "x" * 1000000 + "\ncolor_depth = " + "9" * 100000 + "\n",
             PLAY),
            ("a 300000-character key", "[graphics]\n" + "k" * 300000 + " = 5\nvsync = 0\n", PLAY),
            ("a 300000-character section", "[" + "s" * 300000 + "]\n" + FAST, PLAY),
            ("no = signs", "[graphics]\nvsync 0\ncolor_depth 12\nfullscreen\n", safe),
            ("long lines of many-byte characters", FAST + ("# " + "a" * 250 + "\u20ac\U0001F600" * 40 + "\n") * 4,
             PLAY),
            ("CR line ends", "[graphics]\rcolor_depth = 16\rvsync = 0\r", PLAY),
            ("50 MB of lines", _huge_config(), PLAY),
        )
        self.check(Case(f"config.cfg: {label}", EXE, want, config, False) for label, config, want in table)


if __name__ == "__main__":
    unittest.main()
