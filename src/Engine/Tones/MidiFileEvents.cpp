/*
 * Sorts raw meta events and channel messages into typed handler calls, and in the second class
 * turns such calls back into TimedMessage entries of a track list. A handler there builds one
 * message and passes it to append, which finds the track and drops the message when there is none.
 * The add functions build a channel message and go through onChannelMessage, so they share its
 * choice of track. That choice depends on the format and the current track, so onHeader and
 * setCurrentTrack have to come before the events they concern.
 */
#include "Tones/MidiFileEvents.h"
#include "Text/Conversions.h"
#include "Util/Rounding.h"
#include <algorithm>
#include <cmath>
#include <string>

namespace Notara {

// ------------------------------------------------------------ MIDIFileEvents

void MIDIFileEvents::routeMetaEvent(int32_t time, int type, const std::vector<uint8_t>& data)
{
    const size_t n = data.size();
    auto at = [&data](size_t i) { return static_cast<int>(data[i]); };
    // Text types take any length, even 0, where data() may be null. The fixed forms need their
    // exact length, so at() stays in range; a wrong length falls through to onMetaEvent. Numbers
    // are big-endian: tempo bytes 07 A1 20 give 500,000.
    if (type >= 1 && type <= 15)
        onText(time, type, static_cast<int>(n), data.data());
    else if (type == 0x00 && n == 2)
        onSequenceNumber(time, (at(0) << 8) | at(1));
    else if (type == 0x2F && n == 0)
        onEndOfTrack(time);
    else if (type == 0x51 && n == 3)
        onTempo(time, static_cast<uint32_t>((at(0) << 16) | (at(1) << 8) | at(2)));
    else if (type == 0x54 && n == 5)
        onSmpteOffset(time, at(0), at(1), at(2), at(3), at(4));
    else if (type == 0x58 && n == 4)
        onTimeSignature(time, at(0), at(1), at(2), at(3));
    else if (type == 0x59 && n == 2)
        onKeySignature(time, static_cast<int8_t>(data[0]), at(1));
    else if (type == 0x7F)
        onSequencerSpecific(time, data);
    else
        onMetaEvent(time, type, data);
}

void MIDIFileEvents::onChannelMessage(const TimedMessage& message)
{
    const int32_t time = message.time;
    const int channel = message.status & 0x0F;
    const int a = message.byte1;
    const int b = message.byte2;
    // A status that is no channel message becomes 0, which matches no case.
    switch (message.isChannelMessage() ? message.status & 0xF0 : 0) {
    case 0x80: onNoteOff(time, channel, a, b); break;
    // A note-on with velocity 0 stays a note-on here; a handler that wants it as a note-off has to
    // check.
    case 0x90: onNoteOn(time, channel, a, b); break;
    case 0xA0: onPolyPressure(time, channel, a, b); break;
    case 0xB0:
        if (a >= 120)
            onChannelMode(time, channel, a, b);
        else
            onControlChange(time, channel, a, b);
        break;
    case 0xC0: onProgramChange(time, channel, a); break;
    case 0xD0: onChannelPressure(time, channel, a); break;
    // The low seven bits come first: a = 0, b = 64 gives 8192, the middle.
    case 0xE0: onPitchBend(time, channel, (a & 0x7F) | ((b & 0x7F) << 7)); break;
    default: break;
    }
}

// ---------------------------------------------------- MIDIFileReadMultiTrack

namespace {

// Takes an int so that the check comes before the narrowing to a byte, where 256 would pass as 0.
bool isDataByte(int value)
{
    return value >= 0 && value <= 127;
}

// The meta type travels in byte1, where MIDIFileWrite::writeEvent looks for it.
TimedMessage meta(int32_t time, uint8_t type)
{
    TimedMessage message;
    message.status = 0xFF;
    message.byte1 = type;
    message.time = time;
    return message;
}

} // namespace

MIDIFileReadMultiTrack::MIDIFileReadMultiTrack(TrackList& tracks) : tracks(tracks) {}

void MIDIFileReadMultiTrack::append(int trackIndex, TimedMessage message)
{
    // After endTrack the index is -1, which has no track, so stray events end here.
    MIDITrack* track = tracks.getTrack(trackIndex);
    if (!track)
        return;
    message.time = std::max<int32_t>(0, message.time);
    track->push_back(std::move(message));
}

// Only the format affects routing, and only for messages that come later; what is already appended
// stays in its track.
void MIDIFileReadMultiTrack::onHeader(int format_, int trackCount, int ticksPerQuarter_)
{
    format = format_;
    headerTrackCount = trackCount;
    ticksPerQuarter = ticksPerQuarter_;
}

void MIDIFileReadMultiTrack::onText(int32_t time, int type, int length, const uint8_t* bytes)
{
    TimedMessage message = meta(time, static_cast<uint8_t>(type));
    // Null bytes or a length of 0 or less leave an empty text, which the writer still writes for
    // types 1..15.
    if (bytes && length > 0)
        message.data.assign(bytes, bytes + length);
    append(current, std::move(message));
}

void MIDIFileReadMultiTrack::onTempo(int32_t time, uint32_t microsecondsPerQuarter)
{
    // The file has 24 bits for the tempo, and 0 would leave no beats per minute to compute.
    const uint32_t micros = std::clamp<uint32_t>(microsecondsPerQuarter, 1, 0xFFFFFF);
    TimedMessage message = meta(time, 0x51);
    const uint16_t value = tempoToBeatsPerMinute32(micros);
    // Low byte in byte2, high byte in byte3: the writer joins them in this order when a tempo
    // message has no data.
    message.byte2 = static_cast<uint8_t>(value & 0xFF);
    message.byte3 = static_cast<uint8_t>(value >> 8);
    // The beats per minute lose precision (700,000 us would come back as
    // 699,964), so the file gets the microseconds themselves.
    message.data = {static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8),
                    static_cast<uint8_t>(micros)};
    append(current, std::move(message));
}

void MIDIFileReadMultiTrack::onTimeSignature(int32_t time, int numerator, int denominatorPower, int clocksPerClick,
                                             int thirtySecondsPerQuarter)
{
    TimedMessage message = meta(time, 0x58);
    message.byte2 = static_cast<uint8_t>(numerator);
    // byte3 holds the denominator itself, at most 128 to fit a byte, while data keeps the power as
    // given. For 6/8 the power 3 gives byte3 = 8 and data starting 6, 3.
    message.byte3 = static_cast<uint8_t>(1u << std::clamp(denominatorPower, 0, 7));
    message.data = {static_cast<uint8_t>(numerator), static_cast<uint8_t>(denominatorPower),
                    static_cast<uint8_t>(clocksPerClick), static_cast<uint8_t>(thirtySecondsPerQuarter)};
    append(current, std::move(message));
}

void MIDIFileReadMultiTrack::onKeySignature(int32_t time, int sharpsOrFlats, int minor)
{
    TimedMessage message = meta(time, 0x59);
    // Flats are negative and wrap to a byte: -3 is stored as 0xFD. With no data set, the writer
    // takes its own key-signature form from byte2 and byte3.
    message.byte2 = static_cast<uint8_t>(sharpsOrFlats);
    message.byte3 = static_cast<uint8_t>(minor);
    append(current, std::move(message));
}

void MIDIFileReadMultiTrack::onEndOfTrack(int32_t time)
{
    // Kept in the list for its readers; MIDIFileWriteMultiTrack skips it and closes the track
    // itself.
    append(current, meta(time, 0x2F));
}

void MIDIFileReadMultiTrack::onSysEx(int32_t time, const std::vector<uint8_t>& data)
{
    TimedMessage message;
    message.status = 0xF0;
    message.data = data;
    message.time = time;
    append(current, std::move(message));
}

void MIDIFileReadMultiTrack::onChannelMessage(const TimedMessage& message)
{
    TimedMessage copy = message;
    copy.data.clear();
    // In format 0, or with track 0 current, status 0x93 (channel index 3) goes to track 4. In
    // other formats a current track of -1 passes through as the target, so the message is dropped;
    // in format 0 it still reaches its channel's track.
    const int target = format != 0 && current != 0 ? current : (message.status & 0x0F) + 1;
    append(target, std::move(copy));
}

void MIDIFileReadMultiTrack::addNoteOn(int32_t time, int key, int velocity)
{
    if (!isDataByte(key) || !isDataByte(velocity))
        return;
    TimedMessage message;
    // Channel bits 0 mean MIDI channel 1, so the note lands in the current track, or in track 1
    // where onChannelMessage routes by channel.
    message.status = 0x90;
    message.byte1 = static_cast<uint8_t>(key);
    message.byte2 = static_cast<uint8_t>(velocity);
    message.time = time;
    onChannelMessage(message);
}

void MIDIFileReadMultiTrack::addNoteOff(int32_t time, int key, int velocity)
{
    if (!isDataByte(key) || !isDataByte(velocity))
        return;
    TimedMessage message;
    message.status = 0x80;
    message.byte1 = static_cast<uint8_t>(key);
    message.byte2 = static_cast<uint8_t>(velocity);
    message.time = time;
    onChannelMessage(message);
}

int MIDIFileReadMultiTrack::centsToBend(double cents)
{
    // NaN would pass through the clamp below and cannot be rounded to an integer, so non-finite
    // input gives the middle.
    if (!std::isfinite(cents))
        return 8192;
    // Beyond the bend range (two semitones) the value would spill into the
    // status bit; the bend stops at its ends instead.
    const double scaled = std::clamp(cents / 200.0 * 8191.0, -8192.0, 8191.0);
    // 100 cents scale to 4095.5, round to 4096 and give 12288; 200 cents give 16383, the top, and
    // -200 cents give 1.
    return static_cast<int>(std::clamp<long>(8192 + roundHalfUp(scaled), 0, 16383));
}

void MIDIFileReadMultiTrack::addPitchBend(int32_t time, double cents)
{
    const int value = centsToBend(cents);
    TimedMessage message;
    message.status = 0xE0;
    // Low seven bits first, the reverse of the join in MIDIFileEvents::onChannelMessage: 12288
    // becomes 0 and 96.
    message.byte1 = static_cast<uint8_t>(value & 0x7F);
    message.byte2 = static_cast<uint8_t>((value >> 7) & 0x7F);
    message.time = time;
    onChannelMessage(message);
}

void MIDIFileReadMultiTrack::addMetaText(int32_t time, int type, const QString& text)
{
    // The local string has to outlive the onText call, which copies its bytes into the message.
    const std::string narrow = toNarrowString(text);
    onText(time, type, static_cast<int>(narrow.size()), reinterpret_cast<const uint8_t*>(narrow.data()));
}

} // namespace Notara
