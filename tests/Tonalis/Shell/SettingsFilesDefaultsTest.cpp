/*
 * Loads the default settings that ship in the source tree and checks what they leave in the
 * engine's options and in the shared hotkey, toolbar, colour and profile stores. The fixture swaps
 * the resources folder of the base fixture for the real one, while the user folder stays
 * temporary, so saving does not touch the source tree. Each test calls load() first and then reads
 * the engine or the stores, since both are filled as a side effect of loading. The last test also
 * saves, loads again and compares the two saved texts.
 */
#include "Analysis/LinLogConverter.h"
#include "Options/AnalyzerData.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Platform/FileUtils.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/ColorTable.h"
#include "Settings/CommandNameTable.h"
#include "Settings/HotkeyTable.h"
#include "Settings/SettingsSchema.h"
#include "Settings/ToolbarSchema.h"
#include "SettingsFilesTestSupport.h"
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace SettingsFilesTestSupport;

class SettingsFilesDefaultsTest : public SettingsFixture
{
protected:
    // The base SetUp has to run first: it points resourcesFolder at the temporary "res" folder,
    // which would otherwise overwrite the value set here. An empty result means that no
    // DefaultSettings.tn was found next to the source tree, and the test stops there.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        folders.resourcesFolder = sourceResourcesFolder();
        ASSERT_FALSE(folders.resourcesFolder.isEmpty());
    }
};

TEST_F(SettingsFilesDefaultsTest, ShippedDefaultsLoadWithoutComplaint)
{
    // It must be alive before load(), because a modal box would otherwise wait for a click. The
    // name makes it keep a picture of the first box that comes up.
    BoxAnswerer answerer("SettingsFiles-unexpected-box");
    load();
    EXPECT_TRUE(answerer.boxes.empty()) << (answerer.boxes.empty() ? "" : answerer.boxes[0].text.toStdString());

    // A command can hold several keys, and place picks one of them: "Redo" has Ctrl+Y at place 0
    // and Ctrl+Shift+Z at place 1.
    struct Key { const char* command; int place; const char* key; };
    const Key keys[] = {
        {"New", 0, "Ctrl+N"}, {"Open", 0, "Ctrl+O"}, {"Save", 0, "Ctrl+S"}, {"Save As", 0, "Ctrl+Shift+S"},
        {"Close", 0, "Ctrl+W"}, {"Exit", 0, "Ctrl+Q"}, {"Undo", 0, "Ctrl+Z"}, {"Redo", 0, "Ctrl+Y"},
        {"Redo", 1, "Ctrl+Shift+Z"}, {"Cut", 0, "Ctrl+X"}, {"Copy", 0, "Ctrl+C"}, {"Paste", 0, "Ctrl+V"},
        {"Select All", 0, "Ctrl+A"}, {"Delete", 0, "Del"}, {"Play and Stop", 0, "Space"}, {"Record", 0, "R"},
        {"Rewind to start", 0, "Home"}, {"Forward to end", 0, "End"}, {"Zoom in", 0, "Ctrl++"},
        {"Zoom out", 0, "Ctrl+-"}, {"Help", 0, "F1"}, {"Full Screen", 0, "F11"},
    };
    const HotkeyTable::HotkeyTableInstance& hotkeys = HotkeyTable::getInstance();
    for (const Key& key : keys) {
        SCOPED_TRACE(key.command);
        const int command = HotkeyTable::findCommandByXmlName(key.command);
        // A negative number means the name is unknown; the test ends here rather than pass it on
        // to getKey().
        ASSERT_GE(command, 0);
        // The portable form spells keys the same on every platform and in every language, so it
        // can be compared with the fixed strings above.
        EXPECT_EQ(hotkeys.getKey(command, key.place).toString(QKeySequence::PortableText), key.key);
    }
    EXPECT_EQ(HotkeyTable::getFirstKey(HotkeyTable::screenshotCommand), QKeySequence("F12"));
    EXPECT_EQ(getHotkeySchemaManager().currentName, "Standard");

    const auto& rows = ToolbarTable::getInstance().rows;
    // Fatal on purpose, as the next lines index both rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].front().command, CommandNameTable::getId("ID_FILE_NEW"));
    EXPECT_EQ(rows[1].back().command, CommandNameTable::getId("ID_TOOLS_SELECTPROFILE"));
    for (const auto& row : rows)
        for (const ToolbarElement& element : row) {
            if (!element.isSeparator) {
                EXPECT_NE(element.command, CommandNameTable::noCommand);
            }
        }

    EXPECT_EQ(getColorGradientSchemaManager().currentName, "Standard");
    EXPECT_EQ(getFontAndColorSchemaManager().currentName, "Standard");
    const auto& profiles = getSettingsSchemaManager().schemas;
    for (const char* name : {"Larkspire Log Layout", "Larkspire Lin Layout"}) {
        SCOPED_TRACE(name);
        // at() throws on an unknown name, so the presence check has to end the test first.
        ASSERT_EQ(profiles.count(name), 1u);
        EXPECT_TRUE(profiles.at(name).isDefault);
        EXPECT_TRUE(profiles.at(name).readOnly);
    }
}

// Start-up reads every analyser option from the shipped defaults, also those
// the file does not name: there the reader's own starting values apply, and
// an absent transform size would read as 1024 points, far too few to tell
// the harmonics of a voice apart. The shipped file gives the record's
// defaults: the spectrogram's transform of 8192 points, analysed over 3680
// samples at 44.1 kHz.
TEST_F(SettingsFilesDefaultsTest, ShippedDefaultsGiveTheAnalyserItsDefaultTransformSizes)
{
    load();
    const Options::AnalyzerData& loaded = engine->getOptions().analyzerData;
    EXPECT_EQ(loaded.numPointsPerTransform, 8192);
    EXPECT_EQ(loaded.numPointsPerHDTransform, 32768);
    // 3680 samples at 44100 Hz last about 83 ms, shorter than the 8192 points of the transform.
    EXPECT_EQ(loaded.getEffectiveWindowSize(44100), 3680);

    // Every other analyser option keeps its default too (a read always
    // switches the high-pass filter before the pitch tracker on).
    Options::AnalyzerData fresh;
    fresh.useHighPassFilterBeforePitch = true;
    QString want;
    QString got;
    // Comparing the written texts covers each option that writeToText() puts out without listing
    // them here, and a failure prints both texts.
    fresh.writeToText(want, false);
    Options::AnalyzerData copy = loaded;
    copy.writeToText(got, false);
    EXPECT_EQ(got, want);
}

TEST_F(SettingsFilesDefaultsTest, TheTwoLayoutsSetScaleOrientationAndStaff)
{
    load();
    struct Case { const char* name; bool logarithmic; bool spectrumVertical; bool staffAndPiano; int pitch; };
    const Case cases[] = {
        {"Larkspire Log Layout", true, true, true, 3},
        {"Larkspire Lin Layout", false, false, false, 0},
    };
    ProfileSections sections(engine.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsSchema& schema = getSettingsSchemaManager().schemas.at(c.name);
        // Both layouts are applied to the same engine one after the other, so the linear one must
        // also switch off what the logarithmic one has switched on.
        sections.applySettingsSchema(schema, {});
        Options::QuillonOptions& options = engine->getOptions();
        EXPECT_EQ(engine->getLinLogConverter().isLogarithmic(), c.logarithmic);
        EXPECT_TRUE(options.windowLayout.spectrogramFrequencyVertical);
        EXPECT_EQ(options.windowLayout.spectrumFrequencyVertical, c.spectrumVertical);
        const int32_t staffAndPiano = WindowVisibility::StaffOnSpectrogram | WindowVisibility::PianoOnSpectrogram;
        // The two checks together demand both flags or neither. With only the staff flag set and
        // false expected, this line passes (false equals false), but the next one fails, because
        // the masked value is not 0.
        EXPECT_EQ((options.windowLayout.windowVisibility & staffAndPiano) == staffAndPiano, c.staffAndPiano);
        EXPECT_EQ((options.windowLayout.windowVisibility & staffAndPiano) == 0, !c.staffAndPiano);
        EXPECT_EQ(options.getDisplayType().displayPitch, c.pitch);
    }
}

TEST_F(SettingsFilesDefaultsTest, UserSettingsRoundTripOverTheShippedDefaults)
{
    // There is no user file yet, but the path is already filled in and says where to save.
    LoadedUserSettings loaded = load();
    engine->getOptions().insertSilenceLength = 0.5;
    QString tag;
    ASSERT_TRUE(saveUserSettings(loaded.path, tag, global));
    const QString first = readSettings(loaded.path);
    // The shipped presets stay in the shipped file.
    EXPECT_FALSE(first.contains("<SettingsSchema name=\"Larkspire Log Layout\""));
    EXPECT_FALSE(first.contains("<HotkeySchema name=\"Standard\""));
    EXPECT_FALSE(first.contains("Ctrl+Shift+Z"));

    // A value found neither in the defaults check nor in the saved file, so the 0.5 below can only
    // have come from reading the file back.
    engine->getOptions().insertSilenceLength = 9.0;
    BoxAnswerer answerer;
    loaded = load();
    EXPECT_TRUE(answerer.boxes.empty());
    ASSERT_TRUE(loaded.loaded);
    EXPECT_EQ(loaded.tag, tag);
    EXPECT_DOUBLE_EQ(engine->getOptions().insertSilenceLength, 0.5);
    ASSERT_TRUE(saveUserSettings(loaded.path, tag, global));
    // Saving what was just loaded, under the same tag, must give the same text; a setting lost or
    // altered on the way would show here.
    EXPECT_EQ(readSettings(loaded.path), first);
}
