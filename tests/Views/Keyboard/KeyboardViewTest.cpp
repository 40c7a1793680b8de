/*
 * Checks the picture-based keyboard view by reading back what it draws with OpenGL and by sending
 * it mouse events. Tones and selections go into the session's dispatcher, paintGL turns them into
 * note states and into rectangles cut from ready-made pictures of the keyboard, and mismatches
 * compares the frame with those pictures pixel by pixel. The states are brought up to date by
 * painting, so a test paints before it reads them. The dispatcher outlives a view, so tests that
 * go through both orientations clear its tones and delete the view between rounds.
 */
#include "Keyboard/KeyboardView.h"
#include "Settings/ColorTable.h"
#include "Views/GL/GlTestSupport.h"
#include "Views/Keyboard/KeyboardTestSupport.h"
#include <QCoreApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <set>

namespace {

using KeyboardTestSupport::notesOf;
using KeyboardTestSupport::noteTone;

// A keyboard view in a real session, drawn into framebuffers of its size:
// the keyboard 5320 pixels long (white keys of 76), C0 2000 pixels before
// the view, so C4 (note 48) starts at 128.
class KeyboardViewTest : public GlTestSupport::CorePathGlFixture
{
protected:
    static constexpr int viewLength = 800;
    static constexpr int viewBreadth = 60;

    void SetUp() override
    {
        CorePathGlFixture::SetUp();
        // If the base skipped or failed, no session is made. TearDown still runs then, and
        // resetting the empty pointer does nothing.
        if (IsSkipped() || HasFatalFailure())
            return;
        scene = std::make_unique<KeyboardTestSupport::Session>();
    }
    void TearDown() override
    {
        // The view's GL objects go while the context is current.
        scene.reset();
        CorePathGlFixture::TearDown();
    }
    // Lays out the axis first, because the view's pictures and key rectangles are made from it in
    // renderBitmap. The view pointer is overwritten, so a test that calls this twice deletes the
    // previous view before the second call.
    KeyboardView& makeView(bool vertical)
    {
        KeyboardTestSupport::layOutAxis(scene->session->getLinLogConverter(0), 5320, -2000, viewLength, vertical);
        view = new KeyboardView(scene->session, 0, scene->window.get(), 7);
        view->setGeometry(vertical ? QRect(0, 0, viewBreadth, viewLength) : QRect(0, 0, viewLength, viewBreadth));
        EXPECT_TRUE(view->renderBitmap());
        return *view;
    }
    QSize viewSize() const { return view->getDeviceRect().size(); }
    // The overlay alone, over black.
    QImage overlay()
    {
        return GlTestSupport::drawIntoFbo(viewSize(), [&] { view->paintGL(); });
    }
    void sound(int note, TonePlayer::ToneGroup group = ToneGroups::piano)
    {
        ToneEntry tone = noteTone(note, note);
        // Set again after initFromNote, so the list holds exactly the requested number even for
        // values such as 300 or -5.
        tone.note = int16_t(note);
        scene->dispatcher->startTone(nullptr, group, tone, true);
    }
    void send(QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, modifiers);
        EXPECT_TRUE(QCoreApplication::sendEvent(view, &event)) << "the view consumes its mouse events";
    }
    // A point in the middle of a key's front (white) or rear (black) part.
    QPoint keyPoint(int note) const
    {
        // The white keys are sampled in front, where no black key covers them. A black key has
        // just its rear rectangle to aim at.
        const KeyboardGeometry::KeyHit key = view->getRenderer().geometry().keyRects(note);
        return (key.isWhite ? key.front : key.rear).center();
    }

    std::unique_ptr<KeyboardTestSupport::Session> scene;
    KeyboardView* view = nullptr;
};

// Every pixel of the read-back: inside the rectangles the tile's picture,
// elsewhere the black it was cleared to. Returns the pixels that differ.
int mismatches(const QImage& frame, const std::vector<std::pair<QRect, const QImage*>>& drawn)
{
    int wrong = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            // Later entries override earlier ones, so the list must be given in drawing order. The
            // pictures are read at the frame's own coordinates: a rectangle selects a part of a
            // picture of the whole view, it does not shift it.
            std::array<int, 4> expected{0, 0, 0, 255};
            for (const auto& [rect, picture] : drawn)
                if (rect.contains(x, y)) {
                    const QColor c = picture->pixelColor(x, y);
                    expected = {c.red(), c.green(), c.blue(), 255};
                }
            if (GlTestSupport::rgbaAt(frame, x, y) != expected)
                ++wrong;
        }
    return wrong;
}

TEST_F(KeyboardViewTest, ASoundingKeyTintsExactlyItsRectanglesInPlaying)
{
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        KeyboardView& v = makeView(vertical);
        // The atlas runs along x on a vertical keyboard, along y on a horizontal one.
        v.paintGL();
        const QSize size = viewSize();
        // The atlas holds five pictures of the view's size. With one device pixel per logical
        // pixel that is 800 x 300 texels for the horizontal view and 300 x 800 for the vertical
        // one.
        EXPECT_EQ(v.getOverlaySink().getTexelWidth(), vertical ? size.width() * 5 : size.width());
        EXPECT_EQ(v.getOverlaySink().getTexelHeight(), vertical ? size.height() : size.height() * 5);

        EXPECT_EQ(mismatches(overlay(), {}), 0) << "nothing sounds: nothing drawn";
        sound(48);
        const QImage frame = overlay();
        const KeyboardGeometry::KeyHit c4 = v.getRenderer().geometry().keyRects(48);
        const QImage& playing = v.getRenderer().image(KeyboardRenderer::WhiteDown);
        EXPECT_EQ(mismatches(frame, {{c4.rear, &playing}, {c4.front, &playing}}), 0);
        // Without this a black picture would match the cleared background, and the comparison
        // above would pass even if nothing had been drawn.
        const QColor inside = playing.pixelColor(c4.front.center());
        EXPECT_GT(inside.red() + inside.green() + inside.blue(), 0) << "the Playing picture is not black";
        GlTestSupport::saveTestImage(frame, vertical ? QStringLiteral("KeyboardView-C4-vertical")
                                                     : QStringLiteral("KeyboardView-C4"));
        // The tone lives in the dispatcher, so it would still sound for the next view and break
        // its check that nothing is drawn at first.
        scene->dispatcher->clearSoundingGroup(ToneGroups::piano, false);
        delete view;
        view = nullptr;
    }
}

TEST_F(KeyboardViewTest, ASoundingBlackKeyRedrawsItsNeighboursRearPartTwoPixelsSmaller)
{
    // The neighbour is the white key above on a horizontal keyboard, the
    // one below on a vertical keyboard.
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        KeyboardView& v = makeView(vertical);
        const KeyboardGeometry& keys = v.getRenderer().geometry();
        const QImage& blackPlaying = v.getRenderer().image(KeyboardRenderer::BlackDown);
        const QImage& whitePlaying = v.getRenderer().image(KeyboardRenderer::WhiteDown);
        const QImage& blackSelected = v.getRenderer().image(KeyboardRenderer::BlackDownSelected);
        const QImage& upSelected = v.getRenderer().image(KeyboardRenderer::UpSelected);
        // D4 (50) follows C#4 to the right on a horizontal keyboard; C4 (48) lies below it on a
        // vertical one, where pitch rises upwards.
        const int neighbour = vertical ? 48 : 50;
        const QRect cSharp = keys.keyRects(49).rear;
        const QRect rear = keys.keyRects(neighbour).rear;
        const QRect front = keys.keyRects(neighbour).front;
        // The top left corner stays, so the two pixels are given up at the right and at the
        // bottom.
        const QRect smaller(rear.topLeft(), rear.size() - QSize(2, 2));

        // The neighbour resting: the black-key picture.
        sound(49);
        // The black key comes first and its neighbour's rear part after it. The white neighbour is
        // drawn from a black-key picture here, although it does not sound itself.
        EXPECT_EQ(mismatches(overlay(), {{cSharp, &blackPlaying}, {smaller, &blackPlaying}}), 0);
        // The neighbour selected: the black-down picture in Selected.
        scene->dispatcher->setToneSelected(nullptr, ToneGroups::piano, noteTone(neighbour, neighbour), true);
        EXPECT_EQ(mismatches(overlay(), {{rear, &upSelected}, {front, &upSelected}, {cSharp, &blackPlaying},
                                         {smaller, &blackSelected}}),
                  0);
        // The neighbour sounding too: its white-down picture, then smaller again.
        sound(neighbour);
        // The neighbour is still selected at this point, so this also shows that sounding wins
        // over selection. White keys are drawn before the black one, and the smaller rear part
        // comes last.
        const std::vector<std::pair<QRect, const QImage*>> sounding = {
            {rear, &whitePlaying}, {front, &whitePlaying}, {cSharp, &blackPlaying}, {smaller, &whitePlaying}};
        EXPECT_EQ(mismatches(overlay(), sounding), 0);

        // The view as the session window shows it: the bitmap, the overlay
        // over it.
        TexturedRectSink& bitmap = glOwned<TexturedRectSink>(true, false);
        // Draws the bitmap as one rectangle over the whole view, then the overlay. The order
        // matters: the image and viewport are set before binding, indices are built after the
        // rectangle is added, and the sink is released before paintGL uses its own.
        const QImage shot = GlTestSupport::drawIntoFbo(viewSize(), [&] {
            bitmap.initialize();
            bitmap.setImage(v.getImage());
            bitmap.setViewportSize(viewSize().width(), viewSize().height());
            bitmap.bindForDrawing(true);
            bitmap.addRect(QRect(QPoint(0, 0), viewSize()));
            bitmap.buildQuadIndicesForVertices();
            bitmap.uploadVertices();
            bitmap.draw(bitmap.uploadIndices());
            bitmap.releaseAfterDrawing();
            v.paintGL();
        });
        // The resting picture fills the view, and the sounding rectangles follow it so that they
        // win where they overlap.
        std::vector<std::pair<QRect, const QImage*>> composite = {
            {QRect(QPoint(0, 0), viewSize()), &v.getRenderer().image(KeyboardRenderer::Up)}};
        composite.insert(composite.end(), sounding.begin(), sounding.end());
        EXPECT_EQ(mismatches(shot, composite), 0) << "resting keys show the bitmap";
        GlTestSupport::saveTestImage(shot, vertical ? QStringLiteral("KeyboardView-composite-vertical")
                                                    : QStringLiteral("KeyboardView-composite"));
        scene->dispatcher->clearSoundingGroup(ToneGroups::piano, false);
        // The neighbour was selected through the dispatcher as well; left in place, D4 would still
        // show as selected in the vertical round.
        scene->dispatcher->clearActiveSelection();
        delete view;
        view = nullptr;
    }
}

TEST_F(KeyboardViewTest, NotesOfToneListsOutsideTheNoteRangeAreIgnored)
{
    KeyboardView& v = makeView(false);
    for (int note : {157, 300, -5})
        sound(note, ToneGroups::overtone);
    // Painting comes before the loop because it is what fills the note states.
    EXPECT_EQ(mismatches(overlay(), {}), 0);
    for (int state : v.getNoteStates())
        EXPECT_EQ(state, 0);
    sound(48, ToneGroups::third);
    overlay();
    // 1 stands for a sounding note; a note that is selected but silent has 2, as the Ctrl test
    // shows.
    EXPECT_EQ(v.getNoteStates()[48], 1) << "the third group sounds on the keyboard too";
}

TEST_F(KeyboardViewTest, PressGlideAndReleaseSoundTheKeysUnderThePointer)
{
    KeyboardView& v = makeView(false);
    send(QEvent::MouseButtonPress, keyPoint(48));
    EXPECT_EQ(notesOf(scene->sounding()), std::vector<int>{48});
    send(QEvent::MouseMove, keyPoint(49));
    EXPECT_EQ(notesOf(scene->sounding()), std::vector<int>{49}) << "onto the black key";
    send(QEvent::MouseMove, keyPoint(50));
    EXPECT_EQ(notesOf(scene->sounding()), std::vector<int>{50});
    // C0 starts at -2000, so this is 100 pixels before the first key. The release at the same
    // place must still end the tone, although no key is under the pointer.
    send(QEvent::MouseMove, QPoint(-2100, 10));
    EXPECT_EQ(notesOf(scene->sounding()), std::vector<int>{50}) << "off the keys the last one sounds on";
    EXPECT_EQ(v.getPressedNote(), 50);
    send(QEvent::MouseButtonRelease, QPoint(-2100, 10));
    EXPECT_TRUE(scene->sounding().empty());
    EXPECT_EQ(v.getPressedNote(), -1);
}

TEST_F(KeyboardViewTest, CtrlPressTogglesTheSelectionAndSoundsNothing)
{
    KeyboardView& v = makeView(false);
    send(QEvent::MouseButtonPress, keyPoint(52), Qt::ControlModifier);
    EXPECT_EQ(notesOf(scene->selection()), std::vector<int>{52});
    EXPECT_TRUE(scene->sounding().empty());
    send(QEvent::MouseButtonRelease, keyPoint(52));
    overlay();   // the states as painted
    EXPECT_EQ(v.getNoteStates()[52], 2);
    // The second Ctrl press takes the same key out of the selection again. Neither press may start
    // a tone, nor may the releases, which come without Ctrl.
    send(QEvent::MouseButtonPress, keyPoint(52), Qt::ControlModifier);
    EXPECT_TRUE(scene->selection().empty()) << "a selected key is deselected";
    EXPECT_TRUE(scene->sounding().empty());
    send(QEvent::MouseButtonRelease, keyPoint(52));
    EXPECT_TRUE(scene->sounding().empty());
}

TEST_F(KeyboardViewTest, PressesBesideTheKeyboardDoNothing)
{
    // C0 starts 300 pixels into the view: the left part is background.
    KeyboardTestSupport::layOutAxis(scene->session->getLinLogConverter(0), 5320, 300, viewLength, false);
    // Made by hand because makeView lays the axis out with C0 before the view, which would leave
    // no background to press on.
    view = new KeyboardView(scene->session, 0, scene->window.get(), 7);
    view->setGeometry(QRect(0, 0, viewLength, viewBreadth));
    view->renderBitmap();
    // Pixel 10 lies before C0. Pixel 310 lies on C0, which runs from 300 to 376.
    EXPECT_EQ(view->getImage().pixelColor(10, 30), QColor(50, 50, 50));
    EXPECT_NE(view->getImage().pixelColor(310, 50), QColor(50, 50, 50));
    send(QEvent::MouseButtonPress, QPoint(10, 30));
    EXPECT_TRUE(scene->sounding().empty());
    EXPECT_EQ(view->getPressedNote(), -1);
    send(QEvent::MouseButtonRelease, QPoint(10, 30));
    GlTestSupport::saveTestImage(view->getImage(), QStringLiteral("KeyboardView-bitmap"));
}

} // namespace
