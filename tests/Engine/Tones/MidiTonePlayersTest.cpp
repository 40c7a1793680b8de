/*
 * Checks byte by byte what the tone players send to a MIDI output. The fixture puts a
 * RecordingMidiPort behind an RtMidiOutDevice, so whatever a player sends ends up as hexadecimal
 * text, which take() returns and clears; tests call it after their preparations to look at the
 * next step alone. MidiTonePlayer2 gives every sounding tone a channel of its own, so that each
 * can be bent separately, and PianoMidiPlayer plays unbent notes on channel 0. The last test
 * covers applyTuning, which bends channel 0 as a whole.
 */
#include "Tones/MidiTonePlayers.h"
#include "Analysis/FrequencyConversion.h"
#include "Devices/MidiOutDevices.h"
#include <QStringList>
#include <gtest/gtest.h>
#include <set>

namespace
{
// A MIDI output port that records the bytes sent to it.
class RecordingMidiPort : public MidiOutPort
{
public:
    // One port, so that index 0, which SetUp opens, exists.
    unsigned int getPortCount() override { return 1; }
    bool openPort(unsigned int, const std::string&) override { return true; }
    void closePort() override {}
    void sendMessage(const std::vector<unsigned char>& message) override
    {
        QStringList bytes;
        // Two digits per byte. arg() writes hexadecimal letters in lower case, hence toUpper().
        for (unsigned char byte : message)
            bytes << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        sent << bytes.join(QLatin1Char(' '));
    }
    // What was sent since the last call, messages separated by "|".
    QString take()
    {
        // With nothing sent the joined text is empty, so silence can be compared with an empty
        // string.
        const QString text = sent.join(QLatin1Char('|'));
        sent.clear();
        return text;
    }
    // Read directly where a test counts messages or goes through them one by one without clearing.
    QStringList sent;
};

// The key sent is noteIndex + 12, so 57 becomes 0x45. The bend is an offset from the centre 8192:
// 100 gives 8292, sent as 64 40, and -50 gives 8142, sent as 4E 3F.
ToneEntry bentNoteTone(int id, int noteIndex, int bend = 0)
{
    ToneEntry entry;
    entry.id = id;
    entry.note = static_cast<int16_t>(noteIndex);
    entry.bend = static_cast<int16_t>(bend);
    return entry;
}

// Keeps the order of the list, so the tests also see that tones going on stay in front and new
// ones are appended.
std::vector<int> channelsOf(const std::vector<ToneEntry>& tones)
{
    std::vector<int> channels;
    for (const ToneEntry& entry : tones)
        channels.push_back(entry.channel);
    return channels;
}

class MidiTonePlayersTest : public ::testing::Test
{
protected:
    void SetUp() override { device.open(0); }

    // Declared before the device, which is given its address: members are built in this order and
    // destroyed in reverse, so the port outlives the device.
    RecordingMidiPort port;
    RtMidiOutDevice device{&port};
};
}  // namespace

// --- MidiTonePlayer2 -----------------------------------------------------------------------

TEST_F(MidiTonePlayersTest, NewTonesTakeChannelsFromOneAndBendBeforeTheNote)
{
    MidiTonePlayer2 player(&device);
    player.playTones({bentNoteTone(1, 57), bentNoteTone(2, 60, 100), bentNoteTone(3, 64, -50)});
    // The bend comes first so that each note already starts at its pitch.
    EXPECT_EQ(port.take(), QStringLiteral("E1 00 40|91 45 7F|E2 64 40|92 48 7F|E3 4E 3F|93 4C 7F"));
    EXPECT_EQ(channelsOf(player.getSounding()), (std::vector<int>{1, 2, 3}));

    // Tone 2 stops (the tones going on are bent again, to the same pitch);
    // the channel freed last is the next one taken.
    player.playTones({bentNoteTone(1, 57), bentNoteTone(3, 64, -50)});
    EXPECT_EQ(port.take(), QStringLiteral("E1 00 40|82 48 00|E3 4E 3F"));
    player.playTones({bentNoteTone(1, 57), bentNoteTone(3, 64, -50), bentNoteTone(7, 69)});
    EXPECT_EQ(port.take(), QStringLiteral("E1 00 40|E3 4E 3F|E2 00 40|92 51 7F"));
    EXPECT_EQ(channelsOf(player.getSounding()), (std::vector<int>{1, 3, 2}));
}

TEST_F(MidiTonePlayersTest, AGoingOnToneSendsOnlyWhatChanged)
{
    const struct
    {
        const char* what;
        ToneEntry next;
        const char* expected;
    } cases[] = {
        {"same note, same bend", bentNoteTone(5, 57, 0), "E1 00 40"},
        {"same note, new bend", bentNoteTone(5, 57, 960), "E1 40 47"},
        {"new note", bentNoteTone(5, 59, -52), "81 45 00|E1 4C 3F|91 47 7F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new player per case, so that the tone starts on channel 1 each time.
        MidiTonePlayer2 player(&device);
        player.playTones({bentNoteTone(5, 57, 0)});
        port.take();
        player.playTones({c.next});
        EXPECT_EQ(port.take(), QString::fromLatin1(c.expected));
        ASSERT_EQ(player.getSounding().size(), 1u);
        EXPECT_EQ(player.getSounding()[0].channel, 1);
        EXPECT_EQ(player.getSounding()[0].note, c.next.note);
    }
}

TEST_F(MidiTonePlayersTest, TheFifteenthToneWaitsForAFreeChannel)
{
    MidiTonePlayer2 player(&device);
    std::vector<ToneEntry> tones;
    for (int id = 0; id < 15; ++id)
        tones.push_back(bentNoteTone(id, 40 + id));
    player.playTones(tones);
    // Channels 1 to 15 without 9, the percussion channel of General MIDI, leave room for 14 tones.
    EXPECT_EQ(channelsOf(player.getSounding()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(player.nextFreeChannel(), MidiTonePlayer2::noChannel);
    // Bend and note-on for 14 tones; the 15th (key 54 + 12 = 0x42) is not sounded.
    EXPECT_EQ(port.sent.size(), 28);
    EXPECT_FALSE(port.take().contains(QStringLiteral(" 42 7F")));

    // Nothing new while all are busy, even when asked again.
    player.playTones(tones);
    EXPECT_FALSE(port.take().contains(QStringLiteral(" 42 7F")));

    // Tone 3 stops: the waiting tone takes its channel, 4.
    tones.erase(tones.begin() + 3);
    player.playTones(tones);
    const QString sent = port.take();
    // Tone 3 had channel 4 and key 43 + 12 = 0x37. Its note-off stands between the bends of its
    // neighbours, since the sounding tones are handled in their order.
    EXPECT_TRUE(sent.contains(QStringLiteral("E3 00 40|84 37 00|E5 00 40"))) << sent.toStdString();
    // The waiting tone starts after all sounding ones have been handled, when the freed channel is
    // known.
    EXPECT_TRUE(sent.endsWith(QStringLiteral("E4 00 40|94 42 7F"))) << sent.toStdString();
    EXPECT_EQ(player.getSounding().back().id, 14);
    EXPECT_EQ(player.getSounding().back().channel, 4);
}

TEST_F(MidiTonePlayersTest, ChannelsStayUniqueAndNeverZeroOrNineUnderChurn)
{
    MidiTonePlayer2 player(&device);
    std::set<int> wanted;
    uint32_t seed = 12345;
    for (int step = 0; step < 400; ++step) {
        // A fixed seed and unsigned wrap-around give the same sequence in every run. The upper
        // bits are used below because the low bits of such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        const int id = static_cast<int>((seed >> 16) % 24);
        // Switches the tone on or off: erase() returns 0 if the id was not there. With 24 ids
        // there can be more tones than the 14 channels.
        if (!wanted.erase(id))
            wanted.insert(id);
        std::vector<ToneEntry> tones;
        for (int each : wanted)
            tones.push_back(bentNoteTone(each, 30 + each, each * 10));
        player.playTones(tones);
        // A waiting tone ahead (by id) of one that stops gets the channel
        // at the next call.
        ASSERT_LE(player.getSounding().size(), std::min<size_t>(14, wanted.size()));
        player.playTones(tones);

        std::set<int> used;
        for (const ToneEntry& entry : player.getSounding()) {
            ASSERT_NE(entry.channel, 0);
            ASSERT_NE(entry.channel, 9);
            ASSERT_GE(entry.channel, 1);
            ASSERT_LE(entry.channel, 15);
            ASSERT_TRUE(used.insert(entry.channel).second) << "channel " << entry.channel << " twice";
        }
        // After the second call no channel may stay free while a tone is waiting.
        ASSERT_EQ(player.getSounding().size(), std::min<size_t>(14, wanted.size()));
    }
    // Nothing was taken from the port in this test, so this covers the messages of all 400 steps.
    for (const QString& message : port.sent) {
        EXPECT_FALSE(message.startsWith(QStringLiteral("90"))) << message.toStdString();
        EXPECT_FALSE(message.startsWith(QStringLiteral("99"))) << message.toStdString();
        EXPECT_FALSE(message.startsWith(QStringLiteral("E0"))) << message.toStdString();
        EXPECT_FALSE(message.startsWith(QStringLiteral("E9"))) << message.toStdString();
    }
}

TEST_F(MidiTonePlayersTest, StopAllSilencesChannelsOneToFifteenAndFreesThePool)
{
    MidiTonePlayer2 player(&device);
    player.playTones({bentNoteTone(1, 57), bentNoteTone(2, 60)});
    port.take();
    player.stopTones(true);
    QStringList expected;
    // Controller 0x78 is All Sound Off. It goes to channel 9 as well, although no tone is ever put
    // there.
    for (int channel = 1; channel < 16; ++channel)
        expected << QStringLiteral("B%1 78 00").arg(channel, 0, 16).toUpper();
    EXPECT_EQ(port.take(), expected.join(QLatin1Char('|')));
    EXPECT_TRUE(player.getSounding().empty());

    // The same tones start again from channel 1 (no note-offs for them).
    player.playTones({bentNoteTone(2, 60)});
    // Tone 2 had channel 2 before; getting channel 1 now shows that the pool was reset.
    EXPECT_EQ(port.take(), QStringLiteral("E1 00 40|91 48 7F"));
}

TEST_F(MidiTonePlayersTest, WithoutADeviceNothingSoundsAndStopAllStillClears)
{
    MidiTonePlayer2 player(&device);
    player.playTones({bentNoteTone(1, 57), bentNoteTone(2, 60)});
    port.take();
    player.setDevice(nullptr);
    player.playTones({bentNoteTone(3, 62)});
    player.retriggerTone(bentNoteTone(1, 57));
    player.setInstrument(5);
    // Without a device playTones leaves the list as it was: tone 3 is not added, and tones 1 and 2
    // are not dropped.
    EXPECT_EQ(player.getSounding().size(), 2u);
    player.stopTones(false);
    EXPECT_TRUE(player.getSounding().empty());
    EXPECT_EQ(player.nextFreeChannel(), 1);

    PianoMidiPlayer piano(nullptr);
    piano.playTones({bentNoteTone(1, 57)});
    piano.retriggerTone(bentNoteTone(1, 57));
    piano.stopTones(false);
    piano.setInstrument(5);
    EXPECT_TRUE(piano.getSounding().empty());
    // Covers both players, since the port was last emptied before the device was taken away.
    EXPECT_TRUE(port.sent.isEmpty());
}

TEST_F(MidiTonePlayersTest, RetriggerRestartsASoundingToneOnItsChannel)
{
    MidiTonePlayer2 player(&device);
    player.playTones({bentNoteTone(1, 57), bentNoteTone(4, 60), bentNoteTone(9, 64)});
    port.take();
    // The sounding entry's note counts, not the one asked with.
    player.retriggerTone(bentNoteTone(4, 10));
    // Key 0x48 belongs to the sounding note 60, found by id 4. No bend is sent, as the channel
    // still has it.
    EXPECT_EQ(port.take(), QStringLiteral("82 48 00|92 48 7F"));
    player.retriggerTone(bentNoteTone(5, 60));
    EXPECT_EQ(port.take(), QString());

    PianoMidiPlayer piano(&device);
    piano.retriggerTone(bentNoteTone(57, 57));
    // The piano player needs no sounding entry: it releases and strikes the key of the tone it is
    // given.
    EXPECT_EQ(port.take(), QStringLiteral("80 45 00|90 45 7F"));
}

TEST_F(MidiTonePlayersTest, SetInstrument)
{
    MidiTonePlayer2 player(&device);
    player.setInstrument(73);
    QStringList expected;
    for (int channel = 1; channel < 16; ++channel)
        expected << QStringLiteral("C%1 49").arg(channel, 0, 16).toUpper();
    EXPECT_EQ(port.take(), expected.join(QLatin1Char('|')));

    PianoMidiPlayer piano(&device);
    piano.setInstrument(73);
    EXPECT_EQ(port.take(), QStringLiteral("C0 49"));
}

// --- PianoMidiPlayer -------------------------------------------------------------------------

TEST_F(MidiTonePlayersTest, PianoPlaysPlainNotesOnChannelZero)
{
    PianoMidiPlayer piano(&device);
    // The steps build on each other with one player. In the third, tone 57 changes to note 59
    // without a message, yet the entry is updated, so the fourth releases key 59 + 12 = 0x47. The
    // last step sends nothing, because the tone beyond the MIDI range was never started.
    const struct
    {
        std::vector<ToneEntry> tones;
        const char* expected;
    } steps[] = {
        {{bentNoteTone(57, 57), bentNoteTone(60, 60)}, "90 45 7F|90 48 7F"},
        {{bentNoteTone(57, 57), bentNoteTone(60, 60)}, ""},                 // the same list again
        {{bentNoteTone(57, 59, 300), bentNoteTone(60, 60)}, ""},            // a tone that goes on sends nothing
        {{bentNoteTone(60, 60), bentNoteTone(64, 64)}, "80 47 00|90 4C 7F"}, // off with the sounding entry's key
        {{bentNoteTone(120, 120)}, "80 48 00|80 4C 00"},            // key 132 is beyond MIDI: not sent
        {{}, ""},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        SCOPED_TRACE(i);
        piano.playTones(steps[i].tones);
        EXPECT_EQ(port.take(), QString::fromLatin1(steps[i].expected));
    }
    piano.playTones({bentNoteTone(1, 50)});
    port.take();
    piano.stopTones(false);
    EXPECT_EQ(port.take(), QStringLiteral("B0 78 00"));
    EXPECT_TRUE(piano.getSounding().empty());
}

// --- Tuning ----------------------------------------------------------------------------------

TEST_F(MidiTonePlayersTest, ApplyTuningBendsChannelZeroByTheRemainderOfTheDeviation)
{
    // Only what remains after whole hundreds of cents is bent. 23.45 cents give 9152, sent as 40
    // 47; -1.27 cents give 8140, sent as 4C 3F. An equal reference sends nothing, while an octave
    // sends the centre value.
    const struct
    {
        double reference;
        const char* expected;
    } cases[] = {
        {446.0, "E0 40 47"},  // +23.45 cents
        {415.0, "E0 4C 3F"},  // -101.27 cents: -1.27 after the whole hundreds
        {440.0, ""},          // standard tuning: nothing
        {880.0, "E0 00 40"},  // exactly an octave: no bend left, but it is sent
        {220.0, "E0 00 40"},
    };
    FrequencyConverter standard(440.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        FrequencyConverter current(c.reference);
        applyTuning(&device, current, standard);
        EXPECT_EQ(port.take(), QString::fromLatin1(c.expected));
    }
    // With no device the call only has to return.
    applyTuning(nullptr, FrequencyConverter(446.0), standard);
}
