#include "Widgets/IconTiles.h"
#include <QColor>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QColor tileColor(int index)
{
    return QColor::fromHsv(index * 40, 255, 200);
}

// A strip of eight 24-pixel tiles, each one colour, written as a PNG file.
// The "@2x" name makes Qt read it at a device pixel ratio of 2.
QString writeStrip(const QTemporaryDir& dir, const QString& name)
{
    QImage strip(192, 24, QImage::Format_ARGB32);
    for (int i = 0; i < 8; ++i)
        for (int x = i * 24; x < i * 24 + 24; ++x)
            for (int y = 0; y < 24; ++y)
                strip.setPixelColor(x, y, tileColor(i));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(strip.save(path));
    return path;
}

QStringList capturedWarnings;
void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        capturedWarnings << text;
}

class ScopedMessageCapture
{
public:
    ScopedMessageCapture()
    {
        capturedWarnings.clear();
        previous = qInstallMessageHandler(captureWarnings);
    }
    ~ScopedMessageCapture() { qInstallMessageHandler(previous); }

private:
    QtMessageHandler previous;
};

// The colour in the middle of the icon's only size.
QColor middleColor(const QIcon& icon, QSize size)
{
    return icon.pixmap(size).toImage().pixelColor(size.width() / 2, size.height() / 2);
}

} // namespace

TEST(IconTilesTest, CutsEveryTileOfAStripAndNothingBeyondIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The double-density name must not halve the tiles: they are cut in the
    // file's own pixels.
    for (const char* name : {"plainStrip.png", "hiresStrip@2x.png"}) {
        SCOPED_TRACE(name);
        const QPixmap strip = loadIconTiles(writeStrip(dir, QString::fromLatin1(name)));
        ASSERT_FALSE(strip.isNull());
        EXPECT_EQ(strip.devicePixelRatio(), 1.0);
        EXPECT_EQ(pixmapSize(strip), QSize(192, 24));
        EXPECT_EQ(tileCount(strip), 8);

        const struct { int index; bool present; } cases[] = {
            {0, true}, {3, true}, {7, true}, {8, false}, {-1, false}, {1000, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.index);
            const QIcon icon = iconFromTile(strip, c.index);
            EXPECT_EQ(icon.isNull(), !c.present);
            if (c.present) {
                EXPECT_EQ(icon.availableSizes().value(0), QSize(24, 24));
                EXPECT_EQ(middleColor(icon, QSize(24, 24)).rgb(), tileColor(c.index).rgb());
            }
        }
    }
}

TEST(IconTilesTest, ARangeIsTheFullHeightColumnsFromItsLeftEdge)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QPixmap strip = loadIconTiles(writeStrip(dir, QStringLiteral("strip.png")));
    // Two and a half tiles from the middle of tile 1.
    const QIcon icon = iconFromRange(strip, 36, 60);
    ASSERT_FALSE(icon.isNull());
    ASSERT_EQ(icon.availableSizes().value(0), QSize(60, 24));
    const QImage image = icon.pixmap(QSize(60, 24)).toImage();
    const struct { int x; int tile; } cases[] = {{0, 1}, {11, 1}, {12, 2}, {35, 2}, {36, 3}, {59, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(image.pixelColor(c.x, 0).rgb(), tileColor(c.tile).rgb());
        EXPECT_EQ(image.pixelColor(c.x, 23).rgb(), tileColor(c.tile).rgb());
    }
}

TEST(IconTilesTest, AMissingStripWarnsOnceAndGivesOnlyEmptyIcons)
{
    ScopedMessageCapture capture;
    const QString path = QStringLiteral(":/res/noSuchStrip@2x.png");
    const QPixmap strip = loadIconTiles(path);
    EXPECT_TRUE(strip.isNull());
    EXPECT_EQ(tileCount(strip), 0);
    EXPECT_EQ(pixmapSize(strip), QSize(0, 0));
    for (int index : {0, 1, -1})
        EXPECT_TRUE(iconFromTile(strip, index).isNull()) << index;
    EXPECT_TRUE(iconFromRange(strip, 0, 24).isNull());
    EXPECT_EQ(capturedWarnings, QStringList{QStringLiteral("Unable to load icon tile: ") + path});
}
