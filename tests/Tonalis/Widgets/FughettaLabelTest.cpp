#include "Ambitus/MusicFont.h"
#include "Platform/DpiScale.h"
#include "Widgets/FughettaLabel.h"
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include "TestSupport.h"
#include <gtest/gtest.h>

namespace {


class FughettaLabelTest : public ::testing::Test
{
protected:
    // The application registers the music font at start-up.
    void SetUp() override { ASSERT_TRUE(MusicFont::registerMusicFont()); }
};

} // namespace

TEST_F(FughettaLabelTest, IsTwentyFourDesignPixelsSquare)
{
    const struct { int dpi; QSize size; } cases[] = {
        {96, {24, 24}}, {144, {36, 36}}, {192, {48, 48}}, {120, {30, 30}}, {110, {27, 27}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        ScopedDpi dpi(c.dpi);
        FughettaLabel label;
        EXPECT_EQ(label.size(), c.size);
        EXPECT_EQ(label.minimumSize(), c.size);
        EXPECT_EQ(label.maximumSize(), c.size);
    }
}

// The label shows exactly the text drawn at x = (width - text width) / 2 on
// the baseline at half the height, in the music font at 24 points: no frame
// and no alignment of the base label, and a text wider than the label
// starts left of it.
TEST_F(FughettaLabelTest, DrawsItsTextCentredOnTheMiddleBaseline)
{
    ScopedDpi dpi(96);
    const QFont font(MusicFont::family(), 24);
    ASSERT_EQ(QFontInfo(font).family(), MusicFont::family());
    const QFontMetrics metrics(font);

    const struct { const char* name; QString text; bool widerThanLabel; } cases[] = {
        {"note head", MusicFont::noteHead(), false},
        {"treble clef", MusicFont::trebleClef(), false},
        {"clef, sharp and note head", MusicFont::widthReference() + MusicFont::noteHead(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FughettaLabel label;
        label.setText(c.text);
        label.setFrameShape(QFrame::Box);  // the base label's frame must not show
        label.setAlignment(Qt::AlignRight | Qt::AlignBottom);
        const int textWidth = metrics.boundingRect(c.text).width();
        EXPECT_EQ(textWidth > label.width(), c.widerThanLabel);
        const int x = (label.width() - textWidth) / 2;
        EXPECT_EQ(x < 0, c.widerThanLabel);

        QImage expected(label.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(label.palette().color(QPalette::Window));
        {
            QPainter painter(&expected);
            painter.setPen(label.palette().color(QPalette::WindowText));
            painter.setFont(font);
            painter.drawText(x, label.height() / 2, c.text);
        }
        const QImage shown = label.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(shown, expected);
        QImage blank(label.size(), QImage::Format_ARGB32_Premultiplied);
        blank.fill(label.palette().color(QPalette::Window));
        EXPECT_NE(shown, blank) << "the symbol shows";

        const QString folder = QStringLiteral(LUMO_TEST_RESULTS_DIR);
        QDir().mkpath(folder);
        label.grab().scaled(96, 96).save(folder + QStringLiteral("/FughettaLabel-%1.png")
                                                      .arg(QString::fromLatin1(c.name).replace(' ', '_')
                                                               .remove(',')));
    }
}
