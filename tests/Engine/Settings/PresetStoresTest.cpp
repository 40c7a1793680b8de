#include "Analysis/AnalysisView.h"
#include "Options/AmbitusData.h"
#include "Options/IPAChartData.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/ColorTable.h"
#include "Settings/HotkeyTable.h"
#include "Settings/SettingsSchema.h"
#include "Settings/ToolbarSchema.h"
#include "Tones/ToneGeneratorOptions.h"
#include "SettingsTestSupport.h"
#include <gtest/gtest.h>
#include <functional>

namespace {

// One process-wide preset store: its accessor, the element name it must
// have, one user preset "Mine" as a settings file holds it, and a piece of
// that preset's text which must come back when the store writes.
template <typename Manager>
struct StoreCase
{
    Manager& (*accessor)();
    const char* elementName;
    const char* preset;
    const char* keptText;
    bool writeAll;  // stores whose records carry no default mark
};

// Reads the store from a text holding the preset, writes it, reads that
// back and writes again: both writes are the same text, "Mine" is current
// and its text is there. The store is given back as it was.
template <typename Manager>
void checkRoundTrip(const StoreCase<Manager>& c)
{
    Manager& store = c.accessor();
    EXPECT_EQ(&store, &c.accessor());
    EXPECT_EQ(store.getElementName(), QString::fromLatin1(c.elementName));

    const Manager saved = store;
    const bool savedWriteAll = store.writeDefaultPresets;
    store.writeDefaultPresets = c.writeAll;
    const QString table = QString::fromLatin1(c.elementName);
    readFrom(store, QStringLiteral("<%1 current=\"Mine\">%2</%1>").arg(table, QString::fromLatin1(c.preset)));
    ASSERT_EQ(store.schemas.count(QStringLiteral("Mine")), 1u);
    EXPECT_EQ(store.currentName, QStringLiteral("Mine"));

    const QString once = writeText(store);
    EXPECT_TRUE(once.contains(QString::fromLatin1(c.keptText))) << once.toStdString();
    readFrom(store, once);
    EXPECT_EQ(writeText(store), once);

    store = saved;
    store.writeDefaultPresets = savedWriteAll;
}

} // namespace

// The nine preset stores of the settings files, each under its own element.
TEST(PresetStoresTest, EachStoreHasItsElementAndKeepsAUserPresetThroughWriteAndRead)
{
    struct Case
    {
        const char* name;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"colour gradients",
         [] {
             checkRoundTrip(StoreCase<ColorGradientManager>{
                 getColorGradientSchemaManager, "ColorGradientTable",
                 "<ColorGradient name=\"Mine\" isDefault=\"false\"/>", "name=\"Mine\"", false});
         }},
        {"ambitus ranges",
         [] {
             checkRoundTrip(StoreCase<AmbitusSchemaManager>{
                 getAmbitusSchemaManager, "AmbitusDataTable",
                 "<AmbitusData name=\"Mine\" readOnly=\"false\" isDefault=\"false\"/>", "name=\"Mine\"", false});
         }},
        {"fonts and colours",
         [] {
             checkRoundTrip(StoreCase<FontAndColorSchemaManager>{
                 getFontAndColorSchemaManager, "FontAndColorTable",
                 "<FontAndColorSchema name=\"Mine\" isDefault=\"false\"/>", "name=\"Mine\"", false});
         }},
        {"hotkeys",
         [] {
             checkRoundTrip(StoreCase<HotkeySchemaManager>{
                 getHotkeySchemaManager, "HotkeySchemaTable",
                 "<HotkeySchema name=\"Mine\" isDefault=\"false\"><Hotkeys2><Hotkey name=\"Save\" "
                 "value=\"Ctrl+S\"/></Hotkeys2></HotkeySchema>",
                 "Ctrl+S", false});
         }},
        {"toolbars",
         [] {
             checkRoundTrip(StoreCase<ToolbarSchemaManager>{
                 getToolbarSchemaManager, "ToolbarSchemaTable",
                 "<ToolbarSchema name=\"Mine\" isDefault=\"false\"><Toolbars><Toolbar><Row>"
                 "<Separator width=\"4\"/></Row></Toolbar></Toolbars></ToolbarSchema>",
                 "<Separator", false});
         }},
        {"tone generator",
         [] {
             checkRoundTrip(StoreCase<ToneGeneratorSchemaManager>{
                 getToneGeneratorSchemaManager, "ToneGeneratorOptionsTable",
                 "<ToneGeneratorOptions name=\"Mine\" isDefault=\"false\" duration=\"2.5\" "
                 "applyFormantFilter=\"true\"><Nodes><Node timeFraction=\"0.5\"/></Nodes>"
                 "</ToneGeneratorOptions>",
                 "<Node timeFraction=\"0.5\"", false});
         }},
        {"vowel charts",
         [] {
             checkRoundTrip(StoreCase<IPAChartSchemaManager>{
                 getIPAChartSchemaManager, "IPAChartTable",
                 "<IPAChart name=\"Mine\" category=\"Adult\" isDefault=\"false\">"
                 "<Vowel c=\"a\" f1=\"800\" f2=\"1300.5\"/></IPAChart>",
                 "<Vowel c=\"a\" f1=\"800.0\" f2=\"1300.5\"", false});
         }},
        {"analysis views",
         [] {
             checkRoundTrip(StoreCase<AnalysisViewSchemaManager>{
                 getAnalysisViewSchemaManager, "AnalysisViewDataTable",
                 "<AnalysisViewData name=\"Mine\" category=\"Peaks\" param0=\"5\" type=\"1\"/>", "param0=\"5\"",
                 true});
         }},
        {"settings profiles",
         [] {
             checkRoundTrip(StoreCase<SettingsSchemaManager>{
                 getSettingsSchemaManager, "SettingsSchemaTable",
                 "<SettingsSchema name=\"Mine\" isDefault=\"false\" category=\"Voice\"/>", "category=\"Voice\"",
                 false});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// The profile hotkeys find their profiles in the process-wide profile store
// once it is registered as the hotkey table's profile manager.
TEST(PresetStoresTest, ProfileHotkeysFindTheProfilesOfTheProcessWideStore)
{
    SettingsSchemaManager& store = getSettingsSchemaManager();
    const SettingsSchemaManager saved = store;
    readFrom(store, QStringLiteral("<SettingsSchemaTable><SettingsSchema name=\"Choir\" isDefault=\"false\"/>"
                                   "</SettingsSchemaTable>"));
    HotkeyTable::HotkeyTableInstance table;
    ASSERT_TRUE(table.loadFromText(
        QStringLiteral("<HotkeyTable2><Profile name=\"Choir\" value=\"F5\"/></HotkeyTable2>")));

    HotkeyTable::profileManager = &getSettingsSchemaManager();
    EXPECT_EQ(table.getProfileForCommand(HotkeyTable::firstProfileCommand), &store.schemas[QStringLiteral("Choir")]);
    HotkeyTable::profileManager = nullptr;
    EXPECT_EQ(table.getProfileForCommand(HotkeyTable::firstProfileCommand), nullptr);
    store = saved;
}
