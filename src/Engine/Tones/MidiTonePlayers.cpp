/*
 * Turns changing lists of tones into MIDI messages. Both players compare the wanted list with the
 * one kept from the call before, send only the differences and keep the result for the next call,
 * which needs both lists in ascending order of id. The piano player puts its notes on channel 0,
 * while MidiTonePlayer2 takes a channel for each tone from a linked pool and gives it back when
 * the tone stops. Tuning is a separate bend on channel 0.
 */
#include "Tones/MidiTonePlayers.h"
#include "Analysis/FrequencyConversion.h"
#include "Devices/MidiOutDevices.h"
#include <cmath>

namespace
{
int keyOf(const ToneEntry& tone)
{
    return tone.note + 12;
}

// Walks the sounding tones and the new ones together, both in the order of
// their ids: stopped(old) for a tone that is no longer wanted, started(new)
// for one that was not sounding, kept(old, new) for one in both.
template <typename Stopped, typename Started, typename Kept>
void compareTones(const std::vector<ToneEntry>& sounding, const std::vector<ToneEntry>& tones, Stopped stopped,
                  Started started, Kept kept)
{
    size_t old = 0;
    size_t next = 0;
    while (old < sounding.size() || next < tones.size()) {
        // An exhausted list counts as having only larger ids, so the rest of the other one is
        // reported as stopped or started. With 1 and 3 sounding and 1 and 2 wanted, the calls are
        // kept 1, started 2, stopped 3.
        if (next == tones.size() || (old < sounding.size() && sounding[old].id < tones[next].id)) {
            stopped(sounding[old]);
            ++old;
        } else if (old == sounding.size() || tones[next].id < sounding[old].id) {
            started(tones[next]);
            ++next;
        } else {
            kept(sounding[old], tones[next]);
            ++old;
            ++next;
        }
    }
}
}  // namespace

// --- PianoMidiPlayer -----------------------------------------------------------------

PianoMidiPlayer::PianoMidiPlayer(MidiOutDevice* newDevice) : MidiTonePlayerBase(newDevice)
{
}

void PianoMidiPlayer::playTones(const std::vector<ToneEntry>& tones)
{
    if (!device)
        return;
    // The new list is collected aside because compareTones is still reading sounding; the swap at
    // the end lets both buffers be reused.
    scratch.clear();
    compareTones(
        sounding, tones, [this](const ToneEntry& stopped) { device->noteOff(0, keyOf(stopped)); },
        [this](const ToneEntry& started) {
            device->noteOn(0, keyOf(started), -1);
            scratch.push_back(started);
        },
        [this](const ToneEntry&, const ToneEntry& now) { scratch.push_back(now); });
    sounding.swap(scratch);
}

void PianoMidiPlayer::stopTones(bool)
{
    if (!device)
        return;
    device->allNotesOff(0);
    sounding.clear();
}

void PianoMidiPlayer::retriggerTone(const ToneEntry& tone)
{
    if (!device)
        return;
    // Off before on, so that the key is struck anew; the list of sounding tones stays as it is.
    device->noteOff(0, keyOf(tone));
    device->noteOn(0, keyOf(tone), -1);
}

void PianoMidiPlayer::setInstrument(int program)
{
    if (device)
        device->programChange(0, program);
}

// --- MidiTonePlayer2 ---------------------------------------------------------------------

MidiTonePlayer2::MidiTonePlayer2(MidiOutDevice* newDevice) : MidiTonePlayerBase(newDevice)
{
    resetChannels();
}

void MidiTonePlayer2::resetChannels()
{
    // 1 -> 2 -> ... -> 8 -> 10 -> ... -> 15 -> end: channel 0 belongs to the
    // piano and 9 is the percussion channel.
    for (int channel = 0; channel < 16; ++channel)
        nextFree[channel] = noChannel;
    int previous = -1;
    for (int channel = 1; channel < 16; ++channel) {
        if (channel == 9)
            continue;
        if (previous >= 0)
            nextFree[previous] = channel;
        previous = channel;
    }
    freeHead = 1;
}

// Unlinks the head of the free list. An empty pool gives noChannel and changes nothing.
int MidiTonePlayer2::takeChannel()
{
    if (freeHead >= noChannel)
        return noChannel;
    const int channel = freeHead;
    freeHead = nextFree[channel];
    nextFree[channel] = noChannel;
    return channel;
}

void MidiTonePlayer2::freeChannel(int channel)
{
    // Only channels the pool handed out come back.
    if (channel < 1 || channel >= 16 || channel == 9)
        return;
    // The freed channel is the next one handed out: after 1 and 2 were taken, freeing 1 makes the
    // list 1, 3, 4 and so on. A taken channel may come back only once, as freeing the current head
    // again would link it to itself.
    nextFree[channel] = freeHead;
    freeHead = channel;
}

void MidiTonePlayer2::playTones(const std::vector<ToneEntry>& tones)
{
    if (!device)
        return;
    scratch.clear();
    compareTones(
        sounding, tones,
        [this](const ToneEntry& stopped) {
            device->noteOff(stopped.channel, keyOf(stopped));
            freeChannel(stopped.channel);
        },
        [this](const ToneEntry& tone) {
            const int channel = takeChannel();
            // A tone without a channel is not recorded as sounding, so the next call sees it as
            // new and tries again.
            if (channel == noChannel)
                return;
            ToneEntry started = tone;
            started.channel = channel;
            // The bend goes out before the note-on so that the note does not start at the pitch
            // left by the channel's previous tone.
            device->pitchBend(channel, started.bend);
            device->noteOn(channel, keyOf(started), -1);
            scratch.push_back(started);
        },
        [this](const ToneEntry& before, const ToneEntry& tone) {
            // The new entry brings the note and the bend, but only the recorded one knows the
            // channel.
            ToneEntry now = tone;
            now.channel = before.channel;
            // For a changed note the order is old key off, bend, new key on, so the new bend never
            // reaches the old key while it is held. If only the bend changed, the held note is
            // retuned without a new attack.
            const bool noteChanged = before.note != now.note;
            if (noteChanged)
                device->noteOff(now.channel, keyOf(before));
            device->pitchBend(now.channel, now.bend);
            if (noteChanged)
                device->noteOn(now.channel, keyOf(now), -1);
            scratch.push_back(now);
        });
    sounding.swap(scratch);
}

void MidiTonePlayer2::stopTones(bool)
{
    if (device)
        for (int channel = 1; channel < 16; ++channel)
            device->allNotesOff(channel);
    // List and pool are reset together, because a channel is out of the pool only while a tone in
    // sounding holds it.
    sounding.clear();
    resetChannels();
}

void MidiTonePlayer2::retriggerTone(const ToneEntry& tone)
{
    if (!device)
        return;
    // Binary search for the first id not below the one asked for. It relies on sounding being
    // sorted, which holds because compareTones calls back in ascending order of id.
    size_t low = 0;
    size_t high = sounding.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (sounding[middle].id < tone.id)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == sounding.size() || sounding[low].id != tone.id)
        return;
    // The recorded entry is used rather than the argument, since it holds the channel and the key
    // that were really sent.
    const ToneEntry& found = sounding[low];
    device->noteOff(found.channel, keyOf(found));
    device->noteOn(found.channel, keyOf(found), -1);
}

void MidiTonePlayer2::setInstrument(int program, int lastChannel)
{
    if (device)
        for (int channel = 1; channel <= lastChannel && channel < 16; ++channel)
            device->programChange(channel, program);
}

// --- Tuning --------------------------------------------------------------------------------

void applyTuning(MidiOutDevice* device, const FrequencyConverter& current, const FrequencyConverter& standard)
{
    const double reference = current.a1Freq;
    const double standardReference = standard.a1Freq;
    if (reference == standardReference || !device)
        return;
    // The negated comparisons refuse NaN as well as zero and negative references, for which the
    // logarithm below has no use.
    if (!(reference > 0.0) || !(standardReference > 0.0) || !std::isfinite(reference) || !std::isfinite(standardReference))
        return;
    // An octave is 1200 cents, so 442 against 440 gives about 7.85 cents.
    const double cents = std::log(reference / standardReference) * 1200.0 / std::log(2.0);
    device->pitchBendCents(0, static_cast<float>(std::fmod(cents, 100.0)));
}
