#include "ToolDialogs/MidiInstrumentCombo.h"
#include "Shell/StringTableQt.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class CountingInstrumentParent : public MidiInstrumentComboParent
{
public:
    void instrumentChanged() override { ++changes; }
    void stopPreview(bool) override {}
    void setPreviewInstrument(bool, int) override {}
    void playPreviewNote(float) override {}
    float getPreviewPitch() override { return 0.0f; }
    int changes = 0;
};

// Writes down every call with the time it came, on one clock the test
// shares.
class RecordingInstrumentParent : public MidiInstrumentComboParent
{
public:
    struct Call
    {
        std::string what;
        qint64 atMs;
    };
    explicit RecordingInstrumentParent(const QElapsedTimer& clock) : clock(clock) {}

    void instrumentChanged() override { add("changed"); }
    void stopPreview(bool immediately) override { add(immediately ? "stop(true)" : "stop(false)"); }
    void setPreviewInstrument(bool use, int program) override
    {
        add("instrument(" + std::string(use ? "true" : "false") + "," + std::to_string(program) + ")");
    }
    void playPreviewNote(float pitch) override { add("play(" + std::to_string(pitch) + ")"); }
    float getPreviewPitch() override { return 349.25f; }

    std::vector<std::string> whats() const
    {
        std::vector<std::string> out;
        for (const Call& c : calls)
            out.push_back(c.what);
        return out;
    }
    // The calls that choose a preview's instrument.
    std::vector<Call> instruments() const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.what.rfind("instrument(", 0) == 0)
                out.push_back(c);
        return out;
    }

    std::vector<Call> calls;

private:
    void add(const std::string& what) { calls.push_back({what, clock.elapsed()}); }
    const QElapsedTimer& clock;
};

TEST(MidiInstrumentComboTest, TheProgramChoosesItsInstrumentsRow)
{
    StringTableQt strings;
    struct Case
    {
        bool withSine;
        int program;
        int row;
        const char* chosen;
        QColor background;
    };
    const Case cases[] = {
        {true, -1, 0, "Pure Sine Wave", {0, 204, 0}},
        {true, 0, 2, "Acoustic Grand Piano", {255, 255, 255}},  // not the category row carrying 0 too
        {false, 0, 1, "Acoustic Grand Piano", {255, 255, 255}},
        {false, -1, 0, "Piano", {255, 255, 255}},  // no row matches: row 0
        {false, 40, 46, "Violin", {204, 255, 204}},
        {false, 72, 82, "Piccolo", {204, 255, 255}},  // the second round of the colours
        {true, 40, 47, "Violin", {204, 255, 204}},
        {true, 128, 0, "Pure Sine Wave", {0, 204, 0}},  // no row matches: row 0
        {true, 56, 65, "Trumpet", {204, 204, 204}},
        {true, 127, 144, "Gunshot", {204, 204, 204}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sine " << c.withSine << ", program " << c.program);
        MidiInstrumentCombo combo;
        combo.m_withSineEntry = c.withSine;
        CountingInstrumentParent parent;
        combo.m_parent = &parent;
        fillMidiInstrumentList(&combo, c.program);
        EXPECT_EQ(combo.count(), c.withSine ? 145 : 144);
        EXPECT_EQ(combo.currentIndex(), c.row);
        EXPECT_EQ(combo.currentText(), QLatin1String(c.chosen));
        EXPECT_EQ(combo.itemData(c.row, Qt::BackgroundRole).value<QColor>(), c.background);
        EXPECT_EQ(parent.changes, 0) << "filling runs no handler";
        EXPECT_FALSE(combo.signalsBlocked());
        const bool matched = c.row != 0 || (c.withSine && c.program == -1);
        if (matched)
            EXPECT_EQ(getSelectedMidiProgram(&combo), c.program);
    }
}

TEST(MidiInstrumentComboTest, SixteenBoldCategoriesTakeTheEightColoursTwice)
{
    StringTableQt strings;
    MidiInstrumentCombo combo;
    combo.m_withSineEntry = true;
    fillMidiInstrumentList(&combo, 0);
    EXPECT_EQ(getSelectedMidiProgram(&combo), 0);
    const QColor colours[8] = {{255, 255, 255}, {204, 255, 255}, {255, 204, 255}, {204, 204, 255},
                               {255, 255, 204}, {204, 255, 204}, {255, 204, 204}, {204, 204, 204}};
    EXPECT_EQ(combo.itemData(0, MidiInstrumentCombo::programRole).toInt(), -1);
    EXPECT_EQ(combo.itemData(0, Qt::BackgroundRole).value<QColor>(), QColor(0, 204, 0));
    int categories = 0;
    for (int row = 1; row < combo.count(); ++row) {
        const bool category = combo.itemData(row, MidiInstrumentCombo::categoryRole).toBool();
        EXPECT_EQ(category, (row - 1) % 9 == 0) << row;
        if (!category)
            continue;
        SCOPED_TRACE(combo.itemText(row).toStdString());
        EXPECT_TRUE(combo.itemData(row, Qt::FontRole).value<QFont>().bold());
        EXPECT_EQ(combo.itemData(row, Qt::BackgroundRole).value<QColor>(), colours[categories % 8]);
        EXPECT_EQ(combo.itemData(row, MidiInstrumentCombo::programRole).toInt(), 8 * categories)
            << "the program of the instrument after it";
        EXPECT_EQ(combo.itemData(row + 1, Qt::BackgroundRole), combo.itemData(row, Qt::BackgroundRole));
        ++categories;
    }
    EXPECT_EQ(categories, 16);
}

TEST(MidiInstrumentComboTest, ChoosingACategoryMovesToItsFirstInstrument)
{
    StringTableQt strings;
    MidiInstrumentCombo combo;
    CountingInstrumentParent parent;
    combo.m_parent = &parent;
    fillMidiInstrumentList(&combo, 0);
    combo.setCurrentIndex(combo.findText(QStringLiteral("Brass")));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Trumpet"));
    EXPECT_EQ(getSelectedMidiProgram(&combo), 56);
    EXPECT_EQ(parent.changes, 1);

    // A box without program numbers answers with the row.
    QComboBox plain;
    plain.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    plain.setCurrentIndex(2);
    EXPECT_EQ(getSelectedMidiProgram(&plain), 2);
}

// The arrow keys on the closed box: up from a category's first instrument
// lands on the category and is passed back; down from a category's last
// instrument passes over the next category to its first.
TEST(MidiInstrumentComboTest, TheArrowKeysPassOverCategoryRows)
{
    StringTableQt strings;
    struct Case
    {
        const char* from;
        Qt::Key key;
        const char* to;
    };
    const Case cases[] = {
        {"Trumpet", Qt::Key_Up, "Trumpet"},
        {"Orchestra Hit", Qt::Key_Down, "Trumpet"},
        {"Trombone", Qt::Key_Up, "Trumpet"},
        {"Gunshot", Qt::Key_Down, "Gunshot"},  // the last row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        MidiInstrumentCombo combo;
        CountingInstrumentParent parent;
        combo.m_parent = &parent;
        fillMidiInstrumentList(&combo, 0);
        combo.setCurrentIndex(combo.findText(QLatin1String(c.from)));
        parent.changes = 0;
        QTest::keyClick(&combo, c.key);
        EXPECT_EQ(combo.currentText(), QLatin1String(c.to));
        EXPECT_FALSE(combo.itemData(combo.currentIndex(), MidiInstrumentCombo::categoryRole).toBool());
    }
}

// The list opened for real on the screen, its rows hovered with the mouse:
// the container moves the view's current row, and the delegate reports the
// row it paints highlighted.
class MidiInstrumentComboPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock.start();
        // Out of the list's way: the list must not open under the pointer.
        QCursor::setPos(1270, 1010);
        combo.m_withSineEntry = true;
        combo.m_parent = &parent;
        combo.setMaxVisibleItems(100);
        fillMidiInstrumentList(&combo, 0);
        combo.move(40, 40);
        combo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    }

    void TearDown() override
    {
        combo.hidePopup();
        combo.m_parent = nullptr;
    }

    void open()
    {
        combo.showPopup();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(combo.view()->window()));
        // The list's first paint, which reports its current row, is queued.
        QCoreApplication::processEvents();
    }

    // Moves the mouse onto the row of that text and lets the list repaint;
    // returns the time of the move.
    qint64 hover(const char* text)
    {
        QAbstractItemView* view = combo.view();
        const QModelIndex index = view->model()->index(combo.findText(QLatin1String(text)), 0);
        view->scrollTo(index);
        const QPoint at = view->visualRect(index).center();
        QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        const qint64 when = clock.elapsed();
        QApplication::sendEvent(view->viewport(), &move);
        EXPECT_EQ(view->currentIndex().row(), index.row()) << text;
        QCoreApplication::processEvents();
        return when;
    }

    bool previewPlayed() const
    {
        for (const auto& c : parent.calls)
            if (c.what.rfind("play(", 0) == 0)
                return true;
        return false;
    }

    StringTableQt strings;
    QElapsedTimer clock;
    RecordingInstrumentParent parent{clock};
    MidiInstrumentCombo combo;
};

TEST_F(MidiInstrumentComboPreviewTest, TheRowTheMouseRestsOnIsPreviewed)
{
    struct Case
    {
        const char* row;
        const char* instrument;
    };
    const Case cases[] = {
        {"Violin", "instrument(true,40)"},
        {"Pure Sine Wave", "instrument(false,-1)"},
        {"Gunshot", "instrument(true,127)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        parent.calls.clear();
        open();
        EXPECT_TRUE(combo.isPopupOpen());
        // Time itself is tested: the preview delay runs out with nothing more heard.
        QTest::qWait(MidiInstrumentCombo::previewDelayMs + 100);
        EXPECT_EQ(parent.whats(), std::vector<std::string>{"stop(false)"})
            << "opening stops the sound and does not preview the chosen row";
        parent.calls.clear();
        hover(c.row);
        QTRY_VERIFY_WITH_TIMEOUT(previewPlayed(), 5000);
        EXPECT_EQ(parent.whats(),
                  (std::vector<std::string>{"stop(false)", "stop(false)", c.instrument, "play(349.250000)"}));
        EXPECT_FALSE(combo.isPreviewPending());
        if (std::string(c.row) == "Violin") {
            QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
            combo.view()->window()->grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/MidiInstrumentComboOpen.png"));
        }
        parent.calls.clear();
        combo.hidePopup();
        EXPECT_FALSE(combo.isPopupOpen());
        EXPECT_EQ(parent.whats(), std::vector<std::string>{"stop(false)"});
        EXPECT_EQ(getSelectedMidiProgram(&combo), 0) << "hovering chooses nothing";
    }
}

// Rows passed over more quickly than the delay sound nothing: every
// preview comes at least the delay after the last move, and only the row
// the mouse stayed on is heard.
TEST_F(MidiInstrumentComboPreviewTest, MovingQuicklySoundsNothingUntilTheMouseRests)
{
    open();
    parent.calls.clear();
    std::vector<qint64> moves;
    for (const char* row : {"Violin", "Viola", "Cello", "Contrabass", "Tremolo Strings"}) {
        moves.push_back(hover(row));
        // Time itself: each move comes sooner than the preview delay.
        QTest::qWait(120);
    }
    QTRY_VERIFY_WITH_TIMEOUT(previewPlayed(), 5000);
    // Time itself is tested: the preview delay runs out with nothing more heard.
    QTest::qWait(MidiInstrumentCombo::previewDelayMs + 100);
    const auto previews = parent.instruments();
    ASSERT_FALSE(previews.empty());
    for (const auto& p : previews) {
        qint64 lastMove = moves.front();
        for (qint64 m : moves)
            if (m <= p.atMs)
                lastMove = m;
        EXPECT_GE(p.atMs - lastMove, MidiInstrumentCombo::previewDelayMs) << p.what << " came too soon";
    }
    EXPECT_EQ(previews.back().what, "instrument(true,44)");
    EXPECT_EQ(parent.whats().back(), "play(349.250000)");
}

// Closing the list before the delay is up stops the sound and the timer,
// whether hidePopup closes it or its window is hidden some other way;
// hiding the box with its list closed tells the owner nothing.
TEST_F(MidiInstrumentComboPreviewTest, ClosingTheListStopsTheTimerAndTheSound)
{
    for (bool byHidePopup : {true, false}) {
        SCOPED_TRACE(byHidePopup ? "hidePopup" : "the list's window hidden");
        open();
        parent.calls.clear();
        hover("Violin");
        ASSERT_TRUE(combo.isPreviewPending());
        if (byHidePopup)
            combo.hidePopup();
        else
            combo.view()->window()->hide();
        EXPECT_FALSE(combo.isPopupOpen());
        EXPECT_FALSE(combo.isPreviewPending());
        // Time itself is tested: the preview delay runs out with nothing more heard.
        QTest::qWait(MidiInstrumentCombo::previewDelayMs + 100);
        EXPECT_EQ(parent.whats(), (std::vector<std::string>{"stop(false)", "stop(false)"}));
    }
    parent.calls.clear();
    combo.hide();
    EXPECT_TRUE(parent.calls.empty());
}

// Category rows are painted unselected, so hovering one reports nothing:
// no sound is stopped and no preview is due.
TEST_F(MidiInstrumentComboPreviewTest, HoveringACategoryRowPreviewsNothing)
{
    open();
    hover("Violin");
    QTRY_VERIFY_WITH_TIMEOUT(previewPlayed(), 5000);
    parent.calls.clear();
    hover("Strings");
    EXPECT_FALSE(combo.isPreviewPending());
    // Time itself is tested: the preview delay runs out with nothing more heard.
    QTest::qWait(MidiInstrumentCombo::previewDelayMs + 100);
    EXPECT_TRUE(parent.calls.empty());
}

TEST_F(MidiInstrumentComboPreviewTest, WithoutAnOwnerNothingSounds)
{
    combo.m_parent = nullptr;
    open();
    hover("Violin");
    // Time itself is tested: the preview delay runs out with nothing more heard.
    QTest::qWait(MidiInstrumentCombo::previewDelayMs + 100);
    EXPECT_FALSE(combo.isPreviewPending());
    combo.setCurrentIndex(combo.findText(QStringLiteral("Viola")));
    combo.hidePopup();
    EXPECT_TRUE(parent.calls.empty());
}

}  // namespace
