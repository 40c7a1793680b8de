/*
 * Checks how a tone dispatcher keeps the sounding tones of numbered groups and passes changes on
 * to players, an observer and input sources. Fake players, sources and an observer write one entry
 * per call into a single shared journal, so one string comparison covers both what was called and
 * in which order. The fixture wires two players, two sources and an active owner, then empties the
 * journal; a test acts, calls take() and compares. Further tests cover tone entries and their
 * sorted list, the registration of sources, MIDI bytes turned into tones, and a selection carried
 * inside a QVariant.
 */
#include "Tones/ToneDispatcher.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/ViewListeners.h"
#include "Markers/FileMarker.h"
#include "Util/FrameRange.h"
#include <QMetaType>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <type_traits>

namespace
{
QString idsOf(const std::vector<ToneEntry>& tones)
{
    QStringList ids;
    for (const ToneEntry& entry : tones)
        ids << QString::number(entry.id);
    return ids.join(QLatin1Char(','));
}

ToneEntry numberedTone(int id)
{
    ToneEntry entry;
    entry.id = id;
    entry.note = static_cast<int16_t>(id % 100);
    return entry;
}

ToneEntry fromNote(int id, int note)
{
    ToneEntry entry;
    entry.initFromNote(id, note);
    return entry;
}

ToneEntry fromFrequency(int id, float hz)
{
    ToneEntry entry;
    entry.initFromFrequency(id, hz);
    return entry;
}

// Records what the dispatcher asks of it.
class JournalPlayer : public TonePlayer
{
public:
    explicit JournalPlayer(QStringList& journal, const QString& name) : journal(journal), name(name) {}
    void playTones(const std::vector<ToneEntry>& tones) override
    {
        journal << QStringLiteral("%1 play [%2]").arg(name, idsOf(tones));
    }
    void stopTones(bool flag) override { journal << QStringLiteral("%1 stop %2").arg(name).arg(flag ? 1 : 0); }
    void retriggerTone(const ToneEntry& tone) override
    {
        journal << QStringLiteral("%1 retrigger %2").arg(name).arg(tone.id);
    }

private:
    QStringList& journal;
    QString name;
};

// A source that logs what it is offered and told. The base constructor receives the dispatcher and
// registers the object there, so no addSource call is needed; takesSelection is the fixed answer
// to each offer, and true ends the round of offers.
class JournalSource : public MidiInputSource
{
public:
    JournalSource(ToneDispatcher* dispatcher, QStringList& journal, const QString& name, bool takesSelection = false)
        : MidiInputSource(dispatcher, nullptr), journal(journal), name(name), takesSelection(takesSelection)
    {
    }
    bool handleSelectionChange(int group, const ToneEntryList& selection, ToneSelectionOwner*) override
    {
        journal << QStringLiteral("%1 offered %2 [%3]").arg(name).arg(group).arg(idsOf(selection));
        return takesSelection;
    }
    void onTonesChanged(ToneSelectionOwner* owner, TonePlayer::ToneGroup group) override
    {
        // Group 4 turns up in the expected strings where the report is not confined to a single
        // group. The suffix " no owner" is added only for a null owner, so entries without it also
        // prove that an owner was passed.
        journal << QStringLiteral("%1 changed %2%3").arg(name).arg(group).arg(owner ? QString() : QStringLiteral(" no owner"));
    }

private:
    QStringList& journal;
    QString name;
    bool takesSelection;
};

class RecordingObserver : public ToneDispatcher::Observer
{
public:
    explicit RecordingObserver(QStringList& journal) : journal(journal) {}
    void onToneStarting(int group) override { journal << QStringLiteral("starting %1").arg(group); }

private:
    QStringList& journal;
};

class ToneDispatcherTest : public ::testing::Test
{
protected:
    // setActiveOwner itself stops the players and informs the sources, which fills the journal. It
    // is emptied last so that a test starts with none of these entries.
    void SetUp() override
    {
        dispatcher.setTonePlayer(0, &piano);
        dispatcher.setTonePlayer(1, &overtones);
        dispatcher.setObserver(&observer);
        dispatcher.setActiveOwner(&owner);
        journal.clear();
    }
    // Returns the entries since the previous call, joined by '|', and empties the journal. An
    // expectation therefore covers just the calls made after the last take(); a bare take() drops
    // entries the test does not compare.
    QString take()
    {
        const QString text = journal.join(QLatin1Char('|'));
        journal.clear();
        return text;
    }

    // The order of these members matters. The journal comes first because the fakes bind a
    // reference to it, and the dispatcher comes before the sources that register with it.
    // Destruction runs backwards, so the sources leave while the dispatcher and the journal still
    // exist.
    QStringList journal;
    JournalPlayer piano{journal, QStringLiteral("P0")};
    JournalPlayer overtones{journal, QStringLiteral("P1")};
    RecordingObserver observer{journal};
    ToneDispatcher dispatcher;
    ToneSelectionOwner owner;
    JournalSource keyboard{&dispatcher, journal, QStringLiteral("keyboard")};
    JournalSource view{&dispatcher, journal, QStringLiteral("view")};
};
}  // namespace

// --- Tone entries and lists ---------------------------------------------------------------------

TEST(ToneEntryListTest, InsertSortedKeepsIdsAscendingAndUnique)
{
    ToneEntryList list;
    // The steps build on each other: 5, 2 and 9 go in, the second 2 is refused, 7 lands between 5
    // and 9, and the second 9 is refused, leaving 2,5,7,9.
    const struct
    {
        int id;
        bool inserted;
    } steps[] = {{5, true}, {2, true}, {9, true}, {2, false}, {7, true}, {9, false}};
    for (const auto& step : steps)
        EXPECT_EQ(list.insertSorted(numberedTone(step.id)), step.inserted) << step.id;
    EXPECT_EQ(idsOf(list), QStringLiteral("2,5,7,9"));
    EXPECT_TRUE(list.containsId(7));
    ASSERT_NE(list.findId(5), nullptr);
    EXPECT_EQ(list.findId(5)->id, 5);
    EXPECT_EQ(list.findId(6), nullptr);

    EXPECT_TRUE(list.remove(numberedTone(5)));
    EXPECT_FALSE(list.remove(numberedTone(5)));
    EXPECT_EQ(idsOf(list), QStringLiteral("2,7,9"));
}

// The bend has 4096 units per 100 cents, so 8192 units are two semitones. 445 Hz is 19.56 cents
// above note 57 at A4 = 440 Hz: 19.56 * 40.96 gives 801. Notes count from C0 as 0, which puts A4
// at 57 and C4 at 48.
TEST(ToneEntryTest, FrequencyNoteAndBend)
{
    const struct
    {
        float hz;
        int note;
        int bend;
    } cases[] = {
        {440.0f, 57, 0},
        {445.0f, 57, 801},          // +19.56 cents
        {435.0f, 57, -810},         // -19.79 cents
        {261.6256f, 48, 0},         // C4
        {0.0f, 0, 0},               // no frequency: note 0, no bend
        {1.0f, 0, -8192},           // far below C0: the bend stops at its end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        const ToneEntry entry = fromFrequency(3, c.hz);
        EXPECT_EQ(entry.id, 3);
        EXPECT_EQ(entry.frequency, c.hz);
        EXPECT_EQ(entry.note, c.note);
        EXPECT_EQ(entry.bend, c.bend);
        EXPECT_EQ(entry.channel, -1);
        EXPECT_EQ(entry.side, 0);
    }

    ToneEntry moved;
    // Note and bend are taken from the arguments and not worked out from the frequency: 300 Hz
    // lies about 37 cents above note 50, yet the given 100 cents yield 4096.
    moved.initFromDeviation(7, 300.0f, 50, 100.0f, 2);
    EXPECT_EQ(moved.note, 50);
    EXPECT_EQ(moved.bend, 4096);
    EXPECT_EQ(moved.side, 2);
    moved.channel = 4;
    // Changing the frequency recomputes note and bend but leaves id, channel and side alone,
    // unlike initFromFrequency, which starts the entry over.
    moved.setFrequency(445.0f);
    EXPECT_EQ(moved.id, 7);
    EXPECT_EQ(moved.channel, 4);
    EXPECT_EQ(moved.side, 2);
    EXPECT_EQ(moved.note, 57);
    EXPECT_EQ(moved.bend, 801);

    // An entry used again starts over: no channel, no side from before.
    moved.initFromFrequency(8, 440.0f);
    EXPECT_EQ(moved.id, 8);
    EXPECT_EQ(moved.channel, -1);
    EXPECT_EQ(moved.side, 0);
    EXPECT_EQ(moved.bend, 0);
}

TEST(ToneEntryTest, FromNoteFollowsTheCurrentTuning)
{
    // The converter is one instance shared by the process, so the tuning set here would leak into
    // other tests unless it is put back. Its tables are rebuilt after each assignment so that they
    // match a1Freq again.
    FrequencyConverter& current = FrequencyConverter::instance();
    const double saved = current.a1Freq;
    current.a1Freq = 442.0;
    current.rebuildTables();
    const ToneEntry a4 = fromNote(57, 57);
    const ToneEntry high = fromNote(160, 160);
    // Reused with a channel, a side and a bend of its own.
    ToneEntry reused = fromFrequency(3, 445.0f);
    // Channel and side are set only so that initFromNote has something to erase. The bend is
    // already non-zero, as 445 Hz lies about 12 cents above the 442 Hz in force here.
    reused.channel = 5;
    reused.side = 2;
    reused.initFromNote(58, 58);
    current.a1Freq = saved;
    current.rebuildTables();

    EXPECT_FLOAT_EQ(a4.frequency, 442.0f);
    EXPECT_EQ(a4.note, 57);
    EXPECT_EQ(a4.bend, 0);
    EXPECT_EQ(a4.channel, -1);
    EXPECT_EQ(reused.id, 58);
    EXPECT_EQ(reused.note, 58);
    EXPECT_EQ(reused.bend, 0);
    EXPECT_EQ(reused.channel, -1);
    EXPECT_EQ(reused.side, 0);
    EXPECT_NEAR(high.frequency, 442.0 * std::pow(2.0, (160 - 57) / 12.0), 0.5);
}

// --- Starting and stopping tones -----------------------------------------------------------------

TEST_F(ToneDispatcherTest, StartToneTellsThePlayerAndTheOtherSources)
{
    // The observer is told first, then the group's player receives the full list, then the sources
    // other than the caller hear of the change.
    dispatcher.startTone(&keyboard, 0, numberedTone(57), true);
    EXPECT_EQ(take(), QStringLiteral("starting 0|P0 play [57]|view changed 0"));
    dispatcher.startTone(&view, 1, numberedTone(1001), true);
    EXPECT_EQ(take(), QStringLiteral("starting 1|P1 play [1001]|keyboard changed 1"));
    dispatcher.startTone(nullptr, 0, numberedTone(50), true);
    EXPECT_EQ(take(), QStringLiteral("starting 0|P0 play [50,57]|keyboard changed 0|view changed 0"));
    EXPECT_EQ(idsOf(dispatcher.getTones(nullptr, 0)), QStringLiteral("50,57"));
    EXPECT_EQ(idsOf(dispatcher.getTones(&owner, 1)), QStringLiteral("1001"));
}

TEST_F(ToneDispatcherTest, AToneAlreadySoundingIsRetriggeredAndNobodyIsTold)
{
    dispatcher.startTone(&keyboard, 0, numberedTone(57), true);
    take();
    // Both values give the same journal: the update flag holds back neither the observer nor the
    // retrigger. No id is added to the list, so no source is told.
    for (bool update : {true, false}) {
        dispatcher.startTone(&keyboard, 0, numberedTone(57), update);
        EXPECT_EQ(take(), QStringLiteral("starting 0|P0 retrigger 57")) << update;
    }
}

TEST_F(ToneDispatcherTest, WithoutUpdateTheListChangesButThePlayerHearsLater)
{
    // Without update only the observer is told at once. The list changes silently, and the next
    // updating call hands the player the complete list, here [41,42] after 40 was stopped and 42
    // added.
    dispatcher.startTone(&keyboard, 0, numberedTone(40), false);
    dispatcher.startTone(&keyboard, 0, numberedTone(41), false);
    EXPECT_EQ(take(), QStringLiteral("starting 0|starting 0"));
    EXPECT_EQ(idsOf(dispatcher.getTones(nullptr, 0)), QStringLiteral("40,41"));
    dispatcher.stopTone(&keyboard, 0, numberedTone(40), false);
    EXPECT_EQ(take(), QString());
    dispatcher.startTone(&keyboard, 0, numberedTone(42), true);
    EXPECT_EQ(take(), QStringLiteral("starting 0|P0 play [41,42]|view changed 0"));
    dispatcher.stopTone(&keyboard, 0, numberedTone(41), true);
    EXPECT_EQ(take(), QStringLiteral("P0 play [42]|view changed 0"));
    // A tone that is not sounding: nothing to tell.
    dispatcher.stopTone(&keyboard, 0, numberedTone(99), true);
    EXPECT_EQ(take(), QString());
}

TEST_F(ToneDispatcherTest, ASelectedToneKeepsSoundingWhileTheSelectionPlays)
{
    // Filled directly, without the dispatcher, so nothing is journalled. startPlaying then turns
    // the active owner's selections into the sounding tones and sends both players their list,
    // even the empty one of group 0.
    owner.getSelection(1).insertSorted(numberedTone(1001));
    dispatcher.startPlaying();
    EXPECT_EQ(take(), QStringLiteral("P0 play []|P1 play [1001]|keyboard changed 4|view changed 4"));
    dispatcher.stopTone(&view, 1, numberedTone(1001), true);
    EXPECT_EQ(take(), QString());
    EXPECT_EQ(idsOf(dispatcher.getTones(nullptr, 1)), QStringLiteral("1001"));

    dispatcher.stopPlaying(true);
    EXPECT_EQ(take(), QStringLiteral("P0 stop 1|P1 stop 1|keyboard changed 4|view changed 4"));
    EXPECT_FALSE(dispatcher.isPlaying());
    // 1001 is still selected, but with playing stopped the selection no longer protects it, so the
    // same stopTone now takes effect. The player gets an empty list and no stop call.
    dispatcher.startTone(&view, 1, numberedTone(1001), true);
    take();
    dispatcher.stopTone(&view, 1, numberedTone(1001), true);
    EXPECT_EQ(take(), QStringLiteral("P1 play []|keyboard changed 1"));
}

TEST_F(ToneDispatcherTest, SetActiveOwnerStopsOrPlaysTheNewSelections)
{
    ToneSelectionOwner other;
    other.getSelection(0).insertSorted(numberedTone(60));
    dispatcher.startTone(&keyboard, 0, numberedTone(57), true);
    take();

    // Not playing: everything stops.
    EXPECT_TRUE(other.activate(&dispatcher));
    EXPECT_EQ(dispatcher.getActiveOwner(), &other);
    EXPECT_EQ(take(), QStringLiteral("P0 stop 0|P1 stop 0|keyboard changed 4|view changed 4"));
    EXPECT_TRUE(dispatcher.getTones(nullptr, 0).empty());

    // Playing: the new owner's selections sound at once.
    owner.getSelection(1).insertSorted(numberedTone(1002));
    dispatcher.startPlaying();
    take();
    // The sounding lists are replaced and not merged: 60 from the previous owner leaves group 0,
    // hence the empty list for P0, and 1002 enters group 1.
    dispatcher.setActiveOwner(&owner);
    EXPECT_EQ(take(), QStringLiteral("P0 play []|P1 play [1002]|keyboard changed 4|view changed 4"));
    EXPECT_TRUE(dispatcher.isPlaying());

    // Tones of another owner are not shown.
    EXPECT_EQ(idsOf(dispatcher.getTones(&owner, 1)), QStringLiteral("1002"));
    EXPECT_TRUE(dispatcher.getTones(&other, 1).empty());
    EXPECT_TRUE(dispatcher.getTones(nullptr, 7).empty());

    // An owner that goes away is forgotten; nothing of it keeps sounding.
    dispatcher.forgetOwner(&other);
    EXPECT_EQ(dispatcher.getActiveOwner(), &owner);
    dispatcher.forgetOwner(&owner);
    EXPECT_EQ(dispatcher.getActiveOwner(), nullptr);
    EXPECT_TRUE(dispatcher.getTones(nullptr, 1).empty());
    // One set of entries for two forgetOwner calls shows that forgetting an owner that is not
    // active is silent. Forgetting the active one empties the lists and reports a null owner.
    EXPECT_EQ(take(), QStringLiteral("P0 play []|P1 play []|keyboard changed 4 no owner|view changed 4 no owner"));
    dispatcher.stopPlaying(false);
    take();
    // Without an active owner there are no selections to play, so startPlaying leaves the state
    // and the journal untouched.
    dispatcher.startPlaying();
    EXPECT_FALSE(dispatcher.isPlaying());
    EXPECT_EQ(take(), QString());
}

TEST_F(ToneDispatcherTest, SetToneSelected)
{
    // Not playing: only the selection and the other sources change.
    dispatcher.setToneSelected(&view, 1, numberedTone(1003), true);
    EXPECT_EQ(take(), QStringLiteral("keyboard changed 1"));
    EXPECT_EQ(idsOf(owner.getSelection(1)), QStringLiteral("1003"));
    EXPECT_TRUE(dispatcher.getTones(nullptr, 1).empty());
    dispatcher.setToneSelected(&view, 1, numberedTone(1003), true);
    EXPECT_EQ(take(), QString());

    // Playing: it sounds or stops at once.
    dispatcher.startPlaying();
    take();
    dispatcher.setToneSelected(&view, 1, numberedTone(1004), true);
    EXPECT_EQ(take(), QStringLiteral("starting 1|P1 play [1003,1004]|keyboard changed 1"));
    dispatcher.setToneSelected(&view, 1, numberedTone(1003), false);
    EXPECT_EQ(take(), QStringLiteral("P1 play [1004]|keyboard changed 1"));
    // Selected while it already sounds (started by a keyboard): retriggered.
    dispatcher.startTone(&keyboard, 1, numberedTone(1005), true);
    take();
    dispatcher.setToneSelected(&view, 1, numberedTone(1005), true);
    EXPECT_EQ(take(), QStringLiteral("starting 1|P1 retrigger 1005"));
}

TEST_F(ToneDispatcherTest, UpdateSelectionOffersItInOrderUntilASourceTakesIt)
{
    // Both register after keyboard and view and are therefore later in the round of offers. taker
    // accepts the selection, so late gets no offer, though it still hears of the change.
    JournalSource taker(&dispatcher, journal, QStringLiteral("taker"), true);
    JournalSource late(&dispatcher, journal, QStringLiteral("late"));
    owner.getSelection(1).insertSorted(numberedTone(1001));
    owner.getSelection(1).insertSorted(numberedTone(1002));

    dispatcher.updateSelection(&view, 1, &owner);
    EXPECT_EQ(take(), QStringLiteral("keyboard offered 1 [1001,1002]|view offered 1 [1001,1002]|"
                                     "taker offered 1 [1001,1002]|P1 play [1001,1002]|"
                                     "keyboard changed 1|taker changed 1|late changed 1"));
    EXPECT_EQ(idsOf(dispatcher.getTones(nullptr, 1)), QStringLiteral("1001,1002"));

    ToneSelectionOwner other;
    dispatcher.updateSelection(&view, 1, &other);
    EXPECT_EQ(take(), QString());
}

TEST_F(ToneDispatcherTest, ClearingAndRefreshing)
{
    dispatcher.startTone(&keyboard, 0, numberedTone(57), true);
    dispatcher.startTone(&keyboard, 1, numberedTone(1001), true);
    owner.getSelection(2).insertSorted(numberedTone(3));
    take();

    dispatcher.refreshPlayers(&view);
    EXPECT_EQ(take(), QStringLiteral("P0 play [57]|P1 play [1001]|keyboard changed 4"));

    // The flag decides whether the sources are told; the player receives stop 1 with either value.
    dispatcher.clearSoundingGroup(1, false);
    EXPECT_EQ(take(), QStringLiteral("P1 stop 1"));
    EXPECT_TRUE(dispatcher.getTones(nullptr, 1).empty());
    dispatcher.clearSoundingGroup(0, true);
    EXPECT_EQ(take(), QStringLiteral("P0 stop 1|keyboard changed 4|view changed 4"));

    dispatcher.clearActiveSelection();
    EXPECT_TRUE(owner.getSelection(2).empty());
    EXPECT_EQ(take(), QStringLiteral("keyboard changed 4|view changed 4"));

    // Group 2 has no player; closing the MIDI devices forgets the others.
    dispatcher.startTone(&keyboard, 2, numberedTone(5), true);
    EXPECT_EQ(take(), QStringLiteral("starting 2|view changed 2"));
    dispatcher.clearTonePlayers();
    EXPECT_EQ(dispatcher.getTonePlayer(0), nullptr);
    dispatcher.startTone(&keyboard, 0, numberedTone(60), true);
    dispatcher.stopPlaying(false);
    EXPECT_EQ(take(), QStringLiteral("starting 0|view changed 0|keyboard changed 4|view changed 4"));
}

// --- Sources ---------------------------------------------------------------------------------------

TEST(ToneDispatcherSourcesTest, SourcesAreRegisteredForTheirLifetime)
{
    QStringList journal;
    auto dispatcher = std::make_unique<ToneDispatcher>();
    auto first = std::make_unique<JournalSource>(dispatcher.get(), journal, QStringLiteral("first"));
    auto second = std::make_unique<JournalSource>(dispatcher.get(), journal, QStringLiteral("second"));
    auto third = std::make_unique<JournalSource>(dispatcher.get(), journal, QStringLiteral("third"));
    // first registered when it was constructed; adding it again must not create a second entry, so
    // the count stays 3.
    dispatcher->addSource(first.get());
    ASSERT_EQ(dispatcher->getSources().size(), 3u);

    second.reset();
    EXPECT_EQ(dispatcher->getSources(), (std::vector<MidiInputSource*>{first.get(), third.get()}));
    dispatcher->notifyAllSources();
    EXPECT_EQ(journal.join(QLatin1Char('|')), QStringLiteral("first changed 4 no owner|third changed 4 no owner"));

    // A dispatcher that goes first leaves no dangling pointer behind.
    dispatcher.reset();
    // The destroyed dispatcher has cleared the pointer in its remaining sources, so they hold no
    // address of it when they are destroyed below.
    EXPECT_EQ(first->getDispatcher(), nullptr);
    first.reset();
    third.reset();
}

// --- MIDI input ------------------------------------------------------------------------------------

TEST_F(ToneDispatcherTest, MidiInputStartsAndStopsPianoTones)
{
    // The steps run on one dispatcher, so each expected list includes the effect of the rows
    // before it. The note index is the MIDI note minus 12, held at 0 or above: 0x45 is 69 and
    // gives 57, while 5 and 0 both give 0, so the last row stops the tone of the row before.
    const struct
    {
        std::vector<unsigned char> message;
        bool handled;
        const char* sounding;
    } steps[] = {
        {{0x90, 0x45, 0x64}, true, "57"},      // note 69 starts note index 57
        {{0x90, 0x3C, 0x64}, true, "48,57"},   // note 60: index 48
        {{0x91, 0x3C, 0x00}, false, "48,57"},  // second channel: ignored
        {{0x91, 0x40, 0x64}, false, "48,57"},
        {{0x90, 0x3C}, false, "48,57"},        // too short
        {{0xB0, 0x78, 0x00}, false, "48,57"},
        {{0x90, 0x45, 0x00}, true, "48"},      // velocity 0 stops
        {{0x80, 0x3C, 0x40}, true, ""},        // note off stops
        {{0x90, 0x05, 0x64}, true, "0"},       // below the lowest note: index 0
        {{0x80, 0x00, 0x00}, true, ""},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dispatcher.handleMidiMessage(steps[i].message), steps[i].handled);
        EXPECT_EQ(idsOf(dispatcher.getTones(nullptr, 0)), QString::fromLatin1(steps[i].sounding));
    }
    take();

    dispatcher.handleMidiMessage({0x90, 0x45, 0x64});
    EXPECT_EQ(take(), QStringLiteral("starting 0|P0 play [57]|keyboard changed 0|view changed 0"));
    const ToneEntry& a4 = dispatcher.getTones(nullptr, 0).front();
    EXPECT_EQ(a4.note, 57);
    EXPECT_FLOAT_EQ(a4.frequency, static_cast<float>(FrequencyConverter::instance().noteFrequency(57)));
}

// --- Values handed between threads by queued signals ------------------------------------------

// The program registers these as meta-types: each must be default
// constructible and copyable, and a tone selection must arrive whole.
static_assert(std::is_default_constructible_v<ToneSelectionOwner> && std::is_copy_constructible_v<ToneSelectionOwner> &&
              std::is_copy_assignable_v<ToneSelectionOwner>);
static_assert(std::is_default_constructible_v<FrameRange> && std::is_copy_constructible_v<FrameRange>);
static_assert(std::is_default_constructible_v<FileMarker> && std::is_copy_constructible_v<FileMarker>);
static_assert(std::is_default_constructible_v<TimeRange> && std::is_copy_constructible_v<TimeRange>);
// An int is known to Qt's meta-type system from the start, so a tone group can travel through
// queued signals without registration.
static_assert(std::is_same_v<TonePlayer::ToneGroup, int>);

// Has to stand at global scope and before the first QVariant::fromValue for this type, because it
// specialises a Qt template.
Q_DECLARE_METATYPE(ToneSelectionOwner)

TEST(ToneSelectionOwnerTest, ASelectionTravelsWholeAsARegisteredValue)
{
    const int id = qRegisterMetaType<ToneSelectionOwner>("ToneSelectionOwner");
    EXPECT_EQ(QMetaType::type("ToneSelectionOwner"), id);
    ToneSelectionOwner owner;
    owner.getSelection(ToneGroups::overtone).insertSorted(fromFrequency(7, 440.0f));
    owner.getSelection(ToneGroups::piano).insertSorted(fromNote(3, 57));

    // fromValue stores a copy; clearing a group of owner afterwards proves that the carried
    // selection does not depend on it.
    const QVariant carried = QVariant::fromValue(owner);
    owner.getSelection(ToneGroups::overtone).clear();
    const ToneSelectionOwner arrived = carried.value<ToneSelectionOwner>();
    ASSERT_EQ(arrived.getSelection(ToneGroups::overtone).size(), 1u);
    EXPECT_EQ(arrived.getSelection(ToneGroups::overtone).front().id, 7);
    ASSERT_EQ(arrived.getSelection(ToneGroups::piano).size(), 1u);
    EXPECT_EQ(arrived.getSelection(ToneGroups::piano).front().id, 3);
    EXPECT_TRUE(arrived.getSelection(ToneGroups::third).empty());
}
