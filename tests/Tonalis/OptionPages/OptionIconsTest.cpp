/*
 * Checks the pictures and help pages behind the option pages by measuring pixels and searching
 * text, with no reference images to compare against. The two picture tests call
 * registerOptionIcons before they load from ":/res", and both judge images through optionIconInk.
 * The help test reads files on disk instead, and skips itself when the contents page is not there.
 */
#include "OptionPages/OptionIcons.h"
#include "Platform/ResourcePath.h"
#include "Shell/WebHelp.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>

namespace {

const char* const optionIconNames[] = {"record_opt", "playback_opt", "analyzer_opt", "analyzer_view",
                                       "colorscheme", "scale",       "notes",        "ambitus",
                                       "navigation", "keyboard",     "fonts",        "advanced_settings"};

// The mean brightness of the drawn pixels (alpha above half), and how many
// there are.
struct OptionIconInk
{
    double brightness = 0;
    int pixels = 0;
};

// Alpha must be at least 129 for a pixel to count, so faint edges do not pull the mean down. Two
// drawn pixels with greys 200 and 100 give a brightness of 150 and a count of 2, however many
// transparent pixels surround them.
OptionIconInk optionIconInk(const QImage& image)
{
    OptionIconInk ink;
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 128) {
                sum += qGray(pixel);
                ++ink.pixels;
            }
        }
    }
    // A fully transparent image reports 0 here instead of dividing by zero.
    ink.brightness = ink.pixels ? sum / ink.pixels : 0;
    return ink;
}

TEST(OptionIconsTest, EveryPageHasANormalAndABrighterHighlightedIconOnATransparentGround)
{
    registerOptionIcons();
    for (const char* name : optionIconNames) {
        SCOPED_TRACE(name);
        const QImage normal(QStringLiteral(":/res/icohd_%1_512@2x.png").arg(QLatin1String(name)));
        const QImage highlighted(QStringLiteral(":/res/icohd_%1_512_h@2x.png").arg(QLatin1String(name)));
        // These two stop the test, since the pixel reads further down need loaded images.
        ASSERT_FALSE(normal.isNull());
        ASSERT_FALSE(highlighted.isNull());
        EXPECT_EQ(normal.size(), highlighted.size());
        EXPECT_EQ(normal.width(), normal.height());
        EXPECT_GE(normal.width(), 44) << "sharp at 22 x 22 on a double-density screen";
        EXPECT_TRUE(normal.hasAlphaChannel());
        // Samples the bottom left and top right corners, where a filled background would show as
        // non-zero alpha.
        EXPECT_EQ(qAlpha(normal.pixel(0, normal.height() - 1)), 0);
        EXPECT_EQ(qAlpha(normal.pixel(normal.width() - 1, 0)), 0);
        const OptionIconInk ink = optionIconInk(normal);
        const OptionIconInk brightInk = optionIconInk(highlighted);
        // One twentieth of the area: a 44 x 44 icon has 1936 pixels, the integer division gives
        // 96, and so at least 97 must be drawn.
        EXPECT_GT(ink.pixels, normal.width() * normal.height() / 20) << "a pictogram, not a speck";
        EXPECT_GT(ink.brightness, 150) << "light grey on the dark selector";
        EXPECT_GT(brightInk.brightness, ink.brightness + 20);
    }
}

TEST(OptionIconsTest, SortStripHoldsTwoButtonsAndTheWheelItsColours)
{
    registerOptionIcons();
    const QImage strip(QStringLiteral(":/res/analysisView@2x.png"));
    ASSERT_FALSE(strip.isNull());
    // The panel sizes its sort icons 327/256 times as wide as high: a slice
    // of another shape would be drawn letterboxed, a sliver of its button.
    EXPECT_GE(strip.width(), 654);
    EXPECT_EQ(strip.height(), 256);
    // Each half (0-326, 327-653) draws a picture of its own.
    EXPECT_GT(optionIconInk(strip.copy(0, 0, 327, strip.height())).pixels, 300);
    EXPECT_GT(optionIconInk(strip.copy(327, 0, 327, strip.height())).pixels, 300);
    // Compares the pixels of both halves, because the same picture drawn twice would still pass
    // the two ink counts.
    EXPECT_NE(strip.copy(0, 0, 327, strip.height()), strip.copy(327, 0, 327, strip.height()));

    const QImage wheel(QStringLiteral(":/res/custom-color.png"));
    ASSERT_FALSE(wheel.isNull());
    EXPECT_LE(wheel.width(), 64);
    // Around the rim: red, green and blue each lead somewhere.
    bool redLeads = false, greenLeads = false, blueLeads = false;
    // Both coordinates are derived from the width, so the wheel is taken to be square. At 64
    // pixels wide the centre is 32 and the radius 24, which keeps the samples between 8 and 56,
    // inside the image.
    const int c = wheel.width() / 2;
    const int r = wheel.width() * 3 / 8;
    // 36 steps of pi/18, ten degrees each, go round the circle once.
    for (int step = 0; step < 36; ++step) {
        const double angle = step * 3.14159265 / 18;
        const QRgb pixel = wheel.pixel(c + int(r * std::cos(angle)), c + int(r * std::sin(angle)));
        // A channel leads when it beats both others by more than 60: (200, 130, 100) counts as
        // red, (200, 150, 100) does not. The flags stay set once true, so one matching sample per
        // colour is enough.
        redLeads = redLeads || (qRed(pixel) > qGreen(pixel) + 60 && qRed(pixel) > qBlue(pixel) + 60);
        greenLeads = greenLeads || (qGreen(pixel) > qRed(pixel) + 60 && qGreen(pixel) > qBlue(pixel) + 60);
        blueLeads = blueLeads || (qBlue(pixel) > qRed(pixel) + 60 && qBlue(pixel) > qGreen(pixel) + 60);
    }
    EXPECT_TRUE(redLeads && greenLeads && blueLeads);
}

TEST(OptionIconsTest, EveryOptionPageHelpTopicHasAShippedPage)
{
    const QString shipped = getResourcePathString(QStringLiteral("webhelp/en"));
    if (!QFileInfo::exists(shipped + QStringLiteral("/index.html")))
        GTEST_SKIP() << "the resources are not beside this build: " << shipped.toStdString();
    const QStringList topics = {
        "main_recording_settings", "main_playback_settings", "main_analyzer_settings", "main_analyzer_output",
        "main_egg_display",        "main_colormap_editor",   "main_scale_settings",    "main_note_sliders",
        "main_ambitus",            "main_navigation",        "main_keyboard_shortcuts", "main_fonts_and_colors",
        "main_advanced_settings"};
    QFile index(shipped + QStringLiteral("/index.html"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    // Read once before the loop, as every topic is looked up in the same contents page.
    const QString contents = QString::fromUtf8(index.readAll());
    for (const QString& topic : topics) {
        SCOPED_TRACE(topic.toStdString());
        const QString path = helpPagePath(shipped, topic + QStringLiteral(".html"));
        ASSERT_FALSE(path.isEmpty());
        QFile page(path);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        // The title needs at least one character, so an empty title element fails.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("<title>[^<]+</title>"))));
        EXPECT_TRUE(text.contains(QStringLiteral("href=\"index.html\"")));
        // The closing quote is part of the search, so a link that carries an anchor after ".html"
        // does not count as a listing.
        EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1.html\"").arg(topic))) << "listed in the contents";
    }
}

} // namespace
