/*
 * Checks the writing of Standard MIDI Files byte by byte, from single numbers up to a whole file
 * read by another program. MIDIFileWrite pushes bytes one at a time into a stream, here mostly a
 * memory buffer that can be told to fail, and the result is compared as hex text. A file is built
 * in a fixed order: header, then for each track its start, events, end and the patching of its
 * length, which seeks back in the stream. MIDIFileWriteMultiTrack runs that order over a
 * TrackList, which some tests fill through the MIDIFileReadMultiTrack sink.
 */
#include "Tones/MidiFileWrite.h"
#include "MidiMessageTestSupport.h"
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using Notara::MIDIFileReadMultiTrack;
using Notara::MIDIFileWrite;
using Notara::MIDIFileWriteMultiTrack;
using Notara::TimedMessage;
using Notara::TrackList;

namespace {

// Bytes in memory; can report one chosen write (counted from 1) or every
// seek as failed. The byte of a failed write is kept, so that what follows
// stays where it would be.
class MemoryStream : public Notara::MIDIFileWriteStream
{
public:
    int seek(int offset, int origin) override
    {
        if (failSeeks)
            return -1;
        // Origins count as in fseek: 0 from the start, 1 from the current position, anything else
        // from the end.
        const long base = origin == 0 ? 0 : origin == 1 ? static_cast<long>(pos) : static_cast<long>(bytes.size());
        const long target = base + offset;
        // The end itself is a valid target, anything past it is not. This keeps pos at or below
        // bytes.size(), which writeByte relies on to either append or overwrite.
        if (target < 0 || target > static_cast<long>(bytes.size()))
            return -1;
        pos = static_cast<size_t>(target);
        return 0;
    }
    int writeByte(int value) override
    {
        if (pos == bytes.size())
            bytes.push_back(static_cast<uint8_t>(value));
        else
            bytes[pos] = static_cast<uint8_t>(value);
        ++pos;
        // The count goes up before the comparison, so the first write is number 1 and a
        // failingWrite of 0 never matches.
        return ++writes == failingWrite ? -1 : 0;
    }

    std::vector<uint8_t> bytes;
    // Where the next byte goes; equal to bytes.size() when writing appends.
    size_t pos = 0;
    // Counts overwriting writes too, such as those that patch a track length, so it can exceed
    // bytes.size().
    int writes = 0;
    int failingWrite = 0;
    bool failSeeks = false;
};

// Two upper-case digits per byte with single spaces between them, starting at index from. The
// tests use from to skip headers they are not about.
std::string hex(const std::vector<uint8_t>& bytes, size_t from = 0)
{
    std::string out;
    // Two digits and the terminating zero that snprintf adds.
    char digits[4];
    for (size_t i = from; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        if (!out.empty())
            out += ' ';
        out += digits;
    }
    return out;
}

std::string hexOfText(const std::string& text)
{
    return hex(std::vector<uint8_t>(text.begin(), text.end()));
}

using MidiMessageTestSupport::channelMessage;

// With data left empty, the writer has to build the event from byte2 and byte3; the tempo, key and
// time signature rows use this.
TimedMessage meta(int32_t time, uint8_t type, std::vector<uint8_t> data = {}, uint8_t byte2 = 0, uint8_t byte3 = 0)
{
    TimedMessage m;
    m.status = 0xFF;
    m.byte1 = type;
    m.byte2 = byte2;
    m.byte3 = byte3;
    m.data = std::move(data);
    m.time = time;
    return m;
}

// The data carries its own leading F0, and the trailing F7 if there is one, just as the sink's
// onSysEx takes it.
TimedMessage sysEx(int32_t time, std::vector<uint8_t> data)
{
    TimedMessage m;
    m.status = 0xF0;
    m.data = std::move(data);
    m.time = time;
    return m;
}

// The bytes a fresh track gets for these messages, after its chunk header.
std::string trackBytes(const std::vector<TimedMessage>& messages)
{
    // The track is neither ended nor patched here, so the result holds an end-of-track event only
    // if the messages contain one.
    MemoryStream stream;
    MIDIFileWrite writer(stream);
    writer.startTrack(0);
    for (const TimedMessage& m : messages)
        writer.writeEvent(m);
    EXPECT_FALSE(writer.hasError());
    // Skips the four letters MTrk and the four-byte length field.
    return hex(stream.bytes, 8);
}

// Chunk by chunk: the header, then each "MTrk" with its length field and
// whether the chunk ends with an end-of-track event; fails on a length that
// runs past the end of the file.
struct Chunks
{
    int declaredTracks = 0;
    std::vector<std::vector<uint8_t>> tracks;
};

Chunks splitChunks(const std::vector<uint8_t>& bytes)
{
    Chunks out;
    // Reads a big-endian number without a bounds check of its own; the caller makes sure that four
    // bytes are there. The casts keep a first byte of 0x80 or more from being shifted into the
    // sign bit of an int.
    auto read32 = [&bytes](size_t at) {
        return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
               uint32_t(bytes[at + 3]);
    };
    // The smallest file is 14 bytes: the 8 compared here and three two-byte fields for format,
    // track count and division. The size is tested first, since the copy and the reads below need
    // those bytes.
    if (bytes.size() < 14 || hex(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8)) != "4D 54 68 64 00 00 00 06") {
        ADD_FAILURE() << "no header chunk";
        return out;
    }
    out.declaredTracks = (bytes[10] << 8) | bytes[11];
    size_t at = 14;
    while (at < bytes.size()) {
        // The size test comes first so that neither the four letters nor the length field is read
        // past the end. Stray bytes after the last track also end up here as a failure.
        const bool isTrack = at + 8 <= bytes.size() &&
                             std::string(bytes.begin() + at, bytes.begin() + at + 4) == std::string("MTrk");
        if (!isTrack) {
            ADD_FAILURE() << "no track chunk at " << at;
            return out;
        }
        const size_t length = read32(at + 4);
        if (at + 8 + length > bytes.size()) {
            ADD_FAILURE() << "track chunk at " << at << " runs past the end";
            return out;
        }
        // Stores the events alone, without the chunk's eight leading bytes.
        out.tracks.emplace_back(bytes.begin() + at + 8, bytes.begin() + at + 8 + length);
        at += 8 + length;
    }
    return out;
}

} // namespace

TEST(MidiFileWriteTest, FileHeader)
{
    const struct
    {
        int format, tracks, division;
        // The three fields are two bytes each, high byte first: 480 is 01 E0.
        const char* bytes;
    } cases[] = {
        {1, 5, 480, "4D 54 68 64 00 00 00 06 00 01 00 05 01 E0"},
        {1, 3, 100, "4D 54 68 64 00 00 00 06 00 01 00 03 00 64"},
        {0, 0, 96, "4D 54 68 64 00 00 00 06 00 00 00 00 00 60"},
    };
    for (const auto& c : cases) {
        MemoryStream stream;
        MIDIFileWrite writer(stream);
        writer.writeFileHeader(c.format, c.tracks, c.division);
        EXPECT_EQ(hex(stream.bytes), c.bytes);
        // Six bytes of fields follow the eight of name and length, so the position is 14 whatever
        // the values are.
        EXPECT_EQ(writer.getFilePosition(), 14);
    }
}

TEST(MidiFileWriteTest, VariableLengthQuantities)
{
    const struct
    {
        uint32_t value;
        // Seven bits per byte, highest group first, with the top bit set on all bytes but the
        // last: 200 = 1 * 128 + 72 gives 81 48. The values sit on both sides of the points where
        // another byte becomes necessary.
        const char* bytes;
    } cases[] = {
        {0, "00"},          {127, "7F"},         {128, "81 00"},          {200, "81 48"},
        {0x3FFF, "FF 7F"},  {0x4000, "81 80 00"}, {0x1FFFFF, "FF FF 7F"}, {0x200000, "81 80 80 00"},
        {0x0FFFFFFF, "FF FF FF 7F"},
    };
    for (const auto& c : cases) {
        MemoryStream stream;
        MIDIFileWrite writer(stream);
        const int count = writer.writeVariableLength(c.value);
        EXPECT_EQ(hex(stream.bytes), c.bytes) << c.value;
        // The returned count has to match the bytes written.
        EXPECT_EQ(static_cast<size_t>(count), stream.bytes.size()) << c.value;
        EXPECT_FALSE(writer.hasError()) << c.value;
    }
    // Beyond four groups of seven bits there is no form: the largest one is
    // written and the file marked as failed.
    MemoryStream stream;
    MIDIFileWrite writer(stream);
    writer.writeVariableLength(0x10000000);
    EXPECT_EQ(hex(stream.bytes), "FF FF FF 7F");
    EXPECT_TRUE(writer.hasError());
}

TEST(MidiFileWriteTest, EventBytes)
{
    const struct
    {
        const char* what;
        std::vector<TimedMessage> messages;
        // Each event starts with its delta time. In the row with times 100, 50, 120 the step back
        // is written as 0, yet the next delta counts from 50, so it is 70 (46). Skipped events do
        // not move that reference: after events at 10 and 40 with dropped ones between, the delta
        // is 30 (1E). A tempo value of 0x0780 is 1920, or 60 beats per minute, hence 1,000,000 us
        // (0F 42 40); a value of 0 writes nothing.
        const char* bytes;
    } cases[] = {
        {"note-ons in a row share their status",
         {channelMessage(0, 0x90, 60, 127), channelMessage(10, 0x90, 62, 127)},
         "00 90 3C 7F 0A 3E 7F"},
        {"a note-off between them writes 80, then 90 again",
         {channelMessage(0, 0x90, 60, 127), channelMessage(0, 0x80, 60, 64), channelMessage(0, 0x90, 62, 127)},
         "00 90 3C 7F 00 80 3C 40 00 90 3E 7F"},
        {"another channel is another status",
         {channelMessage(0, 0x90, 60, 127), channelMessage(0, 0x91, 60, 127)},
         "00 90 3C 7F 00 91 3C 7F"},
        {"two-byte messages",
         {channelMessage(0, 0xC5, 7, 0xFF), channelMessage(0, 0xC5, 8), channelMessage(0, 0xD5, 64)},
         "00 C5 07 00 08 00 D5 40"},
        {"times 100, 50, 120 give deltas 100, 0, 70",
         {channelMessage(100, 0x90, 60, 1), channelMessage(50, 0x90, 61, 1), channelMessage(120, 0x90, 62, 1)},
         "64 90 3C 01 00 3D 01 46 3E 01"},
        // Such a byte would be read as the next status byte.
        {"a data byte from 0x80 up drops the event and its time",
         {channelMessage(10, 0x90, 60, 127), channelMessage(20, 0x90, 0x80, 127), channelMessage(30, 0x90, 60, 0x80),
          channelMessage(35, 0xC0, 0x80), channelMessage(40, 0x90, 62, 127)},
         "0A 90 3C 7F 1E 3E 7F"},
        {"system and data-byte statuses are not written and keep running status",
         {channelMessage(0, 0x90, 60, 127), channelMessage(1, 0x3C, 1, 2), channelMessage(2, 0xF1, 1),
          channelMessage(3, 0xF2, 1, 2), channelMessage(4, 0xF3, 1), channelMessage(5, 0xF6, 0),
          channelMessage(6, 0xF7, 0), channelMessage(7, 0xF8, 0), channelMessage(8, 0xFE, 0), sysEx(9, {}),
          channelMessage(10, 0x90, 62, 127)},
         "00 90 3C 7F 0A 3E 7F"},
        {"system exclusive: the length after its F0 byte; status again after it",
         {channelMessage(0, 0x90, 60, 127), sysEx(0, {0xF0, 0x43, 0x12, 0x00, 0xF7}), channelMessage(0, 0x90, 62, 127)},
         "00 90 3C 7F 00 F0 04 43 12 00 F7 00 90 3E 7F"},
        {"a meta event ends running status",
         {channelMessage(0, 0x90, 60, 127), meta(0, 0x01, {'a', 'b'}), channelMessage(0, 0x90, 62, 127)},
         "00 90 3C 7F 00 FF 01 02 61 62 00 90 3E 7F"},
        {"text types are written without data; other types only with it; 7F never",
         {meta(0, 0x0F), meta(0, 0x21), meta(0, 0x21, {0x00}), meta(0, 0x7F, {0x01, 0x02})},
         "00 FF 0F 00 00 FF 21 01 00"},
        {"a tempo from beats per minute x 32",
         {meta(0, 0x51, {}, 0x80, 0x07), meta(0, 0x51, {}, 0x00, 0x0F), meta(0, 0x51, {}, 0, 0)},
         "00 FF 51 03 0F 42 40 00 FF 51 03 07 A1 20"},
        {"a key signature", {meta(0, 0x59, {}, 0xFD, 1)}, "00 FF 59 02 FD 01"},
        {"a time signature without data takes the power of its denominator",
         {meta(0, 0x58, {}, 3, 8)},
         "00 FF 58 04 03 03 18 08"},
        {"an end-of-track event closes the track once",
         {channelMessage(0, 0x90, 60, 127), meta(5, 0x2F), meta(6, 0x2F)},
         "00 90 3C 7F 05 FF 2F 00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trackBytes(c.messages), c.bytes) << c.what;
}

// What the sink makes of its calls, once written.
TEST(MidiFileWriteTest, SinkEventsAsWritten)
{
    const struct
    {
        const char* what;
        // Works on the sink only; the loop has already made track 1 current.
        std::function<void(MIDIFileReadMultiTrack&)> add;
        // A string and not a pointer, because the instrument name row puts its bytes together at
        // run time.
        std::string bytes;
    } cases[] = {
        {"bend +150 cents", [](auto& s) { s.addPitchBend(0, 150.0); }, "00 E0 7F 6F"},
        {"bend -200 cents", [](auto& s) { s.addPitchBend(0, -200.0); }, "00 E0 01 00"},
        {"bend +100 cents", [](auto& s) { s.addPitchBend(0, 100.0); }, "00 E0 00 60"},
        {"bend -100 cents", [](auto& s) { s.addPitchBend(0, -100.0); }, "00 E0 01 20"},
        {"three bends and a note-on",
         [](auto& s) {
             // The bends share one status byte and keep their order although two have the same
             // time. The expected bytes in these rows fit 8192 + cents * 8191 / 200, rounded, low
             // seven bits first: +100 cents gives 12287.5, so 12288 (00 60), and -100 cents gives
             // 4096.5, so 4097 (01 20).
             s.addPitchBend(0, 0.0);
             s.addPitchBend(5, 100.0);
             s.addPitchBend(5, -100.0);
             s.addNoteOn(5, 69, 127);
         },
         "00 E0 00 40 05 00 60 00 01 20 00 90 45 7F"},
        {"keys and velocities outside 0..127 make no event",
         [](auto& s) {
             // The three calls with 128 or -1 leave no trace, so the single note-off with key 60
             // and velocity 64 is all that gets written.
             s.addNoteOn(0, 128, 127);
             s.addNoteOn(0, -1, 127);
             s.addNoteOff(0, 60, 128);
             s.addNoteOff(0, 60, 64);
         },
         "00 80 3C 40"},
        {"tempo 600,000 us", [](auto& s) { s.onTempo(0, 600000); }, "00 FF 51 03 09 27 C0"},
        // Through beats per minute x 32 it would come back as 699,964.
        {"tempo 700,000 us stays exact", [](auto& s) { s.onTempo(0, 700000); }, "00 FF 51 03 0A AE 60"},
        {"time signature", [](auto& s) { s.onTimeSignature(0, 4, 2, 18, 8); }, "00 FF 58 04 04 02 12 08"},
        {"key signature", [](auto& s) { s.onKeySignature(0, -3, 1); }, "00 FF 59 02 FD 01"},
        {"instrument name", [](auto& s) { s.addMetaText(0, 4, QStringLiteral("control track")); },
         "00 FF 04 0D " + hexOfText("control track")},
        {"system exclusive", [](auto& s) { s.onSysEx(0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}); },
         "00 F0 05 7E 7F 09 01 F7"},
        {"end of track", [](auto& s) { s.onEndOfTrack(7); }, "07 FF 2F 00"},
    };
    for (const auto& c : cases) {
        TrackList tracks(2, 255);
        MIDIFileReadMultiTrack sink(tracks);
        sink.setCurrentTrack(1);
        c.add(sink);
        // The stored messages go straight to the writer, so a row fails if either the sink or the
        // writer changes its share.
        EXPECT_EQ(trackBytes(*tracks.getTrack(1)), c.bytes) << c.what;
    }
}

// The length field is filled in afterwards: its own four bytes count
// neither into the file position nor into the track's length.
TEST(MidiFileWriteTest, TrackLengthsArePatchedAndTheNextTrackFollows)
{
    MemoryStream stream;
    MIDIFileWrite writer(stream);
    writer.writeFileHeader(1, 2, 100);
    writer.startTrack(0);
    EXPECT_TRUE(writer.isInsideTrack());
    writer.writeEvent(channelMessage(0, 0x90, 60, 127));
    // 300 is 2 * 128 + 44, so this delta takes two bytes, 82 2C, and the event five in all.
    writer.writeEvent(channelMessage(300, 0x80, 60, 64));
    // Has to come before the patching, because its four bytes belong to the length.
    writer.writeEndOfTrack(0);
    EXPECT_FALSE(writer.isInsideTrack());
    // 4 bytes for the note-on, 5 for the note-off and 4 for the end of track.
    EXPECT_EQ(writer.getTrackLength(), 13);
    writer.patchTrackLength();
    // 14 for the header, 8 for the start of the chunk and 13 for its events. Patching has to
    // return to this place, or the next track would overwrite this one.
    EXPECT_EQ(writer.getFilePosition(), 35);
    EXPECT_EQ(writer.getTrackLength(), 13);
    // Starts the length again from zero: the second chunk below declares 4 bytes, not 17.
    writer.startTrack(0);
    writer.writeEndOfTrack(0);
    writer.patchTrackLength();
    EXPECT_FALSE(writer.hasError());
    EXPECT_EQ(writer.getFilePosition(), static_cast<int32_t>(stream.bytes.size()));
    EXPECT_EQ(hex(stream.bytes, 14), "4D 54 72 6B 00 00 00 0D 00 90 3C 7F 82 2C 80 3C 40 00 FF 2F 00 "
                                     "4D 54 72 6B 00 00 00 04 00 FF 2F 00");

    // A seek that fails marks the file as failed.
    MemoryStream failing;
    // Writes still succeed on this stream, so the error can only come from a seek.
    failing.failSeeks = true;
    MIDIFileWrite failed(failing);
    failed.writeFileHeader(1, 1, 100);
    failed.startTrack(0);
    failed.writeEndOfTrack(0);
    failed.patchTrackLength();
    EXPECT_TRUE(failed.hasError());
}

namespace {

// Records the hook calls and answers with preset results, so a test can refuse the write before
// its first byte or after its last one.
class HookedWriter : public MIDIFileWriteMultiTrack
{
public:
    HookedWriter(const TrackList& tracks, Notara::MIDIFileWriteStream& stream, bool pre, bool post)
        : MIDIFileWriteMultiTrack(tracks, stream), pre(pre), post(post)
    {
    }

    std::string calls;

protected:
    bool preWrite(int trackCount, int ticksPerQuarter) override
    {
        // Recorded before returning, so a refusing hook still shows up in calls.
        calls += "pre " + std::to_string(trackCount) + " " + std::to_string(ticksPerQuarter) + ";";
        return pre;
    }
    bool postWrite() override
    {
        calls += "post;";
        return post;
    }

private:
    bool pre, post;
};

} // namespace

TEST(MidiFileWriteMultiTrackTest, HooksAndFailures)
{
    TrackList tracks(3, 255);
    // All three notes share one status byte: 4 + 3 + 3 bytes and 4 for the end of track make the
    // length 14, 0E in fullTrack.
    for (int t = 0; t < 3; ++t)
        *tracks.getTrack(t) = {channelMessage(0, 0x90, 60, 127), channelMessage(0, 0x90, 61, 127),
                               channelMessage(0, 0x90, 62, 127)};
    const std::string header = "4D 54 68 64 00 00 00 06 00 01 00 03 00 64";
    const std::string fullTrack = "4D 54 72 6B 00 00 00 0E 00 90 3C 7F 00 3D 7F 00 3E 7F 00 FF 2F 00";
    const std::string wholeFile = header + " " + fullTrack + " " + fullTrack + " " + fullTrack;
    const struct
    {
        const char* what;
        bool pre, post;
        // Counted over the whole stream: writes 1 to 14 are the header, 15 to 22 the start of the
        // chunk, 23 to 26 the first note, 27 the second delta and 28 the second key. The shortened
        // track is then 4 + 3 + 4 = 11 bytes, 0B. A failure in the header still lets the header be
        // completed, but no track follows.
        int failingWrite;
        bool result;
        std::string calls;
        std::string bytes;
    } cases[] = {
        {"all well", true, true, 0, true, "pre 3 100;post;", wholeFile},
        {"the pre-write hook refuses", false, true, 0, false, "pre 3 100;", ""},
        {"the post-write hook refuses", true, false, 0, false, "pre 3 100;post;", wholeFile},
        // Write 28 is the second note's key: the third note is left out, the
        // track still closed with its length; no further track is written.
        {"a write fails in the first track", true, true, 28, false, "pre 3 100;post;",
         header + " 4D 54 72 6B 00 00 00 0B 00 90 3C 7F 00 3D 7F 00 FF 2F 00"},
        {"a write fails in the header", true, true, 3, false, "pre 3 100;post;", header},
    };
    for (const auto& c : cases) {
        MemoryStream stream;
        stream.failingWrite = c.failingWrite;
        HookedWriter writer(tracks, stream, c.pre, c.post);
        // False as soon as a hook refuses or a write fails. The post-write hook runs even after a
        // failed write, and its true does not hide the failure; only a refusal by the pre-write
        // hook keeps it from being called.
        EXPECT_EQ(writer.write(3, 100), c.result) << c.what;
        EXPECT_EQ(writer.calls, c.calls) << c.what;
        EXPECT_EQ(hex(stream.bytes), c.bytes) << c.what;
    }

    // No tracks: format 0; more tracks than the list holds: the list's.
    MemoryStream none;
    EXPECT_TRUE(MIDIFileWriteMultiTrack(tracks, none).write(0, 96));
    EXPECT_EQ(hex(none.bytes), "4D 54 68 64 00 00 00 06 00 00 00 00 00 60");
    MemoryStream more;
    EXPECT_TRUE(MIDIFileWriteMultiTrack(tracks, more).write(5, 96));
    EXPECT_EQ(splitChunks(more.bytes).tracks.size(), 3u);
    // The header has to carry the reduced count, not the 5 asked for, or it would promise chunks
    // that are not there.
    EXPECT_EQ(splitChunks(more.bytes).declaredTracks, 3);
}

// A three-track file as an independent reader sees it.
TEST(MidiFileWriteMultiTrackTest, AThreeTrackFileReadsBackWithMidicsv)
{
    TrackList tracks(4, 255);
    MIDIFileReadMultiTrack sink(tracks);
    sink.setCurrentTrack(0);
    sink.addMetaText(0, 3, QStringLiteral("tempo map"));
    sink.onTimeSignature(0, 6, 3, 36, 8);
    sink.onKeySignature(0, -3, 1);
    sink.onTempo(0, 600000);
    sink.onTempo(480, 700000);
    // The writer closes every track itself, after its last event.
    sink.onEndOfTrack(960);
    sink.setCurrentTrack(1);
    sink.addNoteOn(0, 60, 100);
    sink.addPitchBend(0, 0.0);
    sink.addPitchBend(10, 150.0);
    sink.addPitchBend(20, -200.0);
    // Appended out of time order: written in time order, not pushed back.
    sink.addNoteOn(300, 62, 90);
    // Three note-offs follow at the same time, 310, with keys 62, 64 and 60. They are expected
    // back in just that order, so sorting by time must not reorder messages of equal time.
    sink.addNoteOn(120, 64, 90);
    sink.addNoteOff(310, 62, 0);
    sink.addNoteOff(310, 64, 0);
    sink.addNoteOff(310, 60, 0);
    sink.setCurrentTrack(2);
    sink.onSysEx(0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    sink.onChannelMessage(channelMessage(10, 0xC3, 5));
    sink.onChannelMessage(channelMessage(10, 0xB3, 7, 100));
    sink.onChannelMessage(channelMessage(20, 0xB3, 10, 64));
    sink.setCurrentTrack(3);
    // A fourth filled track that must not show up: the write below asks for three tracks only.
    sink.addNoteOn(0, 60, 100);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("three.mid"));
    {
        // The inner block ends the stream's life before the file is opened again for reading.
        Notara::MIDIFileWriteStreamFileName stream(file);
        ASSERT_TRUE(stream.isOpen());
        EXPECT_TRUE(MIDIFileWriteMultiTrack(tracks, stream).write(3, 480));
        EXPECT_TRUE(stream.close());
    }
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray raw = in.readAll();
    const std::vector<uint8_t> bytes(raw.begin(), raw.end());

    // Every chunk is as long as its length field says, and ends with the
    // one end-of-track event.
    const Chunks chunks = splitChunks(bytes);
    EXPECT_EQ(chunks.declaredTracks, 3);
    ASSERT_EQ(chunks.tracks.size(), 3u);
    for (const std::vector<uint8_t>& track : chunks.tracks) {
        ASSERT_GE(track.size(), 4u);
        // The delta is 00 because a track ends at the time of its last event. For track 0 that is
        // 480, so the stored end-of-track message at 960 neither appears itself nor delays the
        // end.
        EXPECT_EQ(hex(std::vector<uint8_t>(track.end() - 4, track.end())), "00 FF 2F 00");
    }
    // In 0A 0A 40 the first 0A is the delta of 10, the second is controller 10, and 40 is the
    // value 64. The B3 status is left out because the event before has the same one.
    EXPECT_EQ(hex(chunks.tracks[2]), "00 F0 05 7E 7F 09 01 F7 0A C3 05 00 B3 07 64 0A 0A 40 00 FF 2F 00");

    const QString midicsv = QStandardPaths::findExecutable(QStringLiteral("midicsv"));
    // The byte checks above have already run by now and do not need the tool. Without it the rest
    // is skipped on a developer's machine but fails where CI is set to true, so the comparison
    // cannot quietly drop out there.
    if (midicsv.isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "midicsv (Debian package midicsv) is not installed";
        GTEST_SKIP() << "midicsv (Debian package midicsv) is not installed";
    }
    QProcess process;
    process.start(midicsv, QStringList{file});
    ASSERT_TRUE(process.waitForFinished(10000)) << "midicsv did not finish";
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    // The error text is read only when this check fails, because the message part is not evaluated
    // otherwise. After a success the output is therefore still there for the next check.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(process.readAllStandardError().isEmpty());
    std::vector<std::string> lines;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            lines.push_back(line.trimmed().toStdString());
    // midicsv counts tracks from 1, so the list's track 0 is 1 here. Bends appear as one number
    // with 8192 as the centre: +150 cents is 14335 and -200 cents is 1. The exclusive's length of
    // 5 leaves out the F0 and includes the closing 247. The whole output is compared, so a
    // missing, extra or swapped line fails.
    const std::vector<std::string> expected = {
        "0, 0, Header, 1, 3, 480",
        "1, 0, Start_track",
        "1, 0, Title_t, \"tempo map\"",
        "1, 0, Time_signature, 6, 3, 36, 8",
        "1, 0, Key_signature, -3, \"minor\"",
        "1, 0, Tempo, 600000",
        "1, 480, Tempo, 700000",
        "1, 480, End_track",
        "2, 0, Start_track",
        "2, 0, Note_on_c, 0, 60, 100",
        "2, 0, Pitch_bend_c, 0, 8192",
        "2, 10, Pitch_bend_c, 0, 14335",
        "2, 20, Pitch_bend_c, 0, 1",
        "2, 120, Note_on_c, 0, 64, 90",
        "2, 300, Note_on_c, 0, 62, 90",
        "2, 310, Note_off_c, 0, 62, 0",
        "2, 310, Note_off_c, 0, 64, 0",
        "2, 310, Note_off_c, 0, 60, 0",
        "2, 310, End_track",
        "3, 0, Start_track",
        "3, 0, System_exclusive, 5, 126, 127, 9, 1, 247",
        "3, 10, Program_c, 3, 5",
        "3, 10, Control_c, 3, 7, 100",
        "3, 20, Control_c, 3, 10, 64",
        "3, 20, End_track",
        "0, 0, End_of_file",
    };
    EXPECT_EQ(lines, expected);
}

// Works on a QFile opened by the test itself, through a stream that only borrows it.
TEST(MidiFileWriteStreamTest, SeeksAndWritesAFileItDoesNotOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("bytes")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    Notara::MIDIFileWriteStreamFile stream(file);
    for (const char c : {'a', 'b', 'c', 'd'})
        EXPECT_EQ(stream.writeByte(c), 0);
    const struct
    {
        // The rows build on each other, since origin 1 counts from where the last write ended.
        // From abcd, X goes to index 1 (aXcd), Y to the last byte (aXcY), and Z three back from
        // the end at index 1 (aZcY). A target before the start and an unknown origin both give -1.
        int offset, origin, result;
        char byte;  // written after a seek that worked
    } cases[] = {
        {1, 0, 0, 'X'}, {-1, 2, 0, 'Y'}, {-3, 1, 0, 'Z'}, {-1, 0, -1, 0}, {0, 3, -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stream.seek(c.offset, c.origin), c.result) << c.offset << " " << c.origin;
        if (c.result == 0) {
            EXPECT_EQ(stream.writeByte(c.byte), 0);
        }
    }
    file.close();
    // The caller's file: closed by the caller, and then nothing goes in.
    EXPECT_EQ(stream.writeByte('e'), -1);
    EXPECT_EQ(stream.seek(0, 0), -1);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Four bytes as before: the seeks overwrote in place, and neither the failed seeks nor the
    // write after closing left anything in the file.
    EXPECT_EQ(file.readAll(), QByteArray("aZcY"));
}
