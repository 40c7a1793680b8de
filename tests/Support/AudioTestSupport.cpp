/*
 * Makes repeatable noise and passes interleaved float samples to and from disk through libsndfile.
 * Each file function opens and closes its own handle, and a failed open shows only in the return
 * value: false, an empty vector or -1.
 */
#include "Support/AudioTestSupport.h"
#include <QFile>
#include <random>

namespace AudioTestSupport {

std::vector<float> makeSignal(int32_t frames, int channels, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> value(-29491, 29491);
    std::vector<float> samples(static_cast<size_t>(frames) * channels);
    for (float& s : samples)
        s = static_cast<float>(value(generator)) / 32768.0f;
    return samples;
}

bool writeSoundFile(const QString& path, int format, int channels, int sampleRate,
                    const std::vector<float>& samples)
{
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Samples beyond full scale then saturate in integer formats instead of wrapping round.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The division drops an incomplete last frame: 7 samples in 2 channels write 3 frames.
    // channels must not be 0.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / channels);
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    // Closing comes first in the condition, so a short write still releases the handle.
    return sf_close(file) == 0 && written;
}

std::vector<float> readSoundFile(const QString& path, SF_INFO* info)
{
    SF_INFO local = {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &local);
    if (info)
        *info = local;
    if (!file)
        return {};
    std::vector<float> samples(static_cast<size_t>(local.frames) * local.channels);
    const sf_count_t got = sf_readf_float(file, samples.data(), local.frames);
    // A read that ends early would otherwise leave zeros at the end.
    samples.resize(static_cast<size_t>(got) * local.channels);
    sf_close(file);
    return samples;
}

int32_t framesOnDisk(const QString& path)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return -1;
    sf_close(file);
    return static_cast<int32_t>(info.frames);
}

}  // namespace AudioTestSupport
