#pragma once
#include "Tones/ToneSources.h"
#include <vector>

class FrequencyConverter;
class MidiOutDevice;

// What both MIDI tone players keep: the device (null when there is none)
// and the tones sounding on it, in the order of their ids.
class MidiTonePlayerBase : public TonePlayer
{
public:
    // Null when there is no device; the sounding tones are not re-sent.
    void setDevice(MidiOutDevice* newDevice) { device = newDevice; }
    MidiOutDevice* getDevice() const { return device; }

    const std::vector<ToneEntry>& getSounding() const { return sounding; }

protected:
    explicit MidiTonePlayerBase(MidiOutDevice* newDevice) : device(newDevice) {}

    MidiOutDevice* device = nullptr;
    std::vector<ToneEntry> sounding;
    std::vector<ToneEntry> scratch;
};

// Plays tone group 0 (the piano keyboard) as plain MIDI notes on channel 0.
// GUI thread only.
class PianoMidiPlayer : public MidiTonePlayerBase
{
public:
    explicit PianoMidiPlayer(MidiOutDevice* device = nullptr);

    // Note-off for tones that stopped, note-on for new ones; a tone that
    // goes on sends nothing, even when its note changed.
    void playTones(const std::vector<ToneEntry>& tones) override;
    void stopTones(bool flag) override;
    void retriggerTone(const ToneEntry& tone) override;
    void setInstrument(int program);
};

// Plays tone group 1 with exact pitch: every tone gets a MIDI channel of its
// own, whose pitch bend carries the tone's deviation from its note. Channel
// 0 (the piano's) and 9 (percussion) are never handed out, so at most 14
// tones sound at once; further ones wait for a free channel. The sounding
// tones carry their channels. GUI thread only.
class MidiTonePlayer2 : public MidiTonePlayerBase
{
public:
    static constexpr int noChannel = 16;

    explicit MidiTonePlayer2(MidiOutDevice* device = nullptr);

    void playTones(const std::vector<ToneEntry>& tones) override;
    // All notes off on channels 1..15 (with a device), then, device or not,
    // no tone sounds and every channel is free again.
    void stopTones(bool flag) override;
    void retriggerTone(const ToneEntry& tone) override;
    // The program on channels 1..lastChannel (15, the player's own, unless
    // a caller keeps the last ones out).
    void setInstrument(int program, int lastChannel = 15);

    // The channel the next new tone takes; noChannel when none is free.
    int nextFreeChannel() const { return freeHead; }

private:
    void resetChannels();
    int takeChannel();
    void freeChannel(int channel);

    int nextFree[16] = {};
    int freeHead = 1;
};

// Bends channel 0 of the device by the difference between the current
// tuning's reference and the standard one, less its whole hundreds of cents
// (the sign kept: 250 cents bend 50, -250 bend -50). Nothing when the two
// references are equal or there is no device.
void applyTuning(MidiOutDevice* device, const FrequencyConverter& current, const FrequencyConverter& standard);
