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

bool write_wav8(const std::string& path, int rate, const std::vector<float>& samples)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const uint32_t n = uint32_t(samples.size());
    const uint32_t pad = n & 1;  // RIFF chunks are padded to an even size
    std::fputs("RIFF", f);
    put32(f, 36 + n + pad);
    std::fputs("WAVE", f);
    std::fputs("fmt ", f);
    put32(f, 16);           // size of the format chunk
    put16(f, 1);            // PCM
    put16(f, 1);            // mono
    put32(f, uint32_t(rate));
    put32(f, uint32_t(rate)); // bytes per second
    put16(f, 1);            // bytes per frame
    put16(f, 8);            // bits per sample
    std::fputs("data", f);
    put32(f, n);
    for (float s : samples) {
        float v = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
        std::fputc(int(std::lround(128.0f + 127.0f * v)), f);
    }
    if (pad)
        std::fputc(128, f);
    return std::fclose(f) == 0;
}
