#include "Analysis/FreqViewModelInput.h"
#include "Audio/DataSources.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Support/EngineTestSupport.h"
#include "Support/TestScreenshots.h"
#include "TestSupport.h"
#include "Tones/ToneGeneratorOptions.h"
#include "ToolDialogs/ToneGeneratorDialogBase.h"
#include "Ui/MainApp.h"
#include "ViewWidgets/SaveSchemaDialog.h"
#include "ui_ToneGeneratorDialogBase.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The application's new-document command as the test wants it: a shown
// session (as the main window makes one), or one left inactive, so that
// no session can be had.
class ToneDialogMainApp : public MainApp
{
public:
    void newDocument() override
    {
        ++newDocuments;
        if (makeDocument)
            makeDocument();
    }
    bool openMarkerFile(const FileMarker&, bool& opened) override
    {
        opened = false;
        return false;
    }
    void saveDockLayout(Options::AuxWindowLayout&) override {}
    void restoreDockLayout(const Options::AuxWindowLayout&) override {}

    int newDocuments = 0;
    std::function<void()> makeDocument;
};

// Answers each modal window the code under test opens with the next step,
// recording what a message box showed; a window no step is left for is
// rejected (and counted), so a test never hangs.
class ToneDialogAnswers : public QObject
{
public:
    struct Box
    {
        QString text;
        QString informative;
        Qt::TextFormat format = Qt::AutoText;
        QStringList buttons;
    };
    using Step = std::function<void(QWidget&)>;

    ToneDialogAnswers()
    {
        connect(&timer, &QTimer::timeout, this, &ToneDialogAnswers::poll);
        timer.start(10);
    }

    // A message box: the button of that text is clicked.
    void clickBoxButton(const QString& text)
    {
        steps.push_back([text](QWidget& widget) {
            auto* box = qobject_cast<QMessageBox*>(&widget);
            if (!box)
                return;
            for (QAbstractButton* button : box->buttons())
                if (button->text() == text) {
                    button->click();
                    return;
                }
            box->reject();
        });
    }
    // The save dialog: the name (and, when asked, the overwrite box) is
    // set, then OK.
    void saveAs(const QString& name, int overwrite = -1)
    {
        steps.push_back([this, name, overwrite](QWidget& widget) {
            auto* dialog = qobject_cast<SaveSchemaDialog*>(&widget);
            if (!dialog)
                return;
            offeredNames << dialog->getSchemaName();
            dialog->form().m_schemaName->setText(name);
            if (overwrite >= 0)
                dialog->form().m_overwriteExistingControl->setChecked(overwrite != 0);
            dialog->tryToSave();
        });
    }

    // Forgets what was seen and the steps not taken.
    void reset()
    {
        boxes.clear();
        offeredNames.clear();
        unexpected = 0;
        steps.clear();
    }

    std::vector<Box> boxes;
    QStringList offeredNames;
    int unexpected = 0;

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == answered || !modal->isVisible())
            return;
        answered = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            Box seen{box->text(), box->informativeText(), box->textFormat(), {}};
            for (QAbstractButton* button : box->buttons())
                seen.buttons << button->text();
            boxes.push_back(seen);
        }
        if (steps.empty()) {
            ++unexpected;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        Step step = steps.front();
        steps.pop_front();
        QPointer<QWidget> target = modal;
        QTimer::singleShot(0, [step, target] {
            if (target)
                step(*target);
        });
    }

    QTimer timer;
    std::deque<Step> steps;
    QPointer<QWidget> answered;
};

// A resonance path that tells where it came from by its first frequency.
void setTonePath(Options::ToneGeneratorOptions& record, double firstHz)
{
    record.defaultNode.filters = {{true, firstHz, 60.0}, {true, firstHz + 1000.0, 70.0}};
    FormantPathNode node;
    node.timeFraction = 0.5;
    node.filters = {{true, firstHz + 10.0, 50.0}};
    record.nodes = {node};
}

double firstToneResonance(const Options::ToneGeneratorOptions& record)
{
    return record.defaultNode.filters.empty() ? -1.0 : record.defaultNode.filters.front().frequency;
}

// The engine of the test's own (current while it lives) with the
// application's new-document command, a settings store of the test's, and
// the stored profiles put back afterwards.
class ToneGeneratorDialogBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder().path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder().path());
        QSettings().remove(QStringLiteral("toneGeneratorDialog"));
        savedProfiles = getToneGeneratorSchemaManager();
        engine = EngineTestSupport::makeEngine(dir.path());
        app.makeDocument = [this] { engine->createFileSession(true, nullptr); };
        engine->setMainApp(&app);
        engine->getToneGeneratorOptions() = Options::ToneGeneratorOptions();
        // The record is the engine's; the main options start at what the
        // program ships with.
        engine->getOptions().activeToneGeneratorTab = 0;
        engine->getOptions().enableSoundGeneratorTransparency = false;
        engine->getOptions().startPlaybackOnGenerate = false;
    }

    void TearDown() override
    {
        closeDialog();
        engine->setMainApp(nullptr);
        getToneGeneratorSchemaManager() = savedProfiles;
        QStandardPaths::setTestModeEnabled(false);
    }

    static QTemporaryDir& settingsFolder()
    {
        static QTemporaryDir folder;
        return folder;
    }

    Options::ToneGeneratorOptions& tone() { return engine->getToneGeneratorOptions(); }

    // A dialog as the main window makes one, its staged layout run.
    ToneGeneratorDialogBase& openDialog()
    {
        closeDialog();
        ToneGeneratorWindowLinks links;
        for (const char* text : {"Jump to &previous marker", "Jump to &next marker", "&Play", "&Stop"}) {
            actions.push_back(std::make_unique<QAction>(QString::fromLatin1(text)));
            links.playbackActions << actions.back().get();
        }
        dialog = new ToneGeneratorDialogBase(nullptr, links);
        for (int pass = 0; pass < 50 && dialog && !dialog->isLayoutStaged(); ++pass)
            QCoreApplication::processEvents();
        EXPECT_TRUE(dialog && dialog->isLayoutStaged());
        return *dialog;
    }

    // Closes as the user does; the dialog deletes itself.
    void closeDialog()
    {
        if (dialog)
            dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete dialog.data();
    }

    const Ui::ToneGeneratorDialogBase& form() { return dialog->form(); }

    void activateRow(int row)
    {
        form().schemeListCombo->setCurrentIndex(row);
        emit form().schemeListCombo->activated(row);
    }
    int rowOf(const QString& name)
    {
        return form().schemeListCombo->findData(name, SchemaEditorRoles::SchemaName);
    }
    QString currentRowText() { return form().schemeListCombo->currentText(); }

    static void saveScreenshot(QWidget& window, const QString& name)
    {
        QCoreApplication::processEvents();
        saveTestScreenshot(window, name);
    }

    // Stored profiles: "Alpha" and "Beta" bring resonances (paths at 300
    // and 400 Hz), "Gamma" none; "Beta" is current, as a stored profile
    // may be when the dialog opens.
    void storeProfiles(const QString& alphaName = QStringLiteral("Alpha"))
    {
        ToneGeneratorSchemaManager& stored = getToneGeneratorSchemaManager();
        stored = ToneGeneratorSchemaManager();
        Options::ToneGeneratorOptions alpha;
        alpha.applyFormantFilter = true;
        alpha.fundamentalFrom = 301.0;
        alpha.description = QStringLiteral("bright");
        setTonePath(alpha, 300.0);
        Options::ToneGeneratorOptions beta = alpha;
        beta.fundamentalFrom = 401.0;
        beta.description.clear();
        setTonePath(beta, 400.0);
        Options::ToneGeneratorOptions gamma;
        gamma.fundamentalFrom = 501.0;
        stored.addSchema(alphaName, alpha, false);
        stored.addSchema(QStringLiteral("Gamma"), gamma, false);
        stored.addSchema(QStringLiteral("Beta"), beta, false);
    }

    QTemporaryDir dir;
    ToneDialogMainApp app;
    std::unique_ptr<AppEngine> engine;
    ToneGeneratorSchemaManager savedProfiles;
    std::vector<std::unique_ptr<QAction>> actions;
    QPointer<ToneGeneratorDialogBase> dialog;
    // Answers every modal window, so that no test hangs in one.
    ToneDialogAnswers modals;

    ToneDialogAnswers& freshModals()
    {
        modals.reset();
        return modals;
    }
};

int32_t generatedFramesOf(FileSession& session)
{
    return session.getFileManager()->getNumFrames();
}

int32_t generatedChannelsOf(FileSession& session)
{
    int32_t rate = 0, channels = 0, code = 0;
    session.getFileManager()->getFileFormatCode(&rate, &channels, &code);
    return channels;
}

} // namespace

TEST_F(ToneGeneratorDialogBaseTest, GenerateAppendsOneUndoableMonoSoundWhateverTheRecordingChannels)
{
    DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
    devices.inputSamplingRate2 = 48000;
    devices.inputChannelFormat3 = 1;  // stereo
    // An open stereo document at the recording rate is not the one to take
    // a generated (one-channel) sound.
    FileSession* stereo = engine->createFileSession(true, nullptr);
    ASSERT_TRUE(stereo->startRecordingTempFile());
    ASSERT_EQ(generatedChannelsOf(*stereo), 2);

    tone().duration = 1.5;
    openDialog();
    form().m_generateButton->click();

    ASSERT_EQ(engine->getFileSessionCount(), 2);
    FileSession* session = engine->getActiveFileSession();
    ASSERT_NE(session, nullptr);
    ASSERT_NE(session, stereo);
    EXPECT_EQ(generatedChannelsOf(*session), 1);
    EXPECT_EQ(generatedFramesOf(*session), 72000);
    EXPECT_EQ(generatedFramesOf(*stereo), 0);
    EXPECT_EQ(devices.inputChannelFormat3, 1);
    // The new session got its time scale and shows its start.
    EXPECT_DOUBLE_EQ(session->getFreqViewModelInput()->getSecondsPerFrame(), 1.0 / 48000.0);
    EXPECT_EQ(session->getFreqViewModelInput()->getVisibleTimeFrames().start, 0);
    EXPECT_EQ(session->getFreqViewModelInput()->getVisibleTimeFrames().end, 480000);  // the initial ten seconds

    // A session that shows its audio keeps its view range.
    const FrameRange shown(1000, 30000);
    session->getFreqViewModelInput()->setVisibleTimeFromFrames(shown);
    form().m_generateButton->click();
    EXPECT_EQ(engine->getActiveFileSession(), session);
    EXPECT_EQ(generatedFramesOf(*session), 144000);
    EXPECT_EQ(session->getFreqViewModelInput()->getVisibleTimeFrames().start, shown.start);
    EXPECT_EQ(session->getFreqViewModelInput()->getVisibleTimeFrames().end, shown.end);

    // Each sound is one undo step.
    form().m_undoButton->click();
    EXPECT_EQ(generatedFramesOf(*session), 72000);
    form().m_undoButton->click();
    EXPECT_EQ(generatedFramesOf(*session), 0);
    EXPECT_EQ(devices.inputChannelFormat3, 1);
}

TEST_F(ToneGeneratorDialogBaseTest, WithoutASessionToGenerateIntoNothingIsStoredAndTheChannelFormatComesBack)
{
    DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
    devices.inputChannelFormat3 = 4;
    // The application's document comes without becoming the active one.
    FileSession* made = nullptr;
    app.makeDocument = [&] { made = engine->createFileSession(false, nullptr); };
    tone().duration = 2.0;
    openDialog();
    form().m_duration->setDateTime(dialog->getZeroTime().addMSecs(1500));
    // The duration edit writes at once; the play flag only in the store step.
    ASSERT_DOUBLE_EQ(tone().duration, 1.5);
    form().m_playAfterGenerate->setChecked(true);

    form().m_generateButton->click();

    EXPECT_EQ(app.newDocuments, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(engine->getActiveFileSession(), nullptr);
    EXPECT_EQ(generatedFramesOf(*made), 0);
    EXPECT_EQ(devices.inputChannelFormat3, 4);
    EXPECT_FALSE(engine->getOptions().startPlaybackOnGenerate);
    // Undo without an active session does nothing.
    form().m_undoButton->click();
}

TEST_F(ToneGeneratorDialogBaseTest, TheDurationShowsWholeMillisecondsAndNeverNone)
{
    struct Case
    {
        double stored;
        const char* shown;
        double afterStore;
    };
    const Case cases[] = {
        {1.25, "00h00m01s.250", 1.25},
        {3.9996, "00h00m03s.999", 3.999},  // truncated, never rounded up
        {2.0005, "00h00m02s.000", 2.0},
        {75.5, "00h01m15s.500", 75.5},
        // A profile's empty or negative duration shows, and becomes, the
        // shortest sound there is.
        {0.0, "00h00m00s.001", 0.001},
        {-2.0, "00h00m00s.001", 0.001},
        {std::nan(""), "00h00m00s.001", 0.001},
        // The edit shows a time of day: a longer sound is the longest it shows.
        {90000.0, "23h59m59s.999", 86399.999},
    };
    for (const Case& c : cases) {
        // (Closing the last one stores its duration.)
        closeDialog();
        tone().duration = c.stored;
        openDialog();
        EXPECT_EQ(form().m_duration->text(), QString::fromLatin1(c.shown)) << c.stored;
        dialog->storeData();
        EXPECT_DOUBLE_EQ(tone().duration, c.afterStore) << c.stored;
    }

    // The edit refuses a duration of zero.
    form().m_duration->setDateTime(dialog->getZeroTime());
    EXPECT_EQ(form().m_duration->dateTime(), dialog->getZeroTime().addMSecs(1));
    EXPECT_DOUBLE_EQ(tone().duration, 0.001);
    // Nor does typing one in get past it.
    form().m_duration->setFocus();
    form().m_duration->findChild<QLineEdit*>()->selectAll();
    form().m_duration->findChild<QLineEdit*>()->insert(QStringLiteral("00h00m00s.000"));
    form().m_duration->interpretText();
    EXPECT_GE(tone().duration, 0.001);
}

TEST_F(ToneGeneratorDialogBaseTest, TransparencyGivesTheOpacityAndSwitchingItOffKeepsTheAmount)
{
    struct Case
    {
        bool enabled;
        int amount;
        double opacity;
    };
    const Case cases[] = {{true, 40, 0.6}, {true, 65, 0.35}, {false, 40, 1.0}, {true, 0, 1.0}};
    for (const Case& c : cases) {
        engine->getOptions().enableSoundGeneratorTransparency = c.enabled;
        engine->getOptions().soundGeneratorTransparency = c.amount;
        openDialog();
        EXPECT_NEAR(dialog->windowOpacity(), c.opacity, 0.005) << c.enabled << " " << c.amount;
        EXPECT_EQ(form().m_enableTransparency->isChecked(), c.enabled);
        EXPECT_EQ(form().m_transparencySlider->value(), c.amount);
    }

    engine->getOptions().enableSoundGeneratorTransparency = true;
    engine->getOptions().soundGeneratorTransparency = 40;
    openDialog();
    form().m_enableTransparency->setChecked(false);
    EXPECT_NEAR(dialog->windowOpacity(), 1.0, 0.005);
    EXPECT_FALSE(engine->getOptions().enableSoundGeneratorTransparency);
    EXPECT_EQ(engine->getOptions().soundGeneratorTransparency, 40);
    // Moved while off: stored, the window stays opaque.
    form().m_transparencySlider->setValue(20);
    EXPECT_EQ(engine->getOptions().soundGeneratorTransparency, 20);
    EXPECT_NEAR(dialog->windowOpacity(), 1.0, 0.005);
    form().m_enableTransparency->setChecked(true);
    EXPECT_NEAR(dialog->windowOpacity(), 0.8, 0.005);
}

TEST_F(ToneGeneratorDialogBaseTest, OneWindowThatReopensOnItsLastTabWhereItWas)
{
    ToneGeneratorDialogBase& first = openDialog();
    EXPECT_EQ(getToneGeneratorWindow(), &first);
    EXPECT_EQ(first.windowTitle(), QStringLiteral("Generate Sound"));
    ASSERT_EQ(form().m_tabWidget->count(), 3);
    // The doubled ampersand shows as one "&".
    EXPECT_EQ(form().m_tabWidget->tabText(0), QStringLiteral("Fundamental && Overtones"));
    EXPECT_EQ(form().m_tabWidget->tabText(1), QStringLiteral("Modulation"));
    EXPECT_EQ(form().m_tabWidget->tabText(2), QStringLiteral("Resonances"));
    EXPECT_FALSE(form().m_helpButtonMac->isVisible());
    EXPECT_FALSE(first.windowFlags() & Qt::WindowMaximizeButtonHint);
    // The playback toolbar holds the four actions in their order.
    auto* toolbar = first.findChild<QToolBar*>();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(toolbar->actions().size(), 4);
    EXPECT_EQ(toolbar->actions()[0], actions[0].get());
    EXPECT_EQ(toolbar->actions()[3], actions[3].get());
    for (int tab = 0; tab < 3; ++tab) {
        form().m_tabWidget->setCurrentIndex(tab);
        saveScreenshot(first, QStringLiteral("ToneGeneratorDialogBase_tab%1").arg(tab));
    }

    form().m_tabWidget->setCurrentIndex(2);
    first.move(120, 90);
    closeDialog();
    EXPECT_EQ(getToneGeneratorWindow(), nullptr);
    EXPECT_EQ(engine->getOptions().activeToneGeneratorTab, 2);
    EXPECT_FALSE(QSettings().value(QStringLiteral("toneGeneratorDialog/geometry")).toByteArray().isEmpty());

    ToneGeneratorDialogBase& second = openDialog();
    EXPECT_EQ(form().m_tabWidget->currentIndex(), 2);
    EXPECT_EQ(getToneGeneratorWindow(), &second);
    // The size is always the smallest the layout allows.
    EXPECT_EQ(second.size(), second.minimumSizeHint());
}

TEST_F(ToneGeneratorDialogBaseTest, ClosedBeforeItsFirstLayoutTheWindowGoesCleanly)
{
    ToneGeneratorWindowLinks links;
    QPointer<ToneGeneratorDialogBase> early = new ToneGeneratorDialogBase(nullptr, links);
    ASSERT_FALSE(early->isLayoutStaged());
    early->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(early.isNull());
    EXPECT_EQ(getToneGeneratorWindow(), nullptr);
    // The staging calls that were still queued find nothing to do.
    for (int pass = 0; pass < 10; ++pass)
        QCoreApplication::processEvents();
    EXPECT_EQ(getToneGeneratorWindow(), nullptr);
}

TEST_F(ToneGeneratorDialogBaseTest, TheProfileListOpensOnSavedProfilesWithNothingToDeleteOrProtect)
{
    storeProfiles();
    tone().fundamentalFrom = 123.0;
    openDialog();
    saveScreenshot(*dialog, QStringLiteral("ToneGeneratorDialogBase_profiles"));

    EXPECT_EQ(form().schemeListCombo->currentIndex(), 0);
    EXPECT_EQ(currentRowText(), QStringLiteral("Saved Profiles"));
    // Delete and Read-only would act on the stored current profile ("Beta"),
    // which the list does not show.
    EXPECT_FALSE(form().deleteButton->isEnabled());
    EXPECT_FALSE(form().isReadOnlyCheckBox->isEnabled());
    EXPECT_FALSE(form().m_reloadProfileButton->isEnabled());
    EXPECT_TRUE(form().renameCopyButton->isEnabled());
    EXPECT_DOUBLE_EQ(tone().fundamentalFrom, 123.0);
    // A description is drawn after its profile's name; none, nothing.
    EXPECT_EQ(form().schemeListCombo->itemData(rowOf("Alpha"), SchemaEditorRoles::Description).toString(),
              QStringLiteral("bright"));
    EXPECT_FALSE(form().schemeListCombo->itemData(rowOf("Beta"), SchemaEditorRoles::Description).isValid());

    // "Saved Profiles" cannot be chosen: the first profile below it (past
    // its category's header) is.
    activateRow(0);
    EXPECT_EQ(form().schemeListCombo->currentIndex(), rowOf("Alpha"));
    EXPECT_DOUBLE_EQ(tone().fundamentalFrom, 301.0);
    EXPECT_TRUE(form().deleteButton->isEnabled());
    EXPECT_TRUE(form().isReadOnlyCheckBox->isEnabled());
    EXPECT_TRUE(form().m_reloadProfileButton->isEnabled());

    // Choosing the current profile again applies it again (asking first:
    // both bring resonances now).
    ToneDialogAnswers& answers = freshModals();
    answers.clickBoxButton(QStringLiteral("Load from profile"));
    answers.clickBoxButton(QStringLiteral("Load from profile"));
    tone().fundamentalFrom = 123.0;
    activateRow(rowOf("Alpha"));
    EXPECT_DOUBLE_EQ(tone().fundamentalFrom, 301.0);
    // So does Reload.
    tone().fundamentalFrom = 123.0;
    form().m_reloadProfileButton->click();
    EXPECT_DOUBLE_EQ(tone().fundamentalFrom, 301.0);
    EXPECT_EQ(answers.boxes.size(), 2u);
    EXPECT_EQ(answers.unexpected, 0);
}

TEST_F(ToneGeneratorDialogBaseTest, ResonancesInBothAskWhoseResonancesWin)
{
    // The name comes from the profile, as an imported one brings it.
    const QString name = QStringLiteral("Alpha <b>bold</b> &amp;");
    struct Case
    {
        const char* answer;
        double pathAfter;       // first resonance of the options afterwards
        double fundamentalAfter;
        bool cancelled;
    };
    const Case cases[] = {
        {"Keep current", 900.0, 301.0, false},
        {"Load from profile", 300.0, 301.0, false},
        {"Cancel", 900.0, 123.0, true},
    };
    for (const Case& c : cases) {
        closeDialog();
        storeProfiles(name);
        tone() = Options::ToneGeneratorOptions();
        tone().applyFormantFilter = true;
        tone().fundamentalFrom = 123.0;
        setTonePath(tone(), 900.0);
        openDialog();
        ToneDialogAnswers& answers = freshModals();
        answers.clickBoxButton(QString::fromLatin1(c.answer));
        activateRow(rowOf(name));

        ASSERT_EQ(answers.boxes.size(), 1u) << c.answer;
        const ToneDialogAnswers::Box& box = answers.boxes.front();
        EXPECT_EQ(box.text, QStringLiteral("The profile \"%1\" contains resonances that will overwrite your current ones.")
                                .arg(name));
        EXPECT_EQ(box.format, Qt::PlainText);
        EXPECT_EQ(box.informative, QStringLiteral("What do you want to do?"));
        EXPECT_EQ(box.buttons.size(), 3);
        EXPECT_DOUBLE_EQ(firstToneResonance(tone()), c.pathAfter) << c.answer;
        EXPECT_DOUBLE_EQ(tone().fundamentalFrom, c.fundamentalAfter) << c.answer;
        EXPECT_EQ(tone().nodes.size(), 1u);
        if (c.cancelled) {
            EXPECT_EQ(currentRowText(), QStringLiteral("Saved Profiles"));
            EXPECT_FALSE(form().m_reloadProfileButton->isEnabled());
            EXPECT_FALSE(form().deleteButton->isEnabled());
            EXPECT_FALSE(form().isReadOnlyCheckBox->isEnabled());
        } else {
            EXPECT_EQ(form().schemeListCombo->currentIndex(), rowOf(name));
            EXPECT_TRUE(form().m_reloadProfileButton->isEnabled());
        }
    }

    // A profile without resonances asks nothing and leaves the path; one
    // with resonances while they are off loads its path without asking.
    closeDialog();
    storeProfiles();
    tone() = Options::ToneGeneratorOptions();
    tone().applyFormantFilter = true;
    setTonePath(tone(), 900.0);
    openDialog();
    ToneDialogAnswers& none = freshModals();
    activateRow(rowOf("Gamma"));
    EXPECT_DOUBLE_EQ(firstToneResonance(tone()), 900.0);
    EXPECT_FALSE(tone().applyFormantFilter);
    activateRow(rowOf("Beta"));
    EXPECT_DOUBLE_EQ(firstToneResonance(tone()), 400.0);
    EXPECT_TRUE(none.boxes.empty());
}

TEST_F(ToneGeneratorDialogBaseTest, DeleteShowsTheNeighbourAndOnlySaveStoresTheChange)
{
    storeProfiles();
    openDialog();
    activateRow(rowOf("Beta"));
    ASSERT_DOUBLE_EQ(tone().fundamentalFrom, 401.0);
    tone().fundamentalFrom = 123.0;
    dialog->loadData();  // the pages show it, so the save's store step keeps it

    form().deleteButton->click();
    // The neighbour before it in name order is shown, not loaded.
    EXPECT_EQ(form().schemeListCombo->currentIndex(), rowOf("Alpha"));
    EXPECT_EQ(rowOf("Beta"), -1);
    EXPECT_DOUBLE_EQ(tone().fundamentalFrom, 123.0);
    // Nothing reached the stored profiles, and closing keeps it so.
    EXPECT_EQ(getToneGeneratorSchemaManager().schemas.count(QStringLiteral("Beta")), 1u);
    closeDialog();
    EXPECT_EQ(getToneGeneratorSchemaManager().schemas.count(QStringLiteral("Beta")), 1u);

    // Delete, then save any profile: the deletion is stored with it.
    tone() = Options::ToneGeneratorOptions();
    openDialog();
    activateRow(rowOf("Beta"));
    tone().fundamentalFrom = 123.0;
    dialog->loadData();  // the pages show it, so the save's store step keeps it
    form().deleteButton->click();
    {
        ToneDialogAnswers& answers = freshModals();
        answers.saveAs(QStringLiteral("Delta"));
        form().renameCopyButton->click();
        // The editable current profile is offered by its own name.
        EXPECT_EQ(answers.offeredNames, QStringList{QStringLiteral("Alpha")});
        EXPECT_EQ(answers.unexpected, 0);
    }
    const ToneGeneratorSchemaManager& stored = getToneGeneratorSchemaManager();
    EXPECT_EQ(stored.schemas.count(QStringLiteral("Beta")), 0u);
    ASSERT_EQ(stored.schemas.count(QStringLiteral("Delta")), 1u);
    EXPECT_DOUBLE_EQ(stored.schemas.at(QStringLiteral("Delta")).fundamentalFrom, 123.0);
    EXPECT_EQ(currentRowText().trimmed(), QStringLiteral("Delta"));
    EXPECT_TRUE(form().deleteButton->isEnabled());
}

TEST_F(ToneGeneratorDialogBaseTest, SavingUnderTheSameNameOverwritesOnlyWhenAsked)
{
    struct Case
    {
        int overwrite;
        const char* newName;
    };
    const Case cases[] = {{1, "Alpha"}, {0, "Alpha1"}};
    for (const Case& c : cases) {
        closeDialog();
        storeProfiles();
        tone() = Options::ToneGeneratorOptions();
        openDialog();
        activateRow(rowOf("Alpha"));
        tone().fundamentalFrom = 777.0;
        dialog->loadData();  // the pages show it, so the save's store step keeps it
        ToneDialogAnswers& answers = freshModals();
        answers.saveAs(QStringLiteral("Alpha"), c.overwrite);
        form().renameCopyButton->click();
        const ToneGeneratorSchemaManager& stored = getToneGeneratorSchemaManager();
        ASSERT_EQ(stored.schemas.count(QString::fromLatin1(c.newName)), 1u) << c.newName;
        EXPECT_DOUBLE_EQ(stored.schemas.at(QString::fromLatin1(c.newName)).fundamentalFrom, 777.0);
        EXPECT_EQ(stored.schemas.size(), c.overwrite ? 3u : 4u);
        EXPECT_EQ(stored.currentName, QString::fromLatin1(c.newName));
    }
}
