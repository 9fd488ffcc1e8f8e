/*
 * Walks a datafile without building its objects, checking that the sizes written in it agree with
 * the bytes present. The entry function checks the magic number, then objects_ok goes through the
 * list and hands each chunk to the check for its type, returning to itself for nested files. The
 * first failure ends the walk with false.
 */
#include "datacheck.h"

#include <allegro.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Reads the rest of a chunk; true when exactly `want` bytes were left.
bool rest_is(PACKFILE* f, long want)
{
    char buf[4096];
    long got = 0;
    for (;;) {
        const long n = pack_fread(buf, sizeof buf, f);
        got += n;
        // A short read marks the end. A chunk of exactly 4096 bytes takes a second read, which
        // returns 0.
        if (n < static_cast<long>(sizeof buf))
            break;
    }
    return got == want && !pack_ferror(f);
}

bool bitmap_ok(PACKFILE* f, long size)
{
    // pack_mgetw gives an unsigned word, so -32 arrives as 65504 and the cast makes it negative
    // again.
    const int bits = static_cast<int16_t>(pack_mgetw(f));
    const long w = pack_mgetw(f);
    const long h = pack_mgetw(f);
    int bytes;
    switch (bits) {
    case 8: bytes = 1; break;
    case 15: case 16: bytes = 2; break;
    case 24: bytes = 3; break;
    case 32: case -32: bytes = 4; break;
    default: return false;
    }
    // The 6 is the three words already read: 8 by 8 pixels at 16 bits need a size of 6 + 128 =
    // 134.
    if (w < 0 || h < 0 || 6 + w * h * bytes != size)
        return false;
    return rest_is(f, size - 6);
}

bool sample_ok(PACKFILE* f, long size)
{
    const int bits = static_cast<int16_t>(pack_mgetw(f));
    pack_mgetw(f);  // frequency
    const long len = pack_mgetl(f);
    // A negative depth means stereo: -16 with len 100 needs a size of 8 + 100 * 2 * 2 = 408.
    const int channels = bits < 0 ? 2 : 1;
    const int bytes = std::abs(bits) / 8;
    if ((std::abs(bits) != 8 && std::abs(bits) != 16) || len < 0 || 8 + len * channels * bytes != size)
        return false;
    return rest_is(f, size - 8);
}

bool objects_ok(PACKFILE* f, int depth);

bool object_ok(PACKFILE* f, long type, int depth)
{
    PACKFILE* chunk = pack_fopen_chunk(f, FALSE);
    if (!chunk)
        return false;
    const long size = chunk->normal.todo;
    bool ok;
    switch (type) {
    case DAT_BITMAP: ok = bitmap_ok(chunk, size); break;
    case DAT_SAMPLE: ok = sample_ok(chunk, size); break;
    // The outermost list has depth 0, so files may nest four deep. Asking for a rest of 0 rejects
    // bytes left after the last object.
    case DAT_FILE: ok = depth < 4 && objects_ok(chunk, depth + 1) && rest_is(chunk, 0); break;
    case DAT_FONT: case DAT_MIDI: case DAT_RLE_SPRITE: case DAT_C_SPRITE: case DAT_XC_SPRITE:
        ok = false;
        break;
    default: ok = rest_is(chunk, size); break;  // loaded as a block of bytes
    }
    pack_fclose_chunk(chunk);
    return ok;
}

bool objects_ok(PACKFILE* f, int depth)
{
    const long count = pack_mgetl(f);
    if (count < 0 || count > 0xFFFF)
        return false;
    for (long i = 0; i < count;) {
        const int32_t type = static_cast<int32_t>(pack_mgetl(f));
        if (type == DAT_END || pack_feof(f))
            return false;
        if (type == DAT_PROPERTY) {
            pack_mgetl(f);
            const int32_t size = static_cast<int32_t>(pack_mgetl(f));
            if (size < 0)
                return false;
            for (int32_t k = 0; k < size; ++k)
                if (pack_getc(f) == EOF)
                    return false;
            // Properties are not part of count, so i stays as it is.
            continue;
        }
        if (!object_ok(f, type, depth))
            return false;
        ++i;
    }
    return true;
}

}  // namespace

bool datafile_is_whole(const char* name)
{
    PACKFILE* f = pack_fopen(name, F_READ_PACKED);
    if (!f)
        return false;
    const bool ok = static_cast<int32_t>(pack_mgetl(f)) == DAT_MAGIC && objects_ok(f, 0);
    pack_fclose(f);
    return ok;
}
