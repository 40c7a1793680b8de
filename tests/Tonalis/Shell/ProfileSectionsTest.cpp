/*
 * Checks how a settings profile is captured from the running engine and applied back to it. The
 * bits in a profile's included field select its sections; the profile carries them as an embedded
 * document, and applying writes the selected ones into the engine's options and the process-wide
 * stores. Those stores keep their contents between cases, so the table tests set their start
 * values anew in each round. Start values differ from those in the profile, which makes a section
 * that was wrongly applied or wrongly skipped visible.
 */
#include "Analysis/AnalysisView.h"
#include "Analysis/LinLogConverter.h"
#include "Engine/ProfileProxies.h"
#include "Options/QuillonOptions.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/SettingsSchema.h"
#include "Settings/ToolbarSchema.h"
#include "SettingsFilesTestSupport.h"
#include "Shell/ProfileSections.h"
#include "Support/EngineTestSupport.h"
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ProfileSectionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The engine works in the temporary folder, so that folder has to be valid first.
        engine = EngineTestSupport::makeEngine(dir.path());
    }

    // A settings profile with the included bits and the sections of its
    // embedded document.
    static SettingsSchema makeSchema(int64_t included, const QString& sections)
    {
        SettingsSchema schema;
        // The bits are written as a decimal number, so 0x10 becomes included="16".
        EXPECT_TRUE(schema.loadFromText("<SettingsSchema included=\"" + QString::number(included)
                                        + "\"><Profile>" + sections + "</Profile></SettingsSchema>"));
        return schema;
    }

    // The profile as text, in which the tests look for the opening tags of its sections.
    static QString schemaText(SettingsSchema& schema)
    {
        QString text;
        schema.writeToText(text, false, nullptr);
        return text;
    }

    // Declared before the engine, so the folder still exists while the engine is being destroyed.
    QTemporaryDir dir;
    std::unique_ptr<AppEngine> engine;
};

// Names in the registry's own order, which is alphabetical; the expected lists have to be sorted
// to match.
QStringList registeredNames(const Profile& profile)
{
    QStringList names;
    for (const auto& entry : profile.getRegistry()) names.append(entry.first);
    return names;
}

// The sections of the whole settings. Kind 5 registers exactly these, and kind 0 adds five more.
const QStringList wholeSettings = {
    "AmbitusDataTable", "AnalysisViewDataTable", "AnalyzerData", "AnalyzerDisplayType", "ColorGradient",
    "ColorGradientTable", "DataExport", "DeviceOptions", "FontAndColorTable", "Freq", "HotkeySchemaTable",
    "IPAChartTable", "ImageExport", "LinLog", "Options", "ToneGeneratorOptions", "ToneGeneratorOptionsTable",
    "ToolbarSchemaTable", "WindowLayout"};

// Works on a copy of the list. The order goes by character code, upper case first, so
// "IPAChartTable" comes before "ImageExport".
QStringList sorted(QStringList names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Builds the gradient by loading it from text, the way a stored one is read. builtIn sets both the
// read-only and the default mark; colours are written as decimal numbers, 0x00FF00 as 65280.
ColorGradientModel gradientOf(std::initializer_list<std::pair<double, int32_t>> sliders, bool builtIn)
{
    ColorGradientModel gradient;
    QString text = QStringLiteral("<ColorGradient readOnly=\"") + (builtIn ? "true" : "false") + "\" isDefault=\""
                   + (builtIn ? "true" : "false") + "\"><Sliders>";
    for (const auto& slider : sliders)
        text += "<Slider pos=\"" + QString::number(slider.first) + "\" color=\"" + QString::number(slider.second)
                + "\"/>";
    EXPECT_TRUE(gradient.loadFromText(text + "</Sliders></ColorGradient>"));
    return gradient;
}

// The colour of the last slider is enough to tell the test gradients apart. An empty gradient
// gives -1, which no case uses as a colour.
int32_t lastColor(const ColorGradientModel& gradient)
{
    return gradient.sliders.empty() ? -1 : gradient.sliders.back().color;
}

} // namespace

TEST_F(ProfileSectionsTest, RegistersTheLiveRecordsOfEachKind)
{
    struct Case { int kind; QStringList names; };
    // A kind without sections of its own, here 4 and 9, registers nothing and is not an error.
    const Case cases[] = {
        {0, sorted(wholeSettings + QStringList{"ExpansionState2", "SearchTerms", "SettingsSchemaTable", "SliderData",
                                               "SliderDataCache"})},
        {5, sorted(wholeSettings)},
        {1, {"LinLog", "SliderData"}},
        {2, {"SliderData"}},
        {3, sorted({"WindowLayout", "AnalyzerData", "ColorGradient", "AnalyzerDisplayType", "SliderData", "AmbitusData",
                    "LinLog", "ColorTable", "FontTable"})},
        {4, {}},
        {9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The flag belongs to a process-wide manager. Clearing it each round keeps the true left
        // by kind 0 from passing as the result of a later kind.
        getAnalysisViewSchemaManager().writeDefaultPresets = false;
        Profile profile;
        registerProfileSections(profile, c.kind);
        EXPECT_EQ(registeredNames(profile), c.names);
        // A profile of the whole settings carries every analysis view.
        EXPECT_EQ(getAnalysisViewSchemaManager().writeDefaultPresets, c.kind == 0 || c.kind == 5);
        const Profile::Registry& registry = profile.getRegistry();
        // Not every kind registers this section, so its record is compared only where it exists.
        // The comparison is by address: the profile must point at the engine's own object, since
        // reading into a copy would change nothing in the program.
        if (registry.count("LinLog")) {
            EXPECT_EQ(registry.at("LinLog").record, &engine->getLinLogConverter());
        }
        if (registry.count("Options")) {
            EXPECT_EQ(registry.at("Options").record, &engine->getOptions());
        }
        if (registry.count("ColorGradient")) {
            EXPECT_EQ(registry.at("ColorGradient").record, &engine->getOptions().getColorGradient());
        }
    }
}

TEST_F(ProfileSectionsTest, ApplyingTakesTheIncludedSectionsOnly)
{
    ToolbarSchemaManager& toolbars = getToolbarSchemaManager();
    // All cases share this document, which holds every section tested. The bits alone decide what
    // is taken, so a section read without its bit shows as a changed value.
    const QString sections = "<LinLog scaleMode=\"0\"/>"
                             "<InnerWindowLayout analyzerDisplayMode=\"1\"><Layout/></InnerWindowLayout>"
                             "<Options levelMeterUpdateFreq=\"9\"/>"
                             "<ToolbarSchemaTable current=\"Second\"/>";
    struct Case {
        const char* name;
        int64_t included;
        bool linear;
        uint32_t displayMode;
        int level;
        const char* toolbar;
        bool rebuilt;
    };
    // A display mode of 2, a level of 5 and "First" are the start values and mean that the section
    // was left alone. 0x9 is bits 0 and 3, 0x20 is bit 5 and 0x40 is bit 6.
    const Case cases[] = {
        {"frequency scale only", 0x1, true, 2, 5, "First", false},
        {"frequency scale and inner window layout", 0x9, true, 1, 5, "First", false},
        {"toolbars: the scheme is made current and the toolbars rebuilt", 0x20, false, 2, 5, "Second", true},
        // The whole settings hold no inner window layout section; the
        // toolbar store is read as a whole, and this one holds no scheme.
        {"whole settings ignore the other bits", 0x40 | 0x8, true, 2, 9, "Standard", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options::QuillonOptions& options = engine->getOptions();
        // The start values differ from the document on purpose: 2 against 1, 5 against 9, and a
        // logarithmic scale against a linear one.
        options.analyzerDisplayMode = 2;
        options.levelMeterUpdateFreq = 5;
        engine->getLinLogConverter().scaleMode = LinLogConverter::Logarithmic;
        toolbars.schemas.clear();
        // The row counts, 1 and 2, show later which scheme's table the toolbars were given.
        toolbars.schemas["First"].table.rows.resize(1);
        toolbars.schemas["Second"].table.rows.resize(2);
        // The whole-settings case ends on this name, because the store read from the document
        // holds no scheme at all.
        toolbars.setDefaultSchemaName("Standard");
        toolbars.setCurrentSchema("First");
        // One row, as in "First", so the count changes only when the table of "Second" is taken
        // over.
        ToolbarTable::getInstance().rows.resize(1);

        ProfileSections profileSections(engine.get());
        SettingsSchema schema = makeSchema(c.included, sections);
        // Counts the calls, so a second rebuild would fail as well as a missing one.
        int rebuilds = 0;
        {
            // The whole settings carry the device options too.
            SettingsFilesTestSupport::DeviceProbeScope probe;
            profileSections.applySettingsSchema(schema, [&rebuilds] { ++rebuilds; });
        }

        EXPECT_EQ(!engine->getLinLogConverter().isLogarithmic(), c.linear);
        EXPECT_EQ(options.analyzerDisplayMode, c.displayMode);
        EXPECT_EQ(options.levelMeterUpdateFreq, c.level);
        EXPECT_EQ(toolbars.currentName, QString(c.toolbar));
        ASSERT_NE(toolbars.currentSchema, nullptr);
        // The toolbar section makes its scheme the toolbars' table.
        if (c.included & 0x20) {
            // For the toolbar case both sides must be 2, the size of "Second".
            EXPECT_EQ(ToolbarTable::getInstance().rows.size(), toolbars.currentSchema->table.rows.size());
        }
        // Only the toolbar bit calls for a rebuild. The whole settings replace the toolbar store
        // too, yet they do not call this function.
        EXPECT_EQ(rebuilds, c.rebuilt ? 1 : 0);
        // The profile itself is not changed by being applied.
        EXPECT_EQ(schema.included, c.included);
    }
}

TEST_F(ProfileSectionsTest, ColourMapSectionSelectsOrImportsTheGradient)
{
    // Its top colour, 255, occurs in no preset of the store, so finding it afterwards proves that
    // the embedded gradient was used.
    const QString embedded = "<ColorGradient><Sliders><Slider pos=\"0\" color=\"0\"/>"
                             "<Slider pos=\"1\" color=\"255\"/></Sliders></ColorGradient>";
    struct Case {
        const char* name;
        bool importedIsBuiltIn;   // the store holds a read-only "Imported Profile" already
        QString section;
        QString current;          // afterwards
        int32_t topColor;         // of the gradient in use afterwards
    };
    // A gradient in the document wins over the name beside it: "Theirs" is not in the store, and
    // the import gets a fixed name instead. A name without a gradient can only select what the
    // store already has.
    const Case cases[] = {
        {"a named preset of the store becomes current", false,
         "<ColorGradientTable current=\"Grey\"/>", "Grey", 0xFFFFFF},
        {"a name the store lacks leaves everything", false,
         "<ColorGradientTable current=\"Nowhere\"/>", "Standard", 0x00FF00},
        {"an embedded gradient is imported", false,
         "<ColorGradientTable current=\"Theirs\">" + embedded + "</ColorGradientTable>", "Imported Profile", 255},
        {"beside a built-in preset of that name it gets a number", true,
         "<ColorGradientTable current=\"Theirs\">" + embedded + "</ColorGradientTable>", "Imported Profile1", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorGradientManager& store = getColorGradientSchemaManager();
        store.schemas.clear();
        store.schemas["Standard"] = gradientOf({{0.0, 0}, {1.0, 0x00FF00}}, true);
        store.schemas["Grey"] = gradientOf({{0.0, 0}, {1.0, 0xFFFFFF}}, true);
        // The colour 7 marks the built-in preset, so the check at the end can tell whether the
        // import overwrote it.
        if (c.importedIsBuiltIn) store.schemas["Imported Profile"] = gradientOf({{0.0, 0}, {1.0, 7}}, true);
        store.setCurrentSchema("Standard");
        // The options hold a gradient of their own, separate from the store's. Both start out the
        // same, and both are checked after applying.
        engine->getOptions().getColorGradient() = store.schemas["Standard"];

        ProfileSections profileSections(engine.get());
        // 0x10 is bit 4, the colour map section.
        SettingsSchema schema = makeSchema(0x10, c.section);
        profileSections.applySettingsSchema(schema, {});

        EXPECT_EQ(store.currentName, c.current);
        ASSERT_NE(store.currentSchema, nullptr);
        EXPECT_EQ(lastColor(*store.currentSchema), c.topColor);
        // Selecting a preset in the store is not enough: its colours must also reach the gradient
        // in the options.
        EXPECT_EQ(lastColor(engine->getOptions().getColorGradient()), c.topColor);
        // An import is the user's own preset: it is written to the settings.
        if (c.current.startsWith("Imported")) {
            EXPECT_FALSE(store.currentSchema->readOnly);
            EXPECT_FALSE(store.currentSchema->isDefault);
        }
        if (c.importedIsBuiltIn) {
            EXPECT_EQ(lastColor(store.schemas["Imported Profile"]), 7);
        }
    }
}

TEST_F(ProfileSectionsTest, CapturingStoresTheIncludedSectionsAndRenewsTheTagOnChange)
{
    ColorGradientManager& store = getColorGradientSchemaManager();
    store.schemas.clear();
    // One built-in preset and one of the user's. The difference decides whether a capture stores
    // just the name or the colours too.
    store.schemas["Standard"] = gradientOf({{0.0, 0}, {1.0, 0x00FF00}}, true);
    store.schemas["Mine"] = gradientOf({{0.0, 0}, {1.0, 0x123456}}, false);

    struct Case {
        const char* name;
        int64_t included;
        const char* gradient;      // current preset of the store
        QStringList present;       // sections in the captured document
        QStringList absent;
        bool embedsGradient;
    };
    // 0x11 is bits 0 and 4. In the last case bit 6 brings the sections of the whole settings, but
    // not the slider cache or the store of settings profiles.
    const Case cases[] = {
        {"scale and a built-in colour map: its name only", 0x11, "Standard", {"<LinLog", "<ColorGradientTable"},
         {"<Options", "<InnerWindowLayout"}, false},
        {"the user's colour map goes in whole", 0x10, "Mine", {"<ColorGradientTable"}, {"<LinLog"}, true},
        {"whole settings", 0x40 | 0x1, "Standard", {"<Options", "<LinLog", "<ToolbarSchemaTable"},
         {"<SliderDataCache", "<SettingsSchemaTable", "<InnerWindowLayout"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.setCurrentSchema(c.gradient);
        engine->getLinLogConverter().scaleMode = LinLogConverter::Logarithmic;
        ProfileSections profileSections(engine.get());
        SettingsSchema schema;
        schema.included = c.included;

        profileSections.captureSettingsSchema(schema);
        const QString text = schemaText(schema);
        for (const QString& section : c.present) EXPECT_TRUE(text.contains(section)) << section.toStdString();
        for (const QString& section : c.absent) EXPECT_FALSE(text.contains(section)) << section.toStdString();
        // (The whole settings carry the store itself, with the user's presets.)
        if (!(c.included & 0x40)) {
            // The space after "ColorGradient" matters: without it the search would also find
            // "<ColorGradientTable", which is there in both colour map cases.
            EXPECT_EQ(text.contains("<ColorGradient readOnly"), c.embedsGradient) << text.toStdString();
        }
        if (c.included & 0x10) {
            // Sections are numbered by bit, so 4 belongs to 0x10. Its description is the name of
            // the preset.
            EXPECT_EQ(schema.getSectionDescription(4), QString(c.gradient));
        }
        // Kept as a copy, because the captures below write to the same profile.
        const QString firstTag = schema.tag;
        EXPECT_FALSE(firstTag.isEmpty());

        // Nothing changed: the same tag. A change: a new one.
        profileSections.captureSettingsSchema(schema);
        EXPECT_EQ(schema.tag, firstTag);
        engine->getLinLogConverter().scaleMode = LinLogConverter::Linear;
        profileSections.captureSettingsSchema(schema);
        // Only the scale has changed, so the tag is renewed where bit 0 is included (0x11 and
        // 0x41) and stays the same for 0x10.
        EXPECT_EQ(schema.tag != firstTag, (c.included & 0x1) != 0);

        // What was captured applies back: a built-in colour map by name, the
        // user's own one as an import of the same colours.
        if (c.included & 0x40) continue;
        // The top colour 1 occurs in neither preset, so the last check fails if applying leaves
        // the options alone.
        engine->getOptions().getColorGradient() = gradientOf({{0.0, 0}, {1.0, 1}}, false);
        profileSections.applySettingsSchema(schema, {});
        // The user's gradient comes back as a new preset even though "Mine" is still in the store
        // with the same colours. The number is not needed here, since no built-in preset has the
        // import name.
        EXPECT_EQ(store.currentName, c.embedsGradient ? QString("Imported Profile") : QString(c.gradient));
        EXPECT_EQ(lastColor(engine->getOptions().getColorGradient()), lastColor(store.schemas[c.gradient]));
    }
}

// A profile captured in this run, never saved and loaded again, applies the
// settings it holds: a profile made from another captured one used to
// apply the defaults of every section instead (an analyser of 1024 points,
// the open file's spectrogram gone).
TEST_F(ProfileSectionsTest, AProfileCapturedInThisRunAppliesWhatItHolds)
{
    Options::QuillonOptions& options = engine->getOptions();
    options.analyzerData.numPointsPerTransform = 8192;
    ProfileSections sections(engine.get());
    SettingsSchema first;
    // Bits 1 and 2; the analyser's bit 12 is left out, so this profile cannot supply the value
    // tested below.
    first.included = (1 << 1) | (1 << 2);
    sections.captureSettingsSchema(first);
    // The save-profile dialog composes a new profile from the selected one.
    SettingsSchema composed = first;
    // The copy keeps bit 2, drops bit 1 and adds bits 0 and 12. The second capture has to store
    // the analyser section that the first one did not include.
    composed.included = (1 << 12) | (1 << 2) | (1 << 0);
    sections.captureSettingsSchema(composed);

    // The live value is changed after the capture, so 8192 can only come back out of the profile.
    options.analyzerData.numPointsPerTransform = 2048;
    sections.applySettingsSchema(composed, {});
    EXPECT_EQ(options.analyzerData.numPointsPerTransform, 8192);
    // A section the profile holds no element for still takes its defaults.
    SettingsSchema lacking = makeSchema(1 << 12, QString());
    // The value is 8192 at this point from the check above, so the next line proves that a missing
    // element resets the section and does not leave it as it was.
    sections.applySettingsSchema(lacking, {});
    EXPECT_NE(options.analyzerData.numPointsPerTransform, 8192);
}
