#include "MarkerDock/MarkerEditorPanel.h"
#include "Audio/Command.h"
#include "Shell/StringTableQt.h"
#include "Support/EngineTestSupport.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using WidgetTestSupport::waitFor;

namespace {

constexpr int32_t frames = 44100 * 3;
constexpr uint32_t packedBlue = 0xFF0000u; // packed with red in the low byte

// A real engine whose active session holds the whole-file marker and two
// range markers, "first" (0.5 s to 1 s) and "second" (2 s, a point); the
// panel in a shown window beside another field that can take the focus.
class MarkerEditorPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
        session = EngineTestSupport::openActiveSession(*engine->getImplementation(), dir, frames);
        ASSERT_NE(session, nullptr);
        FileMarkerData& list = markers();
        const double spf = session->getSecondsPerFrame();
        firstId = list.addMarker(0.5, 1.0, spf, QStringLiteral("first"), int32_t(packedBlue), session->getDatabaseFileId());
        secondId = list.addMarker(2.0, 2.0, spf, QStringLiteral("second"), -1, session->getDatabaseFileId());
        ASSERT_FALSE(list.markers.empty());
        ASSERT_TRUE(list.markers.front().isWholeFileMarker());
        wholeFileId = list.markers.front().markerId;

        auto* layout = new QVBoxLayout(&window);
        panel = new EditMarkerDialog(engine->getFileMarkerData(), &window);
        other = new QLineEdit(&window);
        layout->addWidget(panel);
        layout->addWidget(other);
        window.resize(320, 220);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    FileMarkerData& markers() { return session->getFileMarkerData(); }
    const FileMarker& marker(int64_t id) { return *markers().findMarkerById(id); }
    int changes() { return session->getCommandHistory()->getCount(); }
    QTextEdit& text() { return *panel->getTextField(); }

    void focusText()
    {
        text().setFocus();
        ASSERT_TRUE(waitFor([this] { return text().hasFocus(); }));
    }
    void leaveText()
    {
        other->setFocus();
        ASSERT_TRUE(waitFor([this] { return other->hasFocus(); }));
    }
    void shoot(const QString& name)
    {
        QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
        QCoreApplication::processEvents();
        window.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/MarkerEditorPanel-") + name + QStringLiteral(".png"));
    }

    StringTableQt strings; // the whole-file marker's default text
    QTemporaryDir dir;
    std::unique_ptr<AppEngine> engine;
    FileSession* session = nullptr;
    int64_t firstId = 0, secondId = 0, wholeFileId = 0;
    QWidget window;
    EditMarkerDialog* panel = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

// Without a marker, and for an id the active session does not hold, the
// panel shows its instruction, disabled, without the swatch.
TEST_F(MarkerEditorPanelTest, ShowsTheInstructionWithoutAMarker)
{
    const auto expectEmpty = [this] {
        EXPECT_EQ(text().toPlainText(), QStringLiteral("Click on a file marker to edit its text here."));
        EXPECT_FALSE(text().isEnabled());
        EXPECT_FALSE(panel->getColorButton()->isVisible());
        EXPECT_EQ(panel->getCurrentMarkerId(), 0);
    };
    expectEmpty();
    shoot(QStringLiteral("empty"));
    panel->setMarker(firstId, nullptr, true, false);
    EXPECT_EQ(panel->getCurrentMarkerId(), firstId);
    panel->setMarker(123456, nullptr, true, false);
    expectEmpty();
}

// A marker of the active session is shown editable with its precise time,
// colour and kind.
TEST_F(MarkerEditorPanelTest, ShowsAnEditableMarker)
{
    panel->setMarker(firstId, nullptr, true, true);
    EXPECT_EQ(panel->getCurrentMarkerId(), firstId);
    EXPECT_EQ(text().toPlainText(), QStringLiteral("first"));
    EXPECT_TRUE(text().isEnabled());
    EXPECT_TRUE(text().hasFocus());
    EXPECT_TRUE(panel->getColorButton()->isVisible());
    EXPECT_EQ(panel->getColorButton()->getColor(), int(packedBlue));
    EXPECT_EQ(panel->getColorButton()->getKind(), 0);
    const FileMarker& first = marker(firstId);
    EXPECT_EQ(panel->getTimeLabel()->text(),
              first.formatTimeRange(session->getSecondsPerFrame(), session->getTimeFormatter(), true));
    EXPECT_TRUE(panel->getTimeLabel()->text().contains(QLatin1String(".50")));
    shoot(QStringLiteral("editable"));

    panel->setMarker(secondId, nullptr, true, false);
    EXPECT_EQ(panel->getColorButton()->getKind(), 5) << "a point";
}

// Typing and then showing another marker stores the text on the first
// one, as one change, before the second is shown; storing again finds
// nothing new.
TEST_F(MarkerEditorPanelTest, ShowingAnotherMarkerStoresThePendingText)
{
    panel->setMarker(firstId, nullptr, true, true);
    QTest::keyClicks(&text(), QStringLiteral(" take"));
    panel->setMarker(secondId, nullptr, true, false);
    EXPECT_EQ(marker(firstId).description, QStringLiteral("first take"));
    EXPECT_EQ(marker(firstId).title, QStringLiteral("first take"));
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(text().toPlainText(), QStringLiteral("second"));
    EXPECT_EQ(panel->getCurrentMarkerId(), secondId);

    // Leaving the field after a commit, then committing again before the
    // next marker: still the one change.
    panel->setMarker(firstId, nullptr, true, true);
    QTest::keyClicks(&text(), QStringLiteral("!"));
    leaveText();
    EXPECT_EQ(changes(), 2);
    panel->setMarker(secondId, nullptr, true, false);
    EXPECT_EQ(changes(), 2);
    EXPECT_TRUE(session->getCommandHistory()->undo());
    EXPECT_EQ(marker(firstId).description, QStringLiteral("first take"));
}

// Leaving the field records a change only when the text or the colour
// differs from what was shown; Escape ends editing and stores the text.
TEST_F(MarkerEditorPanelTest, StoresOnlyRealChangesWhenTheFieldIsLeft)
{
    const struct {
        const char* name;
        const char* typed;
        int color, kind;   // chosen on the swatch; kind -1 for none
        bool escape;       // leave by Escape, else by focusing the other field
        int changes;
        const char* description;
        uint32_t colorWord;
    } cases[] = {
        {"nothing changed", "", 0, -1, false, 0, "first", packedBlue},
        {"colour only", "", -3, 3, false, 1, "first", FileMarker::fixedColorCode3},
        {"custom colour", "", 0x00FF00, 0, false, 1, "first", 0x00FF00u},
        {"text", "!", 0, -1, false, 1, "first!", packedBlue},
        {"text by Escape", "?", 0, -1, true, 1, "first?", packedBlue},
        {"Escape without change", "", 0, -1, true, 0, "first", packedBlue},
    };
    const FileMarkerInfo original = [this] {
        FileMarkerInfo info;
        marker(firstId).getInfo(info);
        return info;
    }();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        markers().findMarkerById(firstId)->setInfo(original);
        session->getCommandHistory()->clear();
        panel->setMarker(firstId, nullptr, false, false);
        focusText();
        QTest::keyClicks(&text(), QString::fromLatin1(c.typed));
        if (c.kind >= 0) {
            panel->getColorButton()->setColor(c.color, c.kind);
            panel->onColorChosen();
        }
        if (c.escape) {
            QTest::keyClick(&text(), Qt::Key_Escape);
            EXPECT_FALSE(text().hasFocus());
        } else {
            leaveText();
        }
        EXPECT_EQ(changes(), c.changes);
        EXPECT_EQ(marker(firstId).description, QString::fromLatin1(c.description));
        EXPECT_EQ(marker(firstId).color, c.colorWord);
    }
}

// A thumb marker's text can change without its colour word turning into
// an ordinary colour.
TEST_F(MarkerEditorPanelTest, TextEditKeepsASpecialColourWord)
{
    markers().findMarkerById(firstId)->color = FileMarker::fixedColorCode4;
    panel->setMarker(firstId, nullptr, false, true);
    EXPECT_EQ(panel->getColorButton()->getColor(), -4);
    EXPECT_EQ(panel->getColorButton()->getKind(), 4);
    QTest::keyClicks(&text(), QStringLiteral(" down"));
    leaveText();
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(marker(firstId).description, QStringLiteral("first down"));
    EXPECT_EQ(marker(firstId).color, FileMarker::fixedColorCode4);
}

// A marker of a file that is not active is shown read-only with the
// double-click hint; neither its text nor a colour choice is stored.
TEST_F(MarkerEditorPanelTest, ShowsAMarkerOfAnotherFileReadOnly)
{
    const FileMarker elsewhere(777, 4242, FrameRange{44100, 88200}, QStringLiteral("elsewhere"), 0x0000FF, 0, false);
    panel->setMarker(0, &elsewhere, true, false);
    EXPECT_EQ(panel->getCurrentMarkerId(), 0);
    EXPECT_EQ(text().toPlainText(),
              QStringLiteral("elsewhere\n\nTo edit this marker, double-click on it to activate its file."));
    EXPECT_FALSE(text().isEnabled());
    EXPECT_TRUE(panel->getColorButton()->isVisible());
    EXPECT_EQ(panel->getTimeLabel()->text(), engine->getFileMarkerData().formatMarkerTimeRange(elsewhere, true));
    shoot(QStringLiteral("readOnly"));

    panel->getColorButton()->setColor(-3, 3);
    panel->onColorChosen();
    EXPECT_EQ(changes(), 0);
    EXPECT_EQ(panel->getColorButton()->getKind(), 3) << "the swatch alone changes";
}

// The default text of the whole-file marker is shown selected, ready to be
// typed over; any other text has the cursor at its end and nothing
// selected. The whole-file marker's colour cannot be changed.
TEST_F(MarkerEditorPanelTest, SelectsOnlyTheDefaultWholeFileText)
{
    ASSERT_TRUE(marker(wholeFileId).isDefaultWholeFileMarker());
    const QString defaultText = marker(wholeFileId).description;
    ASSERT_FALSE(defaultText.isEmpty());
    const struct {
        const char* name;
        int64_t* id;
        const char* description; // replaces the marker's, unless null
        bool selected;
    } cases[] = {
        {"whole-file default", &wholeFileId, nullptr, true},
        {"whole-file own text", &wholeFileId, "my recording", false},
        {"range marker", &firstId, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileMarker& shown = *markers().findMarkerById(*c.id);
        shown.setDescription(c.description ? QString::fromLatin1(c.description)
                                           : (*c.id == wholeFileId ? defaultText : shown.description));
        panel->setMarker(*c.id, nullptr, false, false);
        const QTextCursor cursor = text().textCursor();
        EXPECT_EQ(cursor.position(), text().toPlainText().size());
        EXPECT_EQ(cursor.hasSelection(), c.selected);
        if (c.selected) {
            EXPECT_EQ(cursor.selectedText(), text().toPlainText());
        }
        EXPECT_EQ(panel->getColorButton()->isEnabled(), *c.id != wholeFileId);
    }
    // Typing replaces the selected default text.
    markers().findMarkerById(wholeFileId)->setDescription(defaultText);
    panel->setMarker(wholeFileId, nullptr, false, true);
    QTest::keyClicks(&text(), QStringLiteral("Vowels"));
    leaveText();
    EXPECT_EQ(marker(wholeFileId).description, QStringLiteral("Vowels"));
    EXPECT_TRUE(marker(wholeFileId).isWholeFileMarker());
}

// Through the swatch itself: a click opens its menu, each entry reaches
// the panel, and only a real change becomes one undoable marker change (a
// cancelled colour dialog tells the panel too, and stores nothing).
TEST_F(MarkerEditorPanelTest, SwatchMenuChoicesReachTheMarker)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const struct {
        const char* name;
        const char* entry;
        QColor dialog; // the colour dialog's answer for "Custom Color"; invalid cancels
        int changes;
        uint32_t colorWord;
    } cases[] = {
        {"custom colour cancelled", "Custom Color", QColor(), 0, packedBlue},
        {"thumb up", "Thumb Up", QColor(), 1, FileMarker::fixedColorCode3},
        {"custom colour", "Custom Color", QColor(0, 255, 0), 1, 0x00FF00u},
    };
    const FileMarkerInfo original = [this] {
        FileMarkerInfo info;
        marker(firstId).getInfo(info);
        return info;
    }();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        markers().findMarkerById(firstId)->setInfo(original);
        session->getCommandHistory()->clear();
        panel->setMarker(firstId, nullptr, false, false);
        ModalDialogs::Answerer answers;
        answers.menu(QString::fromLatin1(c.entry));
        if (QString::fromLatin1(c.entry) == QLatin1String("Custom Color"))
            answers.color(c.dialog);
        QTest::mouseClick(panel->getColorButton(), Qt::LeftButton);
        EXPECT_EQ(answers.unexpected, 0) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(changes(), c.changes);
        EXPECT_EQ(marker(firstId).color, c.colorWord);
    }
}
