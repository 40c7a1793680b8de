/*
 * Checks the outline keyboard in two ways: as bare key geometry and as a view in a running
 * session. The geometry tests build keys over an axis of known size through Outline and compare
 * shapes, hit areas and label places with positions its at method derives from the same axis. The
 * view tests send mouse events to a Keyboard and read the result back from the tone dispatcher,
 * the selection and the painted image. That view builds its keys in renderBitmap, so the fixture
 * renders before a test asks where a key lies. The last test draws one key by itself and looks for
 * its label.
 */
#include "Keyboard/PianoKeys.h"
#include "Options/QuillonOptions.h"
#include "Settings/ColorTable.h"
#include "Views/GL/GlTestSupport.h"
#include "Views/Keyboard/KeyboardTestSupport.h"
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>
#include <typeinfo>

namespace {

using KeyboardTestSupport::notesOf;
using KeyboardTestSupport::noteTone;
using Keys = std::vector<std::unique_ptr<Keyboard::PianoKey>>;

// The tests rely on the black keys ending between 10 and 40 pixels of this depth; the numbers
// 30.9017 and 40.0 below also follow from it.
constexpr int keyBreadth = 50;

// Horizontal (orientation 0) or vertical (1) keys over an axis on which
// the keyboard is 5320 pixels long, C0 at pixel 10.
struct Outline
{
    // With 280 keyboard units on 5320 pixels a unit is 19 pixels, a white key of four units 76 and
    // an octave 532.
    explicit Outline(int orientation, int first = 0, int last = 120)
    {
        KeyboardTestSupport::layOutAxis(axis, 5320, 10, 800, orientation == 1);
        keys = Keyboard::buildKeys(&FrequencyConverter::instance(), &axis, orientation, first, last, keyBreadth);
    }
    // Pixel position of a fractional keyboard unit, interpolated between the whole units on both
    // sides: 3.5 lies halfway between the positions of 3 and 4. On a vertical axis the flipped
    // conversion makes positions fall as the pitch rises.
    double at(double unit) const
    {
        const FrequencyConverter& c = FrequencyConverter::instance();
        const int whole = int(std::floor(unit));
        const double p0 = axis.vertical ? c.keyUnitToPositionFlipped(whole, axis) : c.keyUnitToPosition(whole, axis);
        const double p1 = axis.vertical ? c.keyUnitToPositionFlipped(whole + 1, axis) : c.keyUnitToPosition(whole + 1, axis);
        return p0 + (p1 - p0) * (unit - whole);
    }
    // Index of the first key containing the point, or -1. The search runs from the lowest note up,
    // which settles points on a shared edge. The index equals the note number only when the
    // outline starts at note 0.
    int keyAt(QPointF point) const
    {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i]->contains(point))
                return int(i);
        return -1;
    }
    LinLogConverter axis;
    Keys keys;
};

TEST(KeyboardOutlineTest, EachNoteGetsTheKeyShapeOfItsPlaceInTheOctave)
{
    // points counts the distinct corners: 4 for a plain rectangle, 6 for a key notched on one
    // side, 8 for one notched on both. The type is a reference because std::type_info cannot be
    // copied.
    struct Case
    {
        int note;
        const std::type_info& type;
        int points;
        int rects;
    };
    const Case cases[] = {
        {0, typeid(Keyboard::LeftWhiteKey), 6, 2},    {1, typeid(Keyboard::BlackKey), 4, 1},
        {2, typeid(Keyboard::MiddleWhiteKey), 8, 2},  {4, typeid(Keyboard::RightWhiteKey), 6, 2},
        {5, typeid(Keyboard::LeftWhiteKey), 6, 2},    {7, typeid(Keyboard::MiddleWhiteKey), 8, 2},
        {9, typeid(Keyboard::MiddleWhiteKey), 8, 2},  {10, typeid(Keyboard::BlackKey), 4, 1},
        {11, typeid(Keyboard::RightWhiteKey), 6, 2},  {120, typeid(Keyboard::FullWhiteKey), 4, 1},
    };
    const Outline outline(0);
    ASSERT_EQ(outline.keys.size(), 121u) << "C0..C10";
    for (const Case& c : cases) {
        const Keyboard::PianoKey& key = *outline.keys[size_t(c.note)];
        EXPECT_EQ(typeid(key), c.type) << "note " << c.note;
        EXPECT_EQ(key.note, c.note);
        EXPECT_EQ(key.pointCount, c.points) << "note " << c.note;
        EXPECT_EQ(key.rectCount, c.rects) << "note " << c.note;
        // The point array needs room for pointCount + 1 entries, as the first corner is stored
        // again after the last.
        EXPECT_EQ(key.points[key.pointCount], key.points[0]) << "the outline is closed";
        EXPECT_EQ(key.isWhite, c.type != typeid(Keyboard::BlackKey));
    }
    // Ends without a black neighbour on the outer side are full keys.
    const Outline fromE(0, 4, 17);
    const Keyboard::PianoKey& firstFromE = *fromE.keys.front();
    const Keyboard::PianoKey& lastFromE = *fromE.keys.back();
    // E has its black neighbour below and F has it above. The range from E0 (4) to F1 (17) leaves
    // out both D#0 and F#1, so neither end is notched.
    EXPECT_EQ(typeid(firstFromE), typeid(Keyboard::FullWhiteKey)) << "E first";
    EXPECT_EQ(typeid(lastFromE), typeid(Keyboard::FullWhiteKey)) << "F last";
    const Outline fromD(0, 2, 14);
    const Keyboard::PianoKey& firstFromD = *fromD.keys.front();
    const Keyboard::PianoKey& lastFromD = *fromD.keys.back();
    // D0 has lost C#0 but keeps D#0, so it is shaped like a C. D1 (14) keeps C#1 but has no D#1,
    // so it is shaped like an E.
    EXPECT_EQ(typeid(firstFromD), typeid(Keyboard::LeftWhiteKey)) << "D first";
    EXPECT_EQ(typeid(lastFromD), typeid(Keyboard::RightWhiteKey)) << "D last";
}

TEST(KeyboardOutlineTest, BlackKeysAreTheGoldenShareOfTheBreadthDeep)
{
    for (int orientation : {0, 1}) {
        const Outline outline(orientation);
        const Keyboard::PianoKey& cSharp = *outline.keys[1];
        const QRectF hit = cSharp.rects[0];
        // Depth is measured across the axis, hence height or width. 50 * 0.618034 = 30.9017.
        EXPECT_NEAR(orientation == 0 ? hit.height() : hit.width(), 30.9017, 1e-9) << orientation;
        const double g = FrequencyConverter::instance().keyboardUnits[1];
        // A black key is two units long. Vertical positions shrink with rising pitch, so its lower
        // end is the bottom of the rectangle there.
        EXPECT_NEAR(orientation == 0 ? hit.left() : hit.bottom(), outline.at(g), 1e-9);
        EXPECT_NEAR(orientation == 0 ? hit.right() : hit.top(), outline.at(g + 2), 1e-9);
        EXPECT_TRUE(cSharp.labelAnchor.isNull()) << "black keys carry no label";
    }
}

TEST(KeyboardOutlineTest, BetweenUnitsThreeAndFourOfCTheRearHitsCSharpAndTheFrontC)
{
    for (int orientation : {0, 1}) {
        SCOPED_TRACE(orientation);
        const Outline outline(orientation);
        const double g = FrequencyConverter::instance().keyboardUnits[0];
        // C covers units 0 to 4 and C# units 3 to 5, so 3.5 lies within both and the depth alone
        // decides which key is hit.
        const double along = outline.at(g + 3.5);
        const auto point = [&](double across) {
            return orientation == 0 ? QPointF(along, across) : QPointF(across, along);
        };
        EXPECT_EQ(outline.keyAt(point(10)), 1) << "rear: C#0";
        EXPECT_EQ(outline.keyAt(point(40)), 0) << "front: C0";
        EXPECT_EQ(outline.keyAt(point(keyBreadth + 1)), -1) << "beyond the front";
        // On the shared edge of C and D the lower note wins.
        const double edge = outline.at(g + 4);
        EXPECT_EQ(outline.keyAt(orientation == 0 ? QPointF(edge, 40) : QPointF(40, edge)), 0);
    }
}

TEST(KeyboardOutlineTest, WhiteLabelsSitOnTheirKeysFrontFifth)
{
    const Outline outline(0);
    const Keyboard::PianoKey& c4 = *outline.keys[48];
    const double g = FrequencyConverter::instance().keyboardUnits[48];
    EXPECT_NEAR(c4.labelAnchor.x(), outline.at(g + 2), 1e-9);
    EXPECT_DOUBLE_EQ(c4.labelAnchor.y(), 40.0);
    EXPECT_EQ(c4.labelBoxWidth, int(outline.at(g + 4) - outline.at(g)));
    EXPECT_EQ(c4.labelBoxHeight, keyBreadth);
    EXPECT_EQ(c4.label, QStringLiteral("C4"));
    const QSize text = QFontMetrics(QFont()).boundingRect(c4.label).size();
    const QPointF baseline = c4.labelPosition(text);
    // The anchor is a centre, while text is drawn from the left end of its baseline. So half the
    // text height is added to 40 - 3, and half the width is taken off x.
    EXPECT_DOUBLE_EQ(baseline.y(), 37 + text.height() * 0.5);
    EXPECT_DOUBLE_EQ(baseline.x(), c4.labelAnchor.x() - text.width() * 0.5 + 0.5);
    const Outline vertical(1);
    EXPECT_DOUBLE_EQ(vertical.keys[48]->labelAnchor.x(), 40.0);
    EXPECT_EQ(vertical.keys[48]->labelBoxWidth, keyBreadth);
}

// The outline keyboard in a session: 800 x 50, horizontal.
class KeyboardViewOutlineTest : public ::testing::Test
{
protected:
    // C4 lies 4 * 532 = 2128 pixels after C0 and so starts at pixel 128 of the view. The height is
    // keyBreadth + 1 because the bottom of a QRect is top + height - 1, which gives 50.
    void SetUp() override
    {
        KeyboardTestSupport::layOutAxis(scene.session->getLinLogConverter(0), 5320, -2000, 800, false);
        keyboard = new Keyboard(scene.session, 0, scene.window.get(), 8);
        keyboard->setGeometry(QRect(0, 0, 800, keyBreadth + 1));
        keyboard->renderBitmap();
    }
    // Builds the event as Qt does during a drag: a move names no button but reports the left one
    // as held, a release names the left button with none held any more.
    void send(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, modifiers);
        EXPECT_TRUE(QCoreApplication::sendEvent(keyboard, &event));
    }
    // The last rectangle of a key is its front part and the first its rear part. A key with a
    // single rectangle gives the same point for both.
    QPointF front(int note) const { return keyboard->getKeys()[size_t(note)]->rects[keyboard->getKeys()[size_t(note)]->rectCount - 1].center(); }
    QPointF rear(int note) const { return keyboard->getKeys()[size_t(note)]->rects[0].center(); }

    KeyboardTestSupport::Session scene;
    Keyboard* keyboard = nullptr;
};

TEST_F(KeyboardViewOutlineTest, TheBreadthIsTheLocalRectanglesBottom)
{
    ASSERT_TRUE(keyboard->areKeysValid());
    EXPECT_NEAR(keyboard->getKeys()[1]->rects[0].height(), 30.9017, 1e-9);
    // Height 101 puts the bottom at 100, and 100 * 0.618034 = 61.8034. The new geometry marks the
    // keys invalid, and the next renderBitmap builds them again.
    keyboard->setGeometry(QRect(0, 0, 800, 101));
    EXPECT_FALSE(keyboard->areKeysValid());
    keyboard->renderBitmap();
    EXPECT_NEAR(keyboard->getKeys()[1]->rects[0].height(), 61.8034, 1e-9);
}

TEST_F(KeyboardViewOutlineTest, GlidingMovesTheToneAndLeavingTheKeysStopsItAtOnce)
{
    send(QEvent::MouseButtonPress, front(48));
    EXPECT_EQ(notesOf(scene.sounding()), std::vector<int>{48});
    send(QEvent::MouseMove, rear(49));
    EXPECT_EQ(notesOf(scene.sounding()), std::vector<int>{49});
    send(QEvent::MouseMove, QPointF(400, keyBreadth + 20));
    EXPECT_TRUE(scene.sounding().empty()) << "off the keys the held key stops";
    EXPECT_EQ(keyboard->getCurrentKey(), -1);
    send(QEvent::MouseMove, front(52));
    EXPECT_EQ(notesOf(scene.sounding()), std::vector<int>{52}) << "back on the keys with the button held";
    send(QEvent::MouseButtonRelease, front(52));
    EXPECT_TRUE(scene.sounding().empty());
    // A press beside every key is consumed and does nothing.
    send(QEvent::MouseButtonPress, QPointF(400, keyBreadth + 20));
    EXPECT_TRUE(scene.sounding().empty());
    send(QEvent::MouseButtonRelease, QPointF(400, keyBreadth + 20));
}

TEST_F(KeyboardViewOutlineTest, CtrlPressSelectsAndPaintingShowsSoundingAndSelectedKeys)
{
    send(QEvent::MouseButtonPress, front(50), Qt::ControlModifier);
    send(QEvent::MouseButtonRelease, front(50));
    EXPECT_EQ(notesOf(scene.selection()), std::vector<int>{50});
    EXPECT_TRUE(scene.sounding().empty());
    scene.dispatcher->startTone(nullptr, ToneGroups::piano, noteTone(48, 48), true);
    // Note 140 has no key here, so painting must pass over it without indexing the key list.
    ToneEntry outside = noteTone(140, 140);
    scene.dispatcher->startTone(nullptr, ToneGroups::overtone, outside, true);   // beyond the last key
    keyboard->onTonesChanged(scene.owner, ToneGroups::all);
    ASSERT_TRUE(keyboard->renderBitmap());
    const QImage& image = keyboard->getImage();
    const auto colourAt = [&](QPointF p) { return image.pixelColor(p.toPoint()); };
    EXPECT_EQ(colourAt(front(48)), ColorTable::getQColor(ColorTable::Playing));
    // Six pixels towards the front edge moves the sample off the label, whose anchor sits at
    // nearly the same height as the centre of the front part.
    EXPECT_EQ(colourAt(front(50) + QPointF(0, 6)), ColorTable::getQColor(ColorTable::Selected));
    EXPECT_EQ(colourAt(front(52) + QPointF(0, 6)), ColorTable::getQColor(ColorTable::WhiteKeys));
    EXPECT_EQ(colourAt(rear(49)), ColorTable::getQColor(ColorTable::BlackKeys));
    EXPECT_TRUE(keyboard->getKeys()[48]->sounding);
    EXPECT_TRUE(keyboard->getKeys()[50]->selected);
    GlTestSupport::saveTestImage(image, QStringLiteral("Keyboard-outline"));
}

TEST(KeyboardOutlineTest, LabelsThatDoNotFitAreHiddenOnlyWhileTheOptionSaysSo)
{
    // Keys of about 8 pixels: narrower than any label.
    LinLogConverter axis;
    KeyboardTestSupport::layOutAxis(axis, 560, 0, 600, false);
    QTemporaryDir folder;
    auto engine = EngineTestSupport::makeEngine(folder.path());
    for (int hide : {1, 0}) {
        // The key is handed no options, so the setting has to reach it through the engine made
        // above.
        engine->getOptions().hideKeysThatDontFit = hide;
        Keyboard::LeftWhiteKey key(&FrequencyConverter::instance(), &axis, 0, 0, 100);
        key.colour = Qt::white;
        // Much wider than the key, so a label running over its edge still lands in the image.
        QImage image(60, 100, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QPainter painter(&image);
        QFont font;
        painter.setFont(font);
        painter.setPen(Qt::red);
        QFontMetrics metrics(font);
        key.draw(&painter, &metrics);
        painter.end();
        // Counts pixels in the pen's colour; white and grey have too much green to be counted. The
        // key's body and border must not use that pen, or the hidden case could not reach 0.
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += QColor(image.pixel(x, y)).red() > 200 && QColor(image.pixel(x, y)).green() < 100;
        if (hide)
            EXPECT_EQ(red, 0) << "hidden";
        else
            EXPECT_GT(red, 0) << "overflowing";
    }
}

} // namespace
