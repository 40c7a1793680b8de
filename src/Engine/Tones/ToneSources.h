#pragma once
#include "Audio/SoundFile.h"
#include "Audio/AudioFormat.h"
#include "Devices/PortAudioPlayer.h"
#include <QMutex>
#include <QString>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class DeviceOptionsManager;

// One tone to sound: a note, a slider line or a keyboard key.
struct ToneEntry
{
    int32_t id = 0;
    float frequency = 0.0f;     // Hz
    int16_t note = 0;           // note index; MIDI key = note + 12
    int16_t bend = 0;           // cents / 200 x 8191
    int32_t channel = -1;       // -1 while no player has assigned one
    int32_t side = 0;           // 1 and 2: the two stereo sides, 0 none

    // Each init gives channel -1.
    // The note's frequency in the application's current tuning (the note
    // table for 0..156, the formula from A4 beyond), bend 0, side 0.
    void initFromNote(int toneId, int noteIndex);
    // The nearest note of the standard tuning (A4 = 440 Hz) and the bend of
    // the deviation from it; side 0.
    void initFromFrequency(int toneId, float hz);
    // The given frequency, note and side; bend from cents.
    void initFromDeviation(int toneId, float hz, int noteIndex, float cents, int toneSide);
    // Frequency, note and bend as initFromFrequency; id, channel and side kept.
    void setFrequency(float hz);
};

// cents / 200 x 8191, rounded halves up, limited to the 14-bit bend range
// (a frequency far below the lowest note would otherwise wrap in 16 bits).
int16_t centsToToneBend(double cents);

// Sounds the tones of one tone group. Lists come sorted by id.
class TonePlayer
{
public:
    // 0 the piano group (keyboards, ambitus view, MIDI input), 1 the overtone
    // group (sliders and their lines), 2 a third group without a player.
    // Change notifications use 4 for all groups.
    using ToneGroup = int;

    virtual ~TonePlayer() = default;
    virtual void playTones(const std::vector<ToneEntry>& tones) = 0;
    virtual void stopTones(bool immediately) = 0;
    virtual void retriggerTone(const ToneEntry&) {}
};

// Set by the views while the user drags a tone's frequency with the mouse
// (and cleared right after): only then do frequency changes glide.
extern std::atomic<bool> toneGlideEnabled;

// A sawtooth or pulse test signal, mono. Configured while its stream is
// stopped; no locking of its own.
class SignalGenerator : public PlayerSource
{
public:
    void setFormat(int32_t rate, int32_t latency);
    // phaseRatio: the sawtooth's period scale, or the pulse's duty cycle.
    void init(double frequency, double phaseRatio);
    void setAmplitude(double value) { amplitude = value; }
    // False selects the pulse wave.
    void setSawtooth(bool value) { sawtooth = value; }

    bool render(float* samples, int count) override;
    PlaybackFormat* getFormat() override { return &format; }
    int getLatency() override { return latency; }
    int getFramesPerBuffer() override { return 0; }

    double getFrequency() const { return frequency; }
    double getPhaseRatio() const { return phaseRatio; }
    double getPhase() const { return phase; }

private:
    PlaybackFormat format;
    int32_t latency = 0;
    double frequency = 1.0;
    double phaseRatio = 0.5;
    // The running phase is worked out from a sample count, so that it does
    // not drift however long the signal runs.
    double phase = 0.0;
    int64_t samplesDone = 0;
    double amplitude = 1.0;
    bool sawtooth = true;
};

// The sine-tone player: sounds the selected tones as sines with an
// attack-decay-sustain-release envelope and smooth frequency glides. Every
// operation takes the player's mutex, which the player holds while it
// renders, so a change takes effect at the next buffer.
class WavePlayerAdapter : public PlayerSource, public TonePlayer
{
public:
    static constexpr double attackSeconds = 0.2;
    static constexpr double decaySeconds = 0.1;
    static constexpr double releaseSeconds = 0.3;

    WavePlayerAdapter(PlayerBase* player, QMutex* lock, float rate);
    ~WavePlayerAdapter() override;

    void setFormat(float rate, int32_t latency, int32_t channels);
    void setGain(float gain);

    void playTones(const std::vector<ToneEntry>& tones) override;
    void stopTones(bool immediately) override;
    void retriggerTone(const ToneEntry& tone) override;

    bool render(float* buffer, int samples) override;
    PlaybackFormat* getFormat() override { return &format; }
    int getLatency() override { return latency; }
    int getFramesPerBuffer() override { return 0; }

    // Envelope tables and state, for inspection.
    const std::vector<float>& getAttackDecayTable() const { return attackDecay; }
    const std::vector<float>& getReleaseTable() const { return release; }
    float getSustainLevel() const { return sustain; }
    float getGain() const { return gain; }
    float getPeakAmplitude() const { return peak; }
    float getSampleRate() const { return sampleRate; }
    bool isStereo() const { return stereo; }
    const std::vector<ToneEntry>& getTones() const { return tones; }
    int32_t getVoiceCount() const { return static_cast<int32_t>(voices.size()); }
    // The envelope level a voice would have at its next sample; -1 without
    // that voice.
    float getVoiceLevel(int32_t id) const;
    bool isVoiceReleasing(int32_t id) const;
    bool isVoiceGliding(int32_t id) const;

private:
    struct Voice
    {
        double relativeFrequency = 0.0;  // frequency / sample rate
        double phase = 0.0;              // radians
        int32_t index = 0;               // attack-decay position; at or past its end: sustain
        bool releasing = false;
        int32_t releaseIndex = 0;        // position in the release table
        bool right = true;               // stereo: the right channel
        int32_t glideLeft = 0;           // samples
        double glideStart = 0.0;         // Hz
        double glideAccumulator = 0.0;   // phase x rate / 2 pi
        double glideIncrement = 0.0;     // Hz: the accumulator's step per sample
        double glideStep = 0.0;          // Hz per sample
    };

    void buildEnvelopes();
    void startOrRetrigger(const ToneEntry& tone);
    void releaseVoice(Voice& voice) const;
    void setVoiceFrequency(int32_t id, float frequency, bool glide);
    float levelOf(const Voice& voice) const;
    // Renders n samples of one voice; false when its release has ended.
    bool renderVoice(Voice& voice, float* out, int32_t n);
    void mixMono(float* out, int32_t n);
    void ensureWork(size_t n);

    PlayerBase* player = nullptr;
    QMutex* lock = nullptr;
    PlaybackFormat format;
    int32_t latency = 250;
    float sampleRate = 0.0f;
    bool stereo = false;
    std::vector<ToneEntry> tones;
    std::map<int32_t, Voice> voices;
    float gain = 1.0f;
    float peak = 1.0f;
    float sustain = 0.6f;
    float glideTime = 0.1f;
    std::vector<float> attackDecay;
    std::vector<float> release;
    int32_t attackLength = 0;
    double attackSlope = 0.0;    // per second
    double releaseSlope = 0.0;   // per second
    std::vector<float> work;
    std::vector<float> left;
    std::vector<float> right;
};

// Plays a sound file for the playback test of the options dialog, through a
// player of its own.
class SoundFilePlayer : public PlayerSource
{
public:
    SoundFilePlayer(DeviceOptionsManager& deviceOptions, const QString& path);
    ~SoundFilePlayer() override;

    bool open(const QString& path);
    // Plays the open file and returns when its stream has ended.
    void playBlocking();

    bool render(float* buffer, int samples) override;
    PlaybackFormat* getFormat() override { return &format; }
    int getLatency() override { return 250; }
    int getFramesPerBuffer() override { return 0; }
    int64_t getRemainingMilliseconds() override;

    bool isOpen() const { return file.isOpen(); }

private:
    SoundFile file;
    PlaybackFormat format;
    int64_t framesRead = 0;
    QMutex mutex;
    std::unique_ptr<PortAudioPlayer> player;
};
