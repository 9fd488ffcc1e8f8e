// Writing 8-bit mono PCM WAV files; the library can read them but not write.
#pragma once

#include <string>
#include <vector>

// Writes `samples` (each -1 to 1, clipped) as unsigned 8-bit PCM, silence at
// 128, behind a plain 44-byte RIFF header. Returns false when the file
// cannot be written.
bool write_wav8(const std::string& path, int rate, const std::vector<float>& samples);
