// The pitch-range view in a real session (no GL window): what its bitmap
// shows, what a press plays, the floating tool bar and its timers, the
// profile combo, the status readout and screenshots of both orientations.
// Runs on xcb: the tool-bar tests move the real pointer.
#include "Ambitus/AmbitusPainter.h"
#include "Ambitus/AmbitusView.h"
#include "Ambitus/AmbitusViewStates.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Engine/AppEngine.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Tabs/TopLevelWidgetContainer.h"
#include "Tones/ToneDispatcher.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "ViewWidgets/TnSlider.h"
#include "Views/Axes/AxesTestSupport.h"
#include "Views/Window/SceneTestSupport.h"
#include <QContextMenuEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Range = Options::AmbitusData::Range;

// The constructor takes no centre, so it is assigned afterwards. The four frequencies are passed
// in rising order: the bar fades in from outerStart to innerStart, is solid up to innerEnd and
// fades out at outerEnd. A centre of 0 makes a range that is drawn but has no tone to play.
Range makeRange(const QString& name, double outerStart, double innerStart, double innerEnd, double outerEnd,
                double centre, int32_t color)
{
    Range range(name, outerStart, innerStart, innerEnd, outerEnd, color);
    range.center = centre;
    return range;
}

// Moves the real pointer and waits until the X server reports it there.
void movePointer(QPoint global)
{
    QCursor::setPos(global);
    QElapsedTimer clock;
    // The move reaches the X server asynchronously, so events are pumped until the position
    // matches. The two-second limit keeps a refused move from hanging the run; the check below
    // then records the failure, and the test goes on.
    clock.start();
    while (QCursor::pos() != global && clock.elapsed() < 2000) QCoreApplication::processEvents();
    EXPECT_EQ(QCursor::pos(), global);
}

// Calls the controller's filter directly instead of posting to Qt's queue, so the reaction is
// complete on return and the real pointer stays where it is. Local, scene and global positions are
// all p, so the event's global position is not a real screen position.
bool send(AmbitusView& view, QEvent::Type type, QPoint p)
{
    // Qt's buttons() includes the button on a press and no longer on its release. Moves sent here
    // report no held button either, so the tests that drag a tone rest on the state the controller
    // entered at the press.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(Qt::NoButton);
    QMouseEvent event(type, QPointF(p), QPointF(p), QPointF(p), Qt::LeftButton, held, Qt::NoModifier);
    return view.getController().eventFilter(&view, &event);
}

// Builds views on the base fixture's session and keeps copies of the process-wide ambitus settings
// that the tests overwrite, so that one test's profile, store or transparency does not leak into
// the next. The usual order in a test is setProfile and useAxis, then makeView, then render or
// send.
class AmbitusViewTest : public AxesTest::AxesFixture
{
protected:
    void SetUp() override
    {
        AxesFixture::SetUp();
        savedActive = getActiveAmbitusData();
        savedStore = getAmbitusSchemaManager();
        savedTransparency = options().ambitusViewTransparency;
        // The default is a rising axis of 400 pixels, which fits the 400-pixel-high views most
        // tests build. Tests with another extent call useAxis again before makeView.
        useAxis(true, 400);
    }
    void TearDown() override
    {
        // The view goes first, while the session and parent it was built with still exist.
        view.reset();
        getActiveAmbitusData() = savedActive;
        getAmbitusSchemaManager() = savedStore;
        options().ambitusViewTransparency = savedTransparency;
        // An ASSERT that fails between a press and its release returns early and leaves the tone
        // sounding, so the piano group is emptied here. The session is checked for null before its
        // dispatcher is asked for.
        if (ToneDispatcher* dispatcher = session() ? session()->getToneDispatcher() : nullptr)
            dispatcher->clearSoundingGroup(ToneGroups::piano, false);
        AxesFixture::TearDown();
    }

    // The session's primary axis: logarithmic over 50..5000 Hz on extent
    // pixels, rising (vertical) or along x.
    void useAxis(bool vertical, int extent)
    {
        // This is a reference to the session's own converter, not a copy, so the settings reach
        // whatever reads that axis. The range spans two decades: on 400 pixels a decade takes
        // about 200 pixels and an octave about 60, with 500 Hz near the middle.
        LinLogConverter& axis = session()->getLinLogConverter(0);
        axis.vertical = vertical;
        axis.setScaleMode(LinLogConverter::Logarithmic, false);
        axis.setPixelExtent(extent);
        axis.setRange(50.0, 5000.0, false);
    }
    // Reads the same converter that useAxis changes, so coordinates computed in a test follow the
    // latest call.
    const LinLogConverter& axis() const { return session()->getLinLogConverter(0); }

    AmbitusView& makeView(QRect rect)
    {
        // Without this reset, make_unique would build the new view while the old one still
        // existed, since the assignment destroys the old one only afterwards. References returned
        // by earlier calls end here.
        view.reset();
        view = std::make_unique<AmbitusView>(session(), 0, parent(), 77);
        view->setGeometry(rect);
        return *view;
    }
    // If renderBitmap() fails, the expectation records it and the image the view holds is still
    // returned, so later pixel checks may fail as a consequence.
    QImage render()
    {
        view->update();
        EXPECT_TRUE(view->renderBitmap());
        return view->getImage();
    }
    // Packs a pixel with red in the lowest byte, the order of the colour table and the range
    // colours. QRgb keeps red in its third byte, so comparing raw pixels would swap red and blue.
    // Red 0xC0, green 0x80, blue 0x20 becomes 0x2080C0.
    uint32_t packedAt(const QImage& image, int x, int y) const
    {
        const QRgb c = image.pixel(x, y);
        return uint32_t(qRed(c)) | uint32_t(qGreen(c)) << 8 | uint32_t(qBlue(c)) << 16;
    }
    // Writes into the active profile in place. Fields it does not set, such as displayVoiceRanges,
    // keep the value they had, so a test that depends on one must set it itself.
    void setProfile(std::vector<Range> ranges, bool staff, bool repeat)
    {
        Options::AmbitusData& active = getActiveAmbitusData();
        active.ranges = std::move(ranges);
        active.displayNoteLines = staff;
        active.repeatAllOctaves = repeat;
    }
    // Reads the piano group, which is where a press on a bar puts its tone. An empty result means
    // silence in that group only.
    std::vector<float> soundingFrequencies() const
    {
        std::vector<float> out;
        for (const ToneEntry& tone : session()->getToneDispatcher()->getTones(nullptr, ToneGroups::piano))
            out.push_back(tone.frequency);
        return out;
    }

    // Owned here and replaced by each makeView call; null until the first one.
    std::unique_ptr<AmbitusView> view;
    Options::AmbitusData savedActive;
    AmbitusSchemaManager savedStore;
    int savedTransparency = 0;
};

TEST_F(AmbitusViewTest, AProfileWithoutRangesDrawsTheBackgroundAndIsNeverHit)
{
    setProfile({}, false, false);
    AmbitusView& v = makeView(QRect(0, 0, 120, 400));
    const QImage image = render();
    // The mask drops the top byte, because packedAt returns only the three colour channels.
    const uint32_t background = ColorTable::getColor(29) & 0xFFFFFFu;
    int others = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) others += packedAt(image, x, y) != background;
    EXPECT_EQ(others, 0);
    // The grid probes 24 columns by 45 rows, 1080 points, and checks the hovered frequency after
    // each hit test because hitTest also updates it.
    for (int x = 0; x < 120; x += 5)
        for (int y = 0; y < 400; y += 9) {
            EXPECT_EQ(v.hitTest(QPoint(x, y), nullptr), AmbitusView::ArrowCursor);
            EXPECT_EQ(v.getHoveredFrequency(), 0.0);
        }
    send(v, QEvent::MouseButtonPress, QPoint(60, 200));
    EXPECT_EQ(v.getController().getCurrentIndex(), int(AmbitusViewStates::WaitIndex));
    EXPECT_TRUE(soundingFrequencies().empty());
}

// "Display Singing Voice Ranges" off hides the bars and their labels,
// beside either axis, with or without the staff (which stays), and leaves
// nothing to press; on, the same profile shows them.
TEST_F(AmbitusViewTest, VoiceRangesOffHidesTheBarsAndTheirLabels)
{
    // Red is the lowest byte: 0x20C040 is red 0x40, green 0xC0, blue 0x20.
    const int32_t colours[] = {0x20C040, 0xC02080};
    const std::vector<Range> ranges = {makeRange(QStringLiteral("Low"), 80, 100, 300, 400, 200, colours[0]),
                                       makeRange(QStringLiteral("High"), 300, 400, 1200, 1500, 800, colours[1])};
    const uint32_t staff = ColorTable::getColor(30) & 0xFFFFFFu;
    const uint32_t background = ColorTable::getColor(29) & 0xFFFFFFu;
    // The solid parts, blended at t = 0.
    const uint32_t solid[] = {AmbitusBars::blend(background, uint32_t(colours[0]), 0),
                              AmbitusBars::blend(background, uint32_t(colours[1]), 0)};
    struct Case
    {
        bool vertical;
        bool staff;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        for (const bool shown : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "vertical " << c.vertical << " staff " << c.staff << " shown "
                                              << shown);
            // The axis extent equals the side of the view that runs along it, 400 pixels high or
            // 600 wide, so the whole frequency range falls inside the image.
            useAxis(c.vertical, c.vertical ? 400 : 600);
            setProfile(ranges, c.staff, false);
            getActiveAmbitusData().displayVoiceRanges = shown;
            // With the staff shown the option decides the blend, so it has to be 0 for the solid
            // parts to match the colours computed at t = 0.
            options().ambitusViewTransparency = 0;
            AmbitusView& v = makeView(c.vertical ? QRect(0, 0, 120, 400) : QRect(0, 0, 600, 120));
            const QImage image = render();
            if (shown && c.vertical && c.staff)
                SceneTest::saveShot(image, QStringLiteral("Ambitus-voiceRangesShown"));
            if (!shown && c.vertical && c.staff)
                SceneTest::saveShot(image, QStringLiteral("Ambitus-voiceRangesHidden"));
            int rangePixels = 0;
            int staffPixels = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const uint32_t p = packedAt(image, x, y);
                    // Only exact matches count. Pixels in the fades or mixed with a label's edge
                    // differ from both solid colours and are left out, which is why the shown case
                    // asks for just more than 100.
                    rangePixels += p == solid[0] || p == solid[1];
                    staffPixels += p == staff;
                }
            if (shown)
                EXPECT_GT(rangePixels, 100);
            else
                EXPECT_EQ(rangePixels, 0);
            if (c.staff)
                EXPECT_GT(staffPixels, 0) << "the staff stays";
            // 200 Hz lies in the solid span of "Low" (100 to 300) and below the outer start of
            // "High" (300), so only the first bar can be hit. That bar is the left one beside a
            // vertical axis and the lower one along a horizontal axis.
            const QPoint onLow = c.vertical ? QPoint(30, axis().frequencyToCoordinate(200.0))
                                            : QPoint(axis().frequencyToCoordinate(200.0), 90);
            EXPECT_EQ(v.hitTest(onLow, nullptr), shown ? AmbitusView::HandCursor : AmbitusView::ArrowCursor);
        }
    }
}

// Without the staff the bars use t = 0 whatever the option says; with it, t is the option's value.
// The pair with the same colour and an option of 200 shows this: t is 200 with the staff and 0
// without.
TEST_F(AmbitusViewTest, BarsAreBlendedByTheTransparencyOnlyWhileTheStaffShows)
{
    // Unnamed (no label) and above the staff, so the solid part is bare.
    const int32_t white = 0xFFFFFF;
    const int32_t colour = 0x2080C0;
    struct Case
    {
        bool staff;
        int transparency;
        int32_t color;
        int t;  // the blend's t that must show
    };
    const Case cases[] = {
        {false, 200, white, 0},     // a 255 channel at t = 0 shows 254
        {true, 0, white, 0},
        {true, 200, colour, 200},
        {false, 200, colour, 0},
    };
    const uint32_t background = ColorTable::getColor(29) & 0xFFFFFFu;
    for (const Case& c : cases) {
        // A single range takes the whole width of the view, so column 30 is inside its bar, and
        // columns 0 and 59 are the gaps at its sides.
        setProfile({makeRange(QString(), 900, 1100, 2500, 3000, 0, c.color)}, c.staff, false);
        options().ambitusViewTransparency = c.transparency;
        makeView(QRect(0, 0, 60, 400));
        const QImage image = render();
        // 1600 Hz is within the solid span of 1100 to 2500, away from both fades.
        const int solid = axis().frequencyToCoordinate(1600.0);
        const uint32_t expected = AmbitusBars::blend(background, uint32_t(c.color), c.t);
        EXPECT_EQ(packedAt(image, 30, solid), expected) << c.staff << " " << c.transparency;
        // Pins the literal value as well. The comparison above takes its expected colour from
        // blend() itself, so a change of blend() alone would pass there unnoticed.
        if (c.color == white && c.t == 0) {
            EXPECT_EQ(qRed(image.pixel(30, solid)), 254);
        }
        // Outside the outer span and in the one-pixel gaps: background.
        EXPECT_EQ(packedAt(image, 30, axis().frequencyToCoordinate(4000.0)), background);
        EXPECT_EQ(packedAt(image, 0, solid), background);
        EXPECT_EQ(packedAt(image, 59, solid), background);
        // Half way up the fade-in, between background and colour.
        const int fade = (axis().frequencyToCoordinate(900.0) + axis().frequencyToCoordinate(1100.0)) / 2;
        // Red is compared because it is the lowest byte, which is what the masks with 0xFF below
        // take from the packed colours.
        const int red = qRed(image.pixel(30, fade));
        const int lo = std::min<int>(background & 0xFF, expected & 0xFF);
        const int hi = std::max<int>(background & 0xFF, expected & 0xFF);
        // Skipped where background and bar are too close in red for the margins of 5 to mean
        // anything. For channels of 64 and 192, the pixel in the fade must lie strictly between 69
        // and 187.
        if (hi - lo > 20) {
            EXPECT_GT(red, lo + 5);
            EXPECT_LT(red, hi - 5);
        }
    }
}

TEST_F(AmbitusViewTest, PressingABarPlaysItsToneUntilTheRelease)
{
    // Both ranges cover the same frequencies, so only the pointer's x chooses between them: in the
    // 80-pixel view x = 20 is on "Mid" and x = 60 on "None".
    setProfile({makeRange(QStringLiteral("Mid"), 300, 350, 500, 600, 440, 0x3060F0),
                makeRange(QStringLiteral("None"), 300, 350, 500, 600, 0, 0x30F060)},
               true, false);
    AmbitusView& v = makeView(QRect(0, 0, 80, 400));
    const int y440 = axis().frequencyToCoordinate(440.0);

    // A range without a centre is drawn but never plays.
    send(v, QEvent::MouseButtonPress, QPoint(60, y440));
    EXPECT_EQ(v.getController().getCurrentIndex(), int(AmbitusViewStates::WaitIndex));
    EXPECT_TRUE(soundingFrequencies().empty());

    send(v, QEvent::MouseButtonPress, QPoint(20, y440));
    EXPECT_EQ(v.getController().getCurrentIndex(), int(AmbitusViewStates::PlayIndex));
    // The tone is the range's centre itself. A frequency computed back from the pixel row would be
    // rounded and would not equal 440 exactly.
    EXPECT_EQ(soundingFrequencies(), std::vector<float>{440.0f});
    EXPECT_FALSE(v.getProfileContainer()->isVisible());
    // Off the bars the tone keeps sounding.
    send(v, QEvent::MouseMove, QPoint(20, axis().frequencyToCoordinate(1500.0)));
    // 1500 Hz is far beyond the outer end at 600, so nothing under the pointer could supply a
    // tone; the one from the press goes on until the release.
    EXPECT_EQ(soundingFrequencies(), std::vector<float>{440.0f});
    send(v, QEvent::MouseButtonRelease, QPoint(20, axis().frequencyToCoordinate(1500.0)));
    EXPECT_EQ(v.getController().getCurrentIndex(), int(AmbitusViewStates::WaitIndex));
    EXPECT_TRUE(soundingFrequencies().empty());
}

TEST_F(AmbitusViewTest, WithAllOctavesTheHeldToneFollowsThePointerFromOctaveToOctave)
{
    // Repeating puts copies at half and double the frequencies. The range 300 to 600 with centre
    // 440 also appears as 150 to 300 with centre 220 and as 600 to 1200 with centre 880, which
    // gives the tones expected below.
    setProfile({makeRange(QStringLiteral("A"), 300, 350, 500, 600, 440, 0x3060F0)}, true, true);
    AmbitusView& v = makeView(QRect(0, 0, 40, 400));
    send(v, QEvent::MouseButtonPress, QPoint(20, axis().frequencyToCoordinate(220.0)));
    EXPECT_EQ(soundingFrequencies(), std::vector<float>{220.0f});
    send(v, QEvent::MouseMove, QPoint(20, axis().frequencyToCoordinate(440.0)));
    EXPECT_EQ(soundingFrequencies(), std::vector<float>{440.0f});
    // Between the peaks: nothing changes.
    send(v, QEvent::MouseMove, QPoint(20, axis().frequencyToCoordinate(620.0)));
    // 620 Hz is past the outer end at 600 and only at the start of the next copy's fade, whose
    // solid part begins at 700. That is not enough to change the held tone.
    EXPECT_EQ(soundingFrequencies(), std::vector<float>{440.0f});
    send(v, QEvent::MouseMove, QPoint(20, axis().frequencyToCoordinate(880.0)));
    EXPECT_EQ(soundingFrequencies(), std::vector<float>{880.0f});
    send(v, QEvent::MouseButtonRelease, QPoint(20, axis().frequencyToCoordinate(880.0)));
    EXPECT_TRUE(soundingFrequencies().empty());
}

// Calls the two timer handlers directly instead of waiting for them. They take no position and
// decide by where the real pointer is, so each call follows a movePointer.
TEST_F(AmbitusViewTest, TheToolBarShowsOnAMoveAndHidesTwoAndAHalfSecondsAfterThePointerLeft)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "moves the real pointer";
    for (bool staff : {true, false}) {
        setProfile({makeRange(QStringLiteral("A"), 300, 350, 500, 600, 440, 0x3060F0)}, staff, false);
        AmbitusView& v = makeView(QRect(0, 0, 120, 400));
        EXPECT_EQ(v.getHideTimer().interval(), 2500);
        EXPECT_EQ(v.getTrackTimer().interval(), 100);
        const QPoint inside = v.mapToGlobal(QPoint(60, 300));
        // The point (600, 700) is well outside the 120 by 400 view.
        const QPoint outside = v.mapToGlobal(QPoint(600, 700));
        movePointer(inside);
        // Placing the pointer is not relied on to deliver a move to the controller, so one is sent
        // as well. The slider appears only with the staff, since the transparency has no effect
        // without it.
        send(v, QEvent::MouseMove, QPoint(60, 300));
        EXPECT_TRUE(v.getProfileContainer()->isVisible());
        EXPECT_EQ(v.getSliderContainer()->isVisible(), staff);
        EXPECT_TRUE(v.getTrackTimer().isActive());

        // Resting inside: the tracking goes on, nothing hides.
        v.onTrackMouseTimer();
        EXPECT_TRUE(v.getTrackTimer().isActive());
        EXPECT_FALSE(v.getHideTimer().isActive());

        movePointer(outside);
        v.onTrackMouseTimer();
        // The two timers hand over: tracking ends once the pointer is found outside, and the hide
        // timer takes its place.
        EXPECT_FALSE(v.getTrackTimer().isActive());
        EXPECT_TRUE(v.getHideTimer().isActive());
        // Back inside before it fires: it starts again.
        movePointer(inside);
        v.onHideToolbarTimer();
        EXPECT_TRUE(v.getProfileContainer()->isVisible());
        EXPECT_TRUE(v.getHideTimer().isActive());
        movePointer(outside);
        v.onHideToolbarTimer();
        EXPECT_FALSE(v.getProfileContainer()->isVisible());
        EXPECT_FALSE(v.getSliderContainer()->isVisible());
        EXPECT_FALSE(v.getHideTimer().isActive());
    }
}

TEST_F(AmbitusViewTest, TheToolBarSitsAtTheTopLeftCornerWithTheSliderBelowInANarrowView)
{
    setProfile({makeRange(QStringLiteral("A"), 300, 350, 500, 600, 440, 0x3060F0)}, true, false);
    for (int width : {120, 400}) {
        AmbitusView& v = makeView(QRect(10, 20, width, 300));
        // The containers' geometry is compared in global coordinates, so the view's corner has to
        // be mapped first.
        const QPoint corner = v.mapToGlobal(QPoint(0, 0));
        const QRect combo = v.getProfileContainer()->geometry();
        const QRect slider = v.getSliderContainer()->geometry();
        EXPECT_EQ(combo.topLeft(), corner);
        // The combo takes the view's width up to 150 pixels: 120 in the narrow view, 150 in the
        // wide one. The slider goes beside it only if two such widths fit: 120 < 240 puts it
        // below, 400 >= 300 puts it to the right.
        EXPECT_EQ(combo.width(), std::min(width, 150));
        if (width < 2 * combo.width())
            EXPECT_EQ(slider.topLeft(), corner + QPoint(0, combo.height()));
        else
            EXPECT_EQ(slider.topLeft(), corner + QPoint(combo.width(), 0));
    }
}

TEST_F(AmbitusViewTest, TheSliderSetsTheTransparencyAndItsTip)
{
    setProfile({makeRange(QStringLiteral("A"), 300, 350, 500, 600, 440, 0x3060F0)}, true, false);
    options().ambitusViewTransparency = 80;
    AmbitusView& v = makeView(QRect(0, 0, 120, 400));
    EXPECT_EQ(v.getTransparencySlider()->minimum(), 0);
    EXPECT_EQ(v.getTransparencySlider()->maximum(), 255);
    EXPECT_EQ(v.getTransparencySlider()->value(), 80);
    // Drawing first makes isDrawn() true, so that the false after each setValue can only come from
    // the slider.
    render();
    EXPECT_TRUE(v.isDrawn());
    struct Case
    {
        int value;
        QString tip;
    };
    // The tip shows value * 100 / 255 as a whole number: 128 gives 50.2 and shows 50, 1 gives 0.39
    // and shows 0.
    const Case cases[] = {{128, QStringLiteral("Transparency: 50%")},
                          {255, QStringLiteral("Transparency: 100%")},
                          {1, QStringLiteral("Transparency: 0%")}};
    for (const Case& c : cases) {
        v.getTransparencySlider()->setValue(c.value);
        EXPECT_EQ(options().ambitusViewTransparency, c.value);
        EXPECT_EQ(v.getTransparencySlider()->toolTip(), c.tip);
        EXPECT_FALSE(v.isDrawn());
        render();
    }
}

TEST_F(AmbitusViewTest, ChoosingAProfileMakesItActiveAndWritesTheStoreBack)
{
    AmbitusSchemaManager& store = getAmbitusSchemaManager();
    Options::AmbitusData first;
    first.description = QStringLiteral("Choir voices");
    Options::AmbitusData second;
    second.ranges = {makeRange(QStringLiteral("Only"), 100, 110, 200, 220, 150, 0x102030)};
    // The list, the pointer and the name are cleared together, so that neither of the latter
    // refers to a schema that is gone.
    store.schemas.clear();
    store.currentSchema = nullptr;
    store.currentName.clear();
    store.addSchema(QStringLiteral("First"), first, true);
    store.addSchema(QStringLiteral("Second"), second, true);
    store.setCurrentSchema(QStringLiteral("First"));

    // Built after the store is filled, because the combo's rows are read straight after
    // construction.
    AmbitusView& v = makeView(QRect(0, 0, 120, 400));
    FontStyleComboBox* combo = v.getProfileCombo();
    int presetRows = 0;
    // Only rows that carry a schema name are presets; other rows in the combo must not be counted.
    for (int row = 0; row < combo->count(); ++row)
        presetRows += !combo->itemData(row, AmbitusView::schemaNameRole).toString().isEmpty();
    ASSERT_EQ(presetRows, 2);
    const int firstRow = combo->findData(QStringLiteral("First"), AmbitusView::schemaNameRole);
    const int secondRow = combo->findData(QStringLiteral("Second"), AmbitusView::schemaNameRole);
    // findData returns -1 when no row matches, which would make the row checks below meaningless.
    ASSERT_GE(firstRow, 0);
    ASSERT_GE(secondRow, 0);
    EXPECT_EQ(combo->currentIndex(), firstRow);
    EXPECT_EQ(combo->itemData(firstRow, AmbitusView::descriptionRole).toString(), QStringLiteral("Choir voices"));
    // "Second" was stored without a description, and its row then holds no value at all rather
    // than an empty text.
    EXPECT_FALSE(combo->itemData(secondRow, AmbitusView::descriptionRole).isValid());

    render();
    combo->setCurrentIndex(secondRow);
    EXPECT_EQ(getAmbitusSchemaManager().currentName, QStringLiteral("Second"));
    ASSERT_EQ(getActiveAmbitusData().ranges.size(), 1u);
    EXPECT_EQ(getActiveAmbitusData().ranges[0].name, QStringLiteral("Only"));
    EXPECT_FALSE(v.isDrawn());
    // The refill that the customisation change brings keeps the choice.
    EXPECT_EQ(combo->currentIndex(), combo->findData(QStringLiteral("Second"), AmbitusView::schemaNameRole));
}

TEST_F(AmbitusViewTest, TheReadoutShowsTheHoveredRangeAndTheMenuIsTheStaffViewsOwn)
{
    setProfile({makeRange(QStringLiteral("Tenor"), 300, 350, 500, 600, 440, 0x3060F0)}, true, false);
    AmbitusView& v = makeView(QRect(0, 0, 120, 400));
    AxesTest::StatusbarDouble bar;
    send(v, QEvent::MouseMove, QPoint(30, axis().frequencyToCoordinate(440.0)));
    ASSERT_EQ(bar.shown.size(), 1u);
    EXPECT_EQ(bar.last.frequencyText, QStringLiteral("440.0 Hz"));
    EXPECT_EQ(bar.last.extraText, QStringLiteral("Tenor"));
    // Trimmed, so that padding around the note name does not matter.
    EXPECT_EQ(bar.last.noteText.trimmed(), QStringLiteral("A4"));
    send(v, QEvent::MouseMove, QPoint(30, axis().frequencyToCoordinate(2000.0)));
    EXPECT_EQ(v.getHoveredFrequency(), 0.0);
    EXPECT_TRUE(bar.last.frequencyText.isEmpty());
    EXPECT_TRUE(bar.last.extraText.isEmpty());

    // Made without a global position, which Qt then takes from the real pointer. The menu must
    // open at the local point mapped through the view, not there.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 6));
    v.contextMenuEvent(&menu);
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_EQ(menus.menus[0], AmbitusView::contextMenuId);
    EXPECT_EQ(menus.positions[0], v.mapToGlobal(QPoint(5, 6)));
}

TEST_F(AmbitusViewTest, ANarrowStaffColumnDrawsTheClefsCompressed)
{
    // No ranges, so only the staff and its clefs are drawn.
    setProfile({}, true, false);
    useAxis(true, 560);
    const FrequencyConverter& fc = FrequencyConverter::instance();
    // Note indices are twelve below the MIDI numbers: 52 is E4 (MIDI 64) and 65 is F5 (MIDI 77),
    // the bottom and top lines of the treble staff. Rows grow downwards, so f5 is the smaller
    // coordinate.
    const int e4 = fc.keyUnitToPixelFlipped(fc.keyboardUnits[52] + 2, axis());
    const int f5 = fc.keyUnitToPixelFlipped(fc.keyboardUnits[65] + 2, axis());
    const uint32_t background = ColorTable::getColor(29) & 0xFFFFFFu;
    // The treble clef's right edge: the last inked column between the
    // treble staff's lines (the line rows themselves left out).
    auto clefRightEdge = [&](int staffWidth) {
        // Set before the view is made, so that its layout is computed with this width.
        options().windowLayout.maxStaffWidth = staffWidth;
        makeView(QRect(0, 0, 200, 560));
        const QImage image = render();
        // Stays -1 if nothing is inked; the later check that the full clef reaches past column 10
        // catches that.
        int right = -1;
        for (int y = f5 + 3; y < e4 - 2; ++y) {
            bool onLine = false;
            // G4, B4 and D5, the three inner lines. The row limits of the loop already leave out
            // the outer two.
            for (int note : {55, 59, 62}) {
                const int line = fc.keyUnitToPixelFlipped(fc.keyboardUnits[size_t(note)] + 2, axis());
                onLine = onLine || std::abs(y - line) <= 2;
            }
            if (onLine)
                continue;
            for (int x = 0; x < image.width(); ++x)
                if (packedAt(image, x, y) != background)
                    right = std::max(right, x);
        }
        return right;
    };
    const int full = clefRightEdge(800);
    const double scaleAtFull = view->getSizeCalculator().glyphScale;
    // Taken before the next clefRightEdge call, which replaces the view and its calculator. Half
    // of this width is expected to bring the glyph scale to about one half.
    const int wide = view->getSizeCalculator().computeLayout();
    const int half = clefRightEdge(wide / 2);
    const double scale = view->getSizeCalculator().glyphScale;
    EXPECT_DOUBLE_EQ(scaleAtFull, 1.0);
    EXPECT_NEAR(scale, 0.5, 0.02);
    ASSERT_GT(full, 10);
    // The clef's right edge must shrink with the glyph scale: an edge at 40 and a scale of 0.5
    // allow 17 to 23. The 3 pixels absorb rounding and smoothed outlines.
    EXPECT_NEAR(double(half), full * scale, 3.0);
}

// Beside a spectrogram (the staff column as wide as the layout's default,
// and narrower) the voice-range labels lie inside the view, clear of both
// clefs: "Bass" in the outermost band was cut by the view's left edge, and
// the clefs covered "Bass" and "Tenor".
TEST_F(AmbitusViewTest, RangeLabelsLieInsideTheViewAndClearOfTheClefs)
{
    setProfile(Options::AmbitusData().ranges, true, false);
    useAxis(true, 560);
    for (const int width : {150, 100, 70}) {
        SCOPED_TRACE(width);
        options().windowLayout.maxStaffWidth = width;
        AmbitusView& v = makeView(QRect(0, 0, width, 560));
        const QImage image = render();
        SceneTest::saveShot(image, QStringLiteral("Ambitus-vertical-labels-%1").arg(width));

        const Options::AmbitusData& profile = getActiveAmbitusData();
        // The finished image cannot tell where a label's box ends, so the bars and the placement
        // are computed again from the same profile, axis, size and label font height as the
        // view's. The input keeps pointers to the profile and the axis, and both outlive it.
        AmbitusBars::Input input;
        input.profile = &profile;
        input.axis = &axis();
        input.width = width;
        input.height = 560;
        const AmbitusBars bars(input);
        const AmbitusPainter painter(v.getSizeCalculator(), axis(), width, 560);
        const AmbitusPainter::LabelPlacement placement =
            painter.placeLabels(bars, profile, true, FontTable::getFont(3).toQFont(), v.getLabelFontHeight());
        ASSERT_EQ(placement.labels.size(), profile.ranges.size());
        const std::vector<QRect> clefs = painter.clefBoxes();
        ASSERT_EQ(clefs.size(), 2u);
        // Hides the fixture's member of the same name in this loop; the widget is reached through
        // v.
        const QRect view(0, 0, width, 560);
        // Each clef only has to touch the view, while the labels must lie in it completely.
        for (const QRect& clef : clefs)
            EXPECT_TRUE(view.intersects(clef));
        for (const AmbitusPainter::PlacedLabel& label : placement.labels) {
            SCOPED_TRACE(label.text.toStdString());
            EXPECT_TRUE(view.contains(label.box)) << label.box.x() << "," << label.box.y() << " "
                                                  << label.box.width() << "x" << label.box.height();
            for (const QRect& clef : clefs)
                EXPECT_FALSE(label.box.intersects(clef));
        }
    }
}

// ---------------------------------------------------------------- screenshots

class SoundingNotes
{
public:
    // Starts one piano tone for each note, with ids counting from 1 to keep them apart. They sound
    // until the object is destroyed, so it has to live until the overlay has been painted.
    SoundingNotes(FileSession* session, std::initializer_list<int> notes) : dispatcher(session->getToneDispatcher())
    {
        int id = 1;
        for (int note : notes) {
            ToneEntry tone;
            tone.initFromNote(id++, note);
            dispatcher->startTone(nullptr, ToneGroups::piano, tone, false);
        }
    }
    // Clears the whole piano group, including tones that something else started in it.
    ~SoundingNotes() { dispatcher->clearSoundingGroup(ToneGroups::piano, false); }

private:
    ToneDispatcher* dispatcher;
};

QImage withOverlay(AmbitusView& view)
{
    // A deep copy, so that painting the overlay leaves the view's own image as it was. Sounding
    // notes come from paintOverlay and not from the bitmap, which is why the tests may start them
    // after render().
    QImage shot = view.getImage().copy();
    QPainter painter(&shot);
    view.paintOverlay(&painter);
    return shot;
}

std::vector<Range> voicesWithCentres()
{
    Options::AmbitusData voices;
    // Indexed in step with the default profile's ranges, so it needs at least as many entries as
    // there are default ranges.
    const double centres[] = {130.8, 220.0, 349.2, 523.3, 1046.5};
    for (size_t i = 0; i < voices.ranges.size(); ++i) voices.ranges[i].center = centres[i];
    return voices.ranges;
}

TEST_F(AmbitusViewTest, ScreenshotBesideAVerticalAxis)
{
    setProfile(voicesWithCentres(), true, false);
    options().ambitusViewTransparency = 110;
    useAxis(true, 560);
    AmbitusView& v = makeView(QRect(0, 0, 150, 560));
    render();
    // C#4 sharpened, G2 and F5 on their lines, A5 and D2 with ledger lines.
    SoundingNotes notes(session(), {49, 31, 65, 69, 26});
    const QImage shot = withOverlay(v);
    SceneTest::saveShot(shot, QStringLiteral("Ambitus-vertical-staff-ranges"));

    // The staff colour on the G4 line, left of the bars' labels.
    const uint32_t staff = ColorTable::getColor(30) & 0xFFFFFFu;
    const FrequencyConverter& fc = FrequencyConverter::instance();
    const int g4 = fc.keyUnitToPixelFlipped(fc.keyboardUnits[55] + 2, axis());
    int staffPixels = 0;
    // Two rows are counted because the line may fall on either or both. Bars and labels cover part
    // of it, so more than half the width is enough.
    for (int x = 0; x < shot.width(); ++x)
        for (int y = g4 - 1; y <= g4; ++y) staffPixels += packedAt(shot, x, y) == staff;
    EXPECT_GT(staffPixels, shot.width() / 2);
    // The sounding heads are in the playing colour.
    const QRgb playing = ColorTable::getQColor(ColorTable::Playing).rgb();
    int heads = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) heads += (shot.pixel(x, y) & 0xFFFFFFu) == (playing & 0xFFFFFFu);
    // Stands for 20 pixels for each of the five notes, but only the total is checked.
    EXPECT_GT(heads, 5 * 20);
}

TEST_F(AmbitusViewTest, ScreenshotBesideAHorizontalAxis)
{
    setProfile(voicesWithCentres(), true, false);
    options().windowLayout.staveDistance = 4;
    useAxis(false, 900);
    AmbitusView& v = makeView(QRect(0, 0, 900, 200));
    // Along a horizontal axis the calculator's size is the view's height, the side across the
    // axis.
    EXPECT_EQ(v.getSizeCalculator().getSize(), 200);
    render();
    SoundingNotes notes(session(), {49, 31, 65, 88});
    SceneTest::saveShot(withOverlay(v), QStringLiteral("Ambitus-horizontal-notation-ranges"));
}

} // namespace
