/*
 * Drives a colour swatch button through real mouse events and through painting, and checks its
 * colour, its kind and the calls its client gets. The click tests prepare the answers for the menu
 * and the colour dialog first, because both run inside the mouse release, and afterwards compare
 * the record of what was shown with the expected order. The paint test grabs buttons as images and
 * compares pixels, with strip tiles in plain colours so that a pixel tells which tile was drawn.
 * The fixture fixes DPI, dialog style and pointer position before each test.
 */
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include "Input/CursorManager.h"
#include "Platform/DpiScale.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "Widgets/ColorPanelButton.h"
#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct CountingClient : ColorPanelButton::Client
{
    void onColorChosen() override { ++calls; }
    int calls = 0;
};

// Red, green and blue tiles of 16 pixels: whole file, thumb up, thumb down.
QPixmap makeStrip(int tiles)
{
    // Needs at least one tile: a width of 0 gives a null image with nothing to paint on, so the
    // case without a strip passes an empty QPixmap instead.
    QImage strip(16 * tiles, 16, QImage::Format_RGB32);
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue};
    QPainter painter(&strip);
    for (int i = 0; i < tiles; ++i)
        painter.fillRect(16 * i, 0, 16, 16, colors[i % 3]);
    return QPixmap::fromImage(strip);
}

// Red sits in the lowest byte, so (0, 0, 255) becomes 0xFF0000. Each part must be 0 to 255 or it
// spills into its neighbour. The results are not negative and so cannot collide with the codes -2,
// -3 and -4.
constexpr int packedButtonColour(int r, int g, int b)
{
    return r | (g << 8) | (b << 16);
}

class ColorPanelButtonTest : public testing::Test
{
protected:
    void SetUp() override
    {
        DpiScale::setDpiForTesting(96, 96);
        // Keeps QColorDialog a Qt widget inside this process, where it can be found and answered;
        // a platform dialog would be out of reach.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        QCursor::setPos(QPoint(1200, 1000));
    }
    // gtest runs this after a failed ASSERT too, so the cursor goes back to 0 however the test
    // ended.
    void TearDown() override { CursorManager::setCursor(0); }
};

// A release over the swatch opens the menu unless the colour cannot be
// chosen; every entry, a cancelled dialog too, tells the client, and only
// the entry's own choice changes the colour and kind. A release outside
// (a press dragged away) or a dismissed menu changes nothing and tells no
// one.
TEST_F(ColorPanelButtonTest, ReleaseOpensTheMenuAndEveryEntryTellsTheClient)
{
    const int start = packedButtonColour(0, 0, 255);
    // An accepted custom colour also resets the kind: the row starts with blue and kind 1 and ends
    // with 10 + (20 << 8) + (30 << 16) = 1971210 and kind 0. The cancelled row keeps both values
    // and still expects one call.
    const struct {
        const char* name;
        int color, kind;     // shown before
        bool releaseInside;
        const char* entry;   // menu entry chosen, "" to dismiss; null when no menu is expected
        bool acceptDialog;   // "Custom Color": (10, 20, 30) chosen, else cancelled
        int color2, kind2;   // shown after
        int calls;
    } cases[] = {
        {"thumb up", start, 1, true, "Thumb Up", false, -3, 3, 1},
        {"thumb down", start, 0, true, "Thumb Down", false, -4, 4, 1},
        {"custom colour", start, 1, true, "Custom Color", true, packedButtonColour(10, 20, 30), 0, 1},
        {"custom colour cancelled", start, 1, true, "Custom Color", false, start, 1, 1},
        {"custom colour of a thumb starts white", -3, 3, true, "Custom Color", false, -3, 3, 1},
        {"menu dismissed", start, 1, true, "", false, start, 1, 0},
        {"kind 2", start, 2, true, nullptr, false, start, 2, 0},
        {"colour code -2", -2, 0, true, nullptr, false, -2, 0, 0},
        {"released outside", start, 1, false, nullptr, false, start, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingClient client;
        // Declared before the button, so the button is destroyed first and leaves its parent. In
        // the other order the window would delete a child that lives on the stack.
        QWidget window;
        ColorPanelButton button(&client, &window);
        button.setColor(c.color, c.kind);
        button.resize(button.sizeHint());
        window.resize(80, 40);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        ModalDialogs::Answerer answers;
        // A null entry means that no menu may appear, while a dismissed menu is still an expected
        // one; the two must not be merged.
        const bool menuExpected = c.entry != nullptr;
        const bool custom = menuExpected && QString::fromLatin1(c.entry) == QLatin1String("Custom Color");
        if (menuExpected)
            answers.menu(QString::fromLatin1(c.entry));
        // An invalid QColor stands for cancelling, the same value QColorDialog::getColor returns
        // then.
        if (custom)
            answers.color(c.acceptDialog ? QColor(10, 20, 30) : QColor());
        // A menu that should not come would block: closed and counted.
        int strayMenus = 0;
        // Fires repeatedly from the event loop an open menu would run, so the blocked release can
        // return. Being declared after strayMenus, it is destroyed first and its lambda never
        // outlives the counter.
        QTimer guard;
        if (!menuExpected) {
            QObject::connect(&guard, &QTimer::timeout, [&strayMenus] {
                if (QWidget* popup = QApplication::activePopupWidget()) {
                    ++strayMenus;
                    popup->close();
                }
            });
            guard.start(50);
        }
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(3, 3));
        EXPECT_TRUE(answers.shown.empty()) << "no menu on the press";
        // The button lies at the window's origin, so (-6, 50) is left of it and also below the 40
        // pixel high window. The inside release is one pixel off the press, which still counts as
        // a click.
        QTest::mouseRelease(&button, Qt::LeftButton, {}, c.releaseInside ? QPoint(4, 4) : QPoint(-6, 50));
        EXPECT_EQ(strayMenus, 0);

        QStringList kinds;
        for (const ModalDialogs::Shown& shown : answers.shown)
            kinds << shown.kind;
        QStringList expectedKinds;
        if (menuExpected)
            expectedKinds << QStringLiteral("menu");
        if (custom)
            expectedKinds << QStringLiteral("color");
        EXPECT_EQ(kinds, expectedKinds) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.unexpected, 0);
        if (menuExpected) {
            EXPECT_EQ(answers.shown.at(0).entries, QStringList({"Custom Color", "Thumb Up", "Thumb Down"}));
            // The first icon belongs to "Custom Color" and is left out of the check.
            EXPECT_EQ(answers.shown.at(0).icons.mid(1), (QList<bool>{false, false}))
                << "an empty strip gives the thumb entries no icons";
        }
        if (custom) {
            // Negative codes hold no RGB value, so the dialog opens with white for them; start is
            // pure blue.
            EXPECT_EQ(answers.shown.at(1).text, c.color >= 0 ? QStringLiteral("#0000ff") : QStringLiteral("#ffffff"));
        }
        EXPECT_EQ(button.getColor(), c.color2);
        EXPECT_EQ(button.getKind(), c.kind2);
        EXPECT_EQ(client.calls, c.calls);
    }
}

// The thumb entries take their icons from strip tiles 1 and 2.
TEST_F(ColorPanelButtonTest, MenuThumbEntriesShowTheStripsTiles)
{
    QWidget window;
    // With a null client, choosing an entry must still work. No colour is set either: the button's
    // initial state already allows the menu.
    ColorPanelButton button(nullptr, &window);
    button.setTileStrip(makeStrip(3));
    button.resize(button.sizeHint());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ModalDialogs::Answerer answers;
    answers.menu(QStringLiteral("Thumb Up"));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].icons.mid(1), (QList<bool>{true, true}));
    EXPECT_EQ(button.getColor(), -3);
}

// The swatch fills itself with the background colour and draws the sign
// of its kind in the middle: the marker's colour sign for kinds 0, 1 and
// 5, strip tiles 0-2 for kinds 2-4, nothing for a kind the strip has no
// tile for.
TEST_F(ColorPanelButtonTest, PaintsTheSignOfItsKindOverTheBackground)
{
    const int background = packedButtonColour(0x10, 0x20, 0x30);
    const QColor backgroundColour(0x10, 0x20, 0x30);
    const int purple = packedButtonColour(200, 0, 200);
    // For kinds 2 to 4 the tile is the kind minus 2, and the colour plays no part: "whole file"
    // has colour 0 and still shows red. Kind 4 needs tile 2, which a strip of two tiles does not
    // have.
    const struct {
        const char* name;
        int color;
        int kind;
        int tiles;
        QColor centre;
    } cases[] = {
        {"range marker", purple, 0, 3, QColor(200, 0, 200)},
        {"take", purple, 1, 3, QColor(200, 0, 200)},
        {"point", purple, 5, 3, QColor(200, 0, 200)},
        {"whole file", 0, 2, 3, QColor(Qt::red)},
        {"thumb up", -3, 3, 3, QColor(Qt::green)},
        {"thumb down", -4, 4, 3, QColor(Qt::blue)},
        {"thumb down, strip of two tiles", -4, 4, 2, backgroundColour},
        {"thumb up, no strip", -3, 3, 0, backgroundColour},
    };
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ColorPanelButton button(nullptr, nullptr);
        button.setBackgroundColor(background);
        button.setTileStrip(c.tiles ? makeStrip(c.tiles) : QPixmap());
        button.setColor(c.color, c.kind);
        button.resize(button.sizeHint());
        // grab renders the button without a window on screen, so it needs a size but no show.
        const QImage image = button.grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() / 2)), c.centre);
        EXPECT_EQ(QColor(image.pixel(0, 0)), backgroundColour);
        if (c.centre == backgroundColour) {
            // The centre pixel alone would miss a sign drawn off centre, so every pixel is
            // compared.
            int others = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    others += QColor(image.pixel(x, y)) != backgroundColour;
            EXPECT_EQ(others, 0) << "only the background";
        }

        // A second button with the same settings, owned by the row, because the grabbed one ends
        // with this iteration. The copies only serve the picture saved at the end.
        auto* copy = new ColorPanelButton(nullptr, &row);
        copy->setBackgroundColor(background);
        copy->setTileStrip(c.tiles ? makeStrip(c.tiles) : QPixmap());
        copy->setColor(c.color, c.kind);
        layout->addWidget(copy);
    }
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    // Saving an image does not create folders, so the directory has to exist first.
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    EXPECT_TRUE(row.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/ColorPanelButton-kinds.png")));
}

} // namespace
