#pragma once
// Pieces shared by the MIDI-file tests.
#include "Tones/MidiTrackList.h"
#include <cstdint>

namespace MidiMessageTestSupport
{
// A channel message of status and data bytes at time ticks.
inline Notara::TimedMessage channelMessage(int32_t time, uint8_t status, uint8_t byte1, uint8_t byte2 = 0)
{
    Notara::TimedMessage m;
    m.status = status;
    m.byte1 = byte1;
    m.byte2 = byte2;
    m.time = time;
    return m;
}
}  // namespace MidiMessageTestSupport
