"""Builds datafiles that a maintainer could make with the library's `dat`
tool: the game's own datafile rewritten with another compression, given one
more object of some kind, or with an object of another type in the place of
one the game needs. Every file is written by dat itself.

    build_variants.py DAT GAME_DATAFILE SOURCES OUTDIR

SOURCES holds the files variantgen writes. OUTDIR gets <name>.dat for each
variant, variants.txt (their names, one a line) and variants.json:
[{"name", "what", "message", "extra"}], where message is what the game
says when started with it ("" when it plays) and extra lists the types of
the objects added after the game's own.
"""

import json
import os
import shutil
import subprocess
import sys

NO_IMAGES = "Can't find image files!\n"
NO_SOUNDS = "Can't find sound files!\n"
# dat records when and from where it grabbed an object; left out, so each
# build writes the same files.
NO_STAMPS = ["DATE=", "ORIG="]


def default_name(path):
    """The name dat gives an object grabbed from path."""
    return os.path.basename(path).upper().replace(".", "_")


def add(source, *flags, name):
    """Steps that add source as a new object (after the game's) called name."""
    return [list(flags) + ["-a", source], [default_name(source), "NAME=" + name] + NO_STAMPS]


def replace(target, source, *flags):
    """Steps that put source in the place of the object target, under its name:
    dat replaces an object in place when the grabbed file's name is its name."""
    return [[target, "NAME=" + default_name(source)], list(flags) + ["-a", source],
            [default_name(source), "NAME=" + target] + NO_STAMPS]


def nested():
    """A datafile inside a datafile inside the game's: a picture and a sample,
    and one level down a tune. Made first, in SOURCES."""
    return [("inner.dat", add("tune.mid", name="tune")),
            ("outer.dat", add("picture.bmp", "-t", "BMP", "-bpp", "24", name="picture")
             + add("mono8.wav", name="chime") + add("inner.dat", name="inner"))]


def variants():
    """(name, what, message, extra types, compression, steps)"""
    pic = ["-t", "BMP"]
    # One more object after the game's own, named "extra".
    extras = [
        ("picture-8", "an 8-bit picture", "BMP ", add("picture8.bmp", *pic, "-bpp", "8", name="extra")),
        ("picture-15", "a 15-bit picture", "BMP ", add("picture.bmp", *pic, "-bpp", "15", name="extra")),
        ("picture-16", "a 16-bit picture", "BMP ", add("picture.bmp", *pic, "-bpp", "16", name="extra")),
        ("picture-24", "a 24-bit picture", "BMP ", add("picture.bmp", *pic, "-bpp", "24", name="extra")),
        ("picture-32", "a 32-bit picture", "BMP ", add("picture.bmp", *pic, "-bpp", "32", name="extra")),
        ("picture-32-alpha", "a 32-bit picture with alpha", "BMP ",
         add("alpha.tga", *pic, "-bpp", "32", name="extra")),
        ("rle", "an RLE sprite", "RLE ", add("picture.bmp", "-t", "RLE", "-bpp", "24", name="extra")),
        ("rle-alpha", "an RLE sprite with alpha", "RLE ", add("alpha.tga", "-t", "RLE", "-bpp", "32", name="extra")),
        ("compiled", "a compiled sprite", "CMP ", add("picture.bmp", "-t", "CMP", "-bpp", "24", name="extra")),
        ("compiled-modex", "a mode-X compiled sprite", "XCMP",
         add("picture8.bmp", "-t", "XCMP", "-bpp", "8", name="extra")),
        ("font-bios8", "a font from an 8x8 BIOS .fnt", "FONT", add("bios8.fnt", "-t", "FONT", name="extra")),
        ("font-bios16", "a font from an 8x16 BIOS .fnt", "FONT", add("bios16.fnt", "-t", "FONT", name="extra")),
        ("font-mono-picture", "a mono font from a picture", "FONT",
         add("font-mono.bmp", "-t", "FONT", name="extra")),
        ("font-colour-picture", "a colour font from an 8-bit picture", "FONT",
         add("font-colour.bmp", "-t", "FONT", name="extra")),
        ("font-truecolour-picture", "a colour font from a 24-bit picture", "FONT",
         add("font-truecolour.bmp", "-t", "FONT", name="extra")),
        ("font-script", "a font of three ranges from a script", "FONT", add("fonts.txt", "-t", "FONT", name="extra")),
        ("midi", "a MIDI tune", "MIDI", add("tune.mid", name="extra")),
        ("palette", "a palette", "PAL ", add("picture8.bmp", "-t", "PAL", name="extra")),
        ("sample-8-mono", "an 8-bit mono sample", "SAMP", add("mono8.wav", name="extra")),
        ("sample-8-stereo", "an 8-bit stereo sample", "SAMP", add("stereo8.wav", name="extra")),
        ("sample-16-mono", "a 16-bit mono sample", "SAMP", add("mono16.wav", name="extra")),
        ("sample-16-stereo", "a 16-bit stereo sample", "SAMP", add("stereo16.wav", name="extra")),
        ("data", "a data object", "DATA", add("block.bin", "-t", "DATA", name="extra")),
        ("properties", "a data object, and properties of their own on it and on the title", "DATA",
         [["title", "AUTH=Zandrel", "XTRA=an extra property"]]
         + add("block.bin", "-t", "DATA", name="extra") + [["extra", "NOTE=a note", "WHAT=data"]]),
        ("nested", "a datafile nested two deep", "FILE", add("outer.dat", name="extra")),
    ]
    rows = [
        ("uncompressed", "no compression (-c0)", "", [], "-c0", []),
        ("per-object", "objects compressed one by one (-c1)", "", [], "-c1", []),
        ("whole", "the whole file compressed (-c2)", "", [], "-c2", []),
    ]
    rows += [(name, "with " + what, "", [kind], "-c2", steps) for name, what, kind, steps in extras]
    # All of them at once, each object packed on its own; each keeps its row's name.
    every = [[name if a == "extra" else "NAME=" + name if a == "NAME=extra" else a for a in step]
             for name, _, _, steps in extras for step in steps]
    rows.append(("every-kind-per-object", "one more object of every kind, compressed one by one", "",
                 [kind for _, _, kind, _ in extras], "-c1", every))
    # A valid object where the game needs a picture or a sound.
    rows += [
        ("midi-for-a-tile", "a MIDI tune in a wall tile's place", NO_IMAGES, [], "-c2",
         replace("wall", "tune.mid")),
        ("rle-for-a-sprite", "an RLE sprite in the player sprite's place", NO_IMAGES, [], "-c2",
         replace("player", "picture.bmp", "-t", "RLE", "-bpp", "24")),
        ("font-for-the-title", "a font in the title picture's place", NO_IMAGES, [], "-c2",
         replace("title", "bios16.fnt", "-t", "FONT")),
        ("midi-for-a-sound", "a MIDI tune in the shotgun sound's place", NO_SOUNDS, [], "-c2",
         replace("shotgun", "tune.mid")),
    ]
    return rows


def run_dat(dat, datafile, args, cwd):
    res = subprocess.run([dat, datafile, "-n0"] + args, cwd=cwd, capture_output=True, text=True, timeout=120)
    if res.returncode != 0 or "Error" in res.stdout + res.stderr:
        raise SystemExit(f"dat {' '.join(args)} failed ({res.returncode}):\n{res.stdout}{res.stderr}")


def main(dat, game, sources, out):
    sources, out = os.path.abspath(sources), os.path.abspath(out)
    os.makedirs(out, exist_ok=True)
    for name, steps in nested():
        path = os.path.join(sources, name)
        if os.path.exists(path):
            os.remove(path)
        for args in steps:
            run_dat(dat, path, ["-c0"] + args, sources)
    manifest = []
    for name, what, message, extra, compression, steps in variants():
        path = os.path.join(out, name + ".dat")
        shutil.copyfile(game, path)
        for args in steps or [[]]:
            run_dat(dat, path, [compression] + args, sources)
        manifest.append({"name": name, "what": what, "message": message, "extra": extra})
    with open(os.path.join(out, "variants.json"), "w") as f:
        json.dump(manifest, f, indent=1)
    with open(os.path.join(out, "variants.txt"), "w") as f:
        f.write("".join(m["name"] + "\n" for m in manifest))


if __name__ == "__main__":
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
