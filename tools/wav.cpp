/*
 * Turns float samples into a WAV file in one forward pass: the header's sizes come from the sample
 * count, so nothing is patched afterwards. The helpers emit numbers lowest byte first, as RIFF
 * requires, whatever the host's byte order.
 */
#include "wav.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

void put32(std::FILE* f, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        std::fputc(int((v >> (8 * i)) & 0xff), f);
}

void put16(std::FILE* f, uint16_t v)
{
    std::fputc(v & 0xff, f);
    std::fputc(v >> 8, f);
}

}  // namespace

bool write_wav(const std::string& path, int rate, int bits, int channels, const std::vector<float>& samples)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const uint32_t bytes = uint32_t(bits / 8);
    // `samples` counts every channel's values, so the channel count must not be multiplied in
    // again.
    const uint32_t n = uint32_t(samples.size()) * bytes;
    const uint32_t pad = n & 1;  // RIFF chunks are padded to an even size
    std::fputs("RIFF", f);
    // 36 covers the header after this field. Three 8-bit samples give 36 + 3 + 1 = 40 here, but 3
    // in the data chunk, which leaves out the pad.
    put32(f, 36 + n + pad);
    std::fputs("WAVE", f);
    std::fputs("fmt ", f);
    put32(f, 16);  // size of the format chunk
    put16(f, 1);   // PCM
    put16(f, uint16_t(channels));
    put32(f, uint32_t(rate));
    put32(f, uint32_t(rate) * uint32_t(channels) * bytes);  // bytes per second
    put16(f, uint16_t(uint32_t(channels) * bytes));          // bytes per frame
    put16(f, uint16_t(bits));
    std::fputs("data", f);
    put32(f, n);
    for (float s : samples) {
        // Clipping comes before scaling because an 8-bit 2.0 would become 382 and wrap to 126.
        const float v = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
        if (bits == 8)
            std::fputc(int(std::lround(128.0f + 127.0f * v)), f);
        else
            put16(f, uint16_t(int16_t(std::lround(32767.0f * v))));
    }
    // Only 8-bit data can be odd in length, so the pad is that format's silence.
    if (pad)
        std::fputc(128, f);
    return std::fclose(f) == 0;
}

bool write_wav8(const std::string& path, int rate, const std::vector<float>& samples)
{
    return write_wav(path, rate, 8, 1, samples);
}
