#pragma once
#include <QString>
#include <sndfile.h>
#include <cstdint>
#include <vector>

// Small sound-file fixtures written and read by the tests themselves.
namespace AudioTestSupport {

// frames x channels samples, deterministic for a seed, each an exact 16-bit
// value (k / 32768) in about [-0.9, 0.9], so that 16-, 24-, 32-bit and float
// files all store them without rounding.
std::vector<float> makeSignal(int32_t frames, int channels, uint32_t seed);

// Writes interleaved float samples into a new file of the libsndfile format
// word (for example SF_FORMAT_WAV | SF_FORMAT_PCM_16). False on failure.
bool writeSoundFile(const QString& path, int format, int channels, int sampleRate,
                    const std::vector<float>& samples);

// All samples of a file as interleaved float; info receives its format.
std::vector<float> readSoundFile(const QString& path, SF_INFO* info = nullptr);

}  // namespace AudioTestSupport
