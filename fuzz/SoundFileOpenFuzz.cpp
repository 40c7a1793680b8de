// Feeds arbitrary bytes, as a sound file, to the audio store's open (with a
// marker document registered, as a session opens a file), reads every frame
// through the store and builds the peak data over it.
//
// Promises checked: a refused file leaves the store as it was or empty,
// never half set; an opened file has one or two channels and no more frames
// than its bytes can hold; the store reads what libsndfile reads of the
// same file, bit for bit, in every chunking; every peak block is the
// largest and smallest sample of its frames.
#include "Audio/FileManager.h"
#include "Audio/PeakPyramid.h"
#include "Audio/SoundFile.h"
#include "FuzzSupport.h"
#include "Markers/FileMarker.h"
#include "Settings/Profile.h"
#include <QFile>
#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using FuzzSupport::finding;

namespace {

FuzzSupport::DeviceFormat deviceFormat;
QString baselinePath;
constexpr int32_t baselineFrames = 300;
std::vector<float> baselineSamples;

std::vector<float> readAll(FileManager& store, bool singleChannel, int32_t chunk)
{
    const int32_t frames = store.getNumFrames();
    const int32_t channels = singleChannel ? 1 : store.getNumChannels();
    std::vector<float> out(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int32_t at = 0; at < frames; at += chunk)
        store.readFloatFrames(out.data() + static_cast<size_t>(at) * static_cast<size_t>(channels), at,
                              std::min(chunk, frames - at), singleChannel, false);
    return out;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// The file's first frames (at most frames) as libsndfile reads them
// straight after opening; false when a seek to the start and the same read
// give other samples, or the channel count is not the store's.
bool readsAlike(const QString& path, int32_t channels, int32_t frames, std::vector<float>& samples)
{
    SoundFile library;
    if (!library.open(path, SFM_READ) || library.info.channels != channels)
        return false;
    const sf_count_t wanted = std::min<sf_count_t>(library.info.frames, frames);
    samples.assign(static_cast<size_t>(std::max<sf_count_t>(wanted, 0)) * static_cast<size_t>(channels), 0.0f);
    const sf_count_t got = library.readf_float(samples.data(), wanted);
    std::vector<float> again(samples.size(), 0.0f);
    if (sf_seek(library.handle, 0, SEEK_SET) != 0 || library.readf_float(again.data(), wanted) != got)
        return false;
    samples.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)) * static_cast<size_t>(channels));
    again.resize(samples.size());
    return sameBits(samples, again);
}

void checkRefusal(FileManager& store)
{
    if (!store.hasLoadedFile()) {
        if (store.getNumFrames() != 0)
            finding("a refused file left frames in an empty store");
        return;
    }
    if (store.getNumFrames() != baselineFrames || store.getNumChannels() != 2)
        finding("a refused file changed the open document's format");
    if (!sameBits(readAll(store, false, 4096), baselineSamples))
        finding("a refused file changed the open document's audio");
}

void checkOpened(FileManager& store, const QString& path, size_t size)
{
    const int32_t frames = store.getNumFrames();
    const int32_t channels = store.getNumChannels();
    if (frames < 0 || channels < 1 || channels > 2)
        finding("an opened file with a frame count or channel count the store cannot hold");
    SoundFile* loaded = store.getLoadedSoundFile();
    if (!loaded)
        finding("an opened file without a sound file");
    const int sampleBytes = FuzzSupport::sampleBytes(loaded->info.format);
    if (sampleBytes > 0 && static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels) * sampleBytes > size)
        finding("more frames than the file's bytes can hold");

    // Every frame, whatever the audio.
    const std::vector<float> whole = readAll(store, false, 4096);
    const std::vector<float> single = readAll(store, true, 1000);
    PeakPyramid pyramid(&store);
    if (!pyramid.build(nullptr))
        finding("building the peak data failed without a cancel");
    for (int k = 0; k < PeakPyramid::levelCount; ++k)
        if (pyramid.getLevel(k).maxima.size() != static_cast<size_t>(frames) / pyramid.getBlockSize(k))
            finding("a peak level without one block per complete block");

    // The samples have one right answer only where every frame has a fixed
    // place in the file and the library reads it the same after a seek as
    // straight after opening (some damaged headers, an AU data offset
    // inside the header for one, make it start elsewhere).
    std::vector<float> expected;
    if (sampleBytes == 0 || !readsAlike(path, channels, frames, expected))
        return;
    // The store reads through its own decoder and cache: the library's bits,
    // in any chunks.
    const size_t compared = std::min(expected.size(), whole.size());
    if (compared > 0 && std::memcmp(expected.data(), whole.data(), compared * sizeof(float)) != 0)
        finding("the store reads other samples than libsndfile");
    if (!sameBits(readAll(store, false, 333), whole))
        finding("reads in other chunks give other samples");
    // Peaks: every complete block of 256 frames of the selected channel.
    const PeakPyramid::Level& level = pyramid.getLevel(0);
    for (size_t b = 0; b < level.maxima.size(); ++b) {
        float hi = -FLT_MAX;
        float lo = FLT_MAX;
        for (size_t i = b * 256; i < (b + 1) * 256; ++i) {
            const float x = single[i];
            hi = x > hi ? x : hi;
            lo = x < lo ? x : lo;
        }
        if (!(level.maxima[b] == hi) || !(level.minima[b] == lo))
            finding("a peak block is not the largest and smallest sample of its frames");
    }
    (void)pyramid.getMaxAmplitude();
    (void)pyramid.getMaxAbsAmplitude(FrameRange(0, frames));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startTarget("SoundFileOpenFuzz");
    // The document that is open when the fuzzed file is opened.
    baselinePath = FuzzSupport::tempPath(QStringLiteral("baseline.wav"));
    SoundFile file;
    file.info.samplerate = 8000;
    file.info.channels = 2;
    file.info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::vector<short> samples(baselineFrames * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(i * 997);
    if (!file.open(baselinePath, SFM_WRITE) || file.writef_short(samples.data(), baselineFrames) != baselineFrames)
        finding("cannot write the baseline file");
    file.close(true);
    FileManager store(&deviceFormat, nullptr);
    if (!store.openFile(baselinePath, false, nullptr, nullptr, nullptr))
        finding("cannot open the baseline file");
    baselineSamples = readAll(store, false, 4096);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FileManager store(&deviceFormat, nullptr);
    if (!store.openFile(baselinePath, false, nullptr, nullptr, nullptr))
        finding("cannot open the baseline file");

    const QString path = FuzzSupport::writeInput(QStringLiteral("input.wav"), data, size);
    FileMarkerData markers;
    FileMarkerDBXMLContent header(&markers);
    Profile document;
    document.registerRecord(&markers);
    if (!store.openFile(path, false, nullptr, nullptr, &document)) {
        checkRefusal(store);
    } else {
        checkOpened(store, path, size);
        markers.clampRanges(store.getNumFrames());
    }
    store.closeAll();
    QFile::remove(path);
    return 0;
}
