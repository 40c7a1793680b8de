#pragma once
#include "Audio/WaveViewLoadListener.h"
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

// The frame count of a sound file as libsndfile reads it; -1 when it
// cannot be opened.
int32_t framesOnDisk(const QString& path);

// A progress sink that records what it is told and can cancel: the n-th
// setProgress call (counted from 1) answers false when cancelAtCall is n,
// or the first call with a percentage of at least cancelAtPercent.
class RecordingSink : public WaveViewLoadListener
{
public:
    void beginAction(const QString&, bool) override {}
    void beginActionById(unsigned id) override { textIds.push_back(static_cast<int>(id)); }
    bool reportProgress(double percent) override
    {
        progress.push_back(percent);
        cancelled = cancelled || (cancelAtCall > 0 && static_cast<int>(progress.size()) >= cancelAtCall) ||
                    (cancelAtPercent >= 0 && percent >= cancelAtPercent);
        return !cancelled;
    }
    bool isCancelled() override { return cancelled; }
    void completed(bool) override {}

    int cancelAtCall = 0;
    double cancelAtPercent = -1;
    bool cancelled = false;
    std::vector<int> textIds;
    std::vector<double> progress;
};

}  // namespace AudioTestSupport
