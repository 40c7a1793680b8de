#pragma once
#include "Audio/DataSources.h"
#include "Devices/FadeController.h"
#include "Options/FormantPathNode.h"
#include "Tones/ToneSources.h"
#include <QMutex>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DeviceOptionsManager;
class PlayerBase;
class QObject;

// One second-order resonance of the bank. The coefficients in force at the
// start of a block glide linearly to the targets over that block.
struct Resonator
{
    bool active = false;
    double relativeFrequency = 0.0;  // frequency / sample rate
    double relativeBandwidth = 0.0;  // bandwidth / sample rate
    double previousA0 = 0.0;
    double previousB1 = 0.0;
    double previousB2 = 0.0;
    double a0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;

    // Runs the resonance over the block in place (nothing while inactive).
    void process(double* samples, int count);
};

// A cascade of resonators, one per enabled formant, each with unit gain at
// 0 Hz. A fresh bank has no resonators and sample rate 0.
class ResonatorBank
{
public:
    // A bandwidth of 0 stands for this one; so does a negative or infinite
    // one or NaN (a negative bandwidth would make the resonator diverge).
    static constexpr double defaultResonanceBandwidth = 50.0;

    // The rate the next setFormants works with; the resonators already set
    // keep their coefficients until then.
    void setSampleRate(int32_t rate) { sampleRate = rate; }
    int32_t getSampleRate() const { return sampleRate; }
    // One resonator per enabled formant, in order; resonators that exist
    // already keep their state (and glide to the new targets), new ones start
    // from zero. A formant whose frequency is not strictly between 0 and half
    // the sample rate (or not a number, or any formant while the rate is not
    // above 0) keeps its resonator but passes the signal unchanged: it cannot
    // sound at this rate, and pulled to the band's edge it would resonate
    // there tens of decibels above everything else. Its relative frequency
    // and bandwidth read 0.
    void setFormants(const std::vector<ResonanceFilter>& formants);
    // Every resonator over the block, in list order, in place.
    void process(double* samples, int count);
    // Frees the work buffer and the resonators.
    void clear();
    // The work buffer holds at least count doubles afterwards.
    double* workBuffer(int count);

    const std::vector<Resonator>& getResonators() const { return resonators; }

private:
    std::vector<Resonator> resonators;
    int32_t sampleRate = 0;
    std::vector<double> work;
};

// Sounds a synthetic vowel live: a sawtooth at the fundamental through the
// resonator bank, played through a player of its own with fades at start and
// stop. The player renders on its callback thread under this object's lock;
// every operation that changes the synthesis takes the same lock, so a change
// takes effect (and glides) at the next block.
class FormantPlayer : public PlaybackDataSource, public PlaybackControllerListener
{
public:
    // No block is louder than this: a block whose peak so far exceeds it is
    // scaled down.
    static constexpr float maxAmplitude = 0.98f;

    // Makes the player for the lock; the default is a PortAudio player of
    // kind 5 on the output device.
    using PlayerFactory = std::function<std::unique_ptr<PlayerBase>(QMutex& lock)>;

    explicit FormantPlayer(DeviceOptionsManager& deviceOptions);
    explicit FormantPlayer(const PlayerFactory& makePlayer);
    ~FormantPlayer() override;
    FormantPlayer(const FormantPlayer&) = delete;
    FormantPlayer& operator=(const FormantPlayer&) = delete;

    // The excitation becomes mono float at rate with latency ms; the bank's
    // rate follows.
    void setSampleRate(int32_t rate, int32_t latency);
    void setExcitation(double frequency, double phaseRatio, double amplitude);
    void setFormants(const std::vector<ResonanceFilter>& formants);
    // Starts the vowel; while the stream still runs (a fade-out tail, say)
    // it keeps running with the new set-up.
    void play(int32_t latency, double fadeMs, float gain, const std::vector<ResonanceFilter>& formants);
    // Fades out; the stream ends after the tail.
    void stop();
    void setMuted(bool on);

    PlayerBase& getPlayer() { return *player; }
    QMutex& getLock() { return lock; }
    FadeController& getFadeController() { return fadeController; }
    const ResonatorBank& getResonators() const { return bank; }
    const SignalGenerator& getExcitation() const { return excitation; }
    float getPeak() const { return peak; }
    bool isRestartOnEnd() const { return restartOnEnd; }
    bool isMuted() const { return muted; }

    // WaveViewModelDataSource: one channel, unbounded length.
    int32_t getNumFrames() override { return 2147483647; }
    int32_t getNumChannels() override { return 1; }
    int32_t getChannelSelection() override { return 0; }
    void readFloatFrames(float* out, int32_t start, int32_t count, bool singleChannel, bool eggChannel) override;
    int32_t getSampleRate() override { return bank.getSampleRate(); }

    // PlaybackDataSource: the synthesis never ends by itself.
    bool renderPlayback(void* out, int32_t sampleCount, int32_t& position) override;
    void convertPlaybackBlock(void* out, int32_t frames, int32_t offset,
                              const WavePlaybackFadeBuffer& fadeBuffer) override;
    bool setPlaybackRange(const FrameRange&) override { return false; }
    bool isGeneratedData() const { return false; }

    // PlaybackControllerListener: only the end of the stream matters. It may
    // come on PortAudio's thread, where no stream may be opened, so a restart
    // is posted to the thread that owns this object.
    void onStopFadeStarted() override {}
    void onFadeOutFinished() override {}
    void onPositionReset() override {}
    void playerThreadEnded(int32_t exitCode) override;
    bool onSourceSwitch(const PlaybackFormat*) override { return false; }

private:
    // Under the lock: the new vowel from frame 0.
    void setUp(int32_t latency, double fadeMs, float gain, const std::vector<ResonanceFilter>& formants);
    // On the owner's thread: starts the player again when still wanted.
    void restartIfWanted();

    QMutex lock;
    SignalGenerator excitation;
    ResonatorBank bank;
    std::unique_ptr<PlayerBase> player;
    FadeController fadeController;
    PlaybackFadeTailBuffer fadeBuffer;
    float peak = 0.0f;
    bool restartOnEnd = false;
    bool muted = false;
    // Queued restarts run through it; destroyed with the player, so a restart
    // still queued is dropped.
    std::unique_ptr<QObject> postTarget;
};
