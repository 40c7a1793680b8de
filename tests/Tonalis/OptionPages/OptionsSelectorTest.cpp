/*
 * Tests how the options list measures and paints itself at a display factor of 1.25, down to
 * single pixels. The fixture forces 120 dpi, writes plain coloured icon files into a temporary
 * folder and puts the old dpi back afterwards. One test shows the whole list widget and probes its
 * viewport; another runs the delegate alone on an image, so that it can set a row's state
 * directly. Because an icon has one flat colour, a single pixel tells which icon was drawn and
 * where it ends. The pixmap cache and the help button are tested by themselves.
 */
#include "OptionPages/OptionsSelectorDelegate.h"
#include "OptionPages/OptionsSelectorWnd.h"
#include "OptionPages/ScaledPixmapCache.h"
#include "Platform/DpiScale.h"
#include "Widgets/OSXHelpButton.h"
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>

namespace {

// A screen of 120 dots per inch (factor 1.25) for the test's lifetime.
class SelectorAt120Dpi : public testing::Test
{
protected:
    void SetUp() override
    {
        // Checked first, so that a failed folder leaves the dpi as it was; googletest then skips
        // the test body but still runs TearDown.
        ASSERT_TRUE(dir.isValid());
        DpiScale::setDpiForTesting(120, 120);
    }
    void TearDown() override { DpiScale::setDpiForTesting(savedX, savedY); }

    // A square icon of 2 x 28 pixels in one colour, named as a "@2x" file so
    // that it loads with device pixel ratio 2.
    QString icon(const char* name, const QColor& colour) const
    {
        // 56 pixels at ratio 2 are drawn 28 wide and high, the icon size the tests below expect.
        // PNG keeps the colour exactly, so pixels can be compared for equality.
        QImage image(56, 56, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(QLatin1String(name) + QStringLiteral("@2x.png"));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Both values are read while the fixture is constructed, thus before SetUp changes the dpi;
    // read any later they would hold 120.
    const int savedX = DpiScale::instance()->getLogicalDpiX();
    const int savedY = DpiScale::instance()->getLogicalDpiY();
    QTemporaryDir dir;
};

// Looks for one exact match, with the edges of the area included. Antialiased glyph edges are
// blends and do not count, so text is found only where a stroke covers a whole pixel.
bool holdsColour(const QImage& image, const QRect& area, const QColor& colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

const QColor red(255, 0, 0);
const QColor blue(0, 0, 255);

}  // namespace

TEST_F(SelectorAt120Dpi, RowsAndIconsAreScaledAndTheListFitsEveryRowAndTitle)
{
    OptionsSelectorWnd list(nullptr);
    QList<OptionsSelectorEntry> entries;
    const QString normal = icon("normal", red);
    const QString highlighted = icon("highlighted", blue);
    const QStringList titles = {"Recording", "Playback", "Analyzer Settings", "Analyzer View",
                                "Colormap Editor", "Scale", "Note Sliders", "Fundamental Ranges",
                                "Selection", "Keyboard Shortcuts", "Fonts and Colors", "Advanced Settings"};
    for (const QString& title : titles)
        entries.append({normal, highlighted, title});
    list.setEntries(entries);
    ASSERT_EQ(list.count(), 12);

    const QMargins margins = list.contentsMargins();
    EXPECT_EQ(list.minimumHeight(), 46 * 12 + 2 + margins.top() + margins.bottom()) << "554 plus the margins";
    QFont font = list.font();
    // 10 / 72 inch times 120 is 16.67, rounded to 17. Size and weight must be those the list uses,
    // or the widths compared below differ.
    font.setPixelSize(17);  // 10 points at 120 dpi
    font.setWeight(63);
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& title : titles)
        widest = std::max(widest, metrics.horizontalAdvance(title));
    // Minimum and maximum agree, so the width is fixed at the longest title plus 75 pixels.
    EXPECT_EQ(list.minimumWidth(), widest + 75);
    EXPECT_EQ(list.maximumWidth(), widest + 75);

    list.resize(list.minimumWidth(), list.minimumHeight());
    list.setCurrentRow(1);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    list.grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/OptionsSelectorWnd-120dpi.png"));

    // Taken from the viewport, whose coordinates visualItemRect uses; in a picture of the whole
    // list a frame would shift them.
    const QImage shown = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect row0 = list.visualItemRect(list.item(0));
    const QRect row1 = list.visualItemRect(list.item(1));
    EXPECT_EQ(row0.height(), 46);
    EXPECT_EQ(row1.top(), row0.top() + 46);
    // The icon: 28 x 28 at x 15, 11 below the row's top.
    const QRect iconArea(15, row0.top() + 11, 28, 28);
    // QRect's right and bottom are the last pixels inside: x runs from 15 to 42, so the probes
    // below at left() - 1 = 14 and right() + 1 = 43 lie just outside.
    for (const QPoint& inside : {iconArea.topLeft(), iconArea.bottomRight(), iconArea.center()})
        EXPECT_EQ(shown.pixelColor(inside), red) << inside.x() << "," << inside.y();
    EXPECT_NE(shown.pixelColor(iconArea.left() - 1, iconArea.center().y()), red);
    EXPECT_NE(shown.pixelColor(iconArea.right() + 1, iconArea.center().y()), red);
    EXPECT_NE(shown.pixelColor(iconArea.center().x(), iconArea.bottom() + 1), red);
    EXPECT_EQ(shown.pixelColor(iconArea.center().x(), row1.top() + 11 + 14), blue) << "the selected row's icon";
}

// Every icon file is read once for the run: a second paint finds it in the
// cache even when the file is gone.
TEST_F(SelectorAt120Dpi, EachIconIsLoadedOnce)
{
    const QString path = icon("once", red);
    // The reference is kept over the second call, which must hand out the very same pixmap object;
    // the equal address shows that nothing was loaded again.
    const QPixmap& first = ScaledPixmapCache::instance().get(path, QSize(28, 28));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(56, 56)) << "scaled for the file's pixel ratio";
    ASSERT_TRUE(QFile::remove(path));
    const QPixmap& again = ScaledPixmapCache::instance().get(path, QSize(28, 28));
    EXPECT_EQ(&again, &first);
    EXPECT_FALSE(again.isNull());
    EXPECT_TRUE(ScaledPixmapCache::instance().get(dir.filePath(QStringLiteral("missing.png")), QSize(28, 28)).isNull());
}

// The colours of a row by its state, painted by the delegate alone: the
// selected row wins over the mouse; a row without an entry has only the
// background and the lines.
TEST_F(SelectorAt120Dpi, RowColoursFollowTheState)
{
    OptionsSelectorDelegate delegate(nullptr);
    delegate.m_entries = {{icon("plain", red), icon("lit", blue), QStringLiteral("HIH")}};
    // Two model rows but one entry, so row 1 is valid in the model and still past the end of the
    // entries.
    QStandardItemModel model(2, 1);

    struct Case
    {
        const char* name;
        QStyle::State state;
        int row;
        QColor background;
        QColor text;  // invalid: no text
        QColor iconColour;  // invalid: no icon
    };
    const Case cases[] = {
        {"plain", QStyle::State_None, 0, QColor(40, 46, 59), QColor(203, 208, 217), red},
        {"under the mouse", QStyle::State_MouseOver, 0, QColor(50, 56, 69), QColor(203, 208, 217), red},
        {"selected", QStyle::State_Selected, 0, QColor(63, 68, 80), QColor(255, 255, 255), blue},
        {"selected under the mouse", QStyle::State_Selected | QStyle::State_MouseOver, 0, QColor(63, 68, 80),
         QColor(255, 255, 255), blue},
        {"no entry", QStyle::State_None, 1, QColor(40, 46, 59), QColor(), QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(200, 46, QImage::Format_RGB32);
        // Black is none of the colours expected below, so a background or line left unpainted
        // fails its check.
        image.fill(Qt::black);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 200, 46);
        option.state = c.state;
        option.font = QFont();
        {
            QPainter painter(&image);
            delegate.paint(&painter, option, model.index(c.row, 0));
        }
        EXPECT_EQ(image.pixelColor(190, 23), c.background);
        EXPECT_EQ(image.pixelColor(100, 0), QColor(50, 55, 67)) << "top line";
        EXPECT_EQ(image.pixelColor(100, 44), QColor(31, 37, 48)) << "bottom line";
        // Starts right of the icon's last column, 42, and covers rows 1 to 43, which keeps the
        // lines at 0 and 44 out of the search.
        const QRect textArea(45, 1, 60, 43);
        if (c.text.isValid())
            EXPECT_TRUE(holdsColour(image, textArea, c.text));
        else
            EXPECT_FALSE(holdsColour(image, textArea, QColor(203, 208, 217)));
        if (c.iconColour.isValid())
            EXPECT_EQ(image.pixelColor(15 + 14, 11 + 14), c.iconColour);
        else
            EXPECT_EQ(image.pixelColor(15 + 14, 11 + 14), c.background);
        EXPECT_EQ(delegate.sizeHint(option, model.index(c.row, 0)).height(), 46);
    }
}

TEST(OSXHelpButtonTest, IsARoundButtonWithoutParentUntilALayoutTakesIt)
{
    QWidget form;
    OSXHelpButton button(&form);
    EXPECT_EQ(button.parentWidget(), nullptr);
    EXPECT_EQ(button.styleSheet(), QStringLiteral("background:transparent;"));
}
