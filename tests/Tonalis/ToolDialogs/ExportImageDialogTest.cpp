/*
 * Drives an ExportImageDialog on an engine, session and temporary folder made for each test, and
 * checks what its controls show, what it warns about and what it leaves in the engine's image
 * export options. The dialog takes its starting state from those options, so the tests set
 * templateData, exportPath or captureCursor first and call makeDialog afterwards. Modal boxes and
 * nested dialogs block the click that opens them, so their answers are queued in an Answerer
 * beforehand and the recorded boxes are inspected once the click returns. The tests read
 * options().isComplete() as the sign that an export was stored. OutlineView and UrlRecorder catch
 * what would otherwise go to the main view and the browser.
 */
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Options/ImageExportOptions.h"
#include "Platform/ResourcePath.h"
#include "Sessions/FileSession.h"
#include "Settings/HotkeyTable.h"
#include "Support/EngineTestSupport.h"
#include "Support/TestScreenshots.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "ToolDialogs/ExportHotkeyDialog.h"
#include "ToolDialogs/ExportImageDialog.h"
#include "ToolDialogs/WindowPartNames.h"
#include "ToolDialogs/WindowSizeDialog.h"
#include "Ui/MainView.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <algorithm>
#include <functional>

namespace {

// Records the outlines the dialog asks for; the chosen parts are a fixed
// 300 x 200 rectangle while any part is chosen.
class OutlineView : public MainView
{
public:
    int32_t getScalePartsExtent(bool) const override { return 0; }
    // The parts are a bit mask, and only whether it is 0 matters here. A null out is tolerated,
    // and the second rectangle is left unwritten.
    void getViewPartsRect(int32_t parts, QRect* out, QRect*) const override
    {
        if (out)
            *out = parts != 0 ? QRect(10, 20, 300, 200) : QRect(0, 0, 0, 0);
    }
    // Kept in call order, so outlines.back() is the latest request.
    void drawBoundingRect(const QRect& rect) override { outlines.push_back(rect); }
    void hideBoundingRect() override { ++hides; }
    std::vector<QRect> outlines;
    int hides = 0;
};

// Stands in for the system's browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public slots:
    // setUrlHandler finds this slot by the string "open" through the meta-object. Renaming it
    // still compiles but breaks the help test, and the class needs Q_OBJECT and the .moc include
    // at the end of the file.
    void open(const QUrl& url) { opened.push_back(url); }

public:
    std::vector<QUrl> opened;
};

// Window geometry may be applied some time after it is set, so the condition is polled for up to
// five seconds while events are processed. False means it never became true in that time.
bool exportDialogSettles(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 5000);
}

// Members are destroyed in reverse order: view and parent go before the engine, and the temporary
// folder goes last. The dialogs are children of parent but are held by unique_ptr inside the
// tests, so they are deleted before it.
class ExportImageDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
        // 4410 frames are a tenth of a second of sound, enough for a session that has a file. The
        // fixture keeps only a plain pointer and never deletes the session.
        session = EngineTestSupport::openActiveSession(*engine->getImplementation(), dir, 4410);
        ASSERT_NE(session, nullptr);
        // The hotkey table is shared by the whole process. It is copied before being emptied, so
        // that TearDown can put it back and each test starts without a hotkey.
        savedTable = HotkeyTable::getInstance();
        HotkeyTable::getInstance().clear();
        // The folder is only named, not created.
        options().exportPath = dir.filePath(QStringLiteral("pictures"));
        options().templateData.baseName = QStringLiteral("shot.png");
        // With this choice on, the name field would be filled from the recording instead of from
        // baseName.
        options().templateData.useRecordingFilename = false;
        parent.setGeometry(50, 40, 640, 480);
        parent.show();
    }

    // Also undoes the F12 key that the hotkey test sets.
    void TearDown() override { HotkeyTable::getInstance() = savedTable; }

    Options::ImageExportOptions& options() { return engine->getImageExportOptions(); }

    // OnInitDialog is called by hand because the tests never run exec() on this dialog. The view
    // and session are set before it, and the area test finds outlines already recorded when this
    // returns.
    std::unique_ptr<ExportImageDialog> makeDialog()
    {
        auto dialog = std::make_unique<ExportImageDialog>(&parent);
        dialog->setView(&view, session);
        dialog->OnInitDialog();
        return dialog;
    }

    // Looks a control up by its Qt object name, so renaming an object in the dialog breaks the
    // tests. A missing control, or one of another type, is reported with the name asked for.
    template <typename T> static T* part(ExportImageDialog& dialog, const char* name)
    {
        T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static QLineEdit* nameField(ExportImageDialog& d) { return part<QLineEdit>(d, "m_imageNameCtrl"); }
    static QLineEdit* folderField(ExportImageDialog& d) { return part<QLineEdit>(d, "m_outputFolderControl"); }
    static QListWidget* areas(ExportImageDialog& d) { return part<QListWidget>(d, "m_exportAreasControl"); }

    // Declared before the engine so that the folder outlives everything that uses it.
    QTemporaryDir dir;
    std::unique_ptr<AppEngine> engine;
    FileSession* session = nullptr;
    HotkeyTable::HotkeyTableInstance savedTable;
    QWidget parent;
    OutlineView view;
};

// Checks the row order, each row's text and the mask kept under Qt::UserRole, then that the stored
// mask comes back as ticks.
TEST_F(ExportImageDialogTest, AreaListOffersTheNinePartsByNameWithTheirBits)
{
    // Mode 1 opens the dialog on the selected views; mode 0 means the entire window.
    options().templateData.sourceMode = 1;
    // Two bits, belonging to row 4 (part 7) and row 2 (part 17), so exactly those two rows must be
    // ticked.
    options().templateData.sourceWindows = 0x80 | 0x4000000;
    auto dialog = makeDialog();
    QListWidget* list = areas(*dialog);
    ASSERT_EQ(list->count(), 9);
    // Row by row, parts[row] goes with masks[row]. The mask cannot be computed from the part
    // number: part 7 has 0x80, which is 1 << 7, but part 13 has 0x1000000, which is 1 << 24. That
    // is why both tables are spelled out.
    const int parts[] = {13, 14, 17, 3, 7, 0, 1, 15, 16};
    const int masks[] = {0x1000000, 0x2000000, 0x4000000, 0x8, 0x80, 0x1, 0x2, 0x4000, 0x10000};
    for (int row = 0; row < 9; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(list->item(row)->text(), getWindowPartName(parts[row]));
        EXPECT_EQ(list->item(row)->data(Qt::UserRole).toInt(), masks[row]);
        const bool chosen = masks[row] == 0x80 || masks[row] == 0x4000000;
        EXPECT_EQ(list->item(row)->checkState(), chosen ? Qt::Checked : Qt::Unchecked);
    }
    EXPECT_TRUE(part<QRadioButton>(*dialog, "m_exportSelectedViewsControl")->isChecked());
    // The chosen parts are outlined and their size shown.
    ASSERT_FALSE(view.outlines.empty());
    // The last outline is compared because the dialog may ask for more than one while it is being
    // set up.
    EXPECT_EQ(view.outlines.back(), QRect(10, 20, 300, 200));
    EXPECT_EQ(part<QLineEdit>(*dialog, "m_originalSizeControl")->text(), QStringLiteral("300x200"));
    // Destroying the dialog must take the outline away, so hides is read only after the reset.
    dialog.reset();
    EXPECT_GE(view.hides, 1);
}

// Types a name, presses the export button and follows the name into the stored data. A refused
// name must leave the options incomplete.
TEST_F(ExportImageDialogTest, ExportNowChecksTheNameAndStoresOneOutput)
{
    struct Case
    {
        const char* typed;
        bool accepted;
        // Empty for refused names, where it is not compared.
        const char* stored; // the base name and output name stored
    };
    // The extension check minds case, so ".PNG" is refused although ".png" is accepted. A name
    // with nothing after its last dot counts as having no extension and gets ".png" appended to
    // the whole text, turning "picture." into "picture..png". Folders in the typed text are
    // dropped, leaving only the last component.
    const Case cases[] = {
        {"picture", true, "picture.png"},
        {"picture.jpg", true, "picture.jpg"},
        {"picture.", true, "picture..png"},
        {"picture.PNG", false, ""},
        {"picture.bmp", false, ""},
        {"../../elsewhere/picture.png", true, "picture.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // All cases share the engine's options. Without this, "picture.PNG" would find the data
        // stored by "picture." and isComplete() would already be true.
        options().currentData = Options::ImageData();
        auto dialog = makeDialog();
        nameField(*dialog)->setText(QString::fromUtf8(c.typed));
        // An answer is queued only for refused names; an accepted one must finish without showing
        // a box.
        ModalDialogs::Answerer answers;
        if (!c.accepted)
            answers.box(QMessageBox::Ok);
        dialog->OnBnClickedOk();
        // A new QDialog already has the result Rejected, which is 0, so for a refused name this
        // means that the dialog has not been accepted.
        EXPECT_EQ(dialog->result(), c.accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        if (!c.accepted) {
            ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
            EXPECT_EQ(answers.shown[0].title, QStringLiteral("Error"));
            EXPECT_EQ(answers.shown[0].text, QStringLiteral("Please choose '.png' or '.jpg' as image file extension."));
            EXPECT_FALSE(options().isComplete());
            continue;
        }
        EXPECT_TRUE(answers.shown.empty());
        // Tells this button from the hotkey export, which also ends with Accepted but leaves this
        // false.
        EXPECT_TRUE(dialog->isExportRequested());
        ASSERT_TRUE(options().isComplete());
        EXPECT_EQ(options().exportPath, dir.filePath(QStringLiteral("pictures")));
        EXPECT_EQ(options().currentData.baseName, QString::fromUtf8(c.stored));
        // One export makes one output, which carries the same name as the data it belongs to.
        ASSERT_EQ(options().currentData.outputInstances.size(), 1u);
        EXPECT_EQ(options().currentData.outputInstances[0].name, QString::fromUtf8(c.stored));
        // The same value is expected for .png and .jpg names.
        EXPECT_EQ(options().currentData.outputInstances[0].compressionLevel, 70);
        // The accepted name is written back to the template as well, without the folders that were
        // typed.
        EXPECT_EQ(options().templateData.baseName, options().currentData.baseName);
        EXPECT_EQ(options().currentData.loadedAudioFile, session->getFilePath());
    }
}

// Each case leaves out one thing the export needs and expects the matching warning, an unfinished
// dialog and incomplete options.
TEST_F(ExportImageDialogTest, MissingFolderOrAreaIsRefusedAndNothingStored)
{
    struct Case
    {
        const char* label;
        const char* folder;
        bool selectedViewsWithoutParts;
        const char* warning;
    };
    // The second case gives a folder so that the warning about the folder cannot come first and
    // hide the one about the area.
    const Case cases[] = {
        {"no folder", "", false, "Please specify a folder for exporting images."},
        {"no parts", "/tmp/x", true, "Please select a window area to be exported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto dialog = makeDialog();
        // Replaces the path that the fixture stored, so the empty text really means no folder.
        folderField(*dialog)->setText(QString::fromUtf8(c.folder));
        // The dialog opens on the entire window, as the next test asserts. After this call the
        // export must find selected views with an empty mask.
        if (c.selectedViewsWithoutParts)
            dialog->OnBnClickedSelectNone();
        ModalDialogs::Answerer answers;
        answers.box(QMessageBox::Ok);
        dialog->OnBnClickedOk();
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[0].text, QString::fromUtf8(c.warning));
        EXPECT_NE(dialog->result(), int(QDialog::Accepted));
        EXPECT_FALSE(options().isComplete());
    }
}

// Clicking a row has to move the choice from the entire window to the selected views, without the
// radio button being touched.
TEST_F(ExportImageDialogTest, ClickingARowChoosesSelectedViews)
{
    auto dialog = makeDialog();
    // The list needs its layout before its row positions mean anything, so the dialog is shown and
    // waited for.
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto* entire = part<QRadioButton>(*dialog, "m_exportEntireWindowControl");
    // Asserted first, so that the change seen below can only come from the click.
    ASSERT_TRUE(entire->isChecked());
    QListWidget* list = areas(*dialog);
    // visualItemRect answers in viewport coordinates, which is why the click goes to the viewport
    // and not to the list. Moving 40 pixels right of the centre keeps away from the check box at
    // the row's start.
    const QRect row = list->visualItemRect(list->item(4));
    // A click on the text, not on the check box.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center() + QPoint(40, 0));
    EXPECT_TRUE(part<QRadioButton>(*dialog, "m_exportSelectedViewsControl")->isChecked());
    EXPECT_FALSE(entire->isChecked());
    saveTestScreenshot(*dialog, QStringLiteral("ExportImageDialog"));
}

// The two check boxes and their fields affect each other: typing in a field clears its box, and
// ticking the box fills the field from the recording again.
TEST_F(ExportImageDialogTest, TypingClearsTheRecordingChoicesAndTickingRefills)
{
    options().templateData.useRecordingFolder = true;
    options().templateData.useRecordingFilename = true;
    auto dialog = makeDialog();
    auto* useFolder = part<QCheckBox>(*dialog, "m_useRecordingFolderControl");
    auto* useName = part<QCheckBox>(*dialog, "m_useFilenameControl");
    ASSERT_TRUE(useFolder->isChecked());
    ASSERT_TRUE(useName->isChecked());
    // The session's sound file lies directly in the temporary folder, so that is the recording's
    // folder.
    const QString recordingFolder = QDir(dir.path()).absolutePath();
    EXPECT_EQ(folderField(*dialog)->text(), recordingFolder);
    // Only the start is compared, because the sound file's suffix may be kept or replaced:
    // "in.wav.png" and "in.png" both pass.
    EXPECT_TRUE(nameField(*dialog)->text().startsWith(QStringLiteral("in."))) << nameField(*dialog)->text().toStdString();

    // Real key presses are sent because QLineEdit emits textEdited for typed input but not for
    // setText.
    QTest::keyClick(folderField(*dialog), Qt::Key_X);
    EXPECT_FALSE(useFolder->isChecked());
    QTest::keyClick(nameField(*dialog), Qt::Key_X);
    EXPECT_FALSE(useName->isChecked());

    // The typed X must be gone afterwards, since the field is filled anew and not merely
    // completed.
    useFolder->click();
    EXPECT_TRUE(useFolder->isChecked());
    EXPECT_EQ(folderField(*dialog)->text(), recordingFolder);
    useName->click();
    EXPECT_TRUE(useName->isChecked());
    EXPECT_TRUE(nameField(*dialog)->text().startsWith(QStringLiteral("in.")));
}

// Escape and the window's close are told apart, although QDialog by itself treats both as a
// rejection. Only the close keeps what was typed.
TEST_F(ExportImageDialogTest, CloseButtonStoresUncheckedAndEscapeStoresNothing)
{
    {
        // Escape comes first because the close below completes the options that both dialogs
        // share, and isComplete() could then no longer show that Escape stored nothing.
        auto dialog = makeDialog();
        dialog->show();
        nameField(*dialog)->setText(QStringLiteral("closed.png"));
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_FALSE(options().isComplete());
    }
    auto dialog = makeDialog();
    dialog->show();
    nameField(*dialog)->setText(QStringLiteral("closed.png"));
    // Sends a close event as the title bar's button does. No answer is queued, as no box is
    // expected.
    dialog->close();
    EXPECT_TRUE(options().isComplete());
    EXPECT_EQ(options().currentData.baseName, QStringLiteral("closed.png"));
}

// First without a key, where the export is refused, then with one, where the settings are stored
// and the dialog ends without exporting.
TEST_F(ExportImageDialogTest, HotkeyExportNeedsAKeyAndThenLeavesTheExportToIt)
{
    {
        // The fixture emptied the hotkey table, so no key is set at this point.
        auto dialog = makeDialog();
        ModalDialogs::Answerer answers;
        answers.box(QMessageBox::Ok);
        dialog->OnBnClickedExportwithhotkey();
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[0].title, QStringLiteral("No Hotkey set"));
        EXPECT_NE(dialog->result(), int(QDialog::Accepted));
        EXPECT_FALSE(options().isComplete());
    }
    // The key must be in the table before the dialogs below are used; its name appears as "(F12)"
    // in the confirmation's text.
    HotkeyTable::getInstance().setKey(HotkeyTable::screenshotCommand, 0, QKeySequence(Qt::Key_F12));
    // The confirmation shows the key and the stored cursor choice; its box
    // is stored however it is closed.
    struct Case
    {
        const char* name;
        bool storedCursor;
        bool toggle;
        bool byOk; // else Escape
    };
    const Case cases[] = {
        {"ticked, Ok", false, true, true},
        {"cleared, Ok", true, true, true},
        {"ticked, Escape", false, true, false},
        {"kept, Ok", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options().captureCursor = c.storedCursor;
        auto dialog = makeDialog();
        bool shownAsStored = false;
        // Copied out inside the callback, because the label exists only as long as the
        // confirmation does.
        QString message;
        ModalDialogs::Answerer answers;
        // Runs while the confirmation is open, that is, inside the call of
        // OnBnClickedExportwithhotkey below.
        answers.dialog<ExportHotkeyDialog>([&](ExportHotkeyDialog& shown) {
            // Already stored when the confirmation says so.
            EXPECT_TRUE(options().isComplete());
            // Read before the box is clicked, as the click would change the answer.
            shownAsStored = shown.getCaptureCursor() == c.storedCursor;
            message = shown.findChild<QLabel*>()->text();
            auto* box = shown.findChild<QCheckBox*>(QStringLiteral("m_captureCursorControl"));
            ASSERT_NE(box, nullptr);
            if (c.toggle)
                box->click();
            saveTestScreenshot(shown, QStringLiteral("ExportHotkeyDialog"));
            if (c.byOk)
                shown.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            else
                QTest::keyClick(&shown, Qt::Key_Escape);
        });
        dialog->OnBnClickedExportwithhotkey();
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[0].title, QStringLiteral("Export with Hotkey"));
        EXPECT_EQ(message, QStringLiteral("Your settings have been saved.\nYou can now press (F12) whenever you want "
                                          "to capture a new image."));
        EXPECT_TRUE(shownAsStored);
        // Accepted even when the confirmation was left with Escape: the settings were stored
        // before it opened.
        EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
        // No picture is to be taken now; that waits for the key.
        EXPECT_FALSE(dialog->isExportRequested());
        EXPECT_TRUE(options().isComplete());
        // A click flips the stored choice, so the two flags are compared as an exclusive or:
        // stored true and toggled gives false, stored true and left alone stays true.
        EXPECT_EQ(options().captureCursor, c.storedCursor != c.toggle);
    }
}

// "Set size...": the entire window's frame becomes the size asked for, or
// the window grows by what the chosen parts (300 x 200 here) lack; a
// cancelled size dialog or a size of 0 changes nothing.
TEST_F(ExportImageDialogTest, SetSizeGivesTheFrameOrTheChosenPartsThatSize)
{
    struct Case
    {
        const char* name;
        int sourceMode;
        QSize typed;
        bool accept;
        QRect frame; // of the parent afterwards
    };
    const QRect before(50, 40, 640, 480);
    // For the chosen parts, 800 x 600 is wanted and 300 x 200 is there, so 500 x 400 is missing
    // and the 640 x 480 window grows to 1140 x 880 with its corner kept. The entire window takes
    // the size itself and moves to the corner of the screen.
    const Case cases[] = {
        {"entire window", 0, {800, 600}, true, QRect(0, 0, 800, 600)},
        {"chosen parts", 1, {800, 600}, true, QRect(50, 40, 640 + 500, 480 + 400)},
        {"cancelled", 0, {800, 600}, false, before},
        {"no width", 0, {0, 600}, true, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have moved and resized the parent, so each one starts from the same
        // place and waits until it is reached.
        parent.setGeometry(before);
        // Frame and geometry are equal only where the platform puts no decoration around the
        // window, so the test relies on such a platform.
        ASSERT_TRUE(exportDialogSettles([&] { return parent.frameGeometry() == before; }));
        options().templateData.sourceMode = c.sourceMode;
        options().templateData.sourceWindows = 0x80;
        auto dialog = makeDialog();
        ModalDialogs::Answerer answers;
        // The size dialog opens inside the click on "Set size..." below; the callback fills in
        // both fields and ends it.
        answers.dialog<SetWindowSizeDialog>([&](SetWindowSizeDialog& shown) {
            shown.findChild<QLineEdit*>(QStringLiteral("m_width"))->setText(QString::number(c.typed.width()));
            shown.findChild<QLineEdit*>(QStringLiteral("m_height"))->setText(QString::number(c.typed.height()));
            saveTestScreenshot(shown, QStringLiteral("ExportImageDialog-set-size"));
            if (c.accept)
                shown.accept();
            else
                shown.reject();
        });
        part<QPushButton>(*dialog, "m_setSizeControl")->click();
        ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
        // For a dialog answered by a callback, the recorded text is its class name.
        EXPECT_EQ(answers.shown[0].text, QStringLiteral("SetWindowSizeDialog"));
        EXPECT_TRUE(exportDialogSettles([&] { return parent.frameGeometry() == c.frame; }))
            << parent.frameGeometry().x() << "," << parent.frameGeometry().y() << " "
            << parent.frameGeometry().width() << "x" << parent.frameGeometry().height();
        EXPECT_NE(dialog->result(), int(QDialog::Accepted)) << "the export dialog stays open";
    }
}

// Follows the Help button to the address it opens, without starting a browser.
TEST_F(ExportImageDialogTest, HelpOpensTheExportPageAndTheDialogStays)
{
    // The page is looked for first, since a build without its resources has nothing to open; the
    // test is then skipped instead of failing.
    const QString shipped = getResourcePathString(QStringLiteral("webhelp/en"));
    if (!QFileInfo::exists(shipped + QStringLiteral("/main_export_images.html")))
        GTEST_SKIP() << "the resources are not beside this build: " << shipped.toStdString();
    UrlRecorder urls;
    // Qt hands every "file" address to the recorder while this is set.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
    auto dialog = makeDialog();
    dialog->show();
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help)->click();
    // Removed before the assertions, because a failing ASSERT leaves the function at once and Qt
    // would be left with a handler whose object is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(urls.opened.size(), 1u);
    // canonicalFilePath resolves links and is empty for a missing file, so this comparison depends
    // on the page having been found above.
    EXPECT_EQ(urls.opened[0],
              QUrl::fromLocalFile(QFileInfo(shipped + QStringLiteral("/main_export_images.html")).canonicalFilePath()));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(options().isComplete()) << "help stores nothing";
}

// The fields fit the longer of their texts, but never push the dialog past
// the screen; the dialog's height is fixed and it opens centred across.
TEST_F(ExportImageDialogTest, FieldsFitTheirTextsWithinTheScreenAndTheDialogIsCentred)
{
    const int available = QGuiApplication::primaryScreen()->availableGeometry().width();
    struct Case
    {
        const char* name;
        QString folder;
        bool fitsText; // else cut to the screen
    };
    // The lengths are chosen for their effect: 120 narrow letters outgrow the dialog but not the
    // screen, while 800 wide ones outgrow the screen too.
    const Case cases[] = {
        {"short", QStringLiteral("/tmp/pictures"), true},
        {"longer than the window", QStringLiteral("/tmp/") + QString(120, QLatin1Char('f')), true},
        {"wider than the screen", QStringLiteral("/tmp/") + QString(800, QLatin1Char('w')), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This path is longer than the fixture's "shot.png" in every case, so it alone decides the
        // width of both fields.
        options().exportPath = c.folder;
        auto dialog = makeDialog();
        QLineEdit* folder = folderField(*dialog);
        const QFontMetrics metrics(folder->font());
        // The text's own width plus one "W" as room to spare, measured in the field's font.
        const int wanted = metrics.horizontalAdvance(c.folder) + metrics.horizontalAdvance(QLatin1Char('W'));
        EXPECT_EQ(nameField(*dialog)->minimumWidth(), folder->minimumWidth());
        if (c.fitsText)
            EXPECT_EQ(folder->minimumWidth(), wanted);
        else
            EXPECT_LT(folder->minimumWidth(), wanted);
        EXPECT_EQ(dialog->minimumHeight(), dialog->maximumHeight()) << "a fixed height";
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        EXPECT_LE(dialog->frameGeometry().width(), available);
        if (!c.fitsText)
            EXPECT_GT(dialog->width(), 833) << "grown towards the screen's width";
        EXPECT_GE(folder->width(), folder->minimumWidth()) << "the dialog grew around the field";
        EXPECT_GE(nameField(*dialog)->width(), folder->minimumWidth());
        // Half of the space left over goes to each side: on 1920 pixels a dialog 900 wide starts
        // at 510. The lower bound of 0 keeps the left edge on the screen.
        EXPECT_TRUE(exportDialogSettles([&] { return dialog->x() == std::max(0, (available - dialog->width()) / 2); }))
            << dialog->x() << " of " << available << " for " << dialog->width();
        // Spaces become hyphens for the file name, as in "wider-than-the-screen".
        const QString shot = QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        saveTestScreenshot(*dialog, QStringLiteral("ExportImageDialog-fields-%1").arg(shot));
    }
}

} // namespace

#include "ExportImageDialogTest.moc"
