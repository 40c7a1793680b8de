/*
 * Checks how a combo box with per-entry fonts, notes and unselectable headers sizes its popup and
 * paints its rows. The size tests open and close the popup and then read the minimum size left on
 * the view, comparing it with widths and heights computed from font metrics. The painting tests
 * call the delegate directly on an image, so they need no window. The last test opens a real popup
 * on xcb and checks that the list scrolls and that the application's animation setting survives.
 */
#include "ViewWidgets/FontStyleComboBox.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <QAbstractItemView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <vector>

namespace {
using namespace WidgetTestSupport;

// Records the rows the delegate reports as highlighted.
class RecordingCombo : public FontStyleComboBox
{
public:
    using FontStyleComboBox::FontStyleComboBox;
    void onItemHighlighted(int row) override { highlighted.push_back(row); }
    // Rows in the order of the calls with repeats kept, so a row reported twice shows up as well.
    std::vector<int> highlighted;
};

// The width of the text's bounding rectangle, which can differ from its advance width. The
// expected popup widths below are sums of this measure, so they hold for whatever font the
// platform supplies.
int boundingWidth(const QFont& font, const QString& text)
{
    return QFontMetrics(font).boundingRect(text).width();
}

QFont boldOf(QFont font)
{
    font.setBold(true);
    return font;
}

TEST(FontStyleComboBoxTest, EmptyComboOpensAPopupTwoZerosWideAndNoneHigh)
{
    FontStyleComboBox combo;
    EXPECT_EQ(combo.maxVisibleItems(), 25);
    combo.showPopup();
    // With no entries nothing but the margin of two "0" widths is left, and no row adds height.
    EXPECT_EQ(combo.view()->minimumSize(), QSize(2 * boundingWidth(combo.font(), "0"), 0));
    EXPECT_EQ(combo.styledDelegate()->getLabelWidth(), 0);
}

TEST(FontStyleComboBoxTest, PopupWidthFollowsTheWidestSelectableEntryInItsOwnFont)
{
    FontStyleComboBox combo;
    const QFont base = combo.font();
    const int zero = boundingWidth(base, "0");
    combo.addItem(QStringLiteral("Alto"));
    combo.addItem(QStringLiteral("Mezzo-soprano"));
    combo.setItemData(1, boldOf(base), Qt::FontRole);
    // A category header far wider than any preset: left out.
    combo.addItem(QStringLiteral("A header that is much wider than every preset name"));
    // If the header counted, its text would decide the width and both checks below would fail.
    combo.setItemData(2, true, FontStyleRoles::NotSelectable);
    combo.showPopup();
    combo.hidePopup();
    // A label is measured with a space on both sides and in the entry's own font, here the bold
    // one set through the font role.
    const int boldWidth = boundingWidth(boldOf(base), " Mezzo-soprano ");
    ASSERT_GT(boldWidth, boundingWidth(base, " Mezzo-soprano ")) << "bold must be wider for this case to mean much";
    EXPECT_EQ(combo.styledDelegate()->getLabelWidth(), boldWidth);
    EXPECT_EQ(combo.view()->minimumWidth(), boldWidth + 2 * zero);

    // A secondary text adds its own width (measured plain, with a "-").
    combo.setItemData(0, QStringLiteral("women's low voice"), FontStyleRoles::SecondaryText);
    combo.showPopup();
    combo.hidePopup();
    // The widest label and the widest secondary text are added even though they belong to
    // different rows, 1 and 0. With a label of 110, a secondary text of 130 and a zero of 7 pixels
    // the popup is at least 130 + 14 + 110 = 254 wide.
    EXPECT_EQ(combo.view()->minimumWidth(), boundingWidth(base, "women's low voice-") + 2 * zero + boldWidth);
}

TEST(FontStyleComboBoxTest, PopupHeightIsOneFontLinePerEntryWithinTheScreen)
{
    FontStyleComboBox combo;
    for (int i = 0; i < 3; ++i)
        combo.addItem(QStringLiteral("Preset %1").arg(i));
    combo.showPopup();
    combo.hidePopup();
    EXPECT_EQ(combo.view()->minimumHeight(), 3 * QFontMetrics(combo.font()).height());

    for (int i = 3; i < 400; ++i)
        combo.addItem(QStringLiteral("Preset %1").arg(i));
    combo.showPopup();
    combo.hidePopup();
    QScreen* screen = combo.screen();
    ASSERT_NE(screen, nullptr);
    // The room above or below the combo, whichever is larger.
    const QRect g = screen->geometry();
    // QRect::bottom() is the last row inside the rectangle, not the one after it. On a screen 1080
    // high with a combo 30 high at y = 500 there are 500 above and 1079 - 530 = 549 below, so
    // space is 549; a font line of 16 then gives 25 * 16 = 400, which fits.
    const int space = std::max(combo.mapToGlobal(QPoint(0, 0)).y() - g.top(),
                               g.bottom() - combo.mapToGlobal(QPoint(0, combo.height())).y());
    EXPECT_EQ(combo.view()->minimumHeight(), std::min(25 * QFontMetrics(combo.font()).height(), space))
        << "no taller than the 25 visible entries, nor than the screen";
}

TEST(FontStyleComboBoxTest, RowsAreAsHighAsTheBoldFont)
{
    FontStyleComboBox combo;
    combo.addItem(QStringLiteral("Plain"));
    combo.addItem(QStringLiteral("Bold"));
    combo.setItemData(1, boldOf(combo.font()), Qt::FontRole);
    QStyleOptionViewItem option;
    option.font = combo.font();
    // The option carries the plain font, so the bold height has to come from the delegate. The
    // plain row gets it too, which keeps the rows equally high.
    const int height = QFontMetrics(boldOf(combo.font())).height();
    EXPECT_EQ(combo.itemDelegate()->sizeHint(option, combo.model()->index(0, 0)).height(), height);
    EXPECT_EQ(combo.itemDelegate()->sizeHint(option, combo.model()->index(1, 0)).height(), height);
}

// Paints one row as selected onto white and counts the pixels of the
// highlight colour.
int highlightPixels(RecordingCombo& combo, int row)
{
    QImage image(220, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.font = combo.font();
    option.state = QStyle::State_Enabled | QStyle::State_Selected;
    option.showDecorationSelected = true;
    option.palette.setColor(QPalette::Highlight, QColor(255, 0, 0));
    option.palette.setColor(QPalette::HighlightedText, QColor(0, 0, 255));
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&image);
        combo.itemDelegate()->paint(&painter, option, combo.model()->index(row, 0));
    }
    int count = 0;
    // Pixels of an RGB32 image read back with full alpha, as qRgb() gives it, so an exact
    // comparison works. Pixels where the text blends into the highlight do not match and are left
    // out of the count.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == qRgb(255, 0, 0);
    return count;
}

TEST(FontStyleComboBoxTest, NotSelectableEntriesAreNeverHighlighted)
{
    RecordingCombo combo;
    combo.addItem(QStringLiteral("Female voices"));
    combo.setItemData(0, true, FontStyleRoles::NotSelectable);
    combo.addItem(QStringLiteral("Soprano"));
    EXPECT_EQ(highlightPixels(combo, 0), 0);
    EXPECT_TRUE(combo.highlighted.empty());
    // The image has 220 * 24 = 5280 pixels; a limit of 1000 leaves ample room for the text and for
    // a style that does not fill the whole row.
    EXPECT_GT(highlightPixels(combo, 1), 1000);
    EXPECT_EQ(combo.highlighted, std::vector<int>{1});
}

TEST(FontStyleComboBoxTest, OpeningKeepsTheAnimationSettingAndScrollsLongLists)
{
    if (!onXcb())
        GTEST_SKIP() << "needs the xcb platform for the popup window";
    // Menu-like popups (Fusion's) show every entry whatever the limit; the
    // Windows style keeps a scrolling list.
    std::unique_ptr<QStyle> listStyle(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_NE(listStyle, nullptr);
    QWidget window;
    window.setGeometry(300, 200, 320, 60);
    auto* combo = new FontStyleComboBox(&window);
    // setStyle() does not take ownership. The style is declared before the window, so it is
    // destroyed after the combo that uses it.
    combo->setStyle(listStyle.get());
    combo->setGeometry(10, 10, 300, 30);
    combo->addItem(QStringLiteral("Female voices"));
    combo->setItemData(0, true, FontStyleRoles::NotSelectable);
    QFont italic = combo->font();
    italic.setItalic(true);
    combo->setItemData(0, italic, Qt::FontRole);
    // The steps overlap on purpose of variety: row 12 is bold with a note, row 15 bold and
    // coloured, row 20 coloured with a note.
    for (int i = 1; i < 40; ++i) {
        combo->addItem(QStringLiteral("Preset %1").arg(i));
        if (i % 3 == 0)
            combo->setItemData(i, boldOf(combo->font()), Qt::FontRole);
        if (i % 4 == 0)
            combo->setItemData(i, QStringLiteral("note %1").arg(i), FontStyleRoles::Comment);
        if (i % 5 == 0)
            combo->setItemData(i, QColor(0, 120, 0), Qt::ForegroundRole);
    }
    combo->setItemData(2, QStringLiteral("with a description"), FontStyleRoles::SecondaryText);
    // A current row near the top keeps a list that scrolls to its current row away from row 39,
    // which the check on the last shown row relies on.
    combo->setCurrentIndex(2);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The combo animation counts only with the general effects on.
    const bool general = QApplication::isEffectEnabled(Qt::UI_General);
    QApplication::setEffectEnabled(Qt::UI_General, true);
    for (const bool animate : {true, false}) {
        QApplication::setEffectEnabled(Qt::UI_AnimateCombo, animate);
        ASSERT_EQ(QApplication::isEffectEnabled(Qt::UI_AnimateCombo), animate);
        combo->showPopup();
        ASSERT_TRUE(waitFor([&] { return combo->view()->isVisible(); }));
        EXPECT_EQ(QApplication::isEffectEnabled(Qt::UI_AnimateCombo), animate);
        // The last row the popup shows.
        QAbstractItemView* view = combo->view();
        // Looks two pixels above the lower edge of the viewport. Where no item lies, indexAt()
        // gives an invalid index with row -1, so waiting for a row above 0 also waits for the list
        // to be laid out.
        auto lastShown = [view] { return view->indexAt(QPoint(5, view->viewport()->height() - 2)).row(); };
        EXPECT_TRUE(waitFor([&] { return lastShown() > 0; }));
        EXPECT_LT(lastShown(), 39) << "40 entries, at most 25 visible: the list scrolls";
        EXPECT_LE(view->viewport()->height(), 25 * view->visualRect(combo->model()->index(1, 0)).height());
        if (animate) {
            // The roll-out runs in an effect window of its own until it ends.
            EXPECT_TRUE(waitFor([] {
                // The effect's class is private to Qt, so its window can be recognised by the
                // class name alone.
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (widget->isVisible() && QLatin1String(widget->metaObject()->className()) == "QRollEffect")
                        return false;
                return true;
            }));
            QWidget* popup = combo->view()->window();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
            // Painted at once, so that the screen area saved next shows the finished popup.
            popup->repaint();
            EXPECT_TRUE(saveScreenArea(popup->geometry().united(window.frameGeometry()).adjusted(-10, -10, 10, 10),
                                       "FontStyleComboBox-popup"));
        }
        combo->hidePopup();
        // The next pass has to start with the popup closed, or its wait for a visible view would
        // succeed at once.
        EXPECT_TRUE(waitFor([&] { return !combo->view()->isVisible(); }));
    }
    QApplication::setEffectEnabled(Qt::UI_General, general);
}

} // namespace
