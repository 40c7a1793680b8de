#include "MainWindow/ActionTexts.h"
#include "Settings/CommandNameTable.h"
#include "TestSupport.h"
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTranslator>
#include <QWidget>
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <memory>

namespace {


// Every action a main window would have, children of one widget, found by
// command id; ids without an action give null, as the window's lookup does.
class ActionSet
{
public:
    ActionSet()
    {
        for (int id = 0; id < ActionTexts::firstIdWithoutAction; ++id) {
            if (ActionTexts::hasText(id))
                actions[id] = new QAction(&owner);
        }
    }
    QAction* find(int id) const
    {
        const auto it = actions.find(id);
        return it == actions.end() ? nullptr : it->second;
    }
    ActionTexts::ActionLookup lookup() const
    {
        return [this](int id) { return find(id); };
    }

private:
    QWidget owner;
    std::map<int, QAction*> actions;
};

struct TextCase
{
    int id;
    const char* text;
    const char* statusTip;
};

// Samples across the table: first and last ids, tips with and without a
// line break, empty tips, repeated texts, the rows around the gaps.
const TextCase sampleRows[] = {
    {0, "&New", "Create a new document\nNew"},
    {8, "Export &Data", "Export selected analysis output to spreadsheet file."},
    {10, "E&xit", "Quit the application; prompts to save documents\nExit"},
    {13, "Cu&t", "Cut the selection and put it on the Clipboard\nCut"},
    {14, "&Copy", "Copy the selection and put it on the Clipboard\nCopy"},
    {38, "Status &Bar", ""},
    {43, "&Analysis", ""},
    {59, "&Keep only filtered frequencies (+)",
     "Keep only the frequencies in the filtered ranges and mute everything else"},
    {117, "Technical &Support Website", "Visit our website for technical support."},
    {119, "&Check for new version...", "Check if a new version is available\nCheck new version"},
    {120, "&About Tonalis", "Display program information, version number and copyright\nAbout"},
    {136, "Use Sharp Accidental",
     "If checked, use the sharp (#) accident symbol. Otherwise, use the flat symbol.\nToggle sharp or flat "
     "accidental"},
    {140, "Points", "Points"},
    {170, "Activate Marker 1", ""},
    {179, "Activate Marker 10", ""},
    {181, "Rewind", "Rewind\nRewind"},
    {195, "SelectProfile00", ""},
    {237, "SelectProfile42", ""},
    {240, "Stop", "Stop sound generator playback."},
    {250, "&Piano", ""},
    {259, "Delete this ruler", "Delete this ruler\nDelete ruler"},
    {268, "Open containing folder", "Open the folder that contains this file in Windows Explorer.\nOpen this file "
                                    "in Explorer"},
    {270, "Delete this ruler", "Delete this ruler\nDelete ruler"},
    {285, "Display dEGG Wavegram, Open: Criterion Level", ""},
};

} // namespace

TEST(ActionTextsTest, HoldsTheTextAndStatusTipOfEachCommand)
{
    for (const TextCase& c : sampleRows) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(ActionTexts::hasText(c.id));
        EXPECT_STREQ(ActionTexts::source(c.id).text, c.text);
        EXPECT_STREQ(ActionTexts::source(c.id).statusTip, c.statusTip);
        EXPECT_EQ(ActionTexts::text(c.id), QString::fromUtf8(c.text));
        EXPECT_EQ(ActionTexts::statusTip(c.id), QString::fromUtf8(c.statusTip));
    }
    // The recent-file list, the id without a name, the commands without an
    // action, no command and out-of-range ids have no texts.
    for (int id : {9, 118, 286, 300, 325, 326, -1, 100000}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(ActionTexts::hasText(id));
        EXPECT_EQ(ActionTexts::source(id).text, nullptr);
        EXPECT_EQ(ActionTexts::source(id).statusTip, nullptr);
        EXPECT_TRUE(ActionTexts::text(id).isEmpty());
        EXPECT_TRUE(ActionTexts::statusTip(id).isEmpty());
    }
}

// Every command that has a name and an action has a text, and no other id
// does; a status tip with a line break has a description before it and one
// short name after it.
TEST(ActionTextsTest, EveryCommandWithAnActionHasATextAndWellFormedTip)
{
    for (int id = 0; id < ActionTexts::commandCount; ++id) {
        SCOPED_TRACE(id);
        const bool hasAction = id < ActionTexts::firstIdWithoutAction && id != 9
                               && !CommandNameTable::getName(id).isEmpty();
        ASSERT_EQ(ActionTexts::hasText(id), hasAction);
        if (!hasAction)
            continue;
        const QString text = ActionTexts::text(id);
        EXPECT_FALSE(text.trimmed().isEmpty());
        EXPECT_EQ(text, text.trimmed());
        ASSERT_NE(ActionTexts::source(id).statusTip, nullptr);
        const QString tip = ActionTexts::statusTip(id);
        EXPECT_EQ(tip, tip.trimmed());
        const QStringList parts = tip.split(QLatin1Char('\n'));
        ASSERT_LE(parts.size(), 2);
        if (tip.isEmpty())
            continue;
        for (const QString& part : parts)
            EXPECT_FALSE(part.trimmed().isEmpty());
    }
}

TEST(ActionTextsTest, NamesTheMenusInTheirOrder)
{
    const struct { int menu; const char* title; } mainMenus[] = {
        {ActionTexts::FileMenu, "&File"},       {ActionTexts::EditMenu, "&Edit"},
        {ActionTexts::ViewMenu, "&View"},       {ActionTexts::FiltersMenu, "F&ilters"},
        {ActionTexts::MarkersMenu, "&Markers"}, {ActionTexts::SlidersMenu, "&Sliders"},
        {ActionTexts::ToolsMenu, "&Tools"},     {ActionTexts::WindowMenu, "&Window"},
        {ActionTexts::HelpMenu, "&Help"},
    };
    for (const auto& c : mainMenus) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(ActionTexts::mainMenuTitle(c.menu), QString::fromUtf8(c.title));
    }
    const struct { int contextMenu; const char* title; } contextMenus[] = {
        {0, "Spectrum Context"},
        {1, "Frequency View Context"},
        {4, "Note Slider Context"},
        {5, "Frequency Scale Ruler Context"},
        {8, "Amplitude Scale Ruler Context"},
        {9, "Waveform Context"},
        {11, "EGG History Context"},
    };
    for (const auto& c : contextMenus) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(ActionTexts::contextMenuTitle(c.contextMenu), QString::fromUtf8(c.title));
    }
    for (int outside : {-1, int(ActionTexts::mainMenuCount)}) {
        EXPECT_EQ(ActionTexts::mainMenuTitleSource(outside), nullptr);
        EXPECT_TRUE(ActionTexts::mainMenuTitle(outside).isEmpty());
    }
    for (int outside : {-1, ActionTexts::contextMenuCount, 100}) {
        EXPECT_EQ(ActionTexts::contextMenuTitleSource(outside), nullptr);
        EXPECT_TRUE(ActionTexts::contextMenuTitle(outside).isEmpty());
    }
}

// Applying names every action the lookup gives, leaves what others set on
// it (tool tips, checked states) alone, skips the ids the lookup does not
// know, and gives the same texts when run again.
TEST(ActionTextsTest, ApplyingSetsTextAndTipOfEveryActionTheLookupGives)
{
    ActionSet set;
    set.find(137)->setToolTip(QStringLiteral("Transparent sliders"));
    set.find(22)->setCheckable(true);
    set.find(22)->setChecked(true);
    std::map<int, int> asked;
    const auto lookup = [&](int id) -> QAction* {
        ++asked[id];
        return id == 15 ? nullptr : set.find(id);
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ActionTexts::applyActionTexts(lookup);
        for (const TextCase& c : sampleRows) {
            SCOPED_TRACE(c.id);
            EXPECT_EQ(set.find(c.id)->text(), QString::fromUtf8(c.text));
            EXPECT_EQ(set.find(c.id)->statusTip(), QString::fromUtf8(c.statusTip));
        }
    }
    // Ids without texts are never asked for; the others once a run.
    EXPECT_EQ(asked.count(9), 0u);
    EXPECT_EQ(asked.count(118), 0u);
    EXPECT_EQ(asked.count(286), 0u);
    EXPECT_EQ(asked.at(0), 2);
    EXPECT_EQ(asked.at(285), 2);
    EXPECT_TRUE(set.find(15)->text().isEmpty());
    EXPECT_EQ(set.find(137)->toolTip(), QStringLiteral("Transparent sliders"));
    // Without a tool tip of its own a button shows the text without "&".
    EXPECT_EQ(set.find(138)->toolTip(), QStringLiteral("Draw Tempered"));
    EXPECT_EQ(set.find(14)->toolTip(), QStringLiteral("Copy"));
    EXPECT_TRUE(set.find(22)->isChecked());
}

// The texts are looked up in the context "MainWindowBase" at every run:
// a translator that knows one of them changes just that one, and removing
// it brings back the English text.
TEST(ActionTextsTest, TextsFollowTheInstalledTranslation)
{
    ActionSet set;
    QWidget owner;
    std::unique_ptr<QMenu> menus[ActionTexts::mainMenuCount];
    for (auto& menu : menus)
        menu = std::make_unique<QMenu>(&owner);
    QMenu waveformContext(&owner);
    const auto mainMenuFor = [&](int menu) { return menus[menu].get(); };
    const auto contextMenuFor = [&](int contextMenu) { return contextMenu == 9 ? &waveformContext : nullptr; };

    // One action text and one menu title in the main window's context, and
    // the same kind of text in another context, which must not be taken.
    TableTranslator translator({{"MainWindowBase", "&Copy", QStringLiteral("&Kopieren")},
                                {"MainWindowBase", "&File", QStringLiteral("&Datei")},
                                {"MainWindow", "Cu&t", QStringLiteral("wrong context")}});
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    ActionTexts::retranslate(set.lookup(), mainMenuFor, contextMenuFor);
    EXPECT_EQ(set.find(14)->text(), QStringLiteral("&Kopieren"));
    // Untranslated texts and tips stay English; another context's entry for
    // a text is not taken.
    EXPECT_EQ(set.find(14)->statusTip(), QStringLiteral("Copy the selection and put it on the Clipboard\nCopy"));
    EXPECT_EQ(set.find(13)->text(), QStringLiteral("Cu&t"));
    EXPECT_EQ(menus[ActionTexts::FileMenu]->title(), QStringLiteral("&Datei"));
    EXPECT_EQ(menus[ActionTexts::EditMenu]->title(), QStringLiteral("&Edit"));
    EXPECT_EQ(waveformContext.title(), QStringLiteral("Waveform Context"));

    ASSERT_TRUE(QCoreApplication::removeTranslator(&translator));
    ActionTexts::retranslate(set.lookup(), mainMenuFor, contextMenuFor);
    EXPECT_EQ(set.find(14)->text(), QStringLiteral("&Copy"));
    EXPECT_EQ(menus[ActionTexts::FileMenu]->title(), QStringLiteral("&File"));
    EXPECT_EQ(menus[ActionTexts::HelpMenu]->title(), QStringLiteral("&Help"));
}

TEST(ActionTextsTest, StatusBarShowsThePartBeforeTheFirstLineBreak)
{
    const struct { const char* tip; const char* shown; } cases[] = {
        {"Create a new document\nNew", "Create a new document"},
        {"Export selected analysis output to spreadsheet file.", "Export selected analysis output to spreadsheet file."},
        {"", ""},
        {"first\nsecond\nthird", "first"},
        {"\nShort name only", ""},
        {"Ends with a break\n", "Ends with a break"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip);
        EXPECT_EQ(statusBarPart(QString::fromUtf8(c.tip)), QString::fromUtf8(c.shown));
    }
}
