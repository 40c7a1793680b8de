/*
 * Checks the dialog that offers a logarithmic and a linear window layout, from the texts and
 * pictures of its form to what each click does to a real engine's options. The fixture gives the
 * dialog a callback that notes which stored profile it received and then applies it, so a test can
 * compare both the order of the calls and the engine state they lead to. Other tests take away the
 * profiles or the callback and expect clicks to change nothing. The last one runs the dialog
 * modally, with timers set beforehand to press OK from inside its event loop.
 */
#include "Analysis/LinLogConverter.h"
#include "Dialogs/WelcomeDialogLumo.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Settings/SettingsSchema.h"
#include "TestSupport.h"
#include "Tonalis/Shell/SettingsFilesTestSupport.h"
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

using namespace SettingsFilesTestSupport;

namespace {

// These are the keys of the two profiles in the settings store. They must match exactly, including
// case.
const QString logName = QStringLiteral("Larkspire Log Layout");
const QString linName = QStringLiteral("Larkspire Lin Layout");

// The folder is made first because saving a picture does not create it. The name becomes part of
// the file name.
void saveWelcomeShot(QWidget& window, const QString& name)
{
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    window.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/WelcomeDialog-") + name + QStringLiteral(".png"));
}

// Notes the translation context of every text looked up.
class ContextRecorder : public QTranslator
{
public:
    // The null string tells Qt that this translator has no translation, so the lookup ends in the
    // source text and the dialog keeps its English wording. The method is const in QTranslator,
    // which is why the map it fills is mutable.
    QString translate(const char* context, const char* sourceText, const char* = nullptr, int = -1) const override
    {
        contexts[QString::fromUtf8(sourceText)].insert(QString::fromUtf8(context));
        return QString();
    }
    // Nothing is loaded into this translator, so the base class would report it as empty.
    bool isEmpty() const override { return false; }
    // Per source text, the contexts it was looked up in.
    mutable std::map<QString, std::set<QString>> contexts;
};

// What a layout profile sets that the other one sets otherwise.
struct LayoutState
{
    bool logarithmic;
    bool spectrumVertical;
    bool staffAndPiano;
    int pitch;
};
// The two states differ in every field, so a profile that misses even one of these settings fails
// the comparison.
constexpr LayoutState logLayout{true, true, true, 3};
constexpr LayoutState linLayout{false, false, false, 0};

} // namespace

// The shipped settings loaded into a real engine; the dialog applies its
// profiles through the application's profile sections and notes their
// names.
class WelcomeDialogTest : public SettingsFixture
{
protected:
    // The resources folder is set before load() so that the shipped settings are the ones read.
    // The profile sections come last because they are built on the engine.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        folders.resourcesFolder = sourceResourcesFolder();
        ASSERT_FALSE(folders.resourcesFolder.isEmpty());
        load();
        sections = std::make_unique<ProfileSections>(engine.get());
    }

    // The profile is recognised by its address in the store, so the name is noted only if the
    // dialog passes the stored entry itself; a copy would be applied but leave no name. The
    // callback captures the fixture and must not outlive it.
    WelcomeDialogLumo::ProfileApplier recordingApplier()
    {
        return [this](SettingsSchema& schema) {
            for (auto& entry : getSettingsSchemaManager().schemas)
                if (&entry.second == &schema) applied.push_back(entry.first);
            sections->applySettingsSchema(schema, {});
        };
    }

    // Sets a starting layout without adding to the noted names. An unknown name makes at() throw,
    // which fails the test.
    void applyDirectly(const QString& name)
    {
        sections->applySettingsSchema(getSettingsSchemaManager().schemas.at(name), {});
    }

    LayoutState state()
    {
        Options::QuillonOptions& options = engine->getOptions();
        // Both bits have to be set for the staff and piano to count as shown; one alone reads as
        // false.
        const int32_t staffAndPiano = WindowVisibility::StaffOnSpectrogram | WindowVisibility::PianoOnSpectrogram;
        return {engine->getLinLogConverter().isLogarithmic(), options.windowLayout.spectrumFrequencyVertical,
                (options.windowLayout.windowVisibility & staffAndPiano) == staffAndPiano,
                options.getDisplayType().displayPitch};
    }

    // Compares field by field so that a failure names the setting that differs.
    void expectState(const LayoutState& expected)
    {
        const LayoutState now = state();
        EXPECT_EQ(now.logarithmic, expected.logarithmic);
        EXPECT_EQ(now.spectrumVertical, expected.spectrumVertical);
        EXPECT_EQ(now.staffAndPiano, expected.staffAndPiano);
        EXPECT_EQ(now.pitch, expected.pitch);
    }

    // A failed wait leaves only this helper; the calling test goes on with the failure recorded.
    static void showAndWait(QWidget& window)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    std::unique_ptr<ProfileSections> sections;
    // Profile names in the order the dialog applied them, so repeated or swapped calls show up
    // too.
    std::vector<QString> applied;
};

TEST_F(WelcomeDialogTest, FormHasItsNamesTextsAndFixedLook)
{
    // Installed before the dialog is built, because that is when the form looks up its texts, and
    // removed straight after so that later lookups do not count and Qt keeps no pointer to this
    // local object.
    ContextRecorder recorder;
    QCoreApplication::installTranslator(&recorder);
    WelcomeDialogLumo dialog(nullptr, recordingApplier());
    QCoreApplication::removeTranslator(&recorder);
    // The form's own texts; the picture buttons' text comes once per button.
    int formTexts = 0;
    for (const auto& looked : recorder.contexts) {
        const QString& source = looked.first;
        // The map is keyed by source text, so the "..." of both buttons is one entry. With the
        // welcome text and two descriptions that makes 4; other lookups, such as the text of a
        // standard button, are passed over.
        if (source == "..." || source.contains("APPNAME") || source.contains("Log Layout")
            || source.contains("Lin Layout")) {
            SCOPED_TRACE(source.toStdString());
            ++formTexts;
            // Comparing the whole set also fails if a text was looked up in a second context
            // besides the form's own.
            EXPECT_EQ(looked.second, std::set<QString>{QStringLiteral("WelcomeDialogLumo")});
        }
    }
    EXPECT_EQ(formTexts, 4) << "\"...\", the welcome text and the two descriptions";

    EXPECT_EQ(dialog.objectName(), "WelcomeDialogLumo");
    EXPECT_EQ(dialog.windowTitle(), "Larkspire Video Pro");
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    // The window system keeps the opacity in 8 bits.
    EXPECT_NEAR(dialog.windowOpacity(), 0.95, 1.0 / 255);
    ASSERT_NE(dialog.layout(), nullptr);
    EXPECT_EQ(dialog.layout()->objectName(), "verticalLayout_3");
    EXPECT_EQ(dialog.layout()->sizeConstraint(), QLayout::SetFixedSize);
    for (const char* name : {"verticalLayout", "gridLayout"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(dialog.findChild<QLayout*>(name), nullptr);
    }

    struct LabelCase { const char* name; QString text; };
    // The looked-up welcome text contains APPNAME while the label must show the program's name, so
    // this also proves the replacement took place.
    const LabelCase labels[] = {
        {"m_topLabel",
         "<html><head/><body><p><span style=\" font-size:12pt;\">Welcome to </span><span style=\" font-size:12pt; "
         "font-weight:600;\">Larkspire Video Pro</span><span style=\" font-size:12pt;\">.</span></p><p>Please select "
         "the initial layout of the program.<br/>You can always change this again later by clicking on <span "
         "style=\" font-weight:600;\">Help / Select Window Layout</span>.</p></body></html>"},
        {"label_2",
         QString::fromUtf8("<html><head/><body><p><span style=\" font-weight:600;\">Log Layout<br/></span>\u2022 "
                           "Logarithmic Frequency Scale<br/>\u2022 Spectrogram and Spectrum have same "
                           "orientation<br/>\u2022 Show musical staff, piano, and fundamental pitch "
                           "line</p></body></html>")},
        {"label_3",
         QString::fromUtf8("<html><head/><body><p><span style=\" font-weight:600;\">Lin Layout<br/></span>\u2022 "
                           "Linear Frequency Scale<br/>\u2022 Spectrogram and Spectrum have different "
                           "orientations<br/>\u2022 Hide staff, piano, and fundamental pitch</p></body></html>")},
    };
    for (const LabelCase& c : labels) {
        SCOPED_TRACE(c.name);
        auto* label = dialog.findChild<QLabel*>(c.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), c.text);
    }

    struct ButtonCase { const char* name; bool checked; int row; int column; };
    // The pictures sit in row 0, columns 0 and 2, and each description is expected below its
    // picture in row 1. The log picture is the one checked at the start.
    const ButtonCase buttons[] = {{"m_modernLayoutButton", true, 0, 0}, {"m_classicLayoutButton", false, 0, 2}};
    auto* grid = dialog.findChild<QGridLayout*>("gridLayout");
    ASSERT_NE(grid, nullptr);
    for (const ButtonCase& c : buttons) {
        SCOPED_TRACE(c.name);
        auto* button = dialog.findChild<QPushButton*>(c.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), "...");
        EXPECT_TRUE(button->isCheckable());
        EXPECT_TRUE(button->autoExclusive());
        EXPECT_EQ(button->isChecked(), c.checked);
        EXPECT_EQ(button->iconSize(), QSize(427, 240));
        EXPECT_EQ(button->styleSheet(), "padding: 20px;");
        EXPECT_FALSE(button->icon().isNull()) << "the layout picture is compiled in";
        const QWidget* atCell = grid->itemAtPosition(c.row, c.column)->widget();
        EXPECT_EQ(atCell, button);
    }
    EXPECT_EQ(grid->itemAtPosition(1, 0)->widget()->objectName(), "label_2");
    EXPECT_EQ(grid->itemAtPosition(1, 2)->widget()->objectName(), "label_3");
    // The @2x pictures hold twice the icon size in each direction: 2 x 427 = 854 and 2 x 240 =
    // 480. A picture missing from the resources would load as a null image of size 0 x 0 and fail
    // here.
    for (const char* picture : {":/res/modern_layout@2x.png", ":/res/classic_layout@2x.png"}) {
        SCOPED_TRACE(picture);
        const QImage image(picture);
        EXPECT_EQ(image.size(), QSize(854, 480));
    }

    auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->standardButtons(), QDialogButtonBox::Ok);
    EXPECT_TRUE(box->centerButtons());

    showAndWait(dialog);
    saveWelcomeShot(dialog, "form");
    // Fixed size: the dialog keeps its size hint.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    // One picture is already checked when the dialog appears, yet building and showing it must not
    // apply any profile.
    EXPECT_TRUE(applied.empty());
}

TEST_F(WelcomeDialogTest, ClicksApplyTheirProfilesAtOnceAndTheLastWins)
{
    enum Press { Modern, Classic, Ok };
    struct Case
    {
        const char* name;
        std::vector<Press> presses;
        const char* startFrom;  // the profile applied before the dialog shows
        std::vector<QString> applied;
        LayoutState result;
    };
    // Every case but "OK alone" starts from the layout it must not end in, so a click without
    // effect cannot pass. "OK alone" starts from lin while the log picture is checked, which shows
    // that OK does not apply the checked picture.
    const Case cases[] = {
        // The log picture starts checked; its click still applies.
        {"log picture", {Modern}, "Larkspire Lin Layout", {logName}, logLayout},
        {"lin picture", {Classic}, "Larkspire Log Layout", {linName}, linLayout},
        {"log then lin", {Modern, Classic}, "Larkspire Log Layout", {logName, linName}, linLayout},
        {"lin then log", {Classic, Modern}, "Larkspire Lin Layout", {linName, logName}, logLayout},
        {"OK alone", {Ok}, "Larkspire Lin Layout", {}, linLayout},
        {"lin, then OK", {Classic, Ok}, "Larkspire Log Layout", {linName}, linLayout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        applyDirectly(c.startFrom);
        // The list belongs to the fixture and would otherwise carry names over from the previous
        // case.
        applied.clear();
        WelcomeDialogLumo dialog(nullptr, recordingApplier());
        showAndWait(dialog);
        auto* modern = dialog.findChild<QPushButton*>("m_modernLayoutButton");
        auto* classic = dialog.findChild<QPushButton*>("m_classicLayoutButton");
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        for (Press press : c.presses) {
            QPushButton* target = press == Modern ? modern : press == Classic ? classic : ok;
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
            // Auto-exclusive: the clicked picture is the checked one.
            if (press != Ok) {
                EXPECT_TRUE(target->isChecked());
            }
        }
        EXPECT_EQ(applied, c.applied);
        expectState(c.result);
        // OK closes the dialog, so it can only be the last press of a case. back() also needs at
        // least one press in each.
        const bool pressedOk = c.presses.back() == Ok;
        EXPECT_EQ(dialog.isVisible(), !pressedOk);
        // An open dialog has the result 0, which equals QDialog::Rejected, so only the visibility
        // check above tells it from a cancelled one.
        EXPECT_EQ(dialog.result(), pressedOk ? QDialog::Accepted : QDialog::Rejected);
        // Only the two cases that click both pictures are saved; "log then lin" becomes
        // log_then_lin in the file name.
        if (c.presses.size() == 2 && !pressedOk) {
            saveWelcomeShot(dialog, QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        }
    }
}

TEST_F(WelcomeDialogTest, WithBothProfilesGoneThePicturesDoNothing)
{
    SettingsSchemaManager& store = getSettingsSchemaManager();
    // A full copy of the store, put back at the end because the test removes entries from it.
    const SettingsSchemaManager kept = store;
    applyDirectly(logName);
    // The current profile is let go before the erasing below, so that neither the pointer nor the
    // name refers to a removed entry.
    store.currentSchema = nullptr;
    store.currentName.clear();
    // A profile of another case is no match.
    store.schemas[QStringLiteral("larkspire lin layout")] = store.schemas.at(linName);
    store.schemas.erase(logName);
    store.schemas.erase(linName);
    applied.clear();
    int calls = 0;
    {
        // This callback only counts, so any call at all is noticed even if the profile passed
        // would change nothing.
        WelcomeDialogLumo dialog(nullptr, [&](SettingsSchema&) { ++calls; });
        showAndWait(dialog);
        // The log picture starts checked, so each of these clicks is meant for the picture that is
        // not checked at that moment.
        for (const char* name : {"m_classicLayoutButton", "m_modernLayoutButton", "m_classicLayoutButton"})
            QTest::mouseClick(dialog.findChild<QPushButton*>(name), Qt::LeftButton);
        EXPECT_EQ(calls, 0);
        // The log layout applied at the top must still be in force, lin clicks or not.
        expectState(logLayout);
        saveWelcomeShot(dialog, "no_profiles");
    }
    store = kept;
}

TEST_F(WelcomeDialogTest, WithoutAnApplicationObjectThePicturesDoNothing)
{
    // Starting from log makes an applied lin profile visible, since the two layouts differ in
    // every compared setting.
    applyDirectly(logName);
    // No callback is passed, so the dialog is left with its default way of applying a profile.
    WelcomeDialogLumo dialog(nullptr);
    showAndWait(dialog);
    QTest::mouseClick(dialog.findChild<QPushButton*>("m_classicLayoutButton"), Qt::LeftButton);
    expectState(logLayout);
}

TEST_F(WelcomeDialogTest, ShowWelcomeDialogRunsItModalOverTheMainWindow)
{
    QWidget mainWindow;
    mainWindow.resize(400, 300);
    showAndWait(mainWindow);
    bool seen = false;
    // Must be set up before the dialog runs, because showWelcomeDialog does not return until the
    // dialog closes. The timer fires in the dialog's own event loop, where it is the active modal
    // widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<WelcomeDialogLumo*>(QApplication::activeModalWidget());
        // A failure here leaves only the lambda. seen then stays false, and the check after the
        // run reports it.
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->parentWidget(), &mainWindow);
        EXPECT_TRUE(dialog->isModal());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    // If the click on OK does not end the dialog, this closes whatever is modal after 10 seconds,
    // so the test cannot wait forever.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    guard.start(10000);
    showWelcomeDialog(&mainWindow);
    EXPECT_TRUE(seen);
    // The main window outlives the call, so a dialog merely hidden would still be found among its
    // children.
    EXPECT_EQ(mainWindow.findChildren<WelcomeDialogLumo*>().size(), 0) << "the dialog ends with its run";
}
