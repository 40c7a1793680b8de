/*
 * Turns the messages of a track list into the bytes of a MIDI file. For each track, write opens a
 * chunk with a length of 0, sends the messages in time order through writeEvent, closes the track
 * and then seeks back to fill in the length. That works because writeByte counts what goes out,
 * while putByte leaves the counters alone for the patch. The last event time and the running
 * status belong to one track and are reset by startTrack. An error stays set once it occurs, and
 * write checks it between events and tracks.
 */
#include "Tones/MidiFileWrite.h"
#include <algorithm>

namespace Notara {

// --------------------------------------------------------------- MIDIFileWrite

void MIDIFileWrite::putByte(int value)
{
    // The mask lets negative numbers through as their low byte: a key signature of -3 goes out as
    // 0xFD.
    if (stream.writeByte(value & 0xFF) < 0)
        setError();
}

// The counters advance even when the stream refuses the byte, so after an error they tell what was
// attempted.
void MIDIFileWrite::writeByte(int value)
{
    putByte(value);
    ++filePosition;
    ++trackLength;
}

// High byte first, as everywhere in a MIDI file; write24 and write32 rely on the masks here to
// drop the upper bits.
void MIDIFileWrite::write16(uint32_t value)
{
    writeByte(static_cast<int>((value >> 8) & 0xFF));
    writeByte(static_cast<int>(value & 0xFF));
}

void MIDIFileWrite::write24(uint32_t value)
{
    writeByte(static_cast<int>((value >> 16) & 0xFF));
    write16(value);
}

void MIDIFileWrite::write32(uint32_t value)
{
    write16(value >> 16);
    write16(value);
}

int MIDIFileWrite::writeVariableLength(uint32_t value)
{
    if (value > 0x0FFFFFFF) {
        setError();
        value = 0x0FFFFFFF;
    }
    // Finds the highest 7-bit group that is not zero; 0 stops at shift 0 and still takes one byte.
    // For 200 the shift stops at 7, so two bytes go out: 0x81 and 0x48.
    int shift = 21;
    while (shift > 0 && (value >> shift) == 0)
        shift -= 7;
    const int count = shift / 7 + 1;
    // The top bit marks that another group follows; the last byte goes out without it.
    for (; shift > 0; shift -= 7)
        writeByte(static_cast<int>(((value >> shift) & 0x7F) | 0x80));
    writeByte(static_cast<int>(value & 0x7F));
    return count;
}

void MIDIFileWrite::writeDeltaTime(int32_t time)
{
    // The 64-bit difference cannot overflow, even between times at opposite ends of the range.
    const int64_t delta = std::max<int64_t>(0, static_cast<int64_t>(time) - lastTime);
    // After an event at 100, one at 60 gets delta 0 and sets the last time to 60; the next at 100
    // then gets delta 40 and sounds 40 ticks late. Hence the sorting in inTimeOrder.
    lastTime = time;
    writeVariableLength(static_cast<uint32_t>(std::min<int64_t>(delta, UINT32_MAX)));
}

void MIDIFileWrite::writeFileHeader(int format, int trackCount, int ticksPerQuarter)
{
    for (const char c : {'M', 'T', 'h', 'd'})
        writeByte(c);
    write32(6);
    write16(static_cast<uint32_t>(format));
    write16(static_cast<uint32_t>(trackCount));
    write16(static_cast<uint32_t>(ticksPerQuarter));
    // Four bytes of name, four of length and six of content, set outright whatever was counted
    // before.
    filePosition = 14;
}

void MIDIFileWrite::startTrack(int32_t length)
{
    // The offset of the chunk's name, from which patchTrackLength computes both of its seeks.
    trackStart = filePosition;
    for (const char c : {'M', 'T', 'r', 'k'})
        writeByte(c);
    write32(static_cast<uint32_t>(length));
    // Reset after the chunk header, whose eight bytes are not part of the track length.
    trackLength = 0;
    lastTime = 0;
    // The first channel message of a track has to carry its own status byte.
    runningStatus = 0;
    insideTrack = true;
}

// Has to run before the next startTrack, which overwrites trackStart and trackLength. With a track
// at 14 that holds 20 bytes, it seeks to 18, writes the length and goes on to 42.
void MIDIFileWrite::patchTrackLength()
{
    if (stream.seek(trackStart + 4, 0) < 0)
        setError();
    for (int shift = 24; shift >= 0; shift -= 8)
        putByte(static_cast<int>((static_cast<uint32_t>(trackLength) >> shift) & 0xFF));
    if (stream.seek(trackStart + trackLength + 8, 0) < 0)
        setError();
}

void MIDIFileWrite::writeMetaData(int32_t time, uint8_t type, const std::vector<uint8_t>& data)
{
    writeDeltaTime(time);
    writeByte(0xFF);
    writeByte(type);
    writeVariableLength(static_cast<uint32_t>(data.size()));
    for (const uint8_t b : data)
        writeByte(b);
    // Running status holds for channel messages only, so the next one has to repeat its status.
    runningStatus = 0;
}

void MIDIFileWrite::writeTempo(int32_t time, uint32_t microsecondsPerQuarter)
{
    writeDeltaTime(time);
    // The third byte is the data length, which matches the three bytes of write24.
    for (const int b : {0xFF, 0x51, 0x03})
        writeByte(b);
    write24(std::clamp<uint32_t>(microsecondsPerQuarter, 1, 0xFFFFFF));
    runningStatus = 0;
}

void MIDIFileWrite::writeKeySignature(int32_t time, int sharpsOrFlats, int minor)
{
    writeDeltaTime(time);
    for (const int b : {0xFF, 0x59, 0x02, sharpsOrFlats, minor})
        writeByte(b);
    runningStatus = 0;
}

void MIDIFileWrite::writeEndOfTrack(int32_t time)
{
    // A second call writes nothing, so a track cannot get two end events this way.
    if (!insideTrack)
        return;
    writeDeltaTime(time);
    for (const int b : {0xFF, 0x2F, 0x00})
        writeByte(b);
    insideTrack = false;
    runningStatus = 0;
}

void MIDIFileWrite::writeEvent(const TimedMessage& message)
{
    if (message.isMeta()) {
        const uint8_t type = message.byte1;
        if (type == 0x7F)
            return;
        // Messages that carry data go out byte for byte, which keeps an exact tempo or a full time
        // signature. The cases below rebuild the data from byte2 and byte3 when there is none.
        if ((type >= 1 && type <= 15) || !message.data.empty()) {
            writeMetaData(message.time, type, message.data);
            return;
        }
        switch (type) {
        case 0x51: {
            const uint32_t micros = beatsPerMinute32ToTempo(static_cast<uint16_t>(message.byte2 | message.byte3 << 8));
            // A stored tempo that converts to 0 has no valid form and is left out.
            if (micros > 0)
                writeTempo(message.time, micros);
            return;
        }
        case 0x2F: writeEndOfTrack(message.time); return;
        case 0x59: writeKeySignature(message.time, message.byte2, message.byte3); return;
        case 0x58: {
            // byte3 holds the denominator itself; the file wants its power
            // of two.
            int power = 0;
            // Rounds down to a power of two: 8 gives 3, 6 gives 2, and 0 or 1 gives 0.
            while (power < 7 && (2 << power) <= message.byte3)
                ++power;
            writeDeltaTime(message.time);
            // Without data the last two values are fixed: 24 clocks per click and 8 thirty-second
            // notes per quarter.
            for (const int b : {0xFF, 0x58, 0x04, static_cast<int>(message.byte2), power, 24, 8})
                writeByte(b);
            runningStatus = 0;
            return;
        }
        default: return;
        }
    }
    if (message.status == 0xF0) {
        if (message.data.empty())
            return;
        writeDeltaTime(message.time);
        writeByte(0xF0);
        // The length counts what follows the 0xF0, which is already written; the empty check above
        // keeps the subtraction from wrapping.
        writeVariableLength(static_cast<uint32_t>(message.data.size() - 1));
        for (size_t i = 1; i < message.data.size(); ++i)
            writeByte(message.data[i]);
        runningStatus = 0;
        return;
    }
    // System common and real-time messages have no place in a file (a
    // reader takes 0xF7 for an escape and the rest for garbage).
    if (!message.isChannelMessage())
        return;
    const int length = getMessageLength(message.status);
    // A data byte from 0x80 up would be read as the next status.
    if ((length > 1 && message.byte1 >= 0x80) || (length == 3 && message.byte2 >= 0x80))
        return;
    // Written only once the message is sure to go out: a delta time without an event would corrupt
    // the track, and a dropped message leaves the last time untouched.
    writeDeltaTime(message.time);
    if (message.status != runningStatus) {
        writeByte(message.status);
        runningStatus = message.status;
    }
    if (length > 1)
        writeByte(message.byte1);
    if (length == 3)
        writeByte(message.byte2);
}

// ----------------------------------------------------- MIDIFileWriteMultiTrack

MIDIFileWriteMultiTrack::MIDIFileWriteMultiTrack(const TrackList& tracks, MIDIFileWriteStream& stream)
    : tracks(tracks), writer(stream)
{
}

namespace {

// Sorts pointers, so the track keeps its order and no message is copied; they are valid only while
// the track is unchanged.
std::vector<const TimedMessage*> inTimeOrder(const MIDITrack& track)
{
    std::vector<const TimedMessage*> order;
    order.reserve(track.size());
    for (const TimedMessage& message : track)
        order.push_back(&message);
    std::stable_sort(order.begin(), order.end(),
                     [](const TimedMessage* a, const TimedMessage* b) { return a->time < b->time; });
    return order;
}

} // namespace

bool MIDIFileWriteMultiTrack::write(int trackCount, int ticksPerQuarter)
{
    // The header has 16 bits for the count, and the loop needs a track for each index. The hooks
    // see the reduced count.
    trackCount = std::clamp(trackCount, 0, std::min(tracks.getTrackCount(), 0xFFFF));
    if (!preWrite(trackCount, ticksPerQuarter))
        return false;
    writer.writeFileHeader(trackCount > 0 ? 1 : 0, trackCount, ticksPerQuarter);
    bool result = true;
    for (int t = 0; t < trackCount; ++t) {
        if (writer.hasError()) {
            result = false;
            break;
        }
        writer.startTrack(0);
        for (const TimedMessage* message : inTimeOrder(*tracks.getTrack(t))) {
            // The track gets its one end-of-track event below.
            if (message->isMeta(0x7F) || message->isMeta(0x2F))
                continue;
            writer.writeEvent(*message);
            if (writer.hasError()) {
                result = false;
                break;
            }
        }
        // Time 0 lies at or before the last event, so its delta is clamped to 0 and the track ends
        // with that event.
        writer.writeEndOfTrack(0);
        writer.patchTrackLength();
    }
    // Also a header that failed with no track to follow it.
    if (writer.hasError())
        result = false;
    // Runs after a failed write too, so a hook can finish its work; its true does not undo the
    // failure.
    if (!postWrite())
        return false;
    return result;
}

} // namespace Notara
