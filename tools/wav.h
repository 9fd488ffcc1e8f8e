// Writing PCM WAV files; the library can read them but not write.
#pragma once

#include <string>
#include <vector>

// Writes `samples` (each -1 to 1, clipped; channels interleaved) as PCM of 8
// bits (unsigned, silence at 128) or 16 bits (signed), behind a plain
// 44-byte RIFF header. Returns false when the file cannot be written.
bool write_wav(const std::string& path, int rate, int bits, int channels, const std::vector<float>& samples);

// The same as 8-bit mono.
bool write_wav8(const std::string& path, int rate, const std::vector<float>& samples);
