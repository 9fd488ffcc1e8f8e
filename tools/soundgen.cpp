// Synthesises the game's four sounds and writes them as 8-bit mono WAV files.
//
//   soundgen OUTDIR
//
// Every sound is made from sine waves, square waves and filtered noise from
// a fixed-seed generator, so each build writes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "prng.h"
#include "wav.h"

namespace {

constexpr float PI = 3.14159265f;

// White noise from -1 to 1.
struct Noise {
    Prng prng;
    explicit Noise(uint32_t seed) : prng(seed) {}
    float next() { return float(prng.next() & 0xffffff) / float(0x7fffff) - 1.0f; }
};

// One-pole low-pass filter whose cut-off may change from sample to sample.
struct LowPass {
    float y = 0.0f;
    float run(float x, float cutoff, int rate)
    {
        float a = 1.0f - std::exp(-2.0f * PI * cutoff / float(rate));
        y += a * (x - y);
        return y;
    }
};

// Scales the sound so that its loudest sample has magnitude `peak`, and
// fades the last `fade` seconds to silence so it ends without a click.
void finish(std::vector<float>& s, int rate, float peak, float fade)
{
    int n = int(s.size());
    int fade_n = int(fade * rate);
    for (int i = 0; i < fade_n && i < n; ++i)
        s[n - 1 - i] *= float(i) / float(fade_n);
    float top = 0.0f;
    for (float v : s)
        top = std::fmax(top, std::fabs(v));
    if (top > 0.0f)
        for (float& v : s)
            v *= peak / top;
}

// An explosion: a thump that falls in pitch under noise whose brightness
// dies away into a long low rumble.
std::vector<float> make_boom(int rate, int n)
{
    std::vector<float> s(n);
    Noise noise(0xb0047u);
    LowPass body, rumble;
    float phase = 0.0f;
    for (int i = 0; i < n; ++i) {
        float t = float(i) / rate;
        float attack = std::fmin(1.0f, t / 0.004f);
        float cutoff = 150.0f + 3200.0f * std::exp(-t / 0.12f);
        float crack = body.run(noise.next(), cutoff, rate) * std::exp(-t / 0.35f);
        float low = rumble.run(noise.next(), 120.0f, rate) * 4.0f * std::exp(-t / 0.70f);
        float pitch = 35.0f + 85.0f * std::exp(-t / 0.09f);
        phase += 2.0f * PI * pitch / rate;
        float thump = 0.7f * std::sin(phase) * std::exp(-t / 0.20f);
        s[i] = attack * (crack + low + thump);
    }
    finish(s, rate, 0.70f, 0.08f);
    return s;
}

// A pick-up blip: three quick rising notes of a soft square wave.
std::vector<float> make_drop(int rate, int n)
{
    std::vector<float> s(n);
    const float notes[] = {659.3f, 987.8f, 1318.5f};
    const float step = 0.055f;
    LowPass soften;
    float phase = 0.0f;
    for (int i = 0; i < n; ++i) {
        float t = float(i) / rate;
        int k = std::min(2, int(t / step));
        float since = t - k * step;
        phase += notes[k] / rate;
        float square = std::fmod(phase, 1.0f) < 0.5f ? 1.0f : -1.0f;
        float env = std::exp(-since / (k == 2 ? 0.07f : 0.03f)) * std::fmin(1.0f, since / 0.002f);
        s[i] = soften.run(square, 3500.0f, rate) * env;
    }
    finish(s, rate, 0.80f, 0.02f);
    return s;
}

// The level-start jingle: an arpeggio up to a held top note. It is played
// five times at once at full volume, and the library gives each centred
// voice half the range, so its peak stays under 2/5 of full scale.
std::vector<float> make_zdl(int rate, int n)
{
    std::vector<float> s(n);
    struct Note {
        float start, freq;
    };
    const Note notes[] = {{0.00f, 523.3f}, {0.08f, 659.3f}, {0.16f, 784.0f}, {0.24f, 1046.5f}};
    LowPass soften;
    float phase = 0.0f;
    int current = 0;
    for (int i = 0; i < n; ++i) {
        float t = float(i) / rate;
        while (current < 3 && t >= notes[current + 1].start)
            ++current;
        float since = t - notes[current].start;
        phase += notes[current].freq / rate;
        float p = std::fmod(phase, 1.0f);
        float pulse = p < 0.25f ? 1.0f : -0.33f;  // a quarter-duty pulse, centred
        float tremolo = current == 3 ? 1.0f + 0.15f * std::sin(2.0f * PI * 6.0f * since) : 1.0f;
        float env = current == 3 ? std::exp(-since / 0.22f) : std::exp(-since / 0.10f);
        env *= std::fmin(1.0f, since / 0.003f);
        s[i] = soften.run(pulse, 5000.0f, rate) * env * tremolo;
    }
    finish(s, rate, 0.37f, 0.05f);
    return s;
}

// A shot: a sharp crack of bright noise and a low kick, then the report
// rolling away in two echoes. Up to nine pellets sound together at half
// volume, so its peak stays under half of full scale.
std::vector<float> make_shotgun(int rate, int n)
{
    std::vector<float> dry(n);
    Noise noise(0x5407u);
    LowPass bright, body, tail;
    float phase = 0.0f;
    for (int i = 0; i < n; ++i) {
        float t = float(i) / rate;
        float attack = std::fmin(1.0f, t / 0.0015f);
        float crack = bright.run(noise.next(), 6000.0f, rate) * std::exp(-t / 0.025f);
        float boom = body.run(noise.next(), 900.0f, rate) * 2.2f * std::exp(-t / 0.12f);
        float roll = tail.run(noise.next(), 260.0f, rate) * 3.0f * std::exp(-t / 0.35f);
        float pitch = 45.0f + 70.0f * std::exp(-t / 0.04f);
        phase += 2.0f * PI * pitch / rate;
        float kick = 0.8f * std::sin(phase) * std::exp(-t / 0.08f);
        dry[i] = attack * (crack + boom + roll + kick);
    }
    std::vector<float> s(dry);
    const float echoes[][2] = {{0.13f, 0.35f}, {0.29f, 0.18f}};
    LowPass dull;
    for (const auto& e : echoes) {
        int d = int(e[0] * rate);
        for (int i = d; i < n; ++i)
            s[i] += e[1] * dry[i - d];
    }
    for (float& v : s)
        v = dull.run(v, 5000.0f, rate);
    finish(s, rate, 0.43f, 0.10f);
    return s;
}

struct Sound {
    const char* name;
    int rate;
    float seconds;
    std::vector<float> (*make)(int rate, int n);
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen OUTDIR\n");
        return 2;
    }
    const Sound sounds[] = {
        {"boom", 22050, 1.53f, make_boom},
        {"drop", 22050, 0.34f, make_drop},
        {"zdl", 44100, 0.60f, make_zdl},
        {"shotgun", 16000, 1.27f, make_shotgun},
    };
    for (const Sound& sound : sounds) {
        int n = int(sound.rate * sound.seconds + 0.5f) & ~1;
        std::string path = std::string(argv[1]) + "/" + sound.name + ".wav";
        if (!write_wav8(path, sound.rate, sound.make(sound.rate, n))) {
            std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
