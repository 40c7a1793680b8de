/*
 * Checks how a file session hands the lines selected on its sliders to a ToneDispatcher as tones.
 * A test takes a session from the fixture, lays fixed sliders side by side, selects lines by index
 * and calls activateToneSelection with a dispatcher. The session then refills its own tone
 * selection, becomes the dispatcher's active owner and, if the dispatcher is already playing, its
 * tones sound at once. The dispatcher points at that selection, so the tests that use one end by
 * making it forget the owner.
 */
#include "Audio/FileManagerTestSupport.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionImplementation.h"
#include "Sessions/SessionTestSupport.h"
#include "TestSupport.h"
#include "Tones/SliderData.h"
#include "Tones/SliderTestSupport.h"
#include "Tones/ToneDispatcher.h"
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{

using FileManagerTestSupport::LogCapture;
using SessionTestSupport::Services;

// The ids a player was last asked to sound, and how often it was asked.
class ListeningPlayer : public TonePlayer
{
public:
    void playTones(const std::vector<ToneEntry>& tones) override
    {
        // Each call replaces the list, so sounding holds the tones of the latest call and not a
        // sum of calls.
        ++plays;
        sounding = tones;
    }
    void stopTones(bool) override { sounding.clear(); }

    std::vector<ToneEntry> sounding;
    int plays = 0;
};

class FileSessionSlidersTest : public ::testing::Test
{
public:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::unique_ptr<FileSession> newSession()
    {
        auto session = std::make_unique<FileSession>(services, nullptr);
        session->initNewFile();
        return session;
    }
    static FileSessionImplementation& impl(FileSession& session) { return *session.getImplementation(); }

    // Fixed sliders of that fundamental and overtone count, laid out side by
    // side over the whole view (slot k spans k ... k + 1).
    static void fixedSliders(SliderData& sliders, int32_t n, float hz, int16_t overtones)
    {
        sliders.setTemporal(false);
        sliders.setNumSliders(n, true);
        for (int32_t k = 0; k < n; ++k) {
            Slider& slider = sliders.fixedSliders[static_cast<size_t>(k)];
            slider.fundamental = hz;
            slider.numOvertones = overtones;
            buildLines(sliders, slider);
        }
        // The n slots are mapped onto 0 ... 1. With two sliders the first fills the left half and
        // the second the right half, which is where the expected sides come from.
        sliders.mapping.set(0.0, n, 0.0, 1.0);
    }

    // Declared before the services, which take their temp path from it and are destroyed before
    // the folder is removed.
    QTemporaryDir dir;
    ThreadLocaleScope cLocale;
    LogCapture log;
    Services services{dir.path() + QStringLiteral("/tmp")};
};

}  // namespace

TEST_F(FileSessionSlidersTest, ActivatingHandsTheSelectedLinesOverWithTheirSides)
{
    struct Case
    {
        const char* name;
        int32_t slider;
        int32_t line;
        int32_t id;
        float hz;
        int note;
        int bend;
        int side;
    };
    const Case cases[] = {
        // 600 Hz is D5 (587.33 Hz) + 36.95 cents.
        {"overtone 2 of the left slider", 0, 2, 1002, 600.0f, 62, 1513, 1},
        {"overtone 2 of the right slider", 1, 2, 2002, 600.0f, 62, 1513, 2},
        // 200 Hz is G3 (196.00 Hz) + 35.00 cents.
        {"the fundamental of the left slider", 0, 0, 1000, 200.0f, 43, 1433, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FileSession> session = newSession();
        SliderData& sliders = session->getSliderData();
        fixedSliders(sliders, 2, 200.0f, 2);
        selectLines(sliders.fixedSliders[static_cast<size_t>(c.slider)], {c.line});

        // Another owner's selection is playing when the session takes over.
        ToneDispatcher dispatcher;
        ListeningPlayer overtones;
        dispatcher.setTonePlayer(ToneGroups::overtone, &overtones);
        ToneSelectionOwner before;
        dispatcher.setActiveOwner(&before);
        // Playing starts before the session takes over, so the activation has to keep it going and
        // pass the new tones on at once.
        dispatcher.startPlaying();

        EXPECT_TRUE(impl(*session).activateToneSelection(dispatcher));
        EXPECT_EQ(dispatcher.getActiveOwner(), &impl(*session).getToneSelection());
        EXPECT_TRUE(dispatcher.isPlaying());
        const ToneEntryList& handed = dispatcher.getTones(nullptr, ToneGroups::overtone);
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed[0].id, c.id);
        EXPECT_FLOAT_EQ(handed[0].frequency, c.hz);
        EXPECT_EQ(handed[0].note, c.note);
        EXPECT_EQ(handed[0].bend, c.bend);
        // The channel is -1 on both sides; side is what tells left (1) from right (2).
        EXPECT_EQ(handed[0].channel, -1);
        EXPECT_EQ(handed[0].side, c.side);
        ASSERT_EQ(overtones.sounding.size(), 1u);
        EXPECT_EQ(overtones.sounding[0].id, c.id);
        EXPECT_EQ(overtones.sounding[0].side, c.side);
        dispatcher.forgetOwner(&impl(*session).getToneSelection());
    }
}

TEST_F(FileSessionSlidersTest, ActivatingRebuildsTheSelectionAndMarksTheSetAsToneOwner)
{
    std::unique_ptr<FileSession> session = newSession();
    SliderData& sliders = session->getSliderData();
    fixedSliders(sliders, 2, 200.0f, 2);
    ToneDispatcher dispatcher;
    // A tone left in the session's selection from before is not kept.
    impl(*session).getToneSelection().getSelection(ToneGroups::overtone).insertSorted(ToneEntry());

    sliders.toneOwner = false;
    sliders.changed = false;
    // The result says whether there is a tone to play. The ownership and both flags are taken over
    // even when it is false.
    EXPECT_FALSE(impl(*session).activateToneSelection(dispatcher)) << "no line is selected";
    EXPECT_TRUE(sliders.toneOwner);
    EXPECT_TRUE(sliders.changed);
    EXPECT_TRUE(impl(*session).getToneSelection().getSelection(ToneGroups::overtone).empty());
    EXPECT_EQ(dispatcher.getActiveOwner(), &impl(*session).getToneSelection());

    // Only counted sliders give tones: slider 1 beyond count 1 is not heard.
    selectLines(sliders.fixedSliders[0], {1, 0});
    selectLines(sliders.fixedSliders[1], {2});
    // Slider 1 keeps its selected line, which would be id 2002, but now lies past the count. The
    // lines of slider 0 were selected as 1, 0 and come out ordered by id.
    sliders.count = 1;
    EXPECT_TRUE(impl(*session).activateToneSelection(dispatcher));
    const ToneEntryList& selection = impl(*session).getToneSelection().getSelection(ToneGroups::overtone);
    ASSERT_EQ(selection.size(), 2u);
    EXPECT_EQ(selection[0].id, 1000);
    EXPECT_EQ(selection[1].id, 1001);
    EXPECT_FLOAT_EQ(selection[1].frequency, 400.0f);
    // Not playing: nothing sounds yet.
    EXPECT_TRUE(dispatcher.getTones(nullptr, ToneGroups::overtone).empty());
    dispatcher.forgetOwner(&impl(*session).getToneSelection());
}

TEST_F(FileSessionSlidersTest, ANewFilesSetIsTheToneOwner)
{
    // With the flag cleared in the defaults, a true value in the new file's set must come from the
    // session's own setup.
    services.defaultSliders.toneOwner = false;
    std::unique_ptr<FileSession> session = newSession();
    EXPECT_TRUE(session->getSliderData().toneOwner);
    EXPECT_FALSE(services.defaultSliders.toneOwner) << "the defaults stay as they were";
}
