// Feeds arbitrary bytes, as a cached peak file, to PeakPyramid::readPeakFile
// over a source whose length is the one the file claims (so that files of
// any length can be taken), then edits the pyramid it read.
//
// Promises checked: a refused file leaves an empty pyramid; a file taken
// writes back byte for byte; every level holds one block per complete block
// of the audio; after a deletion the blocks before it are still the file's.
#include "Audio/DataSources.h"
#include "Audio/PeakPyramid.h"
#include "FuzzSupport.h"
#include <QtEndian>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using FuzzSupport::finding;

namespace {

// Mono audio of any length, the same values at every read.
class SyntheticSource : public WaveViewModelDataSource
{
public:
    int32_t getNumFrames() override { return frames; }
    int32_t getNumChannels() override { return 1; }
    int32_t getChannelSelection() override { return 0; }
    int32_t getSampleRate() override { return 8000; }
    void readFloatFrames(float* out, int32_t start, int32_t count, bool, bool) override
    {
        for (int32_t i = 0; i < count; ++i) {
            const int64_t frame = static_cast<int64_t>(start) + i;
            out[i] = frame < 0 || frame >= frames ? 0.0f : valueAt(static_cast<uint32_t>(frame));
        }
    }
    static float valueAt(uint32_t frame)
    {
        const uint32_t hash = frame * 2654435761u;
        return static_cast<float>(hash >> 8) / 8388608.0f - 1.0f;
    }

    int32_t frames = 0;
};

constexpr int32_t largestSource = 1 << 22;

void checkLevels(PeakPyramid& pyramid, int32_t frames)
{
    if (pyramid.getFrameCount() != frames)
        finding("the pyramid's frame count is not the audio's");
    for (int k = 0; k < PeakPyramid::levelCount; ++k) {
        const PeakPyramid::Level& level = pyramid.getLevel(k);
        const size_t expected = static_cast<size_t>(frames) / pyramid.getBlockSize(k);
        if (level.maxima.size() != expected || level.minima.size() != expected || level.rms.size() != expected)
            finding("a level without one block per complete block of the audio");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startTarget("PeakFileFuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SyntheticSource source;
    if (size >= 4) {
        const uint32_t claimed = qFromLittleEndian<quint32>(data);
        source.frames = claimed <= static_cast<uint32_t>(largestSource) ? static_cast<int32_t>(claimed) : 0;
    }
    PeakPyramid pyramid(&source);
    // Something to lose: the pyramid already summarises audio.
    {
        const int32_t frames = std::min(source.frames, 600);
        std::vector<float> values(static_cast<size_t>(frames));
        source.readFloatFrames(values.data(), 0, frames, true, false);
        pyramid.appendSamples(values.data(), frames);
    }

    const QString path = FuzzSupport::writeInput(QStringLiteral("input.peaks"), data, size);
    if (!pyramid.readPeakFile(path)) {
        if (pyramid.getFrameCount() != 0 || pyramid.getMaxAmplitude() != 1.0f)
            finding("a refused peak file left a pyramid that is not empty");
        checkLevels(pyramid, 0);
        return 0;
    }
    checkLevels(pyramid, source.frames);

    const QString written = FuzzSupport::tempPath(QStringLiteral("written.peaks"));
    if (!pyramid.writePeakFile(written))
        finding("a pyramid read from a peak file cannot be written");
    const QByteArray bytes = FuzzSupport::readFile(written);
    if (bytes.size() != static_cast<int>(size) || std::memcmp(bytes.constData(), data, size) != 0)
        finding("the peak file written back differs from the one read");

    // An edit after the file was read: frames [a, b) go.
    const std::vector<float> fileMaxima = pyramid.getLevel(0).maxima;
    const std::vector<float> fileMinima = pyramid.getLevel(0).minima;
    const int32_t frames = source.frames;
    const int32_t a = frames / 3;
    const int32_t b = a + std::min(frames - a, 1000 + (frames & 0xFF));
    source.frames = frames - (b - a);
    pyramid.deleteRange(FrameRange(a, b));
    checkLevels(pyramid, source.frames);
    const PeakPyramid::Level& level = pyramid.getLevel(0);
    const size_t kept = static_cast<size_t>(a) / pyramid.getBlockSize(0);
    if (kept > 0 && (std::memcmp(level.maxima.data(), fileMaxima.data(), kept * sizeof(float)) != 0
                     || std::memcmp(level.minima.data(), fileMinima.data(), kept * sizeof(float)) != 0))
        finding("a deletion changed the blocks before it");
    (void)pyramid.getMaxAmplitude();
    float peak = 0.0f;
    (void)pyramid.getPeakInRange(FrameRange(0, source.frames), peak);
    FuzzSupport::clearTempFolder();
    return 0;
}
