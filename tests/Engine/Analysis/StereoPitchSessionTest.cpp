// The pitch line and the spectrogram of a file as a session window computes
// them, for a mono file and for stereo files carrying the same voice.
#include "Analysis/FreqViewModelInput.h"
#include "Analysis/PitchFilter.h"
#include "Analysis/SpectrogramModel.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionViewData.h"
#include "Audio/FileManager.h"
#include "Support/AudioTestSupport.h"
#include "Support/EngineTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int voiceRate = 44100;

// A sung vowel: a glottal pulse train (a rising cosine opening, a quicker
// closing, then a closed phase) at the fundamental with a slow vibrato of
// a few cents, through three formant resonators, with short onset and
// release ramps and a little breath noise.
std::vector<float> makeVoice(double fundamental, double seconds, double level)
{
    const int32_t n = static_cast<int32_t>(seconds * voiceRate);
    std::vector<double> source(static_cast<size_t>(n));
    double phase = 0.0;
    uint32_t noise = 4711u;
    for (int32_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / voiceRate;
        const double f = fundamental * std::pow(2.0, 0.25 / 12.0 * std::sin(2.0 * M_PI * 5.0 * t));
        phase += f / voiceRate;
        phase -= std::floor(phase);
        double pulse = 0.0;
        if (phase < 0.4)
            pulse = 0.5 * (1.0 - std::cos(M_PI * phase / 0.4));
        else if (phase < 0.56)
            pulse = std::cos(0.5 * M_PI * (phase - 0.4) / 0.16);
        noise = noise * 1664525u + 1013904223u;
        source[static_cast<size_t>(i)] = pulse + 0.01 * (static_cast<double>(noise >> 8) / 16777216.0 - 0.5);
    }
    // Differentiated flow (the lip radiation), then the vocal tract.
    for (int32_t i = n - 1; i > 0; --i)
        source[static_cast<size_t>(i)] -= source[static_cast<size_t>(i - 1)];
    struct Formant
    {
        double hz;
        double bandwidth;
    };
    for (const Formant& formant : {Formant{700.0, 90.0}, Formant{1150.0, 110.0}, Formant{2600.0, 160.0}}) {
        const double r = std::exp(-M_PI * formant.bandwidth / voiceRate);
        const double a1 = 2.0 * r * std::cos(2.0 * M_PI * formant.hz / voiceRate);
        const double a2 = -r * r;
        const double gain = 1.0 - a1 - a2;
        double y1 = 0.0;
        double y2 = 0.0;
        for (double& x : source) {
            const double y = gain * x + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            x = y;
        }
    }
    double peak = 0.0;
    for (double x : source)
        peak = std::max(peak, std::fabs(x));
    std::vector<float> out(static_cast<size_t>(n));
    const int32_t ramp = voiceRate / 20;
    for (int32_t i = 0; i < n; ++i) {
        const double envelope = std::min({1.0, static_cast<double>(i) / ramp, static_cast<double>(n - 1 - i) / ramp});
        out[static_cast<size_t>(i)] = static_cast<float>(level * envelope * source[static_cast<size_t>(i)] / peak);
    }
    return out;
}

// The voice as the left channel and, scaled, as the right one, interleaved.
std::vector<float> stereoOf(const std::vector<float>& left, double rightGain)
{
    std::vector<float> out(2 * left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = static_cast<float>(rightGain * left[i]);
    }
    return out;
}

struct SessionAnalysis
{
    std::vector<double> pitch;                 // Hz per column, 0 unvoiced
    std::vector<std::vector<float>> columns;   // spectrogram values per column
};

class StereoPitchSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        handle = EngineTestSupport::makeEngine(dir.path());
        engine = handle->getImplementation();
        handle->getOptions().getDisplayType().displayPitch = 3;
    }

    void TearDown() override { handle.reset(); }

    QString write(const QString& name, int format, int channels, const std::vector<float>& samples)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(AudioTestSupport::writeSoundFile(path, format, channels, voiceRate, samples));
        return path;
    }

    // Opens the file in a window of its own and runs full passes of the
    // window's spectrogram over the whole file, as the update thread does;
    // the second one reads the frames again, after the wave view's read of
    // every channel, through the store's decoded blocks.
    SessionAnalysis analyse(const QString& path, int passes = 2)
    {
        SessionAnalysis result;
        FileSession* session = engine->createFileSession(true, nullptr);
        EXPECT_TRUE(session->openFile(path, nullptr));
        session->setViewSize(false, 400, 200, false, 300, 200);
        session->getViewData()->stopThreads();
        engine->initializeAnalyzers();
        FileSessionViewData* view = session->getViewData();
        FreqViewModelInput& input = view->getFreqViewModelInput();
        input.setVisibleTimeRange(FrameRange(0, session->getFileManager()->getNumFrames()));
        FreqViewModelSpectrogram& spectrogram = view->getSpectrogram();
        EXPECT_NE(spectrogram.getPitchFilter(), nullptr);
        for (int pass = 0; pass < passes; ++pass) {
            if (pass > 0) {
                RecordingDestination* store = session->getFileManager();
                std::vector<float> all(static_cast<size_t>(store->getNumFrames()) * store->getNumChannels());
                store->readFloatFrames(all.data(), 0, store->getNumFrames(), false, false);
                spectrogram.getBuffer().front();
                spectrogram.getBuffer().consumeFront();
            }
            FreqViewModelInput state(input);
            state.invalidate(0);
            QMutexLocker lock(&spectrogram.getAnalyzer()->getMutex());
            spectrogram.update(state, true);
        }
        spectrogram.publish();
        ColumnTripleBuffer& buffer = spectrogram.getBuffer();
        ColumnBatch& batch = buffer.front();
        for (const PitchEstimate& record : buffer.copyPitchRecords())
            result.pitch.push_back(record.frequency);
        for (int32_t c = batch.visibleColumns.first; c < batch.visibleColumns.second; ++c) {
            const float* values = batch.columnPointer(c);
            result.columns.push_back(values ? std::vector<float>(values, values + batch.columnHeight())
                                            : std::vector<float>());
        }
        buffer.consumeFront();
        return result;
    }

    QTemporaryDir dir;
    std::unique_ptr<AppEngine> handle;
    AppEngineImplementation* engine = nullptr;
};

}  // namespace

// A stereo file whose channels carry one voice (the same, or the right one
// quieter) shows the pitch line of the mono file of that voice: the
// selected-channel reads mix the two into one signal of the voice's period.
// Columns where the mono file has no pitch are not compared.
TEST_F(StereoPitchSessionTest, AStereoFileOfOneVoiceGivesTheMonoFilesPitchLine)
{
    struct Case
    {
        double fundamental;
        double rightGain;   // the right channel against the left
        int format;
    };
    const int pcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const Case cases[] = {
        {130.0, 1.0, pcm16},
        {220.0, 1.0, pcm16},
        {98.0, 1.0, pcm16},
        {130.0, 0.5, pcm16},
        {130.0, 1.0, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {165.0, 0.25, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fundamental << " Hz, right gain " << c.rightGain << ", format 0x"
                                        << std::hex << c.format);
        const std::vector<float> voice = makeVoice(c.fundamental, 2.0, 0.5);
        const SessionAnalysis mono = analyse(write(QStringLiteral("mono%1.wav").arg(index), c.format, 1, voice));
        const SessionAnalysis stereo =
            analyse(write(QStringLiteral("stereo%1.wav").arg(index), c.format, 2, stereoOf(voice, c.rightGain)));
        ++index;
        ASSERT_FALSE(mono.pitch.empty());
        ASSERT_EQ(stereo.pitch.size(), mono.pitch.size());
        int voiced = 0;
        int monoOnPitch = 0;
        int agreeing = 0;
        for (size_t i = 0; i < mono.pitch.size(); ++i) {
            if (!(mono.pitch[i] > 0.0))
                continue;
            ++voiced;
            monoOnPitch += std::fabs(12.0 * std::log2(mono.pitch[i] / c.fundamental)) <= 1.0 ? 1 : 0;
            if (stereo.pitch[i] > 0.0 && std::fabs(12.0 * std::log2(stereo.pitch[i] / mono.pitch[i])) <= 1.0)
                ++agreeing;
        }
        // The fixture itself is a voice the filter follows.
        ASSERT_GE(voiced, static_cast<int>(mono.pitch.size()) * 9 / 10);
        EXPECT_GE(monoOnPitch * 100, voiced * 95);
        EXPECT_GE(agreeing * 100, voiced * 95) << agreeing << " of " << voiced << " voiced columns agree";
    }
}

// The spectrogram of a stereo file of one voice in both channels is the
// mono file's, column for column; with the right channel at half gain the
// mix is the voice at three quarters, every level lower by the same 2.5 dB
// (a constant share of the colour map's range).
TEST_F(StereoPitchSessionTest, AStereoFileOfOneVoiceGivesTheMonoFilesSpectrogram)
{
    const std::vector<float> voice = makeVoice(130.0, 2.0, 0.5);
    const int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    const SessionAnalysis mono = analyse(write(QStringLiteral("mono.wav"), format, 1, voice));
    const Options::AnalyzerData& options = handle->getOptions().analyzerData;
    struct Case
    {
        double rightGain;
        double offsetDb;
    };
    for (const Case& c : {Case{1.0, 0.0}, Case{0.5, 20.0 * std::log10(0.75)}}) {
        SCOPED_TRACE(testing::Message() << "right gain " << c.rightGain);
        const SessionAnalysis stereo =
            analyse(write(QStringLiteral("stereo%1.wav").arg(c.rightGain), format, 2, stereoOf(voice, c.rightGain)));
        ASSERT_EQ(stereo.columns.size(), mono.columns.size());
        const double offset = c.offsetDb / options.colorMapRange;
        int compared = 0;
        for (size_t column = 0; column < mono.columns.size(); ++column) {
            const std::vector<float>& want = mono.columns[column];
            const std::vector<float>& got = stereo.columns[column];
            ASSERT_EQ(got.size(), want.size()) << "column " << column;
            for (size_t k = 0; k < want.size(); ++k) {
                // Levels below the bottom of the map are cut there.
                if (want[k] + offset <= 0.01f)
                    continue;
                ASSERT_NEAR(got[k], want[k] + offset, 1e-3) << "column " << column << " value " << k;
                ++compared;
            }
        }
        EXPECT_GT(compared, static_cast<int>(mono.columns.size()) * 10);
    }
}
