/*
 * Tests the page that edits the resonances of a tone: rows with a check box, frequency and
 * bandwidth, a box for the number of rows, a timeline of path nodes and a few buttons. The page
 * works on the record returned by tone(); its current node is the selected path node, or the
 * default node when the index selects none. Most tests prepare that record, open the page, act on
 * a widget found by its object name and then compare the record. Loading must leave the record as
 * it is, while a row edit writes the current node, copies it into the default node and commits. A
 * CommitCounter, created after the page is open, tells these apart.
 */
#include "Analysis/Line.h"
#include "Sessions/FileSession.h"
#include "Tonalis/ToolDialogs/FormantPathTestSupport.h"
#include "ToolDialogs/FormantPathTimeline2.h"
#include "ToolDialogs/SelectedPathNodeImage.h"
#include "ToolDialogs/ToneGeneratorDialog3.h"
#include "Tones/SliderData.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "TestSupport.h"
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <algorithm>

using namespace FormantPathTestSupport;

namespace {

class ToneGeneratorDialog3Test : public FormantPathFixture
{
protected:
    // The page was given a pointer into the record of tone(), so page and counter go before the
    // base fixture is taken down.
    void TearDown() override
    {
        page.reset();
        counter.reset();
        FormantPathFixture::TearDown();
    }

    // The new page is built before the assignment destroys an old one. Tests that reopen the page
    // in a loop therefore reset it first, so that two pages never work on the record at once.
    ToneGeneratorDialog3& openPage(const QIcon& icon = QIcon(), std::function<void()> showChart = {})
    {
        page = std::make_unique<ToneGeneratorDialog3>(nullptr, &tone(), icon, std::move(showChart));
        page->resize(720, 520);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        // The constructor alone does not show the record's node; the rows are filled from it only
        // here.
        page->loadData();
        return *page;
    }

    // Uses EXPECT because the ASSERT macros need a function returning void. A missing child is
    // reported by name and null is returned.
    template <typename T>
    T* child(const QString& name)
    {
        T* found = page->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Rows count from 1 as in the object names, filters from 0: row 2 edits filters[1].
    NumericEditSpinBox* frequency(int row) { return child<NumericEditSpinBox>(QStringLiteral("m_editSpinF%1").arg(row)); }
    NumericEditSpinBox* bandwidth(int row)
    {
        return child<NumericEditSpinBox>(QStringLiteral("m_editSpinBandF%1").arg(row));
    }
    QCheckBox* check(int row) { return child<QCheckBox>(QStringLiteral("m_checkF%1").arg(row)); }
    NumericEditSpinBox* numberBox() { return child<NumericEditSpinBox>(QStringLiteral("m_editSpinNumResonances")); }
    NumericEditSpinBox* smoothnessBox()
    {
        return child<NumericEditSpinBox>(QStringLiteral("m_editSpinTransitionSmoothness"));
    }

    // Another listener's commit of the current node (as the vowel chart's).
    void commitFromElsewhere() { engine->commitFormantNodeChange(nullptr, false, false, false); }

    std::unique_ptr<ToneGeneratorDialog3> page;
    // Created by a test once the page is open, so that commits made while opening are not counted.
    std::unique_ptr<CommitCounter> counter;
};

TEST_F(ToneGeneratorDialog3Test, ShowsTheSelectedNodesTimeAndSmoothness)
{
    // The shown time is duration times fraction: 2.0 s times 0.25 gives "0.50s". Smoothness
    // belongs to the transition to the next node, so it is enabled only if there is one.
    struct Case
    {
        int pathLength;
        int selected;
        double duration;
        double fraction;  // of the selected node
        QString time;     // empty: hidden
        bool smoothnessEnabled;
    };
    const Case cases[] = {
        {3, 0, 2.0, 0.25, QStringLiteral("0.50s"), true},
        {3, 1, 3.0, 0.5, QStringLiteral("1.50s"), true},
        {3, 2, 2.0, 1.0, QStringLiteral("2.00s"), false},  // the last node has no next one
        {1, 0, 1.25, 1.0, QStringLiteral("1.25s"), false},
        {3, -1, 2.0, 0.0, QString(), false},
        {3, 7, 2.0, 0.0, QString(), false},  // an index past the path selects nothing
    };
    openPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        SCOPED_TRACE(c.pathLength);
        setPath(c.pathLength);
        tone().duration = c.duration;
        // The cases -1 and 7 have no node to write to.
        if (c.selected >= 0 && c.selected < c.pathLength)
            tone().nodes[static_cast<size_t>(c.selected)].timeFraction = c.fraction;
        tone().selectedNodeIndex = c.selected;
        // One page serves all cases, so each load must also undo what the previous case had hidden
        // or disabled.
        page->loadData();
        auto* time = child<QLabel>(QStringLiteral("m_selectedNodeTime"));
        auto* disc = child<SelectedPathNodeImage>(QStringLiteral("m_selectedNodeImage"));
        EXPECT_EQ(time->isVisible(), !c.time.isEmpty());
        EXPECT_EQ(disc->isVisible(), !c.time.isEmpty());
        EXPECT_EQ(smoothnessBox()->isEnabled(), c.smoothnessEnabled);
        // Without a selected node there is nothing to compare the remaining widgets with.
        if (c.time.isEmpty())
            continue;
        const FormantPathNode& node = tone().nodes[static_cast<size_t>(c.selected)];
        EXPECT_EQ(time->text(), c.time);
        EXPECT_EQ(disc->getColor(), ColorTable::toQColor(node.color));
        EXPECT_EQ(smoothnessBox()->value(), node.smoothness);
        EXPECT_EQ(frequency(1)->value(), node.filters[0].frequency);
    }
}

TEST_F(ToneGeneratorDialog3Test, ShowingANodeWritesNothingAndLeavesItsDisabledResonancesOff)
{
    // [on, off, on] while the box shows 2: three rows shown, the first and
    // the third checked; neither the node nor the default node changes.
    enum class Through { LoadData, OtherListenersCommit, TimelineSelection };
    // Three ways for a node to reach the page: a direct load, a commit made elsewhere and a click
    // in the timeline. None of them may write back what the page shows.
    for (Through through : {Through::LoadData, Through::OtherListenersCommit, Through::TimelineSelection}) {
        SCOPED_TRACE(static_cast<int>(through));
        page.reset();
        setPath(3);
        // The resonance in the middle is off and has bandwidth 0. Writing the shown rows back
        // would be noticed, as the page displays 50 there.
        tone().nodes[1].filters = {filter(true, 640, 70), filter(false, 1180, 0), filter(true, 2450, 90)};
        openPage();
        numberBox()->setValue(2);  // the user's choice, on the default node
        // Taken after the box was set, because that is a real edit and changes the default node
        // itself.
        const Options::ToneGeneratorOptions before = tone();
        if (through == Through::TimelineSelection) {
            FormantPathTimeline2* timeline = page->getTimeline();
            sendMouse(timeline->viewport(), QEvent::MouseButtonPress, timeline->getNodes().at(1)->pos(),
                      Qt::LeftButton);
            sendMouse(timeline->viewport(), QEvent::MouseButtonRelease, timeline->getNodes().at(1)->pos(),
                      Qt::NoButton);
            // Makes sure the click hit the node, as the checks below would otherwise look at the
            // wrong one.
            ASSERT_EQ(tone().selectedNodeIndex, 1);
        } else {
            tone().selectedNodeIndex = 1;
            if (through == Through::LoadData)
                page->loadData();
            else
                commitFromElsewhere();
        }
        // The box follows the position of the last enabled resonance, 3, and not the number of
        // enabled ones, 2. It also replaces the 2 entered before.
        EXPECT_EQ(numberBox()->value(), 3);
        EXPECT_TRUE(check(1)->isChecked());
        EXPECT_FALSE(check(2)->isChecked());
        EXPECT_TRUE(check(3)->isChecked());
        EXPECT_TRUE(check(3)->isVisible());
        EXPECT_FALSE(check(4)->isVisible());
        EXPECT_FALSE(frequency(4)->isVisible());
        // Bandwidth 0 is shown as the player's 50 Hz.
        EXPECT_EQ(bandwidth(2)->value(), 50.0);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(sameFilters(tone().nodes[i].filters, before.nodes[i].filters)) << i;
        EXPECT_TRUE(sameFilters(tone().defaultNode.filters, before.defaultNode.filters));
    }
}

TEST_F(ToneGeneratorDialog3Test, ConstructionShowsFiveRowsAndStoresNothing)
{
    // The settings and the record hold different values, so row 1 tells where it was filled from:
    // 510 from the settings, 700 from the record.
    engine->getOptions().getDefaultFormantNode().filters = {filter(true, 510, 55), filter(true, 1490, 0)};
    tone().defaultNode.filters = {filter(true, 700, 80), filter(false, 1100, 0), filter(true, 2600, 90)};
    const std::vector<ResonanceFilter> before = tone().defaultNode.filters;
    // Built directly, since openPage() would also load the record and hide what construction alone
    // does.
    page = std::make_unique<ToneGeneratorDialog3>(nullptr, &tone());
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    EXPECT_TRUE(sameFilters(tone().defaultNode.filters, before));
    EXPECT_EQ(numberBox()->value(), 5);
    for (int row = 1; row <= 9; ++row) {
        EXPECT_EQ(check(row)->isVisible(), row <= 5) << row;
        EXPECT_EQ(check(row)->isChecked(), row <= 5) << row;
    }
    // The settings' default resonances, else 110 Hz and 100 Hz.
    EXPECT_EQ(frequency(1)->value(), 510.0);
    EXPECT_EQ(bandwidth(1)->value(), 55.0);
    // The settings hold bandwidth 0 here, which is displayed as 50.
    EXPECT_EQ(bandwidth(2)->value(), 50.0);
    EXPECT_EQ(frequency(3)->value(), 110.0);
    EXPECT_EQ(bandwidth(3)->value(), 100.0);

    // Only now do the rows take the record's values, and the record still does not change.
    page->loadData();
    EXPECT_TRUE(sameFilters(tone().defaultNode.filters, before));
    EXPECT_EQ(frequency(1)->value(), 700.0);
    EXPECT_FALSE(check(2)->isChecked());
    // Rows the node does not reach keep their values and are unchecked.
    EXPECT_FALSE(check(4)->isChecked());
    // The record has three resonances, so row 4 keeps the 110 it got at construction.
    EXPECT_EQ(frequency(4)->value(), 110.0);
}

TEST_F(ToneGeneratorDialog3Test, TheNumberBoxShowsEveryEnabledResonance)
{
    struct Case
    {
        int lastEnabled;  // 1-based
        int expectedBox;
    };
    // Of nine resonances only one is on. The box does not go below 5 here (2 gives 5), and beyond
    // that it grows to the last enabled one (7 gives 7).
    const Case cases[] = {{2, 5}, {5, 5}, {7, 7}, {9, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastEnabled);
        page.reset();
        tone().defaultNode.filters.clear();
        for (int i = 0; i < 9; ++i)
            tone().defaultNode.filters.push_back(filter(i + 1 == c.lastEnabled, 200.0 * (i + 1), 40));
        openPage();
        EXPECT_EQ(numberBox()->value(), c.expectedBox);
        EXPECT_TRUE(check(c.lastEnabled)->isChecked());
        EXPECT_TRUE(check(c.expectedBox)->isVisible());
    }
}

TEST_F(ToneGeneratorDialog3Test, RowEditsWriteTheCurrentNodeAndCopyItIntoTheDefaultNode)
{
    struct Case
    {
        int selected;
    };
    // Once with path node 1 as the current node, once with the default node.
    for (const Case& c : {Case{1}, Case{-1}}) {
        SCOPED_TRACE(c.selected);
        page.reset();
        setPath(3);
        tone().defaultNode = pathNode(9, 0.0);
        tone().selectedNodeIndex = c.selected;
        tone().nodes[1].filters[3].bandwidth = 0.0;  // shown as 50 Hz
        // Copied after the bandwidth was set to 0, so the comparisons see only what the page
        // changes.
        const std::vector<FormantPathNode> pathBefore = tone().nodes;
        openPage();
        counter = std::make_unique<CommitCounter>();

        frequency(2)->setValue(1777);

        FormantPathNode& current = c.selected >= 0 ? tone().nodes[1] : tone().defaultNode;
        EXPECT_EQ(current.filters[1].frequency, 1777.0);
        // One edit makes exactly one commit, even though it writes two nodes when a path node is
        // selected.
        EXPECT_EQ(counter->commits, 1);
        // All resonances are copied, not just the edited row.
        EXPECT_TRUE(sameFilters(tone().defaultNode.filters, current.filters));
        if (c.selected >= 0) {
            // The zero bandwidth became the 50 Hz the player used, not the
            // box's minimum.
            EXPECT_EQ(current.filters[3].bandwidth, 50.0);
            // The other nodes of the path stay as they were.
            EXPECT_TRUE(sameFilters(tone().nodes[0].filters, pathBefore[0].filters));
        } else {
            for (size_t i = 0; i < 3; ++i)
                EXPECT_TRUE(sameFilters(tone().nodes[i].filters, pathBefore[i].filters)) << i;
        }
    }
}

TEST_F(ToneGeneratorDialog3Test, UncheckingEveryRowDisablesEveryResonanceAndKeepsItsValues)
{
    setPath(3);
    tone().selectedNodeIndex = 2;
    tone().nodes[2].filters.push_back(filter(false, 4800, 70));  // a seventh, beyond the shown rows
    tone().nodes[2].filters.push_back(filter(true, 5200, 70));   // enabled eighth: eight rows
    const std::vector<ResonanceFilter> before = tone().nodes[2].filters;
    openPage();
    // The eighth is enabled, so eight rows are shown, including the disabled seventh.
    ASSERT_EQ(numberBox()->value(), 8);
    for (int row = 1; row <= 8; ++row) {
        // Rows already off are skipped, since a click would switch them on. The click goes near
        // the left edge because a check box reacts only on its indicator and label, and the middle
        // of a wide one may be neither.
        if (check(row)->isChecked())
            QTest::mouseClick(check(row), Qt::LeftButton, Qt::NoModifier, QPoint(8, check(row)->height() / 2));
    }
    const std::vector<ResonanceFilter>& after = tone().nodes[2].filters;
    // Unchecking switches resonances off but does not remove them, so the list keeps its length.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_FALSE(after[i].enabled) << i;
        EXPECT_EQ(after[i].frequency, before[i].frequency) << i;
    }
    EXPECT_TRUE(sameFilters(tone().defaultNode.filters, after));
}

TEST_F(ToneGeneratorDialog3Test, RaisingTheNumberOfResonancesAddsTheShownRows)
{
    tone().defaultNode.filters = {filter(true, 700, 80), filter(true, 1100, 60)};
    openPage();
    numberBox()->setValue(6);
    // A reference to the live list, so the checks after the second setValue() see the new state.
    const std::vector<ResonanceFilter>& got = tone().defaultNode.filters;
    ASSERT_EQ(got.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_TRUE(got[i].enabled) << i;
    EXPECT_EQ(got[0].frequency, 700.0);
    // An added resonance takes the values its row displays; row 6 becomes got[5].
    EXPECT_EQ(got[5].frequency, frequency(6)->value());
    // Lowering the number removes nothing: six resonances remain and those from the fourth on are
    // switched off.
    numberBox()->setValue(3);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_TRUE(got[2].enabled);
    EXPECT_FALSE(got[3].enabled);
    EXPECT_FALSE(check(4)->isVisible());
}

TEST_F(ToneGeneratorDialog3Test, DefaultBandwidthSetsEveryRowTo50Hz)
{
    openPage();
    counter = std::make_unique<CommitCounter>();
    child<QPushButton>(QStringLiteral("m_setDefaultBandwith"))->click();
    // Covers the hidden rows as well; the record is checked below for its first six resonances.
    for (int row = 1; row <= 9; ++row)
        EXPECT_EQ(bandwidth(row)->value(), 50.0) << row;
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(tone().defaultNode.filters[i].bandwidth, 50.0) << i;
    // At least one commit is required; the exact number is left open.
    EXPECT_GE(counter->commits, 1);
}

TEST_F(ToneGeneratorDialog3Test, ShowAllRulersMovesARulerLinePerResonanceUpToTheLastEnabled)
{
    struct Case
    {
        int lastEnabled;   // 1-based, of six
        size_t lines;      // ruler lines afterwards (two before)
    };
    // With two lines to start from, six resonances move both and add four, four add two, and two
    // only move the existing ones.
    const Case cases[] = {{6, 6}, {4, 4}, {2, 2}};
    FileSession* session = EngineTestSupport::openActiveSession(*engine->getImplementation(), dir, 4410);
    ASSERT_NE(session, nullptr);
    RulerData& rulers = session->getSliderData().frequencyRulers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastEnabled);
        page.reset();
        rulers.clearLines();
        // Neither start value should be left over: each case has at least two resonances, enough
        // to move both lines.
        rulers.addRuler(90.0f);
        rulers.addRuler(15000.0f);
        tone().defaultNode = pathNode(9, 0.0);
        // For lastEnabled 4 this switches off indices 4 and 5, the fifth and sixth resonance.
        for (size_t i = static_cast<size_t>(c.lastEnabled); i < 6; ++i)
            tone().defaultNode.filters[i].enabled = false;
        openPage();
        child<QPushButton>(QStringLiteral("m_showAllRulers"))->click();
        ASSERT_EQ(rulers.lines.size(), std::max<size_t>(c.lines, 2));
        std::vector<float> got;
        for (const Line& line : rulers.lines)
            got.push_back(line.value);
        for (size_t i = 0; i < c.lines; ++i) {
            // The same conversion to float that the lines need, so an exact comparison is
            // possible.
            const float want = static_cast<float>(tone().defaultNode.filters[i].frequency);
            EXPECT_NE(std::find(got.begin(), got.end(), want), got.end()) << i;
        }
        // The lines must be in ascending order after the moves, not only hold the right values.
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    }
}

TEST_F(ToneGeneratorDialog3Test, ShowAllRulersWithoutASessionDoesNothing)
{
    openPage();
    counter = std::make_unique<CommitCounter>();
    const std::vector<ResonanceFilter> before = tone().defaultNode.filters;
    // With no session open, the engine still hands out slider data; the button must not add lines
    // there either.
    const size_t defaultLines = engine->getCurrentSliderData().frequencyRulers.lines.size();
    child<QPushButton>(QStringLiteral("m_showAllRulers"))->click();
    EXPECT_EQ(counter->commits, 0);
    EXPECT_TRUE(sameFilters(tone().defaultNode.filters, before));
    EXPECT_EQ(engine->getCurrentSliderData().frequencyRulers.lines.size(), defaultLines);
}

TEST_F(ToneGeneratorDialog3Test, SmoothnessEditsTheSelectedNodeWithoutACommit)
{
    tone().selectedNodeIndex = 0;
    openPage();
    counter = std::make_unique<CommitCounter>();
    smoothnessBox()->setValue(64);
    EXPECT_EQ(tone().nodes[0].smoothness, 64.0);
    EXPECT_EQ(tone().nodes[1].smoothness, pathNode(1, 0).smoothness);
    // Unlike a row edit, a smoothness edit goes straight into the selected node and no commit
    // follows.
    EXPECT_EQ(counter->commits, 0);
}

TEST_F(ToneGeneratorDialog3Test, ToolTipAndVowelChartButtonUseWhatTheWindowHandsOver)
{
    QPixmap tile(16, 16);
    tile.fill(Qt::red);
    int shown = 0;
    // The page keeps this callback and runs it when the vowel chart button is clicked, once per
    // click.
    openPage(QIcon(tile), [&shown] { ++shown; });
    const QString tip = page->getTimeline()->toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("<b>Vowel Chart</b>")));
    // The icon is inlined as a PNG.
    EXPECT_TRUE(tip.contains(QStringLiteral("data:image/png;base64, iVBOR"))) << tip.left(400).toStdString();
    child<QPushButton>(QStringLiteral("m_showVowelChartButton"))->click();
    EXPECT_EQ(shown, 1);
}

TEST_F(ToneGeneratorDialog3Test, ScreenshotOfAThreeNodePath)
{
    tone().selectedNodeIndex = 1;
    tone().nodes[1].timeFraction = 0.4;
    openPage();
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    saveScreenshot(*page, QStringLiteral("ToneGeneratorDialog3"));
    // The path was not set here: the three nodes come from the fixture, which other tests that use
    // nodes[1] without setPath() rely on too.
    EXPECT_EQ(page->getTimeline()->getNodes().size(), 3);
}

}  // namespace
