#pragma once
#include "Tones/MidiTrackList.h"
#include <QString>
#include <cstdint>
#include <vector>

namespace Notara {

// Root of the MIDI-file classes.
class MIDIFile
{
public:
    virtual ~MIDIFile() = default;
};

// The events of a MIDI file, one handler each; every handler does nothing
// here. Channels are 0..15, data values 0..127, times in ticks.
//
// The two routers at the end take a raw meta event or channel message and
// call the handler it belongs to; a sink that keeps raw messages overrides
// them instead.
class MIDIFileEvents : public MIDIFile
{
public:
    // A control change with a controller number from 120 up.
    virtual void onChannelMode(int32_t /*time*/, int /*channel*/, int /*controller*/, int /*value*/) {}
    virtual void onNoteOn(int32_t /*time*/, int /*channel*/, int /*note*/, int /*velocity*/) {}
    virtual void onNoteOff(int32_t /*time*/, int /*channel*/, int /*note*/, int /*velocity*/) {}
    virtual void onPolyPressure(int32_t /*time*/, int /*channel*/, int /*note*/, int /*pressure*/) {}
    // value is the 14-bit bend, 8192 in the middle.
    virtual void onPitchBend(int32_t /*time*/, int /*channel*/, int /*value*/) {}
    virtual void onProgramChange(int32_t /*time*/, int /*channel*/, int /*program*/) {}
    virtual void onChannelPressure(int32_t /*time*/, int /*channel*/, int /*pressure*/) {}
    virtual void onControlChange(int32_t /*time*/, int /*channel*/, int /*controller*/, int /*value*/) {}
    // data starts with the 0xF0 byte itself.
    virtual void onSysEx(int32_t /*time*/, const std::vector<uint8_t>& /*data*/) {}
    // A meta event that has no handler of its own (or whose length is not
    // that of its type).
    virtual void onMetaEvent(int32_t /*time*/, int /*type*/, const std::vector<uint8_t>& /*data*/) {}
    virtual void onSequenceNumber(int32_t /*time*/, int /*number*/) {}
    virtual void onSmpteOffset(int32_t /*time*/, int /*hours*/, int /*minutes*/, int /*seconds*/, int /*frames*/,
                               int /*subframes*/)
    {
    }
    virtual void onTimeSignature(int32_t /*time*/, int /*numerator*/, int /*denominatorPower*/,
                                 int /*clocksPerClick*/, int /*thirtySecondsPerQuarter*/)
    {
    }
    virtual void onTempo(int32_t /*time*/, uint32_t /*microsecondsPerQuarter*/) {}
    // minor: 0 major, 1 minor.
    virtual void onKeySignature(int32_t /*time*/, int /*sharpsOrFlats*/, int /*minor*/) {}
    virtual void onSequencerSpecific(int32_t /*time*/, const std::vector<uint8_t>& /*data*/) {}
    // Meta types 1..15 (1 text, 2 copyright, 3 name, 4 instrument...).
    virtual void onText(int32_t /*time*/, int /*type*/, int /*length*/, const uint8_t* /*bytes*/) {}
    virtual void onEndOfTrack(int32_t /*time*/) {}
    // A track starts; the events that follow belong to it.
    virtual void setCurrentTrack(int /*trackIndex*/) {}
    // The current track's events are over.
    virtual void endTrack() {}
    virtual void onHeader(int /*format*/, int /*trackCount*/, int /*ticksPerQuarter*/) {}

    virtual void routeMetaEvent(int32_t time, int type, const std::vector<uint8_t>& data);
    // By the status: statuses outside 0x80..0xEF reach no handler.
    virtual void onChannelMessage(const TimedMessage& message);
};

// Appends the events to the tracks of a track list, as messages, for the
// writer. Events for a missing track (none current, or one outside the list)
// are dropped. Times before 0 count as 0, so that no delta time becomes
// negative.
//
// Channel messages go to the current track, except in a format-0 file or
// while track 0 is current: then each goes to the track of its channel
// (channel + 1). Until a header arrives, the file counts as format 1.
class MIDIFileReadMultiTrack : public MIDIFileEvents
{
public:
    explicit MIDIFileReadMultiTrack(TrackList& tracks);

    void setCurrentTrack(int trackIndex) override { current = trackIndex; }
    // No current track afterwards. The file's end-of-track event is the
    // writer's.
    void endTrack() override { current = -1; }
    int getCurrentTrack() const { return current; }

    void onHeader(int format, int trackCount, int ticksPerQuarter) override;
    void onText(int32_t time, int type, int length, const uint8_t* bytes) override;
    void onTempo(int32_t time, uint32_t microsecondsPerQuarter) override;
    void onTimeSignature(int32_t time, int numerator, int denominatorPower, int clocksPerClick,
                         int thirtySecondsPerQuarter) override;
    void onKeySignature(int32_t time, int sharpsOrFlats, int minor) override;
    void onEndOfTrack(int32_t time) override;
    void onSysEx(int32_t time, const std::vector<uint8_t>& data) override;
    // The message without its data bytes, to its track.
    void onChannelMessage(const TimedMessage& message) override;

    // On MIDI channel 1. Keys and velocities outside 0..127 make no event:
    // they would read as status bytes, or wrap to another key.
    void addNoteOn(int32_t time, int key, int velocity);
    void addNoteOff(int32_t time, int key, int velocity);
    // On MIDI channel 1: the bend of centsToBend.
    void addPitchBend(int32_t time, double cents);
    // A meta text of that type in Latin-1 ('?' for what it lacks), without a
    // terminating zero.
    void addMetaText(int32_t time, int type, const QString& text);

    // The 14-bit bend value for a deviation in cents: 8192 + cents / 200 x
    // 8191 rounded half up, stopping at the ends of the two-semitone range.
    static int centsToBend(double cents);

private:
    void append(int trackIndex, TimedMessage message);

    TrackList& tracks;
    int current = -1;
    int format = 1;
    int headerTrackCount = 0;
    int ticksPerQuarter = 0;
};

} // namespace Notara
