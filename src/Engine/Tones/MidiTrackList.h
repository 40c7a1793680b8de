#pragma once
#include <cstdint>
#include <vector>

// Tracks of timed MIDI messages, as the MIDI-file sink fills them and the
// writer writes them.
namespace Notara {

// One MIDI event with its time in ticks from the start of its track.
//
// Channel and system messages keep their data bytes in byte1 and byte2. A
// meta event (status 0xFF) has its type in byte1; text, time-signature and
// tempo events carry their bytes in data, a key signature only byte2 (sharps
// or flats) and byte3 (0 major, 1 minor). A tempo also keeps its beats per
// minute x 32 in byte2 (low byte) and byte3, while data holds the exact
// microseconds per quarter note, which is what gets written. A
// system-exclusive message (status 0xF0) has all its bytes in data, the 0xF0
// byte first.
struct TimedMessage
{
    uint8_t status = 0;
    uint8_t byte1 = 0;
    uint8_t byte2 = 0;
    uint8_t byte3 = 0;
    std::vector<uint8_t> data;
    int32_t time = 0;

    bool isMeta() const { return status == 0xFF; }
    bool isMeta(uint8_t type) const { return status == 0xFF && byte1 == type; }
    bool isChannelMessage() const { return status >= 0x80 && status <= 0xEF; }
};

// Bytes of a channel or system message with this status, the status byte
// included; 0 for data bytes (below 0x80), for the statuses that have no
// fixed length (0xF0) and for the undefined ones.
int getMessageLength(uint8_t status);

// Beats per minute x 32 for a tempo, rounded half up and kept within 16 bits
// (0 microseconds count as 1), and back to microseconds (0 for a value of 0).
uint16_t tempoToBeatsPerMinute32(uint32_t microsecondsPerQuarter);
uint32_t beatsPerMinute32ToTempo(uint16_t value);

// Messages in the order they were appended.
using MIDITrack = std::vector<TimedMessage>;

// A fixed number of tracks, empty at first.
class TrackList
{
public:
    // maxEventsHint is kept for the callers' sake; a track grows as needed.
    TrackList(int trackCount, int maxEventsHint);

    int getTrackCount() const { return static_cast<int>(tracks.size()); }
    // Null for an index outside the list.
    MIDITrack* getTrack(int index);
    const MIDITrack* getTrack(int index) const;

private:
    std::vector<MIDITrack> tracks;
};

} // namespace Notara
