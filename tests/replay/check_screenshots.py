"""Checks the frames that the screenshot script saved, not their exact bytes:
each is the 160x120 field stretched to 640x480 (every field pixel a 4x4
block); the title shows the title picture, the level intro the map with
the square drawn over it, and the play frame the arena's tiles from the
datafile under the HUD frames, unshaken and with no flash.

    check_screenshots.py DIR     DIR holds title.bmp, level-intro.bmp, play.bmp

ZANDREL_DATAFILE names the built datafile; the tile matching is the play
tests' own (tests/e2e/test_play.py).
"""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from harness import WHITE, Shot  # noqa: E402
from test_play import FIRST_WALL, FH, FW, PICTURES, Field  # noqa: E402

BLACK = (0, 0, 0)


def read_bmp(path):
    """A 24-bit uncompressed BMP, as the library's save_bmp writes it, as a Shot."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError(f"{path}: not a BMP")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits != 24 or compression != 0:
        raise ValueError(f"{path}: {bits} bits a pixel, compression {compression}")
    stride = (width * 3 + 3) & ~3
    rgb = bytearray()
    for y in range(abs(height)):
        row_at = offset + (abs(height) - 1 - y if height > 0 else y) * stride
        row = data[row_at:row_at + width * 3]
        out = bytearray(len(row))
        out[0::3], out[1::3], out[2::3] = row[2::3], row[1::3], row[0::3]
        rgb += out
    return Shot(width, abs(height), rgb)


def field_of(path):
    """The 160x120 field of a saved frame; fails unless it is stretched 4 times."""
    shot = read_bmp(path)
    if shot.size != (640, 480):
        raise AssertionError(f"{path}: {shot.size[0]}x{shot.size[1]}, not 640x480")
    return shot, shot.field_shot(uniform=True)


def differing(field, picture):
    """(x, y, shown) of the field pixels that are not the picture's."""
    return [(x, y, field.pixel(x, y)) for y in range(FH) for x in range(FW)
            if field.pixel(x, y) != picture[y][x]]


def check_title(path):
    _, field = field_of(path)
    off = differing(field, PICTURES["title"])
    # Only the prompt "[Press Start]", white, in its text row.
    stray = [(x, y, c) for x, y, c in off if not (100 <= y < 108 and c == WHITE)]
    assert not stray, f"{path}: not the title picture at {stray[:5]}"


def check_intro(path):
    _, field = field_of(path)
    off = differing(field, PICTURES["map"])
    assert off, f"{path}: the map without the intro square"
    stray = [(x, y, c) for x, y, c in off if c not in (WHITE, BLACK)]
    assert not stray, f"{path}: not the map picture at {stray[:5]}"
    assert len(off) < FW * FH // 10, f"{path}: {len(off)} pixels differ from the map"


def check_play(path):
    shot, _ = field_of(path)
    field = Field(shot)
    assert field.steady(), f"{path}: no HUD frames at their place (a shaken frame or no play screen)"
    for x, y in [(28, 3), (28, 4), (130, 3), (130, 4), (28, 115), (28, 116), (130, 115), (130, 116)]:
        assert field.at(x, y) == WHITE, f"{path}: the HUD frame's side is not white at ({x}, {y})"
    tiles = field.tiles()
    exact = {cell: code for cell, (code, bad) in tiles.items() if not bad}
    # The cast, the pellets and the explosions cover a few cells; a flash
    # over the frame would leave none exact.
    assert len(exact) >= 250, f"{path}: only {len(exact)} of 300 cells show a tile of the datafile"
    border = [cell for cell in exact if cell[0] in (0, 19) or cell[1] in (0, 14)]
    floor = [cell for cell in border if exact[cell] < FIRST_WALL]
    assert not floor, f"{path}: floor on the border at {floor}"
    assert len(border) >= 50, f"{path}: only {len(border)} of the 66 border cells are walls"


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: check_screenshots.py DIR")
    folder = argv[1]
    try:
        check_title(os.path.join(folder, "title.bmp"))
        check_intro(os.path.join(folder, "level-intro.bmp"))
        check_play(os.path.join(folder, "play.bmp"))
    except (AssertionError, OSError, ValueError) as e:
        sys.exit(f"check_screenshots: {e}")
    print("check_screenshots: title, level intro and play frames are as the game draws them")


if __name__ == "__main__":
    main(sys.argv)
