/*
 * Builds the dockable vowel chart on a test-owned engine and preset set and drives it as a user
 * would, through list rows, buttons and moved vowels. A choice in the list travels from the dock
 * into the engine's chart data and into the program-wide preset manager, and the tests read both
 * ends. The dock also keeps a working copy of the presets, which takes edits and deletions too.
 * Because the preset manager is shared by the program, a test's presets have to be installed
 * before its dock is built, and the fixture puts the saved ones back.
 */
#include "Engine/AppEngine.h"
#include "Graph/Node.h"
#include "Support/EngineTestSupport.h"
#include "Support/TestScreenshots.h"
#include "ToolDialogs/IPAChartView.h"
#include "ToolDialogs/IPAChartViewFrame.h"
#include "ToolDialogs/VowelChartPanel.h"
#include "Ui/MainAppWindow.h"
#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The preset's name is not part of the chart: it is the key the caller stores the result under.
// The description follows from the category, so "IPA" gives "IPA vowels", which a test later looks
// for in the list.
IPAChartData makeChart(const QString& category, std::vector<IPAChartData::Vowel> vowels, bool readOnly,
                       bool isDefault)
{
    IPAChartData chart;
    chart.description = category + QStringLiteral(" vowels");
    chart.category = category;
    chart.vowels = std::move(vowels);
    chart.readOnly = readOnly;
    chart.isDefault = isDefault;
    return chart;
}

// Reduces a chart to its symbols in stored order, so that one comparison covers number, order and
// identity of the vowels. Frequencies take no part in it.
QStringList vowelSymbols(const IPAChartData& chart)
{
    QStringList symbols;
    for (const IPAChartData::Vowel& vowel : chart.vowels)
        symbols << vowel.symbol;
    return symbols;
}

// A test's own engine and vowel-chart presets, the program's presets put
// back afterwards:
//   "Standard" (IPA)  read-only and default, i u
//   "Mine"     (Own)  editable but a default preset, e o
//   "Other"    (Own)  editable, a y
// with "Standard" current.
class IPAChartViewFrameTest : public ::testing::Test
{
protected:
    // The program's presets have to be copied before installPresets() overwrites them, or
    // TearDown() would put the test's own presets back.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedPresets = getIPAChartSchemaManager();
        engine = EngineTestSupport::makeEngine(dir.path());
        installPresets();
    }

    void TearDown() override
    {
        // The dock goes first, while the engine and the presets it was built on are still in
        // place.
        frame.reset();
        getIPAChartSchemaManager() = savedPresets;
    }

    // Fills a fresh manager and replaces the global one whole, so a repeated call also drops
    // presets that an earlier round added, such as "Standard1".
    static void installPresets()
    {
        IPAChartSchemaManager presets;
        presets.schemas[QStringLiteral("Standard")] =
            makeChart(QStringLiteral("IPA"), {{"i", 240, 2400}, {"u", 250, 595}}, true, true);
        presets.schemas[QStringLiteral("Mine")] =
            makeChart(QStringLiteral("Own"), {{"e", 390, 2300}, {"o", 360, 640}}, false, true);
        presets.schemas[QStringLiteral("Other")] =
            makeChart(QStringLiteral("Own"), {{"a", 850, 1610}, {"y", 250, 1750}}, false, false);
        presets.setCurrentSchema(QStringLiteral("Standard"));
        getIPAChartSchemaManager() = presets;
    }

    // Each call appends four more actions, so actions[0] to actions[3] belong to the first dock of
    // a test. A test that builds several docks resets frame beforehand, because the new dock is
    // constructed before the assignment destroys the old one.
    IPAChartViewFrame& makeFrame()
    {
        VowelChartWindowLinks links;
        for (const char* text : {"Stop", "Record", "Add", "Delete"}) {
            actions.push_back(std::make_unique<QAction>(QString::fromLatin1(text)));
            links.toolbarActions << actions.back().get();
        }
        // Counts the calls instead of updating a main window. The captured fixture outlives the
        // dock, which TearDown() destroys.
        links.updateToolbar = [this] { ++toolbarUpdates; };
        frame = std::make_unique<IPAChartViewFrame>(nullptr, links);
        frame->resize(360, 480);
        return *frame;
    }

    // Valid only while a dock exists, as are the helpers below that go through the list.
    FontStyleComboBox& list() { return *frame->getPanel()->m_schemeList; }
    // Gives -1 when no row carries the name. The search uses the stored name, not the shown text,
    // which may be padded or translated.
    int rowOf(const QString& name) { return list().findData(name, SchemaEditorRoles::SchemaName); }
    QString selectedName() { return list().currentData(SchemaEditorRoles::SchemaName).toString(); }
    // As the user chooses a row.
    void choose(int row)
    {
        // Setting the index does not emit activated(), which Qt keeps for user actions, so the
        // signal is sent by hand. The index comes first, so that a receiver reading the current
        // row finds the chosen one.
        list().setCurrentIndex(row);
        emit list().activated(row);
    }
    // The row is worked out at each call, since added or deleted presets move it.
    void chooseEditRow() { choose(list().count() - 1); }
    // Asks whether the buttons would show if the panel did, so it also works in tests that never
    // show the dock.
    bool buttonsShown() { return frame->getPanel()->m_profileWidget->isVisibleTo(frame->getPanel()); }

    QStringList itemSymbols()
    {
        QStringList symbols;
        for (VowelNode* item : frame->getChart().getVowelItems())
            symbols << item->getLabel();
        return symbols;
    }

    // As the chart does after a vowel item was dragged.
    void moveFirstVowel(float f1, float f2)
    {
        // Needs vowel editing switched on, since the items exist only then. The item gets its new
        // position before the signal, so that a receiver reads the moved values. A failed ASSERT
        // leaves just this helper, not the calling test.
        IPAChartView& chart = frame->getChart();
        ASSERT_FALSE(chart.getVowelItems().isEmpty());
        chart.getVowelItems().front()->setDataPosition(f1, f2);
        emit chart.modifiedVowelPositionByMouse();
    }

    static void saveScreenshot(QWidget& widget, const QString& name)
    {
        // Lets pending layout and paint events run, so the picture shows the state the test has
        // just reached.
        QCoreApplication::processEvents();
        saveTestScreenshot(widget, name);
    }

    // Members are destroyed in reverse order, so the dock goes before the actions its toolbar
    // points to and before the engine, and the directory goes last.
    QTemporaryDir dir;
    IPAChartSchemaManager savedPresets;
    std::unique_ptr<AppEngine> engine;
    std::vector<std::unique_ptr<QAction>> actions;
    std::unique_ptr<IPAChartViewFrame> frame;
    int toolbarUpdates = 0;
};

TEST_F(IPAChartViewFrameTest, BuildsTheDockAndPutsTheCurrentPresetInUse)
{
    // Emptied before the dock is built, so that finding i and u afterwards proves that building it
    // filled the chart in use.
    engine->getIPAChartData() = IPAChartData();
    IPAChartViewFrame& dock = makeFrame();
    EXPECT_EQ(dock.objectName(), QStringLiteral("VowelChartDock"));
    ASSERT_NE(dock.widget(), nullptr);
    EXPECT_EQ(dock.widget()->objectName(), QStringLiteral("IPAChartViewFrame"));
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("Vowel Chart"));
    EXPECT_EQ(dock.getChart().parentWidget(), dock.widget());
    EXPECT_EQ(IPAChartView::instance(), &dock.getChart());

    // The chart in use is the current preset's, from the first selection.
    EXPECT_EQ(vowelSymbols(engine->getIPAChartData()), (QStringList{"i", "u"}));
    EXPECT_EQ(selectedName(), QStringLiteral("Standard"));
    EXPECT_EQ(list().currentData(SchemaEditorRoles::Description).toString(), QStringLiteral("IPA vowels"));
    // Headers IPA and Own, three presets, the editing row last.
    ASSERT_EQ(list().count(), 6);
    const int last = list().count() - 1;
    EXPECT_EQ(list().itemText(last), QStringLiteral("Edit Vowel Chart"));
    EXPECT_EQ(list().itemData(last, Qt::BackgroundRole).value<QColor>(), QColor(200, 200, 200));
    EXPECT_EQ(list().itemData(last, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_FALSE(list().itemData(last, SchemaEditorRoles::NotSelectable).toBool());

    EXPECT_FALSE(dock.getChart().isEditingVowels());
    EXPECT_FALSE(buttonsShown());
    QToolBar* toolbar = dock.getPanel()->getToolbar();
    ASSERT_NE(toolbar, nullptr);
    // Four actions and one separator after the second make five entries, which is why actions[2]
    // is found at position 3.
    ASSERT_EQ(toolbar->actions().size(), 5);
    EXPECT_EQ(toolbar->actions().at(0), actions[0].get());
    EXPECT_EQ(toolbar->actions().at(1), actions[1].get());
    EXPECT_TRUE(toolbar->actions().at(2)->isSeparator());
    EXPECT_EQ(toolbar->actions().at(3), actions[2].get());
    EXPECT_EQ(toolbar->actions().at(4), actions[3].get());

    // The chart's toolbar status reaches the main window's update.
    emit dock.getChart().toolbarStatusChanged();
    // Exactly one also means that building the dock did not call the update.
    EXPECT_EQ(toolbarUpdates, 1);
}

TEST_F(IPAChartViewFrameTest, TheEditRowSwitchesEditingOnAndOffAndTheCurrentPresetStaysSelected)
{
    IPAChartViewFrame& dock = makeFrame();
    dock.show();
    chooseEditRow();
    EXPECT_TRUE(dock.getChart().isEditingVowels());
    EXPECT_TRUE(buttonsShown());
    // The editing row was made current by the choice, so the list has to jump back to the preset
    // for this to hold.
    EXPECT_EQ(selectedName(), QStringLiteral("Standard"));
    EXPECT_EQ(itemSymbols(), (QStringList{"i", "u"}));
    saveScreenshot(dock, QStringLiteral("IPAChartViewFrame_editing"));

    chooseEditRow();
    EXPECT_FALSE(dock.getChart().isEditingVowels());
    EXPECT_FALSE(buttonsShown());
    EXPECT_EQ(selectedName(), QStringLiteral("Standard"));
    EXPECT_TRUE(dock.getChart().getVowelItems().isEmpty());
    saveScreenshot(dock, QStringLiteral("IPAChartViewFrame_normal"));

    // The chart's own button and the main window's command take the same
    // way; the panel follows each switch.
    const std::function<void()> switches[] = {[&] { dock.getChart().getEditButton()->click(); },
                                              [&] { dock.toggleEditVowelPositionsMode(); }};
    // Each switch is flipped on and off again, so the second starts from the same state as the
    // first.
    for (const auto& flip : switches) {
        flip();
        EXPECT_TRUE(dock.getChart().isEditingVowels());
        EXPECT_TRUE(buttonsShown());
        flip();
        EXPECT_FALSE(dock.getChart().isEditingVowels());
        EXPECT_FALSE(buttonsShown());
    }
}

TEST_F(IPAChartViewFrameTest, TheChartInUseFollowsTheChoiceAndEditingShowsTheChosenChart)
{
    IPAChartViewFrame& dock = makeFrame();
    struct Case
    {
        bool editing;
        const char* preset;
        QStringList symbols;
    };
    // The rows run in order on one dock. Editing is switched on before the third, while "Mine" is
    // current, so the items must change from e o to a y without leaving the mode.
    const Case cases[] = {
        {false, "Other", {"a", "y"}},
        {false, "Mine", {"e", "o"}},
        {true, "Other", {"a", "y"}},
        {true, "Standard", {"i", "u"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        if (dock.getChart().isEditingVowels() != c.editing)
            dock.toggleEditVowelPositionsMode();
        choose(rowOf(QString::fromLatin1(c.preset)));
        EXPECT_EQ(selectedName(), QString::fromLatin1(c.preset));
        EXPECT_EQ(vowelSymbols(engine->getIPAChartData()), c.symbols);
        EXPECT_EQ(getIPAChartSchemaManager().currentName, QString::fromLatin1(c.preset));
        EXPECT_EQ(dock.getChart().isEditingVowels(), c.editing);
        EXPECT_EQ(buttonsShown(), c.editing);
        if (c.editing)
            EXPECT_EQ(itemSymbols(), c.symbols);
    }

    // A category header hands the choice to the first preset below it.
    choose(rowOf(QStringLiteral("Mine")) - 1);
    // The row chosen is the header of Own, directly above "Mine". "Standard" was current until
    // then, so both the selection and the chart in use had to move.
    EXPECT_EQ(selectedName(), QStringLiteral("Mine"));
    EXPECT_EQ(vowelSymbols(engine->getIPAChartData()), (QStringList{"e", "o"}));
}

TEST_F(IPAChartViewFrameTest, AMovedVowelGoesIntoTheCurrentPresetOrACopyOfAReadOnlyOne)
{
    struct Case
    {
        const char* preset;
        const char* storedAs;  // the preset that holds the moved vowel
        int presetsAfter;
    };
    const Case cases[] = {
        {"Standard", "Standard1", 4},  // read-only: a numbered copy
        {"Mine", "Mine", 3},           // editable default: in place
        {"Other", "Other", 3},         // editable: in place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        // The old dock has to be gone before the presets are replaced, and the new one must be
        // built after that, so each round starts from the three original presets.
        frame.reset();
        installPresets();
        IPAChartViewFrame& dock = makeFrame();
        const QString preset = QString::fromLatin1(c.preset);
        const QString storedAs = QString::fromLatin1(c.storedAs);
        // A copy, not a reference: "Mine" and "Other" are changed in place, and a reference would
        // compare the changed chart with itself.
        const IPAChartData before = dock.getWorkingCopy().schemas.at(preset);
        choose(rowOf(preset));
        dock.toggleEditVowelPositionsMode();
        moveFirstVowel(500.0f, 1500.0f);

        const IPAChartSchemaManager& copy = dock.getWorkingCopy();
        EXPECT_EQ(int(copy.schemas.size()), c.presetsAfter);
        EXPECT_EQ(copy.currentName, storedAs);
        EXPECT_EQ(selectedName(), storedAs);
        ASSERT_TRUE(copy.schemas.count(storedAs));
        const IPAChartData& stored = copy.schemas.at(storedAs);
        ASSERT_EQ(stored.vowels.size(), before.vowels.size());
        EXPECT_EQ(stored.vowels[0].symbol, before.vowels[0].symbol);
        EXPECT_FLOAT_EQ(stored.vowels[0].f1, 500.0f);
        EXPECT_FLOAT_EQ(stored.vowels[0].f2, 1500.0f);
        EXPECT_FLOAT_EQ(stored.vowels[1].f1, before.vowels[1].f1);
        EXPECT_EQ(stored.vowels[1].symbol, before.vowels[1].symbol);
        EXPECT_EQ(stored.description, before.description);
        EXPECT_EQ(stored.category, before.category);
        EXPECT_FALSE(stored.readOnly);
        // "Mine" started as a default preset, so a change in place has to clear that mark as well.
        EXPECT_FALSE(stored.isDefault);
        if (storedAs != preset) {
            // The protected original is untouched.
            const IPAChartData& original = copy.schemas.at(preset);
            EXPECT_TRUE(original.readOnly);
            EXPECT_FLOAT_EQ(original.vowels[0].f1, before.vowels[0].f1);
            EXPECT_GE(rowOf(storedAs), 0);
        }
        // The chart in use and the program's presets take it at once;
        // editing goes on.
        EXPECT_FLOAT_EQ(engine->getIPAChartData().vowels[0].f1, 500.0f);
        const IPAChartSchemaManager& global = getIPAChartSchemaManager();
        EXPECT_EQ(global.currentName, storedAs);
        ASSERT_TRUE(global.schemas.count(storedAs));
        EXPECT_FLOAT_EQ(global.schemas.at(storedAs).vowels[0].f2, 1500.0f);
        EXPECT_TRUE(dock.getChart().isEditingVowels());

        // A second move changes the copy made, not a further one.
        moveFirstVowel(510.0f, 1510.0f);
        // After the first move "Standard1" is current and editable, so the second goes into it and
        // the count stays at four.
        EXPECT_EQ(int(dock.getWorkingCopy().schemas.size()), c.presetsAfter);
        EXPECT_FLOAT_EQ(dock.getWorkingCopy().schemas.at(storedAs).vowels[0].f1, 510.0f);
    }
}

TEST_F(IPAChartViewFrameTest, DeletingAppliesTheNeighbourAndNeverTakesTheOnlyOrAProtectedPreset)
{
    IPAChartViewFrame& dock = makeFrame();
    dock.toggleEditVowelPositionsMode();
    QPushButton* remove = dock.getPanel()->m_deleteSchemeButton;

    // Protected presets keep their delete button disabled, and a click
    // anyway changes nothing.
    for (const char* name : {"Standard", "Mine"}) {
        choose(rowOf(QString::fromLatin1(name)));
        EXPECT_FALSE(remove->isEnabled()) << name;
        // Called directly because click() does nothing on a disabled button, so this reaches the
        // handler's own check.
        dock.OnBnClickedDeleteScheme();
        EXPECT_EQ(dock.getWorkingCopy().schemas.size(), 3u) << name;
    }

    choose(rowOf(QStringLiteral("Other")));
    ASSERT_TRUE(remove->isEnabled());
    remove->click();
    EXPECT_EQ(dock.getWorkingCopy().schemas.count(QStringLiteral("Other")), 0u);
    // The neighbour became current, is selected and in use.
    EXPECT_EQ(selectedName(), QStringLiteral("Mine"));
    EXPECT_EQ(vowelSymbols(engine->getIPAChartData()), (QStringList{"e", "o"}));
    EXPECT_EQ(getIPAChartSchemaManager().schemas.count(QStringLiteral("Other")), 0u);
    EXPECT_EQ(list().itemText(list().count() - 1), QStringLiteral("Edit Vowel Chart"));
}

TEST_F(IPAChartViewFrameTest, TheOnlyPresetCannotBeDeleted)
{
    IPAChartSchemaManager single;
    // Neither read-only nor default, so being the last one is the only reason left for it to stay.
    single.schemas[QStringLiteral("Solo")] = makeChart(QStringLiteral("Own"), {{"y", 250, 1750}}, false, false);
    single.setCurrentSchema(QStringLiteral("Solo"));
    getIPAChartSchemaManager() = single;
    IPAChartViewFrame& dock = makeFrame();
    dock.toggleEditVowelPositionsMode();
    dock.getPanel()->m_deleteSchemeButton->click();
    EXPECT_EQ(dock.getWorkingCopy().schemas.count(QStringLiteral("Solo")), 1u);
    EXPECT_EQ(selectedName(), QStringLiteral("Solo"));
    EXPECT_EQ(vowelSymbols(engine->getIPAChartData()), (QStringList{"y"}));
}

TEST_F(IPAChartViewFrameTest, TheCustomisationNoticeRefillsTheListWithTheCurrentPresetSelected)
{
    IPAChartViewFrame& dock = makeFrame();
    choose(rowOf(QStringLiteral("Other")));
    // A stale list (say, in the old language) and a stray selection.
    for (int row = 0; row < list().count(); ++row)
        list().setItemText(row, QStringLiteral("stale"));
    // Row 0 is a category header. Setting the index emits no activated(), so "Other" remains the
    // preset in use while the list shows something else.
    list().setCurrentIndex(0);
    CustomUIListener::notifyAll(engine->getCustomUIListeners());
    EXPECT_EQ(list().itemText(list().count() - 1), QStringLiteral("Edit Vowel Chart"));
    EXPECT_EQ(selectedName(), QStringLiteral("Other"));
    // Trimmed because the name is what counts, not any padding around it in the row.
    EXPECT_EQ(list().currentText().trimmed(), QStringLiteral("Other"));
    EXPECT_EQ(vowelSymbols(engine->getIPAChartData()), (QStringList{"a", "y"}));
    (void)dock;
}

} // namespace
