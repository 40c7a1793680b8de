/*
 * Gives the length of a MIDI message from its status byte, converts a tempo between its two forms
 * and holds a fixed set of tracks reached by checked index.
 */
#include "Tones/MidiTrackList.h"
#include "Util/Rounding.h"
#include <algorithm>

namespace Notara {

int getMessageLength(uint8_t status)
{
    if (status < 0x80)
        return 0;
    // The low four bits of a channel message are its channel, so the high four alone decide its
    // length; statuses from 0xF0 up go on to the exact match below.
    switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0: return 3;
    case 0xC0:
    case 0xD0: return 2;
    default: break;
    }
    switch (status) {
    case 0xF1:
    case 0xF3: return 2;
    case 0xF2: return 3;
    case 0xF6:
    case 0xF8:
    case 0xF9:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE: return 1;
    default: return 0;
    }
}

// For example, 500000 microseconds are 120 beats per minute and give 3840.
uint16_t tempoToBeatsPerMinute32(uint32_t microsecondsPerQuarter)
{
    const double micros = microsecondsPerQuarter == 0 ? 1.0 : static_cast<double>(microsecondsPerQuarter);
    // Tempos faster than about 2,048 beats per minute do not fit the 16 bits.
    return static_cast<uint16_t>(std::min<long>(roundHalfUp(1000000.0 / micros * 60.0 * 32.0), 0xFFFF));
}

uint32_t beatsPerMinute32ToTempo(uint16_t value)
{
    if (value == 0)
        return 0;
    // 3840 gives back 500000; a value of 1 would give 1,920,000,000 and is cut to 0xFFFFFF, the
    // most that three bytes hold.
    return static_cast<uint32_t>(std::min<long>(roundHalfUp(60000000.0 / value * 32.0), 0xFFFFFF));
}

TrackList::TrackList(int trackCount, int) : tracks(static_cast<size_t>(std::max(0, trackCount))) {}

MIDITrack* TrackList::getTrack(int index)
{
    return index >= 0 && index < getTrackCount() ? &tracks[static_cast<size_t>(index)] : nullptr;
}

const MIDITrack* TrackList::getTrack(int index) const
{
    return index >= 0 && index < getTrackCount() ? &tracks[static_cast<size_t>(index)] : nullptr;
}

} // namespace Notara
