/*
 * Drives the recording page through its form and checks what it shows, what it writes to the
 * sheet's working copy, and what ends up in the engine. A test first brings the engine, the
 * sheet's edited record or an open session into the wanted state, then calls openPage, because the
 * page is checked for what it picked up on opening. Edits land in sheet->edited, and the engine's
 * device options are expected to change on a commit. The sheet keeps a list of commits and
 * notifications, so a test can tell a commit without a folder from one that carries it.
 */
#include "OptionPages/RecordingSettingsDialog.h"
#include "Audio/FileManager.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "Engine/AppEngineImplementation.h"
#include "Tonalis/OptionPages/DevicePageTestSupport.h"
#include "Options/QuillonOptions.h"
#include "Platform/FileUtils.h"
#include "Shell/StringTableQt.h"
#include "Support/EngineTestSupport.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include "ui_RecordingSettingsForm.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using DevicePageTestSupport::DevicePageApp;
using DevicePageTestSupport::FakeDeviceSheet;

namespace {

// A real engine with a fake main application, the recording folder below a
// temporary folder, and a stand-in sheet holding the working copy.
class RecordingSettingsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
        engine->setMainApp(&app);
        // Kept so that TearDown can put it back after a test that overwrites it to choose the
        // displays on offer.
        windowVisibility = engine->getOptions().windowLayout.windowVisibility;
        sheet = std::make_unique<FakeDeviceSheet>(*engine);
    }

    // The page was built on the sheet and the sheet on the engine, so they go in that order,
    // before the engine lets go of the fake application.
    void TearDown() override
    {
        page.reset();
        sheet.reset();
        engine->getOptions().windowLayout.windowVisibility = windowVisibility;
        engine->setMainApp(nullptr);
    }

    // Builds, shows and arms a page. The new page is constructed before the assignment deletes an
    // earlier one, so a test that opens several resets page first to keep two from existing at
    // once.
    RecordingSettingsDialog& openPage()
    {
        page = std::make_unique<RecordingSettingsDialog>(sheet.get());
        page->setParent(nullptr);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->arm();
        return *page;
    }

    // Reads the values stored with the combo's rows, in row order, so a comparison checks both
    // which displays are offered and their sequence.
    std::vector<int> displayValues()
    {
        std::vector<int> values;
        QComboBox* combo = page->form().m_channelDisplay;
        for (int row = 0; row < combo->count(); ++row)
            values.push_back(combo->itemData(row).toInt());
        return values;
    }

    QString engineBase() { return engine->getDeviceOptionsManager().getRecordingTempBase(); }

    QTemporaryDir dir;
    StringTableQt strings;
    DevicePageApp app;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<FakeDeviceSheet> sheet;
    std::unique_ptr<RecordingSettingsDialog> page;
    int32_t windowVisibility = 0;
};

TEST_F(RecordingSettingsDialogTest, WithoutAFileTheFormatInUseIsEmptyAndTheDisplayHidden)
{
    RecordingSettingsDialog& p = openPage();
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Recording"));
    EXPECT_TRUE(p.form().m_currentSamplingRateLabel->text().isEmpty());
    EXPECT_TRUE(p.form().m_currentSampleSizeLabel->text().isEmpty());
    EXPECT_TRUE(p.form().m_channelDisplay->isHidden());
    EXPECT_FALSE(p.isModified());
    // The folder field shows the base, not the engine's "TnTemp/" below it.
    EXPECT_EQ(p.form().m_tempFolderControl->text(), engineBase());
    // No input volume control on a bare machine: the level cannot be moved.
    EXPECT_FALSE(p.form().m_inputVolumeSlider->isEnabled());
    p.resize(p.sizeHint().expandedTo(QSize(427, 520)));
    DevicePageTestSupport::saveScreenshot(p, QStringLiteral("RecordingSettingsDialog-noFile"));
}

TEST_F(RecordingSettingsDialogTest, TheDisplayComboOffersTheOpenFilesChannelDisplays)
{
    struct Case
    {
        int channels;
        int32_t visibility;
        int mode;
        std::vector<int> offered;
        // The value stored with the selected row, not the row number.
        int current;
    };
    // With EggHistory set, a stereo file in mode 2 opens on value 4 among 1, 4 and 5; with the
    // flag clear the same mode opens on 2 among 1, 2 and 3. Mode 4 is not on offer without the
    // flag, so the third case expects 2. A mono file offers the single value 0 even with the flag
    // set.
    const Case cases[] = {
        {2, WindowVisibility::EggHistory, 2, {1, 4, 5}, 4},
        {2, 0, 2, {1, 2, 3}, 2},
        {2, 0, 4, {1, 2, 3}, 2},
        {1, WindowVisibility::EggHistory, 0, {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, visibility " << c.visibility << ", mode " << c.mode);
        page.reset();
        FileSession* session = EngineTestSupport::openActiveSession(*engine->getImplementation(), dir, 4410, c.channels);
        ASSERT_NE(session, nullptr);
        // Both settings come after the session is open and before the page is built, since the
        // page has to open on them.
        engine->setChannelMode(c.mode);
        engine->getOptions().windowLayout.windowVisibility = c.visibility;
        RecordingSettingsDialog& p = openPage();
        EXPECT_EQ(displayValues(), c.offered);
        EXPECT_EQ(p.form().m_channelDisplay->currentData().toInt(), c.current);
        EXPECT_FALSE(p.form().m_channelDisplay->isHidden());
        EXPECT_EQ(p.form().m_currentSamplingRateLabel->text(), QStringLiteral("44100 Hz"));
        EXPECT_EQ(p.form().m_currentSampleSizeLabel->text(), QStringLiteral("16 Bit"));
        if (c.channels == 2 && c.visibility != 0) {
            p.resize(p.sizeHint().expandedTo(QSize(427, 520)));
            DevicePageTestSupport::saveScreenshot(p, QStringLiteral("RecordingSettingsDialog-stereoFile"));
        }
        // The page goes while its session still exists; closing the session then leaves the next
        // case to open its own file with its own channel count.
        page.reset();
        engine->closeFileSession(session);
    }
}

// The estimate uses the format of the open file (16-bit stereo at 44.1 kHz
// here), not the recording format the combos offer.
TEST_F(RecordingSettingsDialogTest, FreeSpaceFollowsTheFormatInUse)
{
    sheet->edited.supportedBitDepthTypes = {0, 1, 2, 3};
    engine->getDeviceOptionsManager().inputBitDepthType = 0;
    ASSERT_NE(EngineTestSupport::openActiveSession(*engine->getImplementation(), dir, 4410, 2), nullptr);
    RecordingSettingsDialog& p = openPage();
    const QString folder = p.form().m_tempFolderControl->text();
    QString stereo16;
    QString stereo32;
    // The third argument is the data rate in bytes per second: 2 bytes x 2 channels x 44100 =
    // 176400 for 16 bit, and 352800 for 4-byte samples.
    FileManager::getFreeSpaceText(&strings, folder, 2 * 2 * 44100, stereo16);
    FileManager::getFreeSpaceText(&strings, folder, 4 * 2 * 44100, stereo32);
    ASSERT_FALSE(stereo16.isEmpty());
    // If the free space gave the same text at both rates, the checks below could not tell which
    // format was used, so the test stops here.
    ASSERT_NE(stereo16, stereo32);
    EXPECT_EQ(p.form().m_freeSpaceControl->text(), stereo16);
    p.form().m_inputBitDepth->setCurrentIndex(3);
    EXPECT_EQ(sheet->edited.inputBitDepthType, 3);
    EXPECT_TRUE(p.isModified());
    EXPECT_EQ(p.form().m_freeSpaceControl->text(), stereo16);
}

// A new rate marks the page and tells the other device pages (not this
// one); OnOK commits it with the recording format and reads it back.
TEST_F(RecordingSettingsDialogTest, ARateChoiceIsPassedOnAndCommitted)
{
    sheet->edited.supportedSampleRates = {22050, 44100, 48000};
    engine->getDeviceOptionsManager().inputSamplingRate2 = 44100;
    RecordingSettingsDialog& p = openPage();
    ASSERT_EQ(p.form().m_inputSamplingRate->currentText(), QStringLiteral("44100"));
    EXPECT_FALSE(p.isModified());
    p.form().m_inputSamplingRate->setCurrentIndex(2);
    EXPECT_EQ(sheet->edited.inputSamplingRate2, 48000);
    EXPECT_TRUE(p.isModified());
    ASSERT_EQ(sheet->notified.size(), 1u);
    EXPECT_EQ(sheet->notified[0], &p);
    EXPECT_EQ(engine->getDeviceOptionsManager().inputSamplingRate2, 44100) << "not before the apply";
    p.OnOK();
    ASSERT_EQ(sheet->commits.size(), 1u);
    EXPECT_TRUE(sheet->commits[0].withRecordingFormat);
    EXPECT_EQ(engine->getDeviceOptionsManager().inputSamplingRate2, 48000);
    EXPECT_EQ(p.form().m_inputSamplingRate->currentText(), QStringLiteral("48000"));
    EXPECT_FALSE(p.isModified());
}

// 500 ms after a typing pause the page commits; a folder that is not there
// (half typed) must not become the recording folder.
TEST_F(RecordingSettingsDialogTest, AMissingFolderIsNeverCommitted)
{
    RecordingSettingsDialog& p = openPage();
    const QString before = engineBase();
    const QString missing = dir.filePath(QStringLiteral("not/yet"));
    p.form().m_tempFolderControl->setText(missing);
    EXPECT_TRUE(p.isModified());
    WidgetTestSupport::waitFor([&] { return !sheet->commits.empty(); });
    // A second commit would come from an event still queued.
    QCoreApplication::processEvents();
    ASSERT_EQ(sheet->commits.size(), 1u);
    EXPECT_TRUE(sheet->commits[0].withRecordingFormat);
    EXPECT_FALSE(sheet->commits[0].folder.has_value());
    EXPECT_EQ(engineBase(), before);
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// Closing the sheet: the page asks to create a folder that is not there.
TEST_F(RecordingSettingsDialogTest, ClosingAsksToCreateAMissingFolder)
{
    struct Case
    {
        QMessageBox::StandardButton answer;
        bool closes;
    };
    const Case cases[] = {{QMessageBox::No, false}, {QMessageBox::Yes, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer == QMessageBox::Yes ? "Yes" : "No");
        // The sheet is shared by both cases, so commits of the first would otherwise count for the
        // second.
        sheet->commits.clear();
        RecordingSettingsDialog& p = openPage();
        const QString before = engineBase();
        // Each answer gets its own path: the refused x/y/z can be checked from its top level, x,
        // without folders the other case made.
        const QString missing = dir.filePath(c.answer == QMessageBox::Yes ? QStringLiteral("a/b/c")
                                                                          : QStringLiteral("x/y/z"));
        p.form().m_tempFolderControl->setText(missing);
        // The answer is prepared before OnKillActive, because the message box is modal and would
        // wait for a user inside that call.
        ModalDialogs::Answerer answerer;
        answerer.box(c.answer);
        EXPECT_EQ(p.OnKillActive(), c.closes) << ModalDialogs::describe(answerer.shown);
        ASSERT_EQ(answerer.shown.size(), 1u);
        // The page adds the closing slash before it asks and keeps it in the field even after a
        // No.
        EXPECT_TRUE(answerer.shown[0].text.contains(missing + QStringLiteral("/")));
        EXPECT_EQ(p.form().m_tempFolderControl->text(), missing + QStringLiteral("/"));
        p.OnOK();
        ASSERT_FALSE(sheet->commits.empty());
        if (c.closes) {
            EXPECT_TRUE(QFileInfo(missing).isDir());
            EXPECT_EQ(engineBase(), missing + QStringLiteral("/"));
        } else {
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x"))));
            EXPECT_FALSE(sheet->commits.back().folder.has_value());
            EXPECT_EQ(engineBase(), before);
        }
        page.reset();
    }
}

TEST_F(RecordingSettingsDialogTest, FolderTextsOfTheStoredFolderNeedNoQuestion)
{
    RecordingSettingsDialog& p = openPage();
    const QString base = engineBase();
    // Two other spellings of the same folder; the second turns a base of /t/r/ into /t/r/./.
    // Comparing raw text would take it for a new folder.
    const QString forms[] = {withoutTrailingBackslash(base), base + QStringLiteral("./")};
    for (const QString& form : forms) {
        SCOPED_TRACE(form.toStdString());
        p.form().m_tempFolderControl->setText(form);
        ModalDialogs::Answerer answerer;
        EXPECT_TRUE(p.OnKillActive());
        EXPECT_TRUE(answerer.shown.empty());
    }
}

TEST_F(RecordingSettingsDialogTest, AnEmptiedFolderBecomesTheTemporaryFolder)
{
    RecordingSettingsDialog& p = openPage();
    p.form().m_tempFolderControl->clear();
    // clear() changes the text without emitting editingFinished, which Qt sends on Enter or loss
    // of focus, so the test emits it.
    emit p.form().m_tempFolderControl->editingFinished();
    EXPECT_EQ(p.form().m_tempFolderControl->text(), getTempFolder());
}

}  // namespace
