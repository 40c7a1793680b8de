// The transform commands over a real store, its peak data and a real undo
// history: what each renders, that undo is exact, progress and cancelling,
// and what happens to the command's own source.
#include "Audio/FileManagerTestSupport.h"
#include "Audio/PeakPyramid.h"
#include "Commands/AudioTransformCommands.h"
#include "Audio/Command.h"
#include "Analysis/FadeRampTable.h"
#include "Sessions/FileSessionImplementation.h"
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <thread>

using namespace FileManagerTestSupport;
using namespace FileManagerCommands;
using AudioTestSupport::RecordingSink;

namespace {

// Checks commands that rewrite a frame range of the time line: normalizing, fading, silencing and
// spectral filtering. The usual path is to write a sound file, open it in the store, build the
// peaks and push a command built on the session through the history; the resulting samples are
// then compared with values worked out separately, and often undone and redone. Store, peaks,
// session and history are shared through the fixture, so a file must be open before a command is
// built on its frames. Samples are read as floats, or as integers where float would hide changed
// low bits.
constexpr int transformRate = 44100;

// A store with its peaks and a session, and the history that owns the
// commands (the store clears it when it goes).
class TransformFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The command descriptions are formatted from these entries, so DescriptionsAndLogTexts
        // depends on both the indices and the wording.
        strings.texts[25] = QStringLiteral("Silence %s - %s");
        strings.texts[26] = QStringLiteral("Normalize %s - %s");
        strings.texts[27] = QStringLiteral("Apply spectral filter %s - %s");
        strings.texts[28] = QStringLiteral("Fade in %s - %s");
        strings.texts[29] = QStringLiteral("Fade out %s - %s");
        // The store comes first because the peaks and the session are both built on its raw
        // pointer.
        store = std::make_unique<FileManager>(&devices, &history);
        store->createTempFolder(dir.path() + QStringLiteral("/base/"));
        peaks = std::make_unique<PeakPyramid>(store.get());
        session = std::make_unique<FileSessionImplementation>(store.get(), &counters);
        // This is a plain pointer; the fixture keeps ownership of the peaks.
        session->peakData = peaks.get();
    }
    void TearDown() override
    {
        // The store has to go before the session: its destruction clears the history, and the
        // commands in there were built with a pointer to this session. Default member destruction
        // would run the other way round, session first.
        store.reset();
        session.reset();
    }

    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // Samples are interleaved, channel by channel within each frame. The helper returns void
    // because the ASSERT macros need that, and a failed ASSERT leaves just this helper, not the
    // calling test.
    void open(const QString& name, int format, int channels, const std::vector<float>& samples)
    {
        ASSERT_TRUE(AudioTestSupport::writeSoundFile(path(name), format, channels, transformRate, samples));
        openWritten(name);
    }
    void openWritten(const QString& name)
    {
        ASSERT_TRUE(store->openFile(path(name), false, nullptr, nullptr, nullptr));
        // The peaks are built from the file just opened, so this has to follow openFile; tests
        // that ask for a range's peak depend on it.
        ASSERT_TRUE(peaks->build(nullptr));
        // Matches the rate of the written files, so that frame 44100 reads as 1.000 seconds in the
        // descriptions.
        session->setSamplingRate(transformRate);
    }

    // Returns interleaved floats. A float has 24 significant bits, so tests on 32-bit files
    // compare timeLineInts instead.
    std::vector<float> timeLine() { return readStore(*store, 0, store->getNumFrames(), store->getNumChannels()); }

    // The time line in the sources' own integer form, read through the
    // segments from the store's handles: exact for 32-bit files.
    std::vector<int> timeLineInts()
    {
        const SegmentList& list = store->getSegmentTable()->mainList;
        const int channels = store->getNumChannels();
        std::vector<int> out;
        for (size_t i = 0; i < list.entries.size(); ++i) {
            const SegmentEntry& entry = list.entries[i];
            // An entry covers the time line from its start up to, but not including, entryEnd, so
            // the difference is its length in frames.
            const int32_t count = list.entryEnd(i) - entry.start;
            SoundFile* file = store->getSourceSoundFile(entry.sourceId);
            // Filled with an unlikely value, so that a read that came up short would not leave
            // zeros that pass for silence.
            std::vector<int> block(static_cast<size_t>(count) * channels, INT_MIN + 1);
            // Adding delta turns a time line frame into a frame of the source file: with delta
            // -200, time line frame 200 is source frame 0. SFM_READ in the whence argument moves
            // just the read position of a handle that may also be open for writing.
            EXPECT_GE(sf_seek(file->handle, entry.start + entry.delta, SEEK_SET | SFM_READ), 0);
            EXPECT_EQ(sf_readf_int(file->handle, block.data(), count), count);
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }

    ThreadLocaleScope cLocale;
    PrintfStringTable strings;
    LogCapture log;
    QTemporaryDir dir;
    DeviceOptionsManager devices;
    FileMarkerIdCounters counters;
    // Declared ahead of the store, so the address given to the store stays valid until after the
    // store is gone.
    CommandHistory history{20};
    std::unique_ptr<FileManager> store;
    std::unique_ptr<PeakPyramid> peaks;
    std::unique_ptr<FileSessionImplementation> session;
};

// Samples k / 32768 whose largest magnitude is exactly 0.5.
std::vector<float> halfPeakSignal(int32_t frames, int channels, uint32_t seed)
{
    std::vector<float> samples = AudioTestSupport::makeSignal(frames, channels, seed);
    // Halves each sample and puts it on the 16-bit grid: 0.9 becomes 14746 / 32768, about 0.45.
    // Such values survive a 16-bit file unchanged and can be doubled in float without rounding.
    for (float& s : samples)
        s = std::round(s * 16384.0f) / 32768.0f;  // k / 32768 within +-0.45
    // The peak is negative on purpose of the doubling test: -0.5 becomes -1.0, which 16-bit
    // samples can hold, while +1.0 lies one step above their maximum of 32767. It also shows that
    // the peak is taken as a magnitude. With 40000 frames it falls in frame 13333 for one or two
    // channels, inside the normalized range.
    samples[samples.size() / 3] = -0.5f;
    return samples;
}

// Takes its input by value and returns the changed copy. The bounds are sample indices, not
// frames, so callers multiply by the channel count: frames [1000, 39000) in stereo are samples
// [2000, 78000).
std::vector<float> scaled(std::vector<float> samples, size_t first, size_t end, float factor)
{
    for (size_t i = first; i < end; ++i)
        samples[i] *= factor;
    return samples;
}

// Measures how strongly one frequency is present by correlating the samples with a complex
// exponential at that frequency. The result is scaled so that a sine of amplitude 0.4 gives about
// 0.4. The count must be at least 2, since the window divides by count - 1.
double transformAmplitudeAt(const std::vector<float>& x, double frequency, size_t first, size_t count)
{
    std::complex<double> sum = 0.0;
    double weights = 0.0;
    for (size_t n = 0; n < count; ++n) {
        // A Hann window fades the measured stretch at both ends. 440 Hz makes about 199.5 cycles
        // in 20000 frames, and without the window such a partial cycle would leak into the reading
        // of the other tone.
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * n / (count - 1));
        const size_t t = first + n;
        sum += w * static_cast<double>(x[t]) *
               std::exp(std::complex<double>(0.0, -2.0 * M_PI * frequency * static_cast<double>(t) / transformRate));
        weights += w;
    }
    // A real sine splits its amplitude equally between the positive and the negative frequency,
    // hence the factor 2; dividing by the summed weights cancels the window's own gain.
    return 2.0 * std::abs(sum) / weights;
}

// One tone lies inside the 300 to 600 Hz band used by the filter tests and one well outside it.
// Their sum stays within 0.8, so nothing clips.
std::vector<float> twoTones(int32_t frames)
{
    std::vector<float> out(static_cast<size_t>(frames));
    for (int32_t n = 0; n < frames; ++n)
        out[static_cast<size_t>(n)] = static_cast<float>(0.4 * std::sin(2.0 * M_PI * 440.0 * n / transformRate) +
                                                         0.4 * std::sin(2.0 * M_PI * 3000.0 * n / transformRate));
    return out;
}

// 32-bit samples that float cannot hold: odd low bits and both extremes.
bool writeInt32File(const QString& file, int channels, int32_t frames, std::vector<int>& samples)
{
    std::mt19937 generator(99);
    std::uniform_int_distribution<int> value(INT_MIN, INT_MAX);
    samples.resize(static_cast<size_t>(frames) * channels);
    // Setting the lowest bit makes large values need more than 24 bits: 16777217 would come back
    // from a float as 16777216. The extremes are stored afterwards, because INT_MIN is even; this
    // needs room for at least two samples.
    for (int& s : samples)
        s = value(generator) | 1;
    samples[0] = INT_MAX;
    samples[1] = INT_MIN;
    SF_INFO info = {};
    info.samplerate = transformRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_32;
    SNDFILE* handle = sf_open(QFile::encodeName(file).constData(), SFM_WRITE, &info);
    if (!handle)
        return false;
    const bool written = sf_writef_int(handle, samples.data(), frames) == frames;
    // The close is evaluated first, so the handle is released even when the write came up short.
    return sf_close(handle) == 0 && written;
}

// Asks, while rendering reports progress, whether an analysis thread could
// take the store mutex now.
class LockProbe : public RecordingSink
{
public:
    explicit LockProbe(QRecursiveMutex* mutex) : mutex(mutex) {}
    bool reportProgress(double percent) override
    {
        // The attempt has to come from another thread: the mutex is recursive, so the thread that
        // holds it could lock it again and the probe would prove nothing.
        std::thread reader([this] {
            if (mutex->tryLock()) {
                ++lockedByOthers;
                mutex->unlock();
            }
        });
        // Joining before returning lets the counter be a plain int, as no two threads touch it at
        // the same time.
        reader.join();
        // The base class still records the percentage and decides about cancelling.
        return RecordingSink::reportProgress(percent);
    }

    QRecursiveMutex* mutex;
    int lockedByOthers = 0;
};

}  // namespace

// Each format runs the full cycle of execute, undo and redo. The gain is 1.0 / 0.5 = 2, a power of
// two, so the float comparisons can demand equality instead of a tolerance.
TEST_F(TransformFixture, NormalizeOfAHalfPeakRangeToZeroDbDoublesItAndUndoRestoresIt)
{
    struct Case
    {
        const char* name;
        int format;
        int channels;
    };
    const Case cases[] = {
        {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},
        {"pcm32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(QString::fromLatin1(c.name), c.format, c.channels, halfPeakSignal(40000, c.channels, 5));
        const std::vector<float> original = timeLine();
        // The range leaves 1000 frames free at either end, so a gain applied too widely would show
        // in the comparison of the whole time line.
        const FrameRange range(1000, 39000);
        const float peak = peaks->getMaxAbsAmplitude(range);
        ASSERT_EQ(peak, 0.5f);
        const float target = AudioFileNormalizeCommand::levelFromDb(0.0);
        ASSERT_EQ(target, 1.0f);
        ASSERT_TRUE(AudioFileNormalizeCommand::isNeeded(peak, target));

        ASSERT_TRUE(history.execute(new AudioFileNormalizeCommand(session.get(), range.start, range.end, peak, target),
                                    false));
        const std::vector<float> doubled = scaled(original, static_cast<size_t>(range.start) * c.channels,
                                                  static_cast<size_t>(range.end) * c.channels, 2.0f);
        EXPECT_EQ(timeLine(), doubled);
        EXPECT_EQ(peaks->getMaxAbsAmplitude(range), 1.0f);  // the peaks follow
        ASSERT_TRUE(history.undo());
        EXPECT_EQ(timeLine(), original);
        EXPECT_EQ(peaks->getMaxAbsAmplitude(range), 0.5f);
        ASSERT_TRUE(history.redo());
        EXPECT_EQ(timeLine(), doubled);
        // Drops this case's commands before the next pass opens another file in the same store.
        history.clear();
    }
}

TEST_F(TransformFixture, NormalizeIsOnlyBuiltAndRunWhenItChangesSomething)
{
    struct Case
    {
        float peak;
        float target;
        bool needed;
    };
    // The two close pairs bracket the tolerance: a difference of 0.00005 counts as no change, one
    // of 0.0002 does. A zero or NaN peak gives no usable gain and is refused, while lowering the
    // level, as in 1.0 to 0.25, counts as a change.
    const Case cases[] = {
        {0.5f, 1.0f, true},  {0.5f, 0.5f, false},     {0.0f, 1.0f, false},
        {0.5f, 0.50005f, false}, {0.5f, 0.5002f, true}, {NAN, 1.0f, false},
        {1.0f, 0.25f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioFileNormalizeCommand::isNeeded(c.peak, c.target), c.needed) << c.peak << " -> " << c.target;
    // -6 dB is 10 to the power of -6 / 20, about 0.501187.
    EXPECT_NEAR(AudioFileNormalizeCommand::levelFromDb(-6.0), 0.501187, 1e-6);

    // A silent range pushed anyway is dropped instead of scaling by infinity.
    open(QStringLiteral("silent.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, std::vector<float>(5000, 0.0f));
    const SegmentList before = store->getSegmentTable()->mainList;
    EXPECT_FALSE(history.execute(new AudioFileNormalizeCommand(session.get(), 0, 5000, 0.0f, 1.0f), false));
    // A command whose execution fails is not kept, so there is nothing to undo.
    EXPECT_EQ(history.getCount(), 0);
    EXPECT_EQ(store->getSegmentTable()->mainList, before);
    EXPECT_EQ(timeLine(), std::vector<float>(5000, 0.0f));
}

TEST_F(TransformFixture, FadesFollowTheRampAtBothEndsAndAcrossBlocks)
{
    struct Case
    {
        bool fadeIn;
        FrameRange range;
    };
    // 1000 frames inside one block; 40000 frames over three blocks.
    const Case cases[] = {
        {true, FrameRange(1000, 2000)},
        {false, FrameRange(1000, 2000)},
        {true, FrameRange(3000, 43000)},
        {false, FrameRange(3000, 43000)},
    };
    const int channels = 2;
    // On a constant signal the output is the ramp itself times 0.5, so each frame shows its gain
    // directly.
    const std::vector<float> original(50000 * channels, 0.5f);
    open(QStringLiteral("constant.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, original);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fadeIn ? "fade in " : "fade out ") << c.range.toString().toStdString());
        ASSERT_TRUE(history.execute(
            new AudioFileFadeInOutCommand(session.get(), c.range.start, c.range.end, c.fadeIn), false));
        const std::vector<float> faded = timeLine();
        const int32_t length = c.range.length();
        for (int32_t frame = 0; frame < 50000; ++frame) {
            float expected = 0.5f;
            if (frame >= c.range.start && frame < c.range.end) {
                const int64_t k = frame - c.range.start;
                // Both fades use one raised cosine over 2 * length points: the fade out takes the
                // first half, the fade in the second. For 1000 frames the fade out starts at index
                // 0 with gain 1 and ends at 999 / 1999 with about 6e-7; the fade in starts at 1000
                // / 1999 with that same small gain and ends at 1999 / 1999 with 1. The quiet end
                // is therefore not exactly zero.
                const double gain = 0.5 + 0.5 * std::cos(2.0 * M_PI * static_cast<double>(c.fadeIn ? length + k : k) /
                                                         (2.0 * length - 1.0));
                expected = 0.5f * static_cast<float>(gain);
            }
            for (int ch = 0; ch < channels; ++ch)
                ASSERT_NEAR(faded[static_cast<size_t>(frame) * channels + ch], expected, 1e-7f) << "frame " << frame;
        }
        // The ends: a fade in starts almost silent and ends at full level.
        const size_t first = static_cast<size_t>(c.range.start) * channels;
        const size_t last = static_cast<size_t>(c.range.end - 1) * channels;
        if (c.fadeIn) {
            // Index length is the first point of the second half, where the fade in begins. The
            // ends are compared exactly, unlike the frames between them.
            EXPECT_EQ(faded[first], 0.5f * FadeRampTable::rampValue(length, length));
            EXPECT_LT(faded[first], 1e-5f);
            EXPECT_EQ(faded[last], 0.5f);
        } else {
            EXPECT_EQ(faded[first], 0.5f);
            EXPECT_EQ(faded[last], 0.5f * FadeRampTable::rampValue(length - 1, length));
        }
        ASSERT_TRUE(history.undo());
        EXPECT_EQ(timeLine(), original);
    }
}

// Integer samples are compared, so that a trip through float during undo would be noticed in the
// 32-bit files.
TEST_F(TransformFixture, ReplaceWithSilenceThenUndoIsBitExact)
{
    struct Case
    {
        const char* name;
        int channels;
        bool int32;
    };
    const Case cases[] = {{"pcm16.wav", 2, false}, {"pcm32.wav", 2, true}, {"pcm32mono.wav", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t frames = 30000;
        if (c.int32) {
            std::vector<int> written;
            ASSERT_TRUE(writeInt32File(path(QString::fromLatin1(c.name)), c.channels, frames, written));
            openWritten(QString::fromLatin1(c.name));
        } else {
            open(QString::fromLatin1(c.name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.channels,
                 AudioTestSupport::makeSignal(frames, c.channels, 8));
        }
        const std::vector<int> before = timeLineInts();
        // Makes sure the baseline is the file's real content before anything is changed.
        ASSERT_EQ(before, readInts(path(QString::fromLatin1(c.name))));
        const FrameRange range(0, 20000);  // from the first frame, over more than one block
        ASSERT_TRUE(history.execute(new AudioFileReplaceWithSilenceCommand(session.get(), range.start, range.end),
                                    false));
        const std::vector<int> silenced = timeLineInts();
        // Converts the end frame to a sample index: 20000 frames in stereo split at sample 40000.
        const size_t split = static_cast<size_t>(range.end) * c.channels;
        EXPECT_EQ(std::vector<int>(silenced.begin(), silenced.begin() + static_cast<long>(split)),
                  std::vector<int>(split, 0));
        EXPECT_EQ(std::vector<int>(silenced.begin() + static_cast<long>(split), silenced.end()),
                  std::vector<int>(before.begin() + static_cast<long>(split), before.end()));
        EXPECT_EQ(peaks->getMaxAbsAmplitude(range), 0.0f);
        ASSERT_TRUE(history.undo());
        EXPECT_EQ(timeLineInts(), before);
        // Going round a second time shows that redo and undo can be repeated without the audio
        // drifting.
        ASSERT_TRUE(history.redo());
        EXPECT_EQ(timeLineInts(), silenced);
        ASSERT_TRUE(history.undo());
        EXPECT_EQ(timeLineInts(), before);
        history.clear();
    }
}

TEST_F(TransformFixture, SpectralFilterUsesACopyOfTheSessionsBands)
{
    struct Case
    {
        bool inclusive;
        std::vector<FrequencyFilter> bands;
        bool lowPasses;
        bool highPasses;
    };
    const std::vector<Case> cases = {
        {true, {FrequencyFilter(300.0f, 600.0f)}, true, false},
        {false, {FrequencyFilter(300.0f, 600.0f)}, false, true},
        // A disabled band counts as none: everything passes.
        {true, {FrequencyFilter(300.0f, 600.0f, 1.0f, false)}, true, true},
    };
    const int32_t frames = 40000;
    const std::vector<float> original = twoTones(frames);
    open(QStringLiteral("tones.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, original);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "inclusive " << c.inclusive << " enabled " << c.bands[0].enabled);
        // The bands must be in the session before the command is built, since its constructor is
        // where they are copied.
        session->sliderData.frequencyFilter.bands = c.bands;
        session->sliderData.frequencyFilter.inclusive = c.inclusive;
        auto* command = new AudioFileSpectralFilterCommand(session.get(), 0, frames);
        // Later edits of the session's filter do not reach the command.
        session->sliderData.frequencyFilter.bands.clear();
        session->sliderData.frequencyFilter.inclusive = !c.inclusive;
        ASSERT_TRUE(history.execute(command, false));
        const std::vector<float> filtered = timeLine();
        // Frames 10000 to 30000 keep clear of both ends of the file, where the tones start and
        // stop abruptly.
        const double low = transformAmplitudeAt(filtered, 440.0, 10000, 20000);
        const double high = transformAmplitudeAt(filtered, 3000.0, 10000, 20000);
        // A blocked tone may keep at most 0.0004 of its 0.4, a thousandth or -60 dB; a passed tone
        // may be off by 0.01.
        EXPECT_NEAR(low, c.lowPasses ? 0.4 : 0.0, c.lowPasses ? 0.01 : 0.4e-3);
        EXPECT_NEAR(high, c.highPasses ? 0.4 : 0.0, c.highPasses ? 0.01 : 0.4e-3);
        if (c.lowPasses && c.highPasses) {
            // With no enabled band the samples must be identical, not merely close.
            EXPECT_EQ(filtered, original);
        }
        ASSERT_TRUE(history.undo());
        EXPECT_EQ(timeLine(), original);
    }
}

TEST_F(TransformFixture, SpectralFilterChangesBothChannelsWhateverTheViewShows)
{
    const int32_t frames = 40000;
    const std::vector<float> mono = twoTones(frames);
    std::vector<float> stereo(2 * static_cast<size_t>(frames));
    for (size_t n = 0; n < mono.size(); ++n) {
        stereo[2 * n] = mono[n];
        // The second channel has half the level so that mixing or swapping would show: an average
        // of both would read 0.3 in each instead of 0.4 and 0.2.
        stereo[2 * n + 1] = 0.5f * mono[n];
    }
    open(QStringLiteral("stereo.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, stereo);
    // Both channels, one channel, and the channels merged in the view.
    for (const int32_t shown : {1, 2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << "channel format " << shown);
        store->setChannelSelection(shown);
        session->sliderData.frequencyFilter.bands = {FrequencyFilter(300.0f, 600.0f)};
        // Not inclusive means the band is removed: 440 Hz has to vanish and 3000 Hz has to stay.
        session->sliderData.frequencyFilter.inclusive = false;
        ASSERT_TRUE(history.execute(new AudioFileSpectralFilterCommand(session.get(), 0, frames), false));
        const std::vector<float> filtered = timeLine();
        ASSERT_EQ(filtered.size(), stereo.size());
        for (const int channel : {0, 1}) {
            std::vector<float> one(static_cast<size_t>(frames));
            for (size_t n = 0; n < one.size(); ++n)
                one[n] = filtered[2 * n + static_cast<size_t>(channel)];
            const double level = channel == 0 ? 0.4 : 0.2;
            EXPECT_NEAR(transformAmplitudeAt(one, 440.0, 10000, 20000), 0.0, 0.4e-3) << "channel " << channel;
            EXPECT_NEAR(transformAmplitudeAt(one, 3000.0, 10000, 20000), level, 0.01) << "channel " << channel;
        }
        ASSERT_TRUE(history.undo());
        EXPECT_EQ(timeLine(), stereo);
    }
}

// With no bands the filter has to act as a plain copy, and the samples are chosen so that a copy
// made through float would change them.
TEST_F(TransformFixture, SpectralFilterWithoutBandsCopies32BitAudioExactly)
{
    std::vector<int> written;
    ASSERT_TRUE(writeInt32File(path(QStringLiteral("int32.wav")), 2, 25000, written));
    openWritten(QStringLiteral("int32.wav"));
    // The range starts inside one segment and ends inside another.
    ASSERT_TRUE(history.execute(new AudioFileReplaceWithSilenceCommand(session.get(), 10000, 12000), false));
    const std::vector<int> before = timeLineInts();
    session->sliderData.frequencyFilter.bands.clear();
    // The silence has split the time line at 10000 and 12000, so this range reads the end of the
    // first segment, all of the silent one and the start of the third.
    auto* command = new AudioFileSpectralFilterCommand(session.get(), 5000, 20000);
    ASSERT_TRUE(history.execute(command, false));
    const SegmentList& list = store->getSegmentTable()->mainList;
    // Proves that the range now plays from the command's own source. Without this check the
    // equality below would also hold if the command had done nothing.
    ASSERT_EQ(list.entries[static_cast<size_t>(list.findEntry(5000))].sourceId, command->sourceId);
    EXPECT_EQ(timeLineInts(), before);
}

TEST_F(TransformFixture, ProgressIsReportedAndCancellingDropsTheCommand)
{
    const std::vector<float> original = AudioTestSupport::makeSignal(60000, 1, 4);
    open(QStringLiteral("long.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, original);
    const SegmentList before = store->getSegmentTable()->mainList;

    LockProbe sink(store->getMutex());
    auto* fade = new AudioFileFadeInOutCommand(session.get(), 0, 60000, false);
    fade->setProgressListener(&sink);
    ASSERT_TRUE(history.execute(fade, false));
    // Rendering runs under the store mutex: readers wait for it.
    EXPECT_EQ(sink.lockedByOthers, 0);
    // Four blocks of at most 16384 frames.
    ASSERT_EQ(sink.progress.size(), 4u);
    // 60000 frames make three full blocks and one of 10848. The first report comes after 16384
    // frames, about 27.3 percent, so progress counts finished frames.
    EXPECT_NEAR(sink.progress[0], 16384 * 100.0 / 60000, 1e-9);
    EXPECT_DOUBLE_EQ(sink.progress.back(), 100.0);
    ASSERT_TRUE(history.undo());
    history.clear();
    EXPECT_EQ(store->getSegmentTable()->mainList, before);

    struct Case
    {
        const char* name;
        // Builds a fresh command per case, because a cancelled one is gone after execute.
        std::function<AudioFileTransformCommand*()> make;
    };
    const Case cases[] = {
        {"fade", [&] { return new AudioFileFadeInOutCommand(session.get(), 0, 60000, true); }},
        {"normalize", [&] { return new AudioFileNormalizeCommand(session.get(), 0, 60000, 0.9f, 0.5f); }},
        {"silence", [&] { return new AudioFileReplaceWithSilenceCommand(session.get(), 0, 60000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink cancelling;
        // Cancelling at the second report means at least one block has already been rendered and
        // has to be cleaned up.
        cancelling.cancelAtCall = 2;
        AudioFileTransformCommand* command = c.make();
        // Read before execute, as the cancelled command must not be touched afterwards.
        const int32_t ownSource = command->sourceId;
        command->setProgressListener(&cancelling);
        EXPECT_FALSE(history.execute(command, false));
        EXPECT_EQ(history.getCount(), 0);
        EXPECT_EQ(store->getSegmentTable()->mainList, before);
        EXPECT_EQ(timeLine(), original);
        // The frames rendered so far are released with the command.
        EXPECT_EQ(store->getSourceLength(ownSource), 0);
    }
}

TEST_F(TransformFixture, RedoAfterCompactionBringsOtherListsBackToTheRenderedFrames)
{
    const std::vector<float> original = AudioTestSupport::makeSignal(5000, 1, 6);
    open(QStringLiteral("short.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, original);
    SegmentTable* table = store->getSegmentTable();

    // The gain is 0.45 / 0.9 = 0.5, which the last check on frame 250 relies on.
    ASSERT_TRUE(history.execute(new AudioFileNormalizeCommand(session.get(), 0, 1000, 0.9f, 0.45f), false));
    auto* transform = static_cast<AudioFileTransformCommand*>(history.getCommand(0));
    const int32_t own = transform->sourceId;
    // A list outside the history (like the session's copy buffer) keeps
    // frames [200, 300) of the rendered source.
    SegmentList kept;
    table->mainList.copyRange(FrameRange(200, 300), kept);
    ASSERT_EQ(kept.entries.size(), 1u);
    ASSERT_EQ(kept.entries[0].sourceId, own);
    // Entering the list in the table makes its segments count as references when the source is
    // compacted.
    table->commandLists[9999] = kept;

    // Undone, the transform's source is referenced only by that list:
    // compaction keeps just those 100 frames.
    ASSERT_TRUE(history.undo());
    table->compactSource(own);
    ASSERT_EQ(store->getSourceLength(own), 100);
    // The 100 kept frames moved to the front of the source, so time line frame 200 now maps to 200
    // - 200 = 0.
    ASSERT_EQ(table->commandLists[9999].entries[0].delta, -200);

    // The redo renders all 1000 frames again; the kept list follows them,
    // even though its renderer was asked to cancel: stopping would have
    // left the kept list reading silence.
    RecordingSink cancelling;
    cancelling.cancelAtCall = 1;
    transform->setProgressListener(&cancelling);
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(store->getSourceLength(own), 1000);
    const SegmentList& follow = table->commandLists[9999];
    ASSERT_EQ(follow.entries.size(), 1u);
    // With all 1000 frames back, time line and source positions agree again, and the delta returns
    // to 0.
    EXPECT_EQ(follow.entries[0].delta, 0);
    const std::vector<float> line = timeLine();
    std::vector<float> rendered(100);
    SoundFile* file = store->getSourceSoundFile(own);
    ASSERT_GE(sf_seek(file->handle, 200 + follow.entries[0].delta, SEEK_SET | SFM_READ), 0);
    ASSERT_EQ(sf_readf_float(file->handle, rendered.data(), 100), 100);
    // Reads the source through the kept list's delta and compares it with the time line, so a list
    // pointing at the wrong frames would fail even if its numbers looked plausible.
    EXPECT_EQ(rendered, std::vector<float>(line.begin() + 200, line.begin() + 300));
    EXPECT_FLOAT_EQ(line[250], original[250] * 0.5f);
    // The test put this entry in by hand, outside any command, so it also removes it.
    table->commandLists.erase(9999);
}

TEST_F(TransformFixture, ADroppedUndoneTransformReleasesItsSource)
{
    open(QStringLiteral("drop.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, AudioTestSupport::makeSignal(8000, 1, 2));
    ASSERT_TRUE(history.execute(new AudioFileFadeInOutCommand(session.get(), 0, 8000, true), false));
    // The id is saved while the command exists; the source is still looked up by it after the
    // command is dropped.
    const int32_t own = static_cast<AudioFileTransformCommand*>(history.getCommand(0))->sourceId;
    ASSERT_EQ(store->getSourceLength(own), 8000);
    ASSERT_TRUE(history.undo());
    // A new command discards the undone fade.
    ASSERT_TRUE(history.execute(new AudioFileReplaceWithSilenceCommand(session.get(), 0, 100), false));
    EXPECT_EQ(history.getCount(), 1);
    EXPECT_EQ(store->getSourceLength(own), 0);
}

TEST_F(TransformFixture, DescriptionsAndLogTexts)
{
    open(QStringLiteral("texts.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, AudioTestSupport::makeSignal(100000, 1, 1));
    struct Case
    {
        std::function<Command*()> make;
        const char* logLine;
        const char* description;
    };
    // Times are frames divided by 44100, so 22050 reads 0.500. The double blanks come from the
    // number being padded on the left, next to the blank in the text. The log line adds the class
    // name and the raw frame range.
    const Case cases[] = {
        {[&] { return new AudioFileReplaceWithSilenceCommand(session.get(), 44100, 88200); },
         "Executing command: AudioFileReplaceWithSilenceCommand Silence  1.000 -  2.000 [44100,88200]",
         "Silence  1.000 -  2.000"},
        {[&] { return new AudioFileNormalizeCommand(session.get(), 0, 44100, 0.9f, 1.0f); },
         "Executing command: AudioFileNormalizeCommand Normalize  0.000 -  1.000 [0,44100]", "Normalize  0.000 -  1.000"},
        {[&] { return new AudioFileSpectralFilterCommand(session.get(), 0, 22050); },
         "Executing command: AudioFileSpectralFilterCommand Apply spectral filter  0.000 -  0.500 [0,22050]",
         "Apply spectral filter  0.000 -  0.500"},
        {[&] { return new AudioFileFadeInOutCommand(session.get(), 0, 44100, true); },
         "Executing command: AudioFileFadeInOutCommand Fade in  0.000 -  1.000 [0,44100]", "Fade in  0.000 -  1.000"},
        {[&] { return new AudioFileFadeInOutCommand(session.get(), 0, 44100, false); },
         "Executing command: AudioFileFadeInOutCommand Fade out  0.000 -  1.000 [0,44100]", "Fade out  0.000 -  1.000"},
    };
    for (const Case& c : cases) {
        Command* command = c.make();
        // The description is already complete before the command runs.
        EXPECT_EQ(command->getDescription(), QString::fromLatin1(c.description));
        ASSERT_TRUE(history.execute(command, false));
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.logLine))) << c.logLine;
    }
}

// The levels 0.5 and 1.0 would call for a real change, so the refusal comes from the missing
// store. Building the command is still allowed; it just gets -1 as its source id.
TEST_F(TransformFixture, WithoutAStoreNothingHappens)
{
    FileSessionImplementation bare(nullptr, &counters);
    auto* command = new AudioFileNormalizeCommand(&bare, 0, 100, 0.5f, 1.0f);
    EXPECT_EQ(command->sourceId, -1);
    EXPECT_FALSE(history.execute(command, false));
    EXPECT_EQ(history.getCount(), 0);
}
