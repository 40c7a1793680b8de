/*
 * Checks the status bar readouts and the channel display combo box on real Qt widgets, with
 * hand-written fakes for the engine and the view. Each test sets the fakes' public fields, calls
 * the class under test, then reads the widgets or the calls the fake engine recorded. The status
 * bar fixture shows a window first, because some checks depend on layout and visibility. The combo
 * fixture needs no window but connects the box's signal, so changing the index in code acts as a
 * pick. Several tests go through a series of steps on one object, and later expectations rest on
 * the state left by earlier ones.
 */
#include "MainWindow/MainStatusBar.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Options/WindowLayout.h"
#include "Support/TestScreenshots.h"
#include "Ui/StatusbarSource.h"
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Answers from plain fields, so a test can change the session, visibility or format between two
// calls, and records what is asked of it.
struct FakeEngine : StatusBarEngine
{
    bool active = true;
    int32_t visibility = WindowVisibility::defaultWord;
    SampleFormatInfo format;
    // setChannelDisplay's answer; its calls and the work after a change.
    bool displayChanges = true;
    // Holds each value asked for, in order, including those refused while displayChanges is false.
    std::vector<int32_t> displayRequests;
    int peakRebuilds = 0;
    // The levels passed to requestUpdate, in order; they are not channel formats.
    std::vector<int32_t> updates;

    bool hasActiveFileSession() const override { return active; }
    int32_t getWindowVisibility() const override { return visibility; }
    SampleFormatInfo getAudioFormat() const override { return format; }
    // Storing an accepted value in format is what lets a later refill select the new entry. A
    // refused value leaves format alone, so the next refill still sees the old one.
    bool setChannelDisplay(int32_t value) override
    {
        displayRequests.push_back(value);
        if (displayChanges)
            format.displayedChannelFormat = value;
        return displayChanges;
    }
    void rebuildPeakData() override { ++peakRebuilds; }
    void requestUpdate(int32_t level) override { updates.push_back(level); }
};

// A view under the pointer: fills what it has into the window's record.
struct FakeSource : StatusbarSource
{
    StatusbarInfo info;
    QString time, frequency, note, intensity;
    // When false, fillStatusbar leaves timeText untouched, which shows what the record held before
    // the fill.
    bool fillTime = true;

    StatusbarInfo& getStatusbarInfo() override { return info; }
    // The three texts other than the time are overwritten on each call, even with empty strings.
    void fillStatusbar(StatusbarInfo& out) override
    {
        if (fillTime)
            out.timeText = time;
        out.frequencyText = frequency;
        out.noteText = note;
        out.intensityText = intensity;
    }
};

// Texts in the fixed order time, frequency, note, intensity, which the expected lists follow. Each
// label is dereferenced unchecked, so all four must still exist.
QStringList labelTexts(const MainStatusBar& bar)
{
    QStringList texts;
    for (auto readout : {MainStatusBar::Time, MainStatusBar::Frequency, MainStatusBar::Note, MainStatusBar::Intensity})
        texts << bar.getLabel(readout)->text();
    return texts;
}

void saveStatusBarScreenshot(QWidget& window, const QString& name)
{
    // The bar lays its labels out again on the next pass of the event loop.
    QCoreApplication::processEvents();
    saveTestScreenshot(window, name);
}

class MainStatusBarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(640, 120);
        window.setCentralWidget(new QWidget);
        bar.createStatusBar(window);
        // A failed ASSERT in SetUp also keeps the test body from running, so the tests can use the
        // bar without a null check.
        ASSERT_NE(bar.getStatusBar(), nullptr);
        window.show();
        // Positions, widths and isVisible() mean something once the window is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Declaration order matters: bar is built from engine, so engine comes first. Destruction runs
    // in reverse, so bar goes before both the window and the engine.
    FakeEngine engine;
    QMainWindow window;
    MainStatusBar bar{engine};
    FakeSource source;
};

} // namespace

TEST_F(MainStatusBarTest, ReadoutsShowTheirTextsAndAnEmptyTextClearsOnlyItsLabel)
{
    EXPECT_EQ(StatusbarHost::instance(), &bar);
    struct Case
    {
        const char* name;
        QString time, frequency, note, intensity;
        bool fillTime;
        QStringList shown;
    };
    // The rows share one bar and their order counts. The third row fills no time yet expects
    // "Time: 0:01.500", which the second row left in the record. The last row does fill an empty
    // time, and that clears the label.
    const Case cases[] = {
        {"all four", "0:01.500", "440 Hz", "A4", "-12.0 dB", true,
         {"Time: 0:01.500", "Frequency: 440 Hz", "Note: A4", "Intensity: -12.0 dB"}},
        {"no frequency", "0:01.500", "", "A4", "-12.0 dB", true,
         {"Time: 0:01.500", "", "Note: A4", "Intensity: -12.0 dB"}},
        // The record's time survives the clearing before each fill.
        {"time not refilled", "", "220 Hz", "", "", false, {"Time: 0:01.500", "Frequency: 220 Hz", "", ""}},
        {"nothing", "", "", "", "", true, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source.time = c.time;
        source.frequency = c.frequency;
        source.note = c.note;
        source.intensity = c.intensity;
        source.fillTime = c.fillTime;
        bar.showReadout(&source);
        EXPECT_EQ(labelTexts(bar), c.shown);
        if (QString(c.name) == "all four")
            saveStatusBarScreenshot(window, QStringLiteral("MainStatusBar-readouts"));
    }
}

TEST_F(MainStatusBarTest, NothingIsShownWithTheBarOffOrWithoutASession)
{
    source.frequency = "440 Hz";
    bar.showReadout(&source);
    source.frequency = "880 Hz";
    // Each pass blocks the readout for one reason: first the bar's bit is cleared with a session
    // active, then the bit is set with no session. 880 Hz is offered both times, so a label still
    // at 440 Hz proves the call did nothing. With the bar off, a full clear must leave the text as
    // well.
    for (bool barOn : {false, true}) {
        engine.visibility = barOn ? WindowVisibility::defaultWord : WindowVisibility::defaultWord & ~0x400;
        engine.active = !barOn;
        bar.showReadout(&source);
        if (!barOn)
            bar.clearReadout(true);
        EXPECT_EQ(bar.getLabel(MainStatusBar::Frequency)->text(), "Frequency: 440 Hz") << barOn;
    }

    // With the bit off a window gets no status bar at all.
    QMainWindow other;
    engine.visibility = WindowVisibility::defaultWord & ~0x400;
    MainStatusBar second(engine);
    second.createStatusBar(other);
    EXPECT_EQ(second.getStatusBar(), nullptr);
    EXPECT_EQ(other.findChild<QStatusBar*>(), nullptr);
}

TEST_F(MainStatusBarTest, ClearingKeepsTheTimeUnlessAllIsAsked)
{
    source.time = "0:02.000";
    source.frequency = "440 Hz";
    source.note = "A4";
    source.intensity = "-3.0 dB";
    bar.showReadout(&source);
    bar.clearReadout(false);
    EXPECT_EQ(labelTexts(bar), QStringList({"Time: 0:02.000", "", "", ""}));
    // Fills all four labels again, so that the full clear has texts to remove.
    bar.showReadout(&source);
    bar.clearReadout(true);
    EXPECT_EQ(labelTexts(bar), QStringList({"", "", "", ""}));
}

TEST_F(MainStatusBarTest, LabelsWidenForLongTextsAndNeverNarrow)
{
    QLabel* note = bar.getLabel(MainStatusBar::Note);
    source.note = "C#4 +12 cents, long name";
    bar.showReadout(&source);
    // The width reached with the long text is the floor that the shorter text must not lower.
    const int wide = note->minimumWidth();
    EXPECT_GE(wide, note->sizeHint().width());
    EXPECT_GT(wide, 0);
    source.note = "A4";
    bar.showReadout(&source);
    QCoreApplication::processEvents();
    EXPECT_EQ(note->minimumWidth(), wide);
    // A separate label measures the short text on its own, proving that it needs less room and
    // that the kept width is not just its natural size.
    const QLabel shortText("Note: A4");
    EXPECT_LT(shortText.sizeHint().width(), wide);
    EXPECT_GE(note->width(), wide);
}

TEST_F(MainStatusBarTest, SwitchedOffAndOnTheSameBarReturnsWithItsLabelsInOrder)
{
    source.time = "0:01.000";
    source.frequency = "440 Hz";
    source.note = "a rather long note name";
    source.intensity = "-6.0 dB";
    bar.showReadout(&source);
    const int noteWidth = bar.getLabel(MainStatusBar::Note)->minimumWidth();
    QStatusBar* first = bar.getStatusBar();
    QLabel* label = bar.getLabel(MainStatusBar::Time);

    // Hiding stands for switching the bar off; the second createStatusBar must show the same
    // widget again instead of building another.
    first->hide();
    bar.createStatusBar(window);
    EXPECT_EQ(bar.getStatusBar(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(bar.getLabel(MainStatusBar::Time), label);
    // A second set of labels added to the reused bar would make this eight.
    EXPECT_EQ(first->findChildren<QLabel*>().size(), 4);
    EXPECT_EQ(bar.getLabel(MainStatusBar::Note)->minimumWidth(), noteWidth);
    QCoreApplication::processEvents();
    // Starting at -1 lets a first label at x = 0 pass; each later one must lie strictly further
    // right.
    int left = -1;
    for (auto readout : {MainStatusBar::Time, MainStatusBar::Frequency, MainStatusBar::Note, MainStatusBar::Intensity}) {
        QLabel* shown = bar.getLabel(readout);
        EXPECT_GT(shown->x(), left) << readout;
        left = shown->x();
    }
    // alignment() also carries vertical flags, so the mask keeps just the horizontal part for the
    // comparison.
    EXPECT_EQ(bar.getLabel(MainStatusBar::Time)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(bar.getLabel(MainStatusBar::Note)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST_F(MainStatusBarTest, ALabelDestroyedElsewhereIsSkipped)
{
    // Deletes the label behind the bar's back. Showing and clearing must pass over the gap and
    // still reach the note label after it, and getLabel must then return null.
    delete bar.getLabel(MainStatusBar::Frequency);
    source.frequency = "440 Hz";
    source.note = "A4";
    bar.showReadout(&source);
    bar.clearReadout(true);
    EXPECT_EQ(bar.getLabel(MainStatusBar::Frequency), nullptr);
    EXPECT_EQ(bar.getLabel(MainStatusBar::Note)->text(), "");
}

// Uses no fixture, since the fixture's own bar would live through the whole test. The inner scope
// ends the bar's life before the last check.
TEST(MainStatusBarHostTest, TheBarIsTheHostOnlyWhileItLives)
{
    FakeEngine engine;
    {
        MainStatusBar bar(engine);
        EXPECT_EQ(StatusbarHost::instance(), &bar);
    }
    EXPECT_EQ(StatusbarHost::instance(), nullptr);
}

// ---------------------------------------------------------------- channel display

namespace {

// Includes the heading at index 0, so the formats start at index 1.
QStringList itemTexts(const QComboBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

class ChannelDisplayComboTest : public testing::Test
{
protected:
    void SetUp() override
    {
        channels.setComboBox(&box);
        // currentIndexChanged also fires when code changes the index, so setCurrentIndex reaches
        // the slot as a user's pick would. A refill has to keep its own index changes from getting
        // there.
        QObject::connect(&box, qOverload<int>(&QComboBox::currentIndexChanged), &channels,
                         &ChannelDisplayCombo::onChangeChannelDisplay);
    }

    void setFormat(int32_t numChannels, int32_t displayed)
    {
        engine.format.numChannels = numChannels;
        engine.format.displayedChannelFormat = displayed;
    }

    FakeEngine engine;
    QComboBox box;
    ChannelDisplayCombo channels{engine};
};

} // namespace

TEST_F(ChannelDisplayComboTest, OffersTheFormatsOfTheActiveFileWithTheCurrentOneSelected)
{
    const QString heading = "Channel Display for current file:";
    const int32_t plain = WindowVisibility::defaultWord;
    struct Case
    {
        const char* name;
        int32_t numChannels;
        int32_t displayed;
        int32_t visibility;
        QStringList items;
        int selected;
    };
    // Where the displayed format is not among the entries offered, its counterpart is selected. In
    // the last row format 5 is shown with EGG off, so index 3, "right only", is selected, the same
    // entry that format 3 selects.
    const Case cases[] = {
        {"mono", 1, 0, plain, {heading, "mono"}, 1},
        {"stereo", 2, 1, plain, {heading, "stereo", "left only", "right only"}, 1},
        {"stereo showing right", 2, 3, plain, {heading, "stereo", "left only", "right only"}, 3},
        {"EGG history", 2, 4, plain | WindowVisibility::EggHistory,
         {heading, "stereo", "L:Audio R:EGG", "L:EGG R:Audio"}, 2},
        {"short-term audio", 2, 1, plain | WindowVisibility::ShortTermAudio,
         {heading, "stereo", "L:Audio R:EGG", "L:EGG R:Audio"}, 1},
        // A left-only display stands for its EGG counterpart and back.
        {"short-term EGG, left shown", 2, 2, plain | WindowVisibility::ShortTermEgg,
         {heading, "stereo", "L:Audio R:EGG", "L:EGG R:Audio"}, 2},
        {"EGG off, EGG right shown", 2, 5, plain, {heading, "stereo", "left only", "right only"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setFormat(c.numChannels, c.displayed);
        engine.visibility = c.visibility;
        channels.updateChannelDisplayCombo();
        EXPECT_EQ(itemTexts(box), c.items);
        EXPECT_EQ(box.currentIndex(), c.selected);
        EXPECT_TRUE(engine.displayRequests.empty()) << "a refill emits nothing";
    }

    // The roles the tool bar draws from.
    EXPECT_TRUE(box.itemData(0, ChannelDisplayCombo::HeadingRole).toBool());
    // An invalid QVariant also converts to 0, the displayed value in the mono row, so isValid() is
    // what tells the heading from a format.
    EXPECT_FALSE(box.itemData(0, Qt::UserRole).isValid());
    EXPECT_FALSE(box.itemData(0, ChannelDisplayCombo::FormatRole).isValid());
    EXPECT_TRUE(box.itemData(0, Qt::FontRole).value<QFont>().italic());
    // These checks read the box as the last row left it: plain stereo with index 3 selected.
    EXPECT_EQ(box.itemData(3, Qt::UserRole).toInt(), 3);
    EXPECT_EQ(box.itemData(3, ChannelDisplayCombo::FormatRole).toInt(), 3);
    EXPECT_EQ(box.itemData(3, ChannelDisplayCombo::TextRole).toString(), "Display only the right stereo channel.");
    EXPECT_TRUE(box.itemData(3, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(box.itemData(1, ChannelDisplayCombo::HeadingRole).toBool());
}

TEST_F(ChannelDisplayComboTest, NoSessionOrNoFormatsLeavesTheBoxAsItWas)
{
    setFormat(2, 1);
    channels.updateChannelDisplayCombo();
    const QStringList before = itemTexts(box);
    // Switches to mono first, so that a wrongly made refill would change the item list and be
    // noticed.
    setFormat(1, 0);
    engine.active = false;
    channels.updateChannelDisplayCombo();
    EXPECT_EQ(itemTexts(box), before);
    engine.active = true;
    setFormat(0, 0);
    channels.updateChannelDisplayCombo();
    EXPECT_EQ(itemTexts(box), before);

    // A box destroyed elsewhere is skipped.
    {
        QComboBox gone;
        // The box dies at the end of this scope while still set on channels, and getComboBox must
        // then give null.
        channels.setComboBox(&gone);
    }
    setFormat(1, 0);
    channels.updateChannelDisplayCombo();
    // Called directly, because the destroyed box can no longer emit the signal.
    channels.onChangeChannelDisplay();
    EXPECT_EQ(channels.getComboBox(), nullptr);
    EXPECT_TRUE(engine.displayRequests.empty());
}

TEST_F(ChannelDisplayComboTest, PickingAFormatSetsTheDisplayAndPickingTheHeadingRefills)
{
    setFormat(2, 1);
    channels.updateChannelDisplayCombo();

    // A real change rebuilds the peaks and redraws once.
    box.setCurrentIndex(2);
    // Index 2 holds format 2, so 2 is requested and the fake stores it as displayed. That stored
    // value is why index 2 is selected again after the heading is picked.
    EXPECT_EQ(engine.displayRequests, std::vector<int32_t>({2}));
    EXPECT_EQ(engine.peakRebuilds, 1);
    EXPECT_EQ(engine.updates, std::vector<int32_t>({2}));

    // The heading changes nothing; the current format is selected again.
    box.setCurrentIndex(0);
    EXPECT_EQ(engine.displayRequests, std::vector<int32_t>({2}));
    EXPECT_EQ(itemTexts(box), QStringList({"Channel Display for current file:", "stereo", "left only", "right only"}));
    EXPECT_EQ(box.currentIndex(), 2);

    // The engine keeping its display: nothing rebuilt.
    engine.displayChanges = false;
    // The request for 3 is recorded but refused, so the peak and update counts stay at one.
    box.setCurrentIndex(3);
    EXPECT_EQ(engine.displayRequests, std::vector<int32_t>({2, 3}));
    EXPECT_EQ(engine.peakRebuilds, 1);
    EXPECT_EQ(engine.updates.size(), 1u);

    // Without a session the pick is ignored.
    engine.active = false;
    // Index 1 differs from both 2 and 3, so the signal fires whichever was current, and the
    // unchanged request count is due to the inactive session.
    box.setCurrentIndex(1);
    EXPECT_EQ(engine.displayRequests.size(), 2u);
}
