#include "Widgets/ColorSchemeCombo.h"
#include "Platform/DpiScale.h"
#include <QAbstractItemView>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>

namespace {

const QColor comboGround(255, 0, 255);

ColorGradientModel threePointMap()
{
    ColorGradientModel map;
    for (const auto& [pos, color] : {std::pair<double, int>{0.0, 0}, {0.5, 100 | (150 << 8) | (200 << 16)},
                                     {1.0, 0xFFFFFF}}) {
        ColorGradientModel::Slider slider;
        slider.id = ColorGradientModel::nextSliderId();
        slider.pos = pos;
        slider.color = color;
        map.sliders.push_back(slider);
    }
    return map;
}

bool comboWithinOne(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1;
}

// A combo over a manager with the three-point map "Mid" and the built-in
// "Standard", with the rows the preset editor makes: a header, then one
// row per preset with its stored name.
class ColorSchemeComboTest : public testing::Test
{
protected:
    void SetUp() override
    {
        DpiScale::setDpiForTesting(96, 96);
        manager.schemas[QStringLiteral("Mid")] = threePointMap();
        manager.schemas[QStringLiteral("Standard")] = ColorGradientModel(true);
        combo.presetManager = &manager;
        combo.addItem(QStringLiteral("Colormaps"));
        combo.setItemData(0, true, FontStyleRoles::NotSelectable);
        for (const char* name : {"Mid", "Standard"}) {
            combo.addItem(QString::fromLatin1(name));
            combo.setItemData(combo.count() - 1, QString::fromLatin1(name), ColorSchemeCombo::presetNameRole);
        }
    }

    // The row drawn by the combo's delegate into an image of the row's
    // width, over a magenta ground.
    QImage drawRow(int row, int width, int height = 20)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(comboGround);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(&combo);
        option.rect = QRect(0, 0, width, height);
        option.state &= ~QStyle::State_Selected;
        combo.styledDelegate()->paint(&painter, option, combo.model()->index(row, 0));
        return image;
    }

    ColorGradientManager manager;
    ColorSchemeCombo combo{nullptr};
};

// The strip is the preview width wide whatever the row's width, ends one
// pixel before the row's right edge, and runs from the map's start on the
// left to its end on the right: column 75 of 150 shows the point at 0.5.
TEST_F(ColorSchemeComboTest, PreviewIsRightAlignedAndShowsTheMapLeftToRight)
{
    ASSERT_EQ(combo.previewWidth, 150);
    for (int width : {300, 420}) {
        SCOPED_TRACE(width);
        const QImage image = drawRow(1, width);
        const int right = width - 1;
        const int left = right - 150;
        const int y = 10;
        EXPECT_TRUE(comboWithinOne(image.pixelColor(left + 75, y), QColor(100, 150, 200)))
            << image.pixelColor(left + 75, y).name().toStdString();
        EXPECT_EQ(image.pixelColor(left, y), QColor(Qt::black)) << "position 0.0 at the left end";
        const QColor last = image.pixelColor(right - 1, y);
        EXPECT_TRUE(last.red() >= 250 && last.green() >= 250 && last.blue() >= 250)
            << "nearly white at the right end: " << last.name().toStdString();
        EXPECT_EQ(image.pixelColor(right, y), comboGround) << "one pixel left free at the right edge";
        EXPECT_EQ(image.pixelColor(left - 1, y), comboGround);
        // Two pixels of margin above, two below.
        EXPECT_EQ(image.pixelColor(left + 75, 1), comboGround);
        EXPECT_TRUE(comboWithinOne(image.pixelColor(left + 75, 2), QColor(100, 150, 200)));
        EXPECT_TRUE(comboWithinOne(image.pixelColor(left + 75, 17), QColor(100, 150, 200)));
        EXPECT_EQ(image.pixelColor(left + 75, 18), comboGround);
    }
}

// Rows that name no preset (the header, a name the manager lacks) and a
// combo without a manager draw no strip.
TEST_F(ColorSchemeComboTest, RowsWithoutAPresetGetNoPreview)
{
    combo.addItem(QStringLiteral("Gone"));
    combo.setItemData(3, QStringLiteral("Gone"), ColorSchemeCombo::presetNameRole);
    const int right = 299;
    for (int row : {0, 3}) {
        SCOPED_TRACE(row);
        const QImage image = drawRow(row, 300);
        for (int x = right - 150; x <= right; ++x)
            ASSERT_EQ(image.pixelColor(x, 10), comboGround) << x;
    }
    combo.presetManager = nullptr;
    EXPECT_EQ(drawRow(1, 300).pixelColor(right - 75, 10), comboGround);
}

// The open list, for a look.
TEST_F(ColorSchemeComboTest, OpenListScreenshot)
{
    combo.resize(320, combo.sizeHint().height());
    combo.setCurrentIndex(1);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    QWidget* popup = combo.view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // The grab renders the list itself; only its layout must have run.
    QCoreApplication::processEvents();
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    EXPECT_TRUE(popup->grab().save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/ColorSchemeCombo-open.png")));
    combo.hidePopup();
}

} // namespace
