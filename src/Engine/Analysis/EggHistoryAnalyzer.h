#pragma once
#include "Analysis/EggContactQuotient.h"
#include "Analysis/FrequencyAnalyzer.h"
#include "Audio/DataSources.h"
#include <cstdint>

class FrequencyAxisResampler;
namespace Options { class AnalyzerData; }

// The EGG samples of a session, read through its audio store: every read
// asks for the channel that the channel selection does not use for audio.
// With a single channel asked for, that is the EGG (a one-channel sound gives
// its only channel, so the EGG views show the audio); with all channels
// asked for, the flag changes nothing and the reader separates them itself.
class EggFileManagerProxy : public WaveViewModelDataSource
{
public:
    // The source is not owned and must outlive the proxy.
    explicit EggFileManagerProxy(WaveViewModelDataSource* source) : source(source) {}
    ~EggFileManagerProxy() override = default;

    int32_t getNumFrames() override { return source->getNumFrames(); }
    int32_t mapFramePosition(int32_t frame) override { return source->mapFramePosition(frame); }
    int32_t getNumChannels() override { return source->getNumChannels(); }
    int32_t getChannelSelection() override { return source->getChannelSelection(); }
    // otherChannel is ignored: always the EGG channel.
    void readFloatFrames(float* out, int32_t start, int32_t count, bool singleChannel, bool otherChannel) override;
    int32_t getSampleRate() override { return source->getSampleRate(); }

    WaveViewModelDataSource* getSource() const { return source; }

private:
    WaveViewModelDataSource* source;
};

// What one EGG history column holds.
struct EggHistoryValues
{
    float fundamental = 0.0f;      // Hz
    float contactQuotient = 0.0f;
    float closingPhase = 0.0f;     // wrapped
    float openingPhase = 0.0f;
};
static_assert(sizeof(EggHistoryValues) == 4 * sizeof(float), "one EGG history column is four floats");

// The analyser the EGG history's column model runs once per column: for a
// block of EGG samples, the fundamental and the contact-quotient figures.
// Users hold the analyser's mutex around analyzeRange and init.
class EggHistoryAnalyzer : public Analyzer
{
public:
    // The number of values one column receives.
    static constexpr int valueCount = 4;

    EggHistoryAnalyzer();
    ~EggHistoryAnalyzer() override;
    EggHistoryAnalyzer(const EggHistoryAnalyzer&) = delete;
    EggHistoryAnalyzer& operator=(const EggHistoryAnalyzer&) = delete;

    // Configures the model for the sampling rate and analyser settings;
    // true when columns analysed before no longer hold (see
    // ShortTermWaveViewModelBase::init).
    bool init(int32_t rate, const Options::AnalyzerData& analyzerData);

    // input holds getBlockLength() EGG samples; output receives the four
    // values of EggHistoryValues (all 0 when the block has no measurable
    // cycle). The resampler is not used.
    void analyzeRange(const float* input, float* output, FrequencyAxisResampler& resampler) override;
    // The same into a record.
    void analyzeRange(const float* input, EggHistoryValues& result);

    // The samples one column analyses (0 before init).
    int32_t getBlockLength() const { return model.getBlockLength(); }
    const ShortTermWaveViewModelBase& getModel() const { return model; }

private:
    ShortTermWaveViewModelBase model;
};
