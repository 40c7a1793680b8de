#pragma once
#include "Tones/MidiFileEvents.h"
#include "Tones/MidiFileWriteStream.h"
#include "Tones/MidiTrackList.h"
#include <cstdint>

namespace Notara {

// Writes a Standard MIDI File chunk by chunk: the header first, then for
// each track startTrack, its events, writeEndOfTrack and patchTrackLength.
//
// The writer counts the file position itself from the header on; the
// length field of a track is filled in afterwards by seeking back to it.
// Each event first writes its delta time, max(0, time - the last event's
// time), and the last time becomes the event's time even when it went back:
// events of one track must come in time order to keep their times.
//
// A stream write or seek that fails sets the error flag; the bytes that
// follow are still attempted.
class MIDIFileWrite : public MIDIFile
{
public:
    explicit MIDIFileWrite(MIDIFileWriteStream& stream) : stream(stream) {}

    // Fills the open track's length field with the bytes written since its
    // chunk header (that field's own four bytes count nowhere) and returns
    // to the end of the track.
    virtual void patchTrackLength();
    virtual void setError() { error = true; }
    bool hasError() const { return error; }

    bool isInsideTrack() const { return insideTrack; }
    int32_t getFilePosition() const { return filePosition; }
    int32_t getTrackLength() const { return trackLength; }

    // "MThd", length 6 and the three 16-bit values; must be the first bytes.
    void writeFileHeader(int format, int trackCount, int ticksPerQuarter);
    // "MTrk" and the length given (0 as a placeholder for patchTrackLength).
    void startTrack(int32_t length = 0);

    // One message, or nothing for one a reader could not take back: channel
    // messages (0x80..0xEF) whose data bytes are not below 0x80, system
    // messages other than system exclusive, meta events of type 0x7F, meta
    // events without data that have no fixed form, empty system-exclusive
    // messages. Running status spans consecutive channel messages of one
    // status; every other event ends it.
    void writeEvent(const TimedMessage& message);
    void writeTempo(int32_t time, uint32_t microsecondsPerQuarter);
    void writeKeySignature(int32_t time, int sharpsOrFlats, int minor);
    // Only inside a track; leaves it.
    void writeEndOfTrack(int32_t time);

    // Most significant 7-bit group first; returns the bytes written (1..4).
    // A value above 0x0FFFFFFF has no such form: 0x0FFFFFFF is written and
    // the error flag set.
    int writeVariableLength(uint32_t value);
    void write32(uint32_t value);

private:
    // Through the stream, counted into the file position and track length.
    void writeByte(int value);
    // Through the stream, counted nowhere.
    void putByte(int value);
    void write16(uint32_t value);
    void write24(uint32_t value);
    void writeDeltaTime(int32_t time);
    void writeMetaData(int32_t time, uint8_t type, const std::vector<uint8_t>& data);

    bool error = false;
    bool insideTrack = false;
    int32_t filePosition = 0;
    int32_t trackLength = 0;
    int32_t lastTime = 0;
    int32_t trackStart = 0;
    uint8_t runningStatus = 0;
    MIDIFileWriteStream& stream;
};

// Writes the first tracks of a track list as one file; one file per object,
// as its writer keeps the file's position and error.
class MIDIFileWriteMultiTrack
{
public:
    MIDIFileWriteMultiTrack(const TrackList& tracks, MIDIFileWriteStream& stream);
    virtual ~MIDIFileWriteMultiTrack() = default;

    // Format 1 (0 without tracks): one track chunk for each of the first
    // trackCount tracks, each ending in exactly one end-of-track event (one
    // appended to the list is left out). A track's events are written in
    // time order; equal times keep the order they were appended in, so an
    // event appended after a later one takes its place instead of moving
    // everything after it. False when a hook refused or a write failed; the
    // track in which it failed is still closed, no further track is written.
    bool write(int trackCount, int ticksPerQuarter);

    const MIDIFileWrite& getWriter() const { return writer; }

protected:
    // Before anything is written; false stops the write.
    virtual bool preWrite(int /*trackCount*/, int /*ticksPerQuarter*/) { return true; }
    // After the last track; false makes the write fail.
    virtual bool postWrite() { return true; }

private:
    const TrackList& tracks;
    MIDIFileWrite writer;
};

} // namespace Notara
