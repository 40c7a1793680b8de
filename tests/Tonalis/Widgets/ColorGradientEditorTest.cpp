/*
 * Tests ColorGradientEditor by sending pointer and key events to a shown editor and reading back
 * its gradient map, its selection, its pixels and the number of listener calls. EditorScene owns
 * the editor and its listener, fills the map and paints once, because a handle can be hit only
 * after a paint has placed it; code that changes the map directly must call paint() before aiming
 * at the new point. The table test gives each case a new scene and queues the answers to dialogs
 * and menus before the input that opens them. The other tests compare the painted bar and labels
 * with the map and save screenshots.
 */
#include "Widgets/ColorGradientEditor.h"
#include "Input/CursorManager.h"
#include "Platform/DpiScale.h"
#include "Support/TestScreenshots.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include <QCursor>
#include <QImage>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Red sits in the lowest byte, the reverse of the #rrggbb order: (100, 150, 200) packs to
// 0xC89664, while Qt names it #6496c8. Each channel must be 0 to 255, or it spills into the next.
constexpr int gradientPacked(int r, int g, int b)
{
    return r | (g << 8) | (b << 16);
}

const int midColour = gradientPacked(100, 150, 200);

// Counts calls instead of noting that one came, so a missing notification and a doubled one both
// fail.
struct CountingGradientListener : ColorGradientEditor::Listener
{
    void onGradientChanged() override { ++calls; }
    int calls = 0;
};

// The part of a slider that a test chooses; EditorScene adds the id. Position 0.0 is the bottom of
// the bar and 1.0 its top.
struct GradientPoint
{
    double pos;
    int color;
};

// A shown 150 x 600 editor on a map of the given points, painted once, and
// QTest pointer input through its window (so that moves carry the buttons
// held and the modifiers).
class EditorScene
{
public:
    explicit EditorScene(const std::vector<GradientPoint>& points, bool interpolate = true)
    {
        for (const GradientPoint& point : points) {
            ColorGradientModel::Slider slider;
            // Takes each id from the model's own source, so these points share no id with points
            // the editor adds later.
            slider.id = ColorGradientModel::nextSliderId();
            slider.pos = point.pos;
            slider.color = point.color;
            editor.gradient.sliders.push_back(slider);
        }
        editor.gradient.interpolateColors = interpolate;
        editor.rangeTop = -20.0;
        editor.rangeSize = 60.0;
        editor.listener = &listener;
        editor.resize(150, 600);
        editor.show();
        // Kept in a member because gtest's ASSERT macros return from the function and cannot be
        // used in a constructor; the tests assert it right after building the scene.
        exposed = QTest::qWaitForWindowExposed(&editor);
        paint();
    }
    // The cursor is set through a static call and not on this editor, so the scene puts it back
    // itself before the next one starts.
    ~EditorScene() { CursorManager::setCursor(0); }

    void paint()
    {
        // repaint() draws at once, which sorts the points and places their handles; the event loop
        // then handles whatever is still queued.
        editor.repaint();
        QCoreApplication::processEvents();
    }
    QImage image() { return editor.grab().toImage(); }

    // The cast drops the fraction of a pixel, so yToPosition(y(pos)) need not give pos back. Drag
    // checks therefore compare with yToPosition of the row used, not with the round number.
    int y(double pos) const { return static_cast<int>(editor.positionToY(pos)); }
    int handleX() const { return (editor.getHandleLeft() + editor.getHandleRight()) / 2; }
    // Inside the bar, left of every handle.
    int besideX() const { return editor.getBarRect().left() + 2; }
    // The position change of one pixel.
    double pixel() const { return editor.yToPosition(0.0) - editor.yToPosition(1.0); }

    QWindow* window() { return editor.windowHandle(); }
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(window(), button, mods, at);
    }
    void move(QPoint to, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, mods, to);
    }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseRelease(window(), button, {}, at); }
    void doubleClick(QPoint at) { QTest::mouseDClick(window(), Qt::LeftButton, {}, at); }

    // Gives the positions in list order, not sorted here, so comparisons with it check the order
    // as well.
    std::vector<double> positions() const
    {
        std::vector<double> result;
        for (const auto& slider : editor.gradient.sliders)
            result.push_back(slider.pos);
        return result;
    }
    // Returns a pointer to the element in the editor's own list, or null when no point is there;
    // look it up again after an edit instead of keeping it.
    const ColorGradientModel::Slider* find(double pos) const
    {
        for (const auto& slider : editor.gradient.sliders)
            if (std::fabs(slider.pos - pos) < 1e-9)
                return &slider;
        return nullptr;
    }
    // The one point at none of the positions, when there is exactly one
    // more point than positions.
    const ColorGradientModel::Slider* addedTo(const std::vector<double>& before) const
    {
        if (editor.gradient.sliders.size() != before.size() + 1)
            return nullptr;
        // Exact comparison works because points that were not edited keep the very same double.
        // With the count checked first, a replaced point is not mistaken for an added one.
        for (const auto& slider : editor.gradient.sliders)
            if (std::find(before.begin(), before.end(), slider.pos) == before.end())
                return &slider;
        return nullptr;
    }
    const ColorGradientModel::Slider* selected() const { return editor.gradient.getSelected(); }

    // Declared before the editor, which holds a pointer to it, so it is destroyed after the
    // editor.
    CountingGradientListener listener;
    ColorGradientEditor editor{nullptr};
    bool exposed = false;
};

// Black at the bottom, white at the top and a colour with three different channels between them,
// so swapped channels would show.
const std::vector<GradientPoint> threePoints = {{0.0, 0}, {0.5, midColour}, {1.0, 0xFFFFFF}};

QColor barColour(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// Allows one step per channel for rounding, in the interpolation or in a row that does not fall
// exactly on a point.
bool withinOne(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1;
}

class ColorGradientEditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Fixes the scale, so that the pixel distances in the cases do not depend on the screen
        // the tests run on.
        DpiScale::setDpiForTesting(96, 96);
        // Away from every window: no enter or hover events but the test's.
        QCursor::setPos(QPoint(1200, 1000));
    }
};

// The editing paths of the pointer and the keyboard, each on a fresh
// editor: what the map holds afterwards, what is selected, how often the
// listener heard, and which dialogs and menus came.
TEST_F(ColorGradientEditorTest, PointerAndKeyboardEdits)
{
    struct Case
    {
        const char* name;
        std::vector<GradientPoint> points;
        bool interpolate;
        // Queues the answers, drives the editor and checks the map.
        std::function<void(EditorScene&, ModalDialogs::Answerer&)> run;
        // The exact number expected over the whole run, including edits made while a drag goes on.
        int listenerCalls;
        QStringList shownKinds; // dialogs and menus in order
    };
    const std::vector<Case> cases = {
        {"double-click on a handle opens its dialog and adds nothing", threePoints, true,
         [](EditorScene& s, ModalDialogs::Answerer& answers) {
             // Queued first because the dialog opens and closes within the double-click;
             // afterwards it would be too late to answer.
             answers.color(QColor(10, 20, 30));
             s.doubleClick(QPoint(s.handleX(), s.y(0.5)));
             EXPECT_EQ(s.positions(), (std::vector<double>{0.0, 0.5, 1.0}));
             ASSERT_TRUE(s.find(0.5));
             EXPECT_EQ(s.find(0.5)->color, gradientPacked(10, 20, 30));
             EXPECT_EQ(answers.shown.at(0).text, QStringLiteral("#6496c8")) << "preset to the point's colour";
         },
         1, {"color"}},
        {"double-click below the bar does nothing", threePoints, true,
         [](EditorScene& s, ModalDialogs::Answerer&) {
             s.doubleClick(QPoint(s.besideX(), s.editor.getBarRect().bottom() + 2));
             EXPECT_EQ(s.positions(), (std::vector<double>{0.0, 0.5, 1.0}));
         },
         0, {}},
        {"double-click above the top adds a point past 1.0, drawn in the margin", threePoints, true,
         [](EditorScene& s, ModalDialogs::Answerer& answers) {
             // Three rows above the bar's top edge lies beyond position 1.0, yet the editor still
             // accepts a point there.
             const int marginY = s.editor.getBarRect().top() - 3;
             answers.color(QColor(255, 0, 0));
             s.doubleClick(QPoint(s.besideX(), marginY));
             const ColorGradientModel::Slider* added = s.addedTo({0.0, 0.5, 1.0});
             ASSERT_TRUE(added);
             EXPECT_GT(added->pos, 1.0);
             EXPECT_EQ(added->color, gradientPacked(255, 0, 0));
             s.paint();
             EXPECT_EQ(s.positions().back(), added->pos) << "sorted last by the paint";
             EXPECT_LT(added->centerY, s.editor.getBarRect().top()) << "its handle is in the margin";
             EXPECT_TRUE(withinOne(barColour(s.image(), s.besideX(), s.editor.getBarRect().top()), QColor(Qt::white)))
                 << "its colour never shows in the bar";
         },
         1, {"color"}},
        {"an interpolated new point starts with the bar's colour there", threePoints, true,
         [](EditorScene& s, ModalDialogs::Answerer& answers) {
             const int y = s.y(0.25);
             const QImage beforeImage = s.image();
             const QColor before = barColour(beforeImage, s.besideX(), y);
             // An invalid QColor is what Qt's colour dialog returns when cancelled. The new point
             // stays with its starting colour, and the listener is not called.
             answers.color(QColor());
             s.doubleClick(QPoint(s.besideX(), y));
             const ColorGradientModel::Slider* point = s.addedTo({0.0, 0.5, 1.0});
             ASSERT_TRUE(point);
             const int added = point->color;
             EXPECT_TRUE(withinOne(ColorTable::toQColor(uint32_t(added)), before))
                 << std::hex << added << " against " << before.name().toStdString();
             s.paint();
             const QImage after = s.image();
             // Row y itself is left out because the new point's line is now drawn there; the
             // neighbouring rows show only the gradient.
             for (int row : {y - 20, y + 1, y + 20})
                 EXPECT_TRUE(withinOne(barColour(after, s.besideX(), row), barColour(beforeImage, s.besideX(), row)))
                     << "the bar looks the same at row " << row;
         },
         0, {"color"}},
        {"a new point on a stepped map starts black", threePoints, false,
         [](EditorScene& s, ModalDialogs::Answerer& answers) {
             // Cancelled again, so the colour checked below is the one the point started with.
             answers.color(QColor());
             s.doubleClick(QPoint(s.besideX(), s.y(0.25)));
             const ColorGradientModel::Slider* point = s.addedTo({0.0, 0.5, 1.0});
             ASSERT_TRUE(point);
             EXPECT_EQ(point->color, 0);
             EXPECT_EQ(answers.shown.at(0).text, QStringLiteral("#000000"));
         },
         0, {"color"}},
        {"3 px move nothing, 4 px start the drag and the point jumps to the pointer", threePoints, true,
         [](EditorScene& s, ModalDialogs::Answerer&) {
             const int y0 = s.y(0.5);
             // Pressing 2 px below the centre tells a jump from a relative move: y0 - 1 is 3 px
             // from the press and does nothing, y0 - 2 is 4 px away and starts the drag. The point
             // then lies at the pointer's row y0 - 2, not 4 px above its old place.
             s.press(QPoint(s.handleX(), y0 + 2));
             s.move(QPoint(s.handleX(), y0 - 1));
             EXPECT_EQ(s.selected()->pos, 0.5);
             EXPECT_FALSE(s.editor.isDragging());
             EXPECT_EQ(s.listener.calls, 0);
             s.move(QPoint(s.handleX(), y0 - 2));
             EXPECT_TRUE(s.editor.isDragging());
             EXPECT_DOUBLE_EQ(s.selected()->pos, s.editor.yToPosition(y0 - 2));
             s.release(QPoint(s.handleX(), y0 - 2));
             EXPECT_FALSE(s.editor.isDragging());
         },
         1, {}},
        {"Shift: 10 px move the point by 1 px", threePoints, true,
         [](EditorScene& s, ModalDialogs::Answerer&) {
             const int y0 = s.y(0.5);
             s.press(QPoint(s.handleX(), y0), Qt::LeftButton, Qt::ShiftModifier);
             // With Shift a tenth of the pointer's way counts, measured from the point's old
             // position: 10 px up gives 0.5 plus one pixel's worth, with no jump to the pointer.
             s.move(QPoint(s.handleX(), y0 - 10), Qt::ShiftModifier);
             s.release(QPoint(s.handleX(), y0 - 10));
             EXPECT_NEAR(s.positions()[1], 0.5 + s.pixel(), 1e-9);
         },
         1, {}},
        {"Shift: 30 px move the point by 3 px", threePoints, true,
         [](EditorScene& s, ModalDialogs::Answerer&) {
             const int y0 = s.y(0.5);
             s.press(QPoint(s.handleX(), y0), Qt::LeftButton, Qt::ShiftModifier);
             // The same tenth downwards: 30 px lower the position by three pixels' worth.
             s.move(QPoint(s.handleX(), y0 + 30), Qt::ShiftModifier);
             s.release(QPoint(s.handleX(), y0 + 30));
             EXPECT_NEAR(s.positions()[1], 0.5 - 3 * s.pixel(), 1e-9);
         },
         1, {}},
        {"deleting the last point in list order leaves none selected", {{0.0, 0}, {0.5, midColour}, {0.75, 0xFF}},
         true,
         [](EditorScene& s, ModalDialogs::Answerer&) {
             s.press(QPoint(s.handleX(), s.y(0.75)));
             s.release(QPoint(s.handleX(), s.y(0.75)));
             ASSERT_TRUE(s.selected());
             // The point at 0.75 is last in the list but is no end point at 1.0, so it can be
             // deleted, and no later point is left to take the selection.
             QTest::keyClick(&s.editor, Qt::Key_Delete);
             EXPECT_EQ(s.positions(), (std::vector<double>{0.0, 0.5}));
             EXPECT_EQ(s.selected(), nullptr);
         },
         1, {}},
        {"deleting another point selects the one after it; an end point stays", threePoints, true,
         [](EditorScene& s, ModalDialogs::Answerer&) {
             s.press(QPoint(s.handleX(), s.y(0.5)));
             s.release(QPoint(s.handleX(), s.y(0.5)));
             // Backspace deletes just as Delete does. The selection moves on to the point at 1.0,
             // on which the next Delete has no effect.
             QTest::keyClick(&s.editor, Qt::Key_Backspace);
             EXPECT_EQ(s.positions(), (std::vector<double>{0.0, 1.0}));
             ASSERT_TRUE(s.selected());
             EXPECT_EQ(s.selected()->pos, 1.0);
             QTest::keyClick(&s.editor, Qt::Key_Delete);
             EXPECT_EQ(s.positions(), (std::vector<double>{0.0, 1.0})) << "end points are not deleted";
         },
         2, {}},
        {"dragged above the top the point merges; dragged back a copy goes on", threePoints, true,
         [](EditorScene& s, ModalDialogs::Answerer&) {
             const int y0 = s.y(0.5);
             s.press(QPoint(s.handleX(), y0));
             // Beyond the top the dragged point leaves the list, so two remain, and the end point
             // is selected and wears its colour for as long as the merge lasts.
             s.move(QPoint(s.handleX(), s.editor.getBarRect().top() - 3));
             EXPECT_EQ(s.positions().size(), 2u);
             ASSERT_TRUE(s.selected());
             EXPECT_EQ(s.selected()->pos, 1.0);
             EXPECT_EQ(s.selected()->color, midColour) << "the top end point shows the dragged colour";
             const int back = s.y(0.6);
             // Coming back undoes the merge: the list has three points again, and the drag goes on
             // with the copy under the pointer.
             s.move(QPoint(s.handleX(), back));
             s.release(QPoint(s.handleX(), back));
             ASSERT_EQ(s.positions().size(), 3u);
             EXPECT_EQ(s.find(1.0)->color, 0xFFFFFF) << "the top end point has its own colour back";
             ASSERT_TRUE(s.selected());
             EXPECT_DOUBLE_EQ(s.selected()->pos, s.editor.yToPosition(back));
             EXPECT_EQ(s.selected()->color, midColour);
         },
         2, {}},
        {"a point added in the margin above the top merges into the top end point when dragged up", threePoints,
         true,
         [](EditorScene& s, ModalDialogs::Answerer& answers) {
             const int marginY = s.editor.getBarRect().top() - 1;
             answers.color(QColor(255, 0, 0));
             s.doubleClick(QPoint(s.besideX(), marginY));
             const ColorGradientModel::Slider* added = s.addedTo({0.0, 0.5, 1.0});
             ASSERT_TRUE(added);
             ASSERT_GT(added->pos, 1.0);
             // Needed before the press: the paint gives the new point its centerY and makes its
             // handle hittable.
             s.paint();
             const int handleY = added->centerY;
             s.press(QPoint(s.handleX(), handleY));
             // The top end point's handle is only a few pixels away, so this makes sure that the
             // press took the added point; otherwise the drag would test the wrong one.
             ASSERT_EQ(s.selected(), added);
             // Four pixels is the least that starts a drag, and moving up keeps the pointer beyond
             // the top.
             s.move(QPoint(s.handleX(), handleY - 4));
             EXPECT_EQ(s.positions(), (std::vector<double>{0.0, 0.5, 1.0}));
             ASSERT_TRUE(s.selected());
             EXPECT_EQ(s.selected()->pos, 1.0);
             EXPECT_EQ(s.selected()->color, gradientPacked(255, 0, 0));
             s.paint();
             // Within one step of (254, 1, 1) accepts pure red and a row slightly below 1.0, while
             // the end point's own white fails.
             EXPECT_TRUE(withinOne(barColour(s.image(), s.besideX(), s.editor.getBarRect().top()), QColor(254, 1, 1)))
                 << "the bar's top shows the merged colour";
             // Dragged back down, a copy goes on and the end point has its
             // own colour back.
             const int back = s.y(0.8);
             s.move(QPoint(s.handleX(), back));
             s.release(QPoint(s.handleX(), back));
             // The three original points and the copy that is being dragged.
             ASSERT_EQ(s.positions().size(), 4u);
             EXPECT_EQ(s.find(1.0)->color, 0xFFFFFF);
             EXPECT_EQ(s.selected()->color, gradientPacked(255, 0, 0));
         },
         3, {"color"}},
        {"a point not painted yet is not hit", threePoints, true,
         [](EditorScene& s, ModalDialogs::Answerer& answers) {
             // Puts a point into the map with its handle far outside the widget, as for one that
             // has had no paint yet. The double-click misses it and adds another, 3 + 1 + 1 = 5;
             // after a paint the same double-click hits a handle and the count stays at 5.
             s.editor.gradient.addSliderAt(0.25, QPoint(-100, -100));
             answers.color(QColor());
             s.doubleClick(QPoint(s.handleX(), s.y(0.25)));
             EXPECT_EQ(s.editor.gradient.sliders.size(), 5u) << "a second point at the same place";
             s.paint();
             answers.color(QColor());
             s.doubleClick(QPoint(s.handleX(), s.y(0.25)));
             EXPECT_EQ(s.editor.gradient.sliders.size(), 5u) << "hit once painted";
         },
         0, {"color", "color"}},
        {"the context menu's Delete removes the pointed point", threePoints, true,
         [](EditorScene& s, ModalDialogs::Answerer& answers) {
             // The menu opens during the right-button press, so its answer must be waiting by
             // then.
             answers.menu(QStringLiteral("Delete"));
             s.press(QPoint(s.handleX(), s.y(0.5)), Qt::RightButton);
             s.release(QPoint(s.handleX(), s.y(0.5)), Qt::RightButton);
             EXPECT_EQ(s.positions(), (std::vector<double>{0.0, 1.0}));
             EXPECT_EQ(answers.shown.at(0).entries, (QStringList{"Set Color", "Delete"}));
         },
         1, {"menu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorScene scene(c.points, c.interpolate);
        ASSERT_TRUE(scene.exposed);
        ModalDialogs::Answerer answers;
        // A failed ASSERT inside a case returns from its lambda only; the checks below still run
        // and the loop goes on to the next case.
        c.run(scene, answers);
        EXPECT_EQ(scene.listener.calls, c.listenerCalls);
        QStringList kinds;
        for (const ModalDialogs::Shown& shown : answers.shown)
            kinds << shown.kind;
        EXPECT_EQ(kinds, c.shownKinds) << ModalDialogs::describe(answers.shown);
        // Catches dialogs or menus for which the case had queued no answer.
        EXPECT_EQ(answers.unexpected, 0);
    }
}

// The bar shows the map bottom (0.0) to top (1.0): the row of position 0.5
// has the colour of the point there, between the dots of its line.
TEST_F(ColorGradientEditorTest, BarRowAtAPositionShowsTheMapsColour)
{
    EditorScene scene(threePoints);
    ASSERT_TRUE(scene.exposed);
    const QImage image = scene.image();
    const int y = scene.y(0.5);
    int seen = 0;
    // Stops short of the handles, which would cover the bar's colour.
    for (int x = scene.editor.getBarRect().left(); x < scene.editor.getHandleLeft(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        if (pixel == QColor(Qt::white))
            continue; // a dot of the point's line
        ++seen;
        EXPECT_TRUE(withinOne(pixel, QColor(100, 150, 200))) << x << ": " << pixel.name().toStdString();
    }
    // Without this the loop would pass on a row that is white throughout, having compared nothing.
    EXPECT_GT(seen, 0);
    // The bottom row must be exactly black, the top row white within a step, and the row above the
    // top already the background, which pins down the bar's edges.
    EXPECT_EQ(image.pixelColor(scene.besideX(), scene.editor.getBarRect().bottom()), QColor(Qt::black));
    EXPECT_TRUE(withinOne(image.pixelColor(scene.besideX(), scene.editor.getBarRect().top()), QColor(Qt::white)));
    EXPECT_EQ(image.pixelColor(scene.besideX(), scene.editor.getBarRect().top() - 1),
              ColorTable::getQColor(ColorTable::ScaleBackground));
    EXPECT_TRUE(saveTestScreenshot(scene.editor, QStringLiteral("ColorGradientEditor-threePoints")));

    // The labels follow a new range (they are kept between paints).
    const QRect labels(0, 0, scene.editor.getBarRect().left() - 2, scene.editor.height());
    // Changing the range must redraw the kept labels, and changing it back must give the first
    // image again, pixel for pixel.
    scene.editor.rangeTop = -43.0;
    scene.paint();
    EXPECT_NE(scene.image().copy(labels), image.copy(labels));
    scene.editor.rangeTop = -20.0;
    scene.paint();
    EXPECT_EQ(scene.image().copy(labels), image.copy(labels));
}

// The built-in map as the page shows it, for a look.
TEST_F(ColorGradientEditorTest, BuiltInMapScreenshot)
{
    EditorScene scene({});
    ASSERT_TRUE(scene.exposed);
    scene.editor.gradient.loadDefault();
    // The scene's first paint saw an empty map, so the loaded points need one of their own before
    // a press can hit them.
    scene.paint();
    scene.press(QPoint(scene.handleX(), scene.y(0.25)));
    scene.release(QPoint(scene.handleX(), scene.y(0.25)));
    scene.paint();
    ASSERT_TRUE(scene.selected());
    // The press and release stay on one spot, so the point is selected without being dragged and
    // keeps exactly 0.25.
    EXPECT_EQ(scene.selected()->pos, 0.25);
    EXPECT_TRUE(saveTestScreenshot(scene.editor, QStringLiteral("ColorGradientEditor-builtIn")));
}

} // namespace
