/*
 * Checks where decoded MIDI file events end up in a track list, and which handler a raw message is
 * passed to. A MIDIFileReadMultiTrack sink is bound to a TrackList, given a header and a current
 * track where a case needs them, and then fed events; the tests look at what the list holds
 * afterwards. The recording subclass needs no track list: it turns each handler call into text, so
 * one string comparison covers which handler ran, how often and with which arguments. Table rows
 * build their own sink, list or recorder and so do not depend on one another.
 */
#include "Tones/MidiFileEvents.h"
#include "MidiMessageTestSupport.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using Notara::MIDIFileReadMultiTrack;
using Notara::TimedMessage;
using Notara::TrackList;

namespace {

using MidiMessageTestSupport::channelMessage;

// The index of the only track holding a message; -1 for none, -2 when
// several do.
int trackHoldingAMessage(const TrackList& tracks)
{
    // The first filled track sets the index, any further one turns it into -2, and -2 never goes
    // back to a number. With tracks 1, 3 and 5 filled, found goes 1, -2, -2.
    int found = -1;
    for (int t = 0; t < tracks.getTrackCount(); ++t) {
        if (!tracks.getTrack(t)->empty())
            found = found == -1 ? t : -2;
    }
    return found;
}

// Names the handler calls of the base's routers.
class RecordingEvents : public Notara::MIDIFileEvents
{
public:
    // Entries stand in call order, each closed by a semicolon. The string stays empty when no
    // handler ran, which is how the tests see that a message was ignored.
    std::string calls;

    void onChannelMode(int32_t t, int c, int a, int b) override { add("mode", t, {c, a, b}); }
    void onNoteOn(int32_t t, int c, int a, int b) override { add("noteOn", t, {c, a, b}); }
    void onNoteOff(int32_t t, int c, int a, int b) override { add("noteOff", t, {c, a, b}); }
    void onPolyPressure(int32_t t, int c, int a, int b) override { add("poly", t, {c, a, b}); }
    void onPitchBend(int32_t t, int c, int v) override { add("bend", t, {c, v}); }
    void onProgramChange(int32_t t, int c, int p) override { add("program", t, {c, p}); }
    void onChannelPressure(int32_t t, int c, int p) override { add("pressure", t, {c, p}); }
    void onControlChange(int32_t t, int c, int a, int b) override { add("control", t, {c, a, b}); }
    void onMetaEvent(int32_t t, int type, const std::vector<uint8_t>& d) override
    {
        // The type and the byte count are enough to tell that an event came to this general
        // handler instead of a specific one.
        add("meta", t, {type, static_cast<int>(d.size())});
    }
    void onSequenceNumber(int32_t t, int n) override { add("sequence", t, {n}); }
    void onSmpteOffset(int32_t t, int h, int m, int s, int f, int sf) override { add("smpte", t, {h, m, s, f, sf}); }
    void onTimeSignature(int32_t t, int n, int d, int c, int q) override { add("timeSignature", t, {n, d, c, q}); }
    void onTempo(int32_t t, uint32_t us) override { add("tempo", t, {static_cast<int>(us)}); }
    void onKeySignature(int32_t t, int s, int m) override { add("key", t, {s, m}); }
    void onSequencerSpecific(int32_t t, const std::vector<uint8_t>& d) override
    {
        add("sequencer", t, {static_cast<int>(d.size())});
    }
    void onText(int32_t t, int type, int length, const uint8_t* bytes) override
    {
        add("text", t, {type, length});
        // add() has just closed the entry with a semicolon, so back() exists; it becomes the space
        // before the text. The copy is bounded by length, not by a terminating zero.
        calls.back() = ' ';
        calls.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        calls += ';';
    }
    void onEndOfTrack(int32_t t) override { add("end", t, {}); }

private:
    void add(const char* name, int32_t time, std::initializer_list<int> values)
    {
        calls += name;
        calls += " @" + std::to_string(time);
        for (int v : values)
            calls += " " + std::to_string(v);
        calls += ';';
    }
};

} // namespace

// Channel messages go to the current track, except while track 0 is
// current or in a format-0 file: then to the track of their channel.
TEST(MidiFileEventsTest, ChannelMessagesFindTheirTrack)
{
    const struct
    {
        const char* what;
        int format;  // -1: no header
        int current;
        uint8_t status;
        // A channel's track is its number plus one, which leaves track 0 free: status 0x95 is
        // channel 5 and goes to track 6. Status 0x9F would need track 16 in a list of 8, so that
        // message is dropped.
        int track;  // -1: dropped
    } cases[] = {
        {"no current track", -1, -1, 0x90, -1},
        {"after endTrack", 1, -1, 0x92, -1},
        {"track 0, format 1", 1, 0, 0x95, 6},
        {"track 0 before any header", -1, 0, 0x93, 4},
        {"another current track", 1, 3, 0x95, 3},
        {"format 0 uses the channel's track", 0, 3, 0x91, 2},
        {"format 0 without a current track", 0, -1, 0x91, 2},
        {"the channel's track beyond the list", 1, 0, 0x9F, -1},
        {"a current track beyond the list", 1, 8, 0x90, -1},
    };
    for (const auto& c : cases) {
        TrackList tracks(8, 255);
        MIDIFileReadMultiTrack sink(tracks);
        if (c.format >= 0)
            sink.onHeader(c.format, 8, 96);
        sink.setCurrentTrack(c.current);
        if (c.what == std::string("after endTrack"))
            sink.endTrack();
        sink.onChannelMessage(channelMessage(5, c.status, 60, 100));
        EXPECT_EQ(trackHoldingAMessage(tracks), c.track) << c.what;
        if (c.track >= 0) {
            // front() needs a non-empty track, so rows that expect a dropped message must not get
            // here.
            const TimedMessage& m = tracks.getTrack(c.track)->front();
            EXPECT_EQ(m.status, c.status) << c.what;
            EXPECT_EQ(m.byte1, 60) << c.what;
            EXPECT_EQ(m.byte2, 100) << c.what;
            EXPECT_EQ(m.time, 5) << c.what;
        }
    }

    // Other events stay on the current track, track 0 included; without
    // one they are dropped.
    TrackList tracks(4, 255);
    MIDIFileReadMultiTrack sink(tracks);
    sink.onTempo(0, 500000);
    sink.addMetaText(0, 1, QStringLiteral("x"));
    EXPECT_EQ(trackHoldingAMessage(tracks), -1);
    // The tempo and text sent before this call left nothing behind, so the size of 4 below counts
    // the tempo, text, system exclusive and end of track that follow.
    sink.setCurrentTrack(0);
    sink.onTempo(0, 500000);
    sink.addMetaText(0, 1, QStringLiteral("x"));
    sink.onSysEx(0, {0xF0, 0xF7});
    sink.onEndOfTrack(0);
    EXPECT_EQ(trackHoldingAMessage(tracks), 0);
    EXPECT_EQ(tracks.getTrack(0)->size(), 4u);
}

TEST(MidiFileEventsTest, MessagesTheSinkBuilds)
{
    TrackList tracks(2, 255);
    MIDIFileReadMultiTrack sink(tracks);
    sink.setCurrentTrack(1);
    sink.onTimeSignature(10, 6, 3, 36, 8);
    sink.onKeySignature(20, -3, 1);
    sink.addMetaText(30, 4, QStringLiteral("Gr\u00fcn \u20ac"));
    sink.addNoteOn(-5, 60, 100);
    const Notara::MIDITrack& t = *tracks.getTrack(1);
    // Stops the test here if a message is missing, because the indexing below needs all four. They
    // are in the order of the calls above.
    ASSERT_EQ(t.size(), 4u);

    EXPECT_TRUE(t[0].isMeta(0x58));
    // byte2 and byte3 hold the signature as it is read, 6/8, while data keeps the file's form,
    // where the denominator is a power of two: 3 there stands for 8 here.
    EXPECT_EQ(t[0].byte2, 6);
    EXPECT_EQ(t[0].byte3, 8);
    EXPECT_EQ(t[0].data, (std::vector<uint8_t>{6, 3, 36, 8}));
    EXPECT_EQ(t[0].time, 10);

    EXPECT_TRUE(t[1].isMeta(0x59));
    // Three flats as a signed byte: 256 - 3 = 253 = 0xFD.
    EXPECT_EQ(t[1].byte2, 0xFD);
    EXPECT_EQ(t[1].byte3, 1);
    EXPECT_TRUE(t[1].data.empty());

    // Latin-1 with '?' for what it lacks, no terminating zero.
    EXPECT_TRUE(t[2].isMeta(0x04));
    EXPECT_EQ(std::string(t[2].data.begin(), t[2].data.end()), "Gr\xfcn ?");

    // A time before the start would make a negative delta time.
    EXPECT_EQ(t[3].time, 0);
}

TEST(MidiFileEventsTest, TempoKeepsBeatsPerMinuteAndMicroseconds)
{
    const struct
    {
        uint32_t micros;
        int value;         // beats per minute x 32
        uint32_t written;  // microseconds in the message
        // 60,000,000 us per minute times 32 is 1,920,000,000, and dividing by either form gives
        // the other. 700,000 us gives 2742.86, rounded to 2743, which leads back to 699,964. In
        // the last row 114 would lead back to 16,842,105 us, more than three bytes hold, so the
        // result stops at 0xFFFFFF.
        uint32_t back;     // microseconds from the value alone
    } cases[] = {
        {600000, 3200, 600000, 600000},
        {1000000, 1920, 1000000, 1000000},
        {500000, 3840, 500000, 500000},
        {700000, 2743, 700000, 699964},
        // 0 counts as 1 us; beats per minute beyond 16 bits stop there.
        {0, 0xFFFF, 1, 29297},
        {0x1000000, 114, 0xFFFFFF, 0xFFFFFF},
    };
    for (const auto& c : cases) {
        TrackList tracks(1, 255);
        MIDIFileReadMultiTrack sink(tracks);
        sink.setCurrentTrack(0);
        sink.onTempo(0, c.micros);
        const TimedMessage& m = tracks.getTrack(0)->front();
        EXPECT_TRUE(m.isMeta(0x51));
        // Low byte first: 3200 is 0x0C80, so byte2 is 0x80 and byte3 is 0x0C.
        const int value = m.byte2 | (m.byte3 << 8);
        EXPECT_EQ(value, c.value) << c.micros;
        ASSERT_EQ(m.data.size(), 3u);
        // The three data bytes run the other way, high byte first, as in the file. They keep the
        // exact microseconds that the rounded value loses.
        EXPECT_EQ((uint32_t(m.data[0]) << 16) | (uint32_t(m.data[1]) << 8) | m.data[2], c.written) << c.micros;
        EXPECT_EQ(Notara::beatsPerMinute32ToTempo(static_cast<uint16_t>(value)), c.back) << c.micros;
    }
}

TEST(MidiFileEventsTest, RoutersCallTheMatchingHandler)
{
    const struct
    {
        TimedMessage message;
        // A bend joins two seven-bit bytes, low one first: 0x60 * 128 + 0 = 12288. Status 0xB2
        // splits by controller number: 7 is a plain control change, 121 a channel mode message.
        // The last two rows have no channel status and reach no handler.
        const char* calls;
    } channelCases[] = {
        {channelMessage(1, 0x93, 60, 64), "noteOn @1 3 60 64;"},
        {channelMessage(2, 0x80, 61, 0), "noteOff @2 0 61 0;"},
        {channelMessage(3, 0xA2, 62, 9), "poly @3 2 62 9;"},
        {channelMessage(4, 0xB2, 7, 100), "control @4 2 7 100;"},
        {channelMessage(5, 0xB2, 121, 0), "mode @5 2 121 0;"},
        {channelMessage(6, 0xC4, 5), "program @6 4 5;"},
        {channelMessage(7, 0xD4, 16), "pressure @7 4 16;"},
        {channelMessage(8, 0xE1, 0x00, 0x60), "bend @8 1 12288;"},
        {channelMessage(9, 0xF8, 0), ""},
        {channelMessage(9, 0x40, 0), ""},
    };
    for (const auto& c : channelCases) {
        RecordingEvents events;
        events.onChannelMessage(c.message);
        EXPECT_EQ(events.calls, c.calls) << int(c.message.status);
    }

    const struct
    {
        int type;
        std::vector<uint8_t> data;
        // Numbers are read high byte first: 0x01 0x02 is 258, and 0x0F 0x42 0x40 is 1,000,000. The
        // first key byte is signed, so 0xFD arrives as -3. Type 0x20 has no handler of its own and
        // goes to the general one, as does a tempo with two bytes instead of three.
        const char* calls;
    } metaCases[] = {
        {0x03, {'a', 'b', 'c'}, "text @0 3 3 abc;"},
        {0x00, {0x01, 0x02}, "sequence @0 258;"},
        {0x2F, {}, "end @0;"},
        {0x51, {0x0F, 0x42, 0x40}, "tempo @0 1000000;"},
        {0x54, {1, 2, 3, 4, 5}, "smpte @0 1 2 3 4 5;"},
        {0x58, {6, 3, 36, 8}, "timeSignature @0 6 3 36 8;"},
        {0x59, {0xFD, 0x01}, "key @0 -3 1;"},
        {0x7F, {0x41, 0x01}, "sequencer @0 2;"},
        {0x20, {0x00}, "meta @0 32 1;"},
        // A length that is not its type's.
        {0x51, {0x07, 0xA1}, "meta @0 81 2;"},
    };
    for (const auto& c : metaCases) {
        RecordingEvents events;
        events.routeMetaEvent(0, c.type, c.data);
        EXPECT_EQ(events.calls, c.calls) << c.type;
    }
}
