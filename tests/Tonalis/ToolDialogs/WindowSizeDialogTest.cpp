/*
 * Drives SetWindowSizeDialog with simulated typing and clicks, and checks its two text fields, its
 * three radio buttons and the size it leaves in the engine's export options. The dialog and the
 * tests meet in one shared value, lastRequestedSize: a test writes it, then constructs and shows a
 * dialog that starts from it, and reads it again after Ok or Cancel. That order matters, since a
 * size stored after construction shows up only once OnInitDialog runs again. The fixture's helpers
 * find the child widgets by object name and turn edits into real key and mouse events, so the
 * dialog's own signal handling is exercised.
 */
#include "ToolDialogs/WindowSizeDialog.h"
#include "Options/ImageExportOptions.h"
#include "Support/EngineTestSupport.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The values serve as indexes into the name table in radio(), so both must keep the same order.
enum class Radio { HD, FullHD, Custom };

// The dialog on a real engine's export options, and its parts by name.
class WindowSizeDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without an
        // engine.
        ASSERT_TRUE(dir.isValid());
        engine = EngineTestSupport::makeEngine(dir.path());
    }

    // Returns a reference into the engine's options: assigning to it sets what the next dialog
    // opens with, and reading it shows what a dialog stored.
    QSize& stored() { return engine->getImageExportOptions().lastRequestedSize; }

    template <class T>
    static T& part(SetWindowSizeDialog& dialog, const char* name)
    {
        // The search goes through nested children and needs both the object name and the type T to
        // match, so renaming a widget in the dialog means renaming it here.
        T* found = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    static QLineEdit& width(SetWindowSizeDialog& dialog) { return part<QLineEdit>(dialog, "m_width"); }
    static QLineEdit& height(SetWindowSizeDialog& dialog) { return part<QLineEdit>(dialog, "m_height"); }
    static QRadioButton& radio(SetWindowSizeDialog& dialog, Radio which)
    {
        const char* names[] = {"m_hdRadio", "m_fullHDRadio", "m_customRadio"};
        return part<QRadioButton>(dialog, names[int(which)]);
    }

    // Exactly which radio button is checked.
    static void expectChecked(SetWindowSizeDialog& dialog, Radio which, const char* context)
    {
        // Looks at all three buttons, so a second button left checked fails as surely as the wrong
        // one.
        for (Radio r : {Radio::HD, Radio::FullHD, Radio::Custom})
            EXPECT_EQ(radio(dialog, r).isChecked(), r == which) << context << ", button " << int(r);
    }

    // Replaces a field's text by typing.
    static void type(QLineEdit& field, const QString& text)
    {
        field.setFocus();
        field.selectAll();
        // Deleting is a key press of its own because keyClicks sends nothing for an empty text;
        // this way type(field, "") still empties the field.
        QTest::keyClick(&field, Qt::Key_Delete);
        QTest::keyClicks(&field, text);
    }

    // On the round indicator: a button stretched by the layout takes no
    // click beyond its text.
    static void click(QRadioButton& button)
    {
        QStyleOptionButton option;
        // Copies the button's rectangle and state into the option, from which the style works out
        // where the indicator lies.
        option.initFrom(&button);
        const QRect indicator = button.style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, &button);
        QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, indicator.center());
    }

    static void showActive(SetWindowSizeDialog& dialog)
    {
        dialog.show();
        // No window manager gives it the focus.
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    static void clickButton(SetWindowSizeDialog& dialog, QDialogButtonBox::StandardButton which)
    {
        QTest::mouseClick(part<QDialogButtonBox>(dialog, "buttonBox").button(which), Qt::LeftButton);
    }

    // Declared before the engine, so it is destroyed after it and the directory outlives the
    // engine that uses it.
    QTemporaryDir dir;
    std::unique_ptr<AppEngine> engine;
};

TEST_F(WindowSizeDialogTest, OpensWithTheStoredSizeAndItsButton)
{
    // A preset needs both numbers in the right order: 720 x 1280 has the numbers of HD swapped and
    // counts as Custom, as does 0 x 0.
    const struct
    {
        QSize size;
        Radio checked;
    } cases[] = {
        {{1280, 720}, Radio::HD},
        {{1920, 1080}, Radio::FullHD},
        {{720, 1280}, Radio::Custom},
        {{800, 600}, Radio::Custom},
        {{0, 0}, Radio::Custom},
    };
    for (const auto& c : cases) {
        stored() = c.size;
        SetWindowSizeDialog dialog(nullptr);
        showActive(dialog);
        const std::string context = std::to_string(c.size.width()) + "x" + std::to_string(c.size.height());
        EXPECT_EQ(width(dialog).text(), QString::number(c.size.width())) << context;
        EXPECT_EQ(height(dialog).text(), QString::number(c.size.height())) << context;
        expectChecked(dialog, c.checked, context.c_str());
        // Ready to type over the width.
        EXPECT_EQ(QApplication::focusWidget(), &width(dialog)) << context;
        EXPECT_EQ(width(dialog).selectedText(), width(dialog).text()) << context;
        EXPECT_EQ(dialog.getWidth(), c.size.width());
        EXPECT_EQ(dialog.getHeight(), c.size.height());
    }
}

TEST_F(WindowSizeDialogTest, TypedSizesCheckTheButtonTheyName)
{
    stored() = QSize(800, 600);
    SetWindowSizeDialog dialog(nullptr);
    showActive(dialog);
    type(width(dialog), QStringLiteral("1920"));
    // Only the width has changed so far, and 1920 x 600 is no preset; the height completes the
    // match.
    expectChecked(dialog, Radio::Custom, "1920 x 600");
    type(height(dialog), QStringLiteral("1080"));
    expectChecked(dialog, Radio::FullHD, "1920 x 1080");
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    dialog.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/WindowSizeDialog-full-hd-typed.png"));

    width(dialog).setFocus();
    // Puts the cursor at the end without selecting, so Backspace takes one digit: 1920 becomes
    // 192, and the typed 1 makes it 1921.
    width(dialog).end(false);
    QTest::keyClick(&width(dialog), Qt::Key_Backspace);
    QTest::keyClick(&width(dialog), Qt::Key_1);
    ASSERT_EQ(width(dialog).text(), QStringLiteral("1921"));
    expectChecked(dialog, Radio::Custom, "1921 x 1080");

    type(width(dialog), QStringLiteral("1280"));
    type(height(dialog), QStringLiteral("720"));
    expectChecked(dialog, Radio::HD, "1280 x 720");
}

// Each row goes from the stored size, through optional typing, to a preset and back to Custom. In
// the last row 1024 is typed over 640, HD shows 1280 x 720, and Custom must give 1024 x 480.
TEST_F(WindowSizeDialogTest, CustomBringsBackTheSizeTypedBeforeAPreset)
{
    const struct
    {
        QSize storedSize;
        QString typedWidth;  // empty: nothing typed
        QString typedHeight;
        Radio preset;
        QString presetWidth;
        QString presetHeight;
        QString customWidth;
        QString customHeight;
    } cases[] = {
        {{800, 600}, QStringLiteral("1000"), QStringLiteral("500"), Radio::HD, QStringLiteral("1280"),
         QStringLiteral("720"), QStringLiteral("1000"), QStringLiteral("500")},
        {{640, 480}, QString(), QString(), Radio::FullHD, QStringLiteral("1920"), QStringLiteral("1080"),
         QStringLiteral("640"), QStringLiteral("480")},
        // Only the width typed: the height stays the stored one.
        {{640, 480}, QStringLiteral("1024"), QString(), Radio::HD, QStringLiteral("1280"), QStringLiteral("720"),
         QStringLiteral("1024"), QStringLiteral("480")},
    };
    for (const auto& c : cases) {
        stored() = c.storedSize;
        SetWindowSizeDialog dialog(nullptr);
        showActive(dialog);
        // An empty entry skips the typing altogether, as type() would otherwise clear the field
        // and lose the stored number.
        if (!c.typedWidth.isEmpty())
            type(width(dialog), c.typedWidth);
        if (!c.typedHeight.isEmpty())
            type(height(dialog), c.typedHeight);
        click(radio(dialog, c.preset));
        EXPECT_EQ(width(dialog).text(), c.presetWidth);
        EXPECT_EQ(height(dialog).text(), c.presetHeight);
        expectChecked(dialog, c.preset, "after the preset");
        click(radio(dialog, Radio::Custom));
        EXPECT_EQ(width(dialog).text(), c.customWidth);
        EXPECT_EQ(height(dialog).text(), c.customHeight);
        expectChecked(dialog, Radio::Custom, "after Custom");
    }
}

TEST_F(WindowSizeDialogTest, OkStoresTheFieldsAsNumbersAndCancelNothing)
{
    const struct
    {
        QString width;
        QString height;
        // Text that is not wholly a number counts as 0: "12x" gives 0, not 12, and so does an
        // empty field.
        QSize storedAfterOk;
    } cases[] = {
        {QStringLiteral("1024"), QStringLiteral("768"), {1024, 768}},
        {QStringLiteral("abc"), QStringLiteral("720"), {0, 720}},
        {QStringLiteral(""), QStringLiteral("12x"), {0, 0}},
    };
    for (const auto& c : cases) {
        stored() = QSize(800, 600);
        {
            // This dialog lives in its own scope, so it is gone before the second one opens for
            // the Ok half of the case.
            SetWindowSizeDialog dialog(nullptr);
            showActive(dialog);
            type(width(dialog), c.width);
            type(height(dialog), c.height);
            clickButton(dialog, QDialogButtonBox::Cancel);
            EXPECT_EQ(stored(), QSize(800, 600));
        }
        SetWindowSizeDialog dialog(nullptr);
        showActive(dialog);
        type(width(dialog), c.width);
        type(height(dialog), c.height);
        // The getters already give the converted numbers while the dialog is open, before Ok
        // stores them.
        EXPECT_EQ(dialog.getWidth(), c.storedAfterOk.width());
        EXPECT_EQ(dialog.getHeight(), c.storedAfterOk.height());
        clickButton(dialog, QDialogButtonBox::Ok);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(stored(), c.storedAfterOk) << c.width.toStdString() << " x " << c.height.toStdString();
    }
}

TEST_F(WindowSizeDialogTest, InitDialogStartsAgainFromTheStoredSize)
{
    stored() = QSize(800, 600);
    SetWindowSizeDialog dialog(nullptr);
    showActive(dialog);
    type(width(dialog), QStringLiteral("1000"));
    click(radio(dialog, Radio::HD));
    // Changes the stored size behind the open dialog, which still shows HD and remembers 1000 x
    // 600 for Custom.
    stored() = QSize(1920, 1080);
    EXPECT_FALSE(dialog.OnInitDialog());
    EXPECT_EQ(width(dialog).text(), QStringLiteral("1920"));
    EXPECT_EQ(height(dialog).text(), QStringLiteral("1080"));
    expectChecked(dialog, Radio::FullHD, "after OnInitDialog");
    // Custom would bring back 1000 if the remembered size had survived OnInitDialog; 1920 shows
    // that it was replaced too.
    click(radio(dialog, Radio::Custom));
    EXPECT_EQ(width(dialog).text(), QStringLiteral("1920")) << "the typed size was forgotten";
}

} // namespace
