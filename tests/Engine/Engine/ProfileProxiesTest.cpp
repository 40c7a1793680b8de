#include "Engine/ProfileProxies.h"
#include "Engine/AppEngine.h"
#include "Markers/FileMarker.h"
#include "Ui/MainApp.h"
#include "Analysis/WaveViewModelInput.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Analysis/FreqViewModelInput.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/FontTable.h"
#include "Settings/SettingsTestSupport.h"
#include "TestSupport.h"
#include "Tones/SliderData.h"
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

using AdvXMLParser::Document;
using AdvXMLParser::Element;

// A session without a file, a view or a window that still owns real time-range models. A zoom
// applied through the engine therefore runs the models' own arithmetic, and the tests read the
// result straight from the public members.
class ProfileFakeSession : public FileSession
{
public:
    int32_t getId() const override { return 1; }
    QString getFilePath() const override { return QString(); }
    MainView* getMainView() const override { return nullptr; }
    // The base class declares these getters const yet returns pointers to models that can be
    // changed, so the const has to be cast away. The cast is well defined because the tests create
    // their sessions as non-const objects.
    FreqViewModelInput* getFreqViewModelInput() const override { return const_cast<FreqViewModelInput*>(&freq); }
    WaveViewModelInput* getWaveViewModelInput() const override { return const_cast<WaveViewModelInput*>(&wave); }
    bool setWindowPlacement(const QRect&, bool, bool, int32_t) override { return false; }

    // freq must stay declared before wave: members are constructed in declaration order, and wave
    // is given the address of freq.
    FreqViewModelInput freq;
    WaveViewModelInput wave{&freq, nullptr};
};

// The session's real time-range models set up as a spectrogram of width
// pixel columns over a long sound, with the cursor at cursor.
void setUpModels(ProfileFakeSession& session, double secondsPerFrame, int32_t width, int32_t cursor)
{
    // Column ranges are counted in hops, so the sound is made long enough (100000000 frames) that
    // the ordinary cases never meet its end. Only the start of the sound and the 32-bit limits
    // clamp a range in these tests.
    session.freq.setSecondsPerFrame(secondsPerFrame);
    session.freq.setTotalFrames(100000000);
    session.freq.setDisplayMode(2, 0);
    session.freq.setWidth(width);
    session.wave.setCursorFrame(cursor);
    // Comes last because the setters above count as changes themselves. The cases without a zoom
    // expect updateLevel to be 7 afterwards, which shows that the section requested nothing.
    session.freq.clearPendingChanges();
}

// Stands in for the main window at both ends of the dock layout's path: toSave is what a section
// gets when it writes, and restored collects, in call order, what a section delivers when it
// reads. Keeping a list instead of the last value lets a test tell an empty restore from no
// restore.
class DockLayoutMainApp : public MainApp
{
public:
    void saveDockLayout(Options::AuxWindowLayout& layout) override
    {
        ++saves;
        layout.docks = toSave;
    }
    void restoreDockLayout(const Options::AuxWindowLayout& layout) override { restored.push_back(layout.docks); }
    bool openMarkerFile(const FileMarker&, bool&) override { return false; }

    Options::AuxWindowLayout::DockMap toSave;
    std::vector<Options::AuxWindowLayout::DockMap> restored;
    int saves = 0;
};

// An engine reduced to what the sections ask of it. Both pointers are borrowed and start as null,
// which means no session and no application; a test sets them to objects that live on its own
// stack.
class FakeEngine : public AppEngine
{
public:
    // Derived from active, so this answer and getActiveFileSession cannot disagree.
    bool hasActiveFileSession() const override { return active != nullptr; }
    FileSession* getActiveFileSession() const override { return active; }
    SliderData& getCurrentSliderData() override { return sliders; }
    MainApp* getMainApp() const override { return app; }
    // Counts the calls instead of drawing, which lets the zoom tests demand exactly one refresh
    // for each read, even when nothing was zoomed.
    void updateViewsIfIdle() override { ++viewUpdates; }

    FileSession* active = nullptr;
    MainApp* app = nullptr;
    SliderData sliders;
    int viewUpdates = 0;
};

// A section element of the record's name, read from a text.
void readSection(LoadableFromXML& section, const QString& text)
{
    std::unique_ptr<Document> document = parse(text);
    // ASSERT_TRUE returns from the function it stands in, so it needs a void function and ends
    // only this helper. The calling test runs on, and its own expectations then fail as well.
    ASSERT_TRUE(document && document->getRoot());
    section.read(*document->getRoot());
}

// The record written into a fresh element of its name.
std::unique_ptr<Document> writeSection(LoadableFromXML& section)
{
    // The root gets its name from the section itself, so the same document can be passed to
    // another section's read without renaming. The caller owns the document, and its elements live
    // only as long as it does.
    auto document = std::make_unique<Document>(section.getElementName());
    section.write(*document->getRoot());
    return document;
}

QString attributeValueOf(const Element& element, const char* name)
{
    // Returns the text by value, so it may be called on the root of a temporary document: the
    // string outlives the document, which is destroyed at the end of the full expression. The
    // attribute is expected to be there.
    return element.findAttribute(QLatin1String(name))->getValue();
}

// The colour bits of a colour value (the top byte carries no colour).
uint32_t colourBits(uint32_t value)
{
    return value & 0xFFFFFFu;
}

Element* childNamed(const Element& element, const QString& name)
{
    AdvXMLParser::XMLNode* node = element.findChild(name);
    // findChild reports a miss through isNull, which becomes a plain nullptr here so that tests
    // can check it with ASSERT_NE. The cast relies on a child found by name being an element.
    return AdvXMLParser::isNull(node) ? nullptr : static_cast<Element*>(node);
}

// ---------------------------------------------------------------- TimeZoom

TEST(ProfileProxiesTimeZoomTest, ReadingZoomsTheActiveSessionAroundItsCursor)
{
    // The display mode gives the span for the wanted frames (hop × width);
    // that span, centred on the cursor, is zoomed to.
    struct Case
    {
        const char* text;
        bool active;
        double secondsPerFrame;
        int32_t width;
        int32_t cursor;
        std::optional<int32_t> hop;  // none: no zoom
        FrameRange columns;
    } cases[] = {
        // 200 frames on 100 columns: hop 2, frames 900..1100.
        {"<TimeZoom desiredTimeRange=\"2.0\"/>", true, 0.01, 100, 1000, 2, {450, 550}},
        // A span of 201: its half truncates, the zoom keeps the whole span.
        {"<TimeZoom desiredTimeRange=\"2\"/>", true, 0.01, 201, 1000, 1, {900, 1101}},
        {"<TimeZoom desiredTimeRange=\"2.0\"/>", true, 0.01, 195, 1000, 1, {903, 1098}},
        // 2.5 frames round up to 3: hop 2 on 2 columns (2 frames would give hop 1).
        {"<TimeZoom desiredTimeRange=\"0.025\"/>", true, 0.01, 2, 50, 2, {24, 26}},
        // Around a cursor near the start the range starts at 0.
        {"<TimeZoom desiredTimeRange=\"1.5\"/>", true, 0.01, 150, 10, 1, {0, 150}},
        {"<TimeZoom desiredTimeRange=\"0\"/>", true, 0.01, 100, 0, std::nullopt, {}},
        {"<TimeZoom desiredTimeRange=\"-3\"/>", true, 0.01, 100, 0, std::nullopt, {}},
        {"<TimeZoom desiredTimeRange=\"\"/>", true, 0.01, 100, 0, std::nullopt, {}},
        {"<TimeZoom/>", true, 0.01, 100, 0, std::nullopt, {}},
        {"<TimeZoom desiredTimeRange=\"2.0\"/>", false, 0.01, 100, 0, std::nullopt, {}},
        // A session without a frame duration cannot be zoomed.
        {"<TimeZoom desiredTimeRange=\"2.0\"/>", true, 0.0, 100, 0, std::nullopt, {}},
        // Far more frames than 32 bits count: the range stops at the limits.
        {"<TimeZoom desiredTimeRange=\"1e30\"/>", true, 0.01, 100, 0, 21474836, {0, 100}},
    };
    // Worked through for the span of 201: 2 s are 200 frames, about one for each column, so hop is
    // 1 and the zoomed span is 1 × 201 frames. Half of it is 100, which gives 1000 - 100 = 900 and
    // 900 + 201 = 1101. For 3 frames on 2 columns hop is 2, so 4 frames around 50 are 48..52, or
    // columns 24..26. For 1e30 the hop is 2147483647 / 100 without its remainder, so that hop ×
    // width still fits into 32 bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FakeEngine engine;
        ProfileFakeSession session;
        setUpModels(session, c.secondsPerFrame, c.width, c.cursor);
        // Taken after setUpModels, so a case without a zoom is compared with the prepared state
        // and not with the models' defaults.
        const int32_t hopBefore = session.freq.hopSize;
        const FrameRange columnsBefore = session.freq.requestedColumns;
        if (c.active) engine.active = &session;
        ProfileProxies::TimeZoom zoom(&engine);
        readSection(zoom, QString::fromLatin1(c.text));
        // Expected before the branch below because the refresh is due in every case, including
        // those with no active session or with a span that cannot be used.
        EXPECT_EQ(engine.viewUpdates, 1);
        if (!c.hop) {
            EXPECT_EQ(session.freq.hopSize, hopBefore);
            EXPECT_EQ(session.freq.requestedColumns, columnsBefore);
            EXPECT_EQ(session.freq.updateLevel, 7);
            continue;
        }
        EXPECT_EQ(session.freq.hopSize, *c.hop);
        EXPECT_EQ(session.freq.requestedColumns, c.columns);
    }
}

TEST(ProfileProxiesTimeZoomTest, ApplyingASpanDirectlyZoomsAsReadingDoes)
{
    FakeEngine engine;
    ProfileFakeSession session;
    setUpModels(session, 0.01, 100, 5000);
    engine.active = &session;
    ProfileProxies::TimeZoom zoom(&engine);
    // 10 s at 0.01 s for each frame are 1000 frames, so 100 columns need hop 10. The frames
    // 4500..5500 divided by that hop are the columns 450..550 expected below.
    zoom.applyTimeSpan(10.0);
    // 1000 frames around frame 5000.
    EXPECT_EQ(session.freq.hopSize, 10);
    EXPECT_EQ(session.freq.requestedColumns, FrameRange(450, 550));
    EXPECT_EQ(engine.viewUpdates, 1);
}

TEST(ProfileProxiesTimeZoomTest, WritingAndDescribingTheVisibleSpan)
{
    FakeEngine engine;
    ProfileFakeSession session;
    // A frame duration of 1/64 s is exact in binary, so the spans come out as exact decimals: 160
    // frames are 2.5 s, and the written text can be compared character by character.
    setUpModels(session, 1.0 / 64.0, 100, 0);
    session.freq.setVisibleTimeFromFrames(FrameRange(80, 240));  // 1.25 .. 3.75 s
    ProfileProxies::TimeZoom zoom(&engine);
    LocaleGuard guard;  // the description follows the user's locale

    // Without an active session there is no visible span to ask for, and the section falls back to
    // 1.0. The same section object gives 2.5 once a session is set below, so it looks the session
    // up at each call and keeps no earlier answer.
    EXPECT_EQ(attributeValueOf(*writeSection(zoom)->getRoot(), "desiredTimeRange"), QStringLiteral("1.0"));
    EXPECT_EQ(zoom.getValueDescription(), QStringLiteral("1.0s"));
    engine.active = &session;
    EXPECT_EQ(attributeValueOf(*writeSection(zoom)->getRoot(), "desiredTimeRange"), QStringLiteral("2.5"));
    EXPECT_EQ(zoom.getValueDescription(), QStringLiteral("2.5s"));
    EXPECT_EQ(zoom.getElementName(), QStringLiteral("TimeZoom"));
}

TEST(ProfileProxiesTimeZoomTest, NumbersUseADecimalPointInACommaLocale)
{
    ThreadLocaleScope comma("de_DE.UTF-8");
    // The test proves something only while a comma locale is in force, so it is skipped where that
    // locale is missing instead of passing without having checked anything.
    if (!comma.isValid()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    FakeEngine engine;
    ProfileFakeSession session;
    setUpModels(session, 1.0 / 64.0, 50, 1000);
    session.freq.setVisibleTimeFromFrames(FrameRange(0, 48));  // 0.75 s
    engine.active = &session;
    ProfileProxies::TimeZoom zoom(&engine);
    EXPECT_EQ(attributeValueOf(*writeSection(zoom)->getRoot(), "desiredTimeRange"), QStringLiteral("0.75"));
    // 0.5 s = 32 frames on 50 columns: hop 1 (a misread 5 s would give hop 6).
    readSection(zoom, QStringLiteral("<TimeZoom desiredTimeRange=\"0.5\"/>"));
    // 32 frames on 50 columns give hop 1, so the zoom covers 50 frames and not 32: 1000 - 25 = 975
    // up to 975 + 50 = 1025.
    EXPECT_EQ(session.freq.hopSize, 1);
    EXPECT_EQ(session.freq.requestedColumns, FrameRange(975, 1025));
}

// ---------------------------------------------------------------- InnerWindowLayout

TEST(ProfileProxiesInnerWindowLayoutTest, DisplayModeIsTakenOnlyInRangeAndAlwaysNormalised)
{
    struct Case
    {
        const char* attribute;  // null: no attribute
        uint32_t before;
        uint32_t after;
    } cases[] = {
        {"2", 1, 2},
        {"3", 1, 3},
        {"5", 1, 1},
        {"-1", 1, 1},
        {"", 3, 3},
        {nullptr, 3, 3},
        {"0", 1, 2},      // no view at all is not a mode: the spectrogram
        {nullptr, 0, 2},  // the current mode is normalised as well
    };
    for (const Case& c : cases) {
        Options::QuillonOptions options(false);
        // The starting mode is chosen to differ from a wrong result. From 1, the text "0" must end
        // at 2: had the 0 been refused as out of range, the 1 would have stayed. The texts "5" and
        // "-1" are refused and do leave the 1.
        options.analyzerDisplayMode = c.before;
        ProfileProxies::InnerWindowLayout section(&options);
        const QString text = c.attribute ? QStringLiteral("<InnerWindowLayout analyzerDisplayMode=\"%1\"/>")
                                               .arg(QString::fromLatin1(c.attribute))
                                         : QStringLiteral("<InnerWindowLayout/>");
        readSection(section, text);
        EXPECT_EQ(options.analyzerDisplayMode, c.after) << (c.attribute ? c.attribute : "(none)") << " from " << c.before;
    }
}

TEST(ProfileProxiesInnerWindowLayoutTest, ReadsTheLayoutMarkerTypesAndCursorFlags)
{
    Options::QuillonOptions options(false);
    // Both values are set beforehand so the read can show two outcomes: staveDistance is missing
    // from the text and must survive, while the marker types are given and must change from 7 to
    // 5.
    options.windowLayout.staveDistance = 7;
    options.getSearchHistory().types = 7;
    ProfileProxies::InnerWindowLayout section(&options);

    readSection(section, QStringLiteral("<InnerWindowLayout visibleMarkerTypes=\"5\" showTimeCursor=\"false\">"
                                        "<Layout tilingMode=\"2\" videoViewHeight=\"0.25\"/></InnerWindowLayout>"));
    EXPECT_EQ(options.windowLayout.tilingMode, 2);
    EXPECT_DOUBLE_EQ(options.windowLayout.videoViewHeight, 0.25);
    EXPECT_EQ(options.windowLayout.staveDistance, 7);  // not in the file: kept
    EXPECT_EQ(options.getSearchHistory().types, 5u);
    EXPECT_FALSE(options.showTimeCursor);
    EXPECT_TRUE(options.showFrequencyCursor);

    // Without a "Layout" child the layout reads an empty element: values
    // stay, only its enumerations fall back as the record does when not
    // overlaying. Empty marker types stay too.
    readSection(section, QStringLiteral("<InnerWindowLayout visibleMarkerTypes=\"\"/>"));
    EXPECT_DOUBLE_EQ(options.windowLayout.videoViewHeight, 0.25);
    EXPECT_EQ(options.windowLayout.tilingMode, 0);
    EXPECT_EQ(options.getSearchHistory().types, 5u);
}

TEST(ProfileProxiesInnerWindowLayoutTest, WritesWhatItReadsWithDecimalPoints)
{
    ThreadLocaleScope comma("de_DE.UTF-8");  // when installed: numbers still use "."
    Options::QuillonOptions options(false);
    // Each value is set to something the test can recognise in the second options record. 0.375 is
    // 3/8 and exact in binary, so its text is short and a locale's comma would show up as "0,375".
    // Unlike the zoom test, this one also runs without the German locale, since the round trip is
    // worth checking either way.
    options.analyzerDisplayMode = 3;
    options.getSearchHistory().types = 6;
    options.windowLayout.videoViewHeight = 0.375;
    options.showIntensityCursor = false;
    ProfileProxies::InnerWindowLayout section(&options);

    auto document = writeSection(section);
    const Element& root = *document->getRoot();
    EXPECT_EQ(attributeValueOf(root, "analyzerDisplayMode"), QStringLiteral("3"));
    EXPECT_EQ(attributeValueOf(root, "visibleMarkerTypes"), QStringLiteral("6"));
    EXPECT_EQ(attributeValueOf(root, "showIntensityCursor"), QStringLiteral("false"));
    Element* layout = childNamed(root, QStringLiteral("Layout"));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(attributeValueOf(*layout, "videoViewHeight"), QStringLiteral("0.375"));

    // A separate record, so that matching values prove they travelled through the document and
    // were not simply left over in the first one.
    Options::QuillonOptions copy(false);
    ProfileProxies::InnerWindowLayout copySection(&copy);
    copySection.read(*document->getRoot());
    EXPECT_EQ(copy.analyzerDisplayMode, 3u);
    EXPECT_EQ(copy.getSearchHistory().types, 6u);
    EXPECT_DOUBLE_EQ(copy.windowLayout.videoViewHeight, 0.375);
    EXPECT_FALSE(copy.showIntensityCursor);
}

// ---------------------------------------------------------------- Slider sections

TEST(ProfileProxiesSliderTest, SliderSettingsCarryTheLabelOptionsAndTheMode)
{
    ThreadLocaleScope comma("de_DE.UTF-8");
    FakeEngine engine;
    engine.sliders.showFrequency = true;
    engine.sliders.hitTolerancePx = 9;
    engine.sliders.highlightToleranceHz = 0.125;
    engine.sliders.dataPointOutputFile = QStringLiteral("/data/points.txt");
    engine.sliders.temporal = true;
    ProfileProxies::SliderSettings section(&engine);
    auto document = writeSection(section);
    const Element& root = *document->getRoot();
    EXPECT_EQ(attributeValueOf(root, "highlightToleranceHz"), QStringLiteral("0.125"));
    EXPECT_EQ(attributeValueOf(root, "temporal"), QStringLiteral("true"));

    FakeEngine other;
    ProfileProxies::SliderSettings otherSection(&other);
    // The hit tolerance is a single value for the whole process and not part of the engine, so it
    // is saved before the read replaces it with 9. The check after the read is an EXPECT and not
    // an ASSERT, because a fatal failure would leave the test before the value is put back.
    const double savedTolerance = FileMarkerData::getHitTolerance();
    otherSection.read(*document->getRoot());
    // The read tolerance becomes the one every slider, band and marker hit
    // test picks with.
    EXPECT_DOUBLE_EQ(FileMarkerData::getHitTolerance(), 9.0);
    FileMarkerData::setHitTolerance(savedTolerance);
    EXPECT_TRUE(other.sliders.showFrequency);
    EXPECT_EQ(other.sliders.hitTolerancePx, 9);
    EXPECT_DOUBLE_EQ(other.sliders.highlightToleranceHz, 0.125);
    EXPECT_EQ(other.sliders.dataPointOutputFile, QStringLiteral("/data/points.txt"));
    EXPECT_TRUE(other.sliders.temporal);

    // A section that does not state the mode stands for a fixed set; the
    // label options it leaves out stay.
    readSection(otherSection, QStringLiteral("<SliderSettings showFrequency=\"false\"/>"));
    // temporal was true from the read before, so false here shows that a missing mode is reset. A
    // missing label option behaves differently: hitTolerancePx keeps its 9.
    EXPECT_FALSE(other.sliders.temporal);
    EXPECT_FALSE(other.sliders.showFrequency);
    EXPECT_EQ(other.sliders.hitTolerancePx, 9);
    readSection(otherSection, QStringLiteral("<SliderSettings temporal=\"true\"/>"));
    EXPECT_TRUE(other.sliders.temporal);
    // Only the exact text "true" is true.
    readSection(otherSection, QStringLiteral("<SliderSettings temporal=\"True\"/>"));
    EXPECT_FALSE(other.sliders.temporal);
}

TEST(ProfileProxiesSliderTest, SliderLayoutCarriesNameModeAndCount)
{
    struct Case
    {
        const char* text;
        bool temporal;
        int32_t count;
    } cases[] = {
        {"<SliderLayout name=\"Vowels\" numSliders=\"5\"/>", false, 5},
        {"<SliderLayout numSliders=\"40\"/>", false, 16},                 // a fixed set holds 16
        // A temporal set counts its "Notes" list, whatever it says.
        {"<SliderLayout numSliders=\"40\" temporal=\"true\"><Notes><Note b=\"0\" e=\"1\"/></Notes></SliderLayout>",
         true, 1},
        {"<SliderLayout numSliders=\"-2\"/>", false, 0},
        // The count follows the lists read: none here.
        {"<SliderLayout/>", false, 0},
        {"<SliderLayout><Sliders><Note/><Note/></Sliders></SliderLayout>", false, 2},
    };
    for (const Case& c : cases) {
        FakeEngine engine;
        // The count starts at 3, a number no case expects, so each expected count must come from
        // the read. For an empty section the 0 shows that a missing count is not kept, while a
        // missing name is: it stays "Before".
        engine.sliders.count = 3;
        engine.sliders.name = QStringLiteral("Before");
        ProfileProxies::SliderLayout section(&engine);
        readSection(section, QString::fromLatin1(c.text));
        EXPECT_EQ(engine.sliders.temporal, c.temporal) << c.text;
        EXPECT_EQ(engine.sliders.count, c.count) << c.text;
        // The expected name is derived from the case's own text: only the case that mentions
        // Vowels carries a name attribute, and all others must keep the old one.
        EXPECT_EQ(engine.sliders.name, QString::fromLatin1(c.text).contains("Vowels") ? QStringLiteral("Vowels")
                                                                                      : QStringLiteral("Before"))
            << c.text;
    }

    FakeEngine engine;
    engine.sliders.name = QStringLiteral("Choir");
    engine.sliders.count = 4;
    ProfileProxies::SliderLayout section(&engine);
    // No label options, and none of the extras.
    auto document = writeSection(section);
    // The whole attribute list is compared instead of single values, so that any further
    // attribute, such as a label option, makes the test fail.
    EXPECT_EQ(attributesOf(*document->getRoot()),
              (AttributeList{{QStringLiteral("temporal"), QStringLiteral("false")},
                             {QStringLiteral("name"), QStringLiteral("Choir")},
                             {QStringLiteral("numSliders"), QStringLiteral("4")}}));
    EXPECT_TRUE(childElementNames(*document->getRoot()).isEmpty());
}

TEST(ProfileProxiesSliderTest, RulerLayoutWritesTheFilterOnlyWhenItHasBands)
{
    FakeEngine engine;
    ProfileProxies::RulerLayout section(&engine);
    // The file format goes always; no slider part, no label option.
    auto empty = writeSection(section);
    // With no bands there is no FrequencyFilter element at all, not an empty one. The file format
    // is written regardless.
    EXPECT_EQ(childElementNames(*empty->getRoot()), QStringList{QStringLiteral("FileFormat")});
    EXPECT_TRUE(attributesOf(*empty->getRoot()).empty());

    // Only the first of the two bands gets edges; the second keeps its defaults. After reading,
    // the band of 100 to 200 Hz is expected at index 1, because sorting puts the default band
    // before it. An expectation at index 0 would mistake the sorting for a lost band.
    engine.sliders.frequencyFilter.bands.resize(2);
    engine.sliders.frequencyFilter.bands[0].lowerFrequency = 100.0f;
    engine.sliders.frequencyFilter.bands[0].upperFrequency = 200.0f;
    auto document = writeSection(section);
    EXPECT_EQ(childElementNames(*document->getRoot()),
              (QStringList{QStringLiteral("FrequencyFilter"), QStringLiteral("FileFormat")}));

    FakeEngine other;
    ProfileProxies::RulerLayout otherSection(&other);
    otherSection.read(*document->getRoot());
    // Fatal on purpose: the lines below index into the list and would read past its end if a band
    // were missing.
    ASSERT_EQ(other.sliders.frequencyFilter.bands.size(), 2u);
    // Bands are kept sorted by their lower edge.
    EXPECT_FLOAT_EQ(other.sliders.frequencyFilter.bands[1].lowerFrequency, 100.0f);
    EXPECT_FLOAT_EQ(other.sliders.frequencyFilter.bands[1].upperFrequency, 200.0f);
}

// ---------------------------------------------------------------- AuxWindowLayoutProxy

TEST(ProfileProxiesDockLayoutTest, WithoutTheApplicationNothingIsRestoredOrWritten)
{
    // app stays null here. The section must then accept a well-formed layout with nobody to pass
    // it to, and must leave the element it writes without children or attributes.
    FakeEngine engine;
    ProfileProxies::AuxWindowLayoutProxy section(&engine);
    readSection(section, QStringLiteral("<AuxWindowLayout><AuxWindowLayout>"
                                        "<AuxWindowData name=\"Markers\" isVisible=\"true\"/>"
                                        "</AuxWindowLayout></AuxWindowLayout>"));
    auto document = writeSection(section);
    EXPECT_TRUE(document->getRoot()->getChildren().empty());
    EXPECT_TRUE(document->getRoot()->getAttributes().empty());
}

TEST(ProfileProxiesDockLayoutTest, DocksTravelTwoLevelsDown)
{
    FakeEngine engine;
    DockLayoutMainApp app;
    engine.app = &app;
    ProfileProxies::AuxWindowLayoutProxy section(&engine);

    readSection(section, QStringLiteral("<AuxWindowLayout><AuxWindowLayout>"
                                        "<AuxWindowData name=\"Markers\" isVisible=\"true\" relWidth=\"0.25\"/>"
                                        "</AuxWindowLayout></AuxWindowLayout>"));
    // Fatal checks guard the index and the at() calls below, which would otherwise go past the end
    // or throw.
    ASSERT_EQ(app.restored.size(), 1u);
    ASSERT_EQ(app.restored[0].count(QStringLiteral("Markers")), 1u);
    EXPECT_TRUE(app.restored[0].at(QStringLiteral("Markers")).isVisible);
    EXPECT_FLOAT_EQ(app.restored[0].at(QStringLiteral("Markers")).relWidth, 0.25f);

    // Docks named directly in the section are not where the layout lives.
    readSection(section, QStringLiteral("<AuxWindowLayout><AuxWindowData name=\"Markers\"/></AuxWindowLayout>"));
    ASSERT_EQ(app.restored.size(), 2u);
    // The read still reaches the application, but with no docks: the outer element is only the
    // section, and the docks are looked for in the AuxWindowLayout inside it. Code that restores a
    // layout must therefore cope with an empty map.
    EXPECT_TRUE(app.restored[1].empty());

    // operator[] creates each dock with default values and one field is then changed, so the map
    // holds two docks. Both must appear as children of the inner element, and the changed fields
    // must come back in the final read.
    app.toSave[QStringLiteral("Levels")].isFloating = true;
    app.toSave[QStringLiteral("Markers")].dockArea = 8;
    Document document(section.getElementName());
    section.write(*document.getRoot());
    section.write(*document.getRoot());  // a second write replaces the first
    EXPECT_EQ(app.saves, 2);
    // Two writes asked the application twice, yet there is one inner layout. Were the second write
    // to append, a profile saved repeatedly into the same element would collect old layouts.
    EXPECT_EQ(childElementNames(*document.getRoot()), QStringList{QStringLiteral("AuxWindowLayout")});
    Element* docks = childNamed(*document.getRoot(), QStringLiteral("AuxWindowLayout"));
    ASSERT_NE(docks, nullptr);
    EXPECT_EQ(childElementNames(*docks).size(), 2);

    // A second application receives the written document, so its restored entries can only come
    // from the XML and not from toSave.
    DockLayoutMainApp otherApp;
    FakeEngine otherEngine;
    otherEngine.app = &otherApp;
    ProfileProxies::AuxWindowLayoutProxy otherSection(&otherEngine);
    otherSection.read(*document.getRoot());
    ASSERT_EQ(otherApp.restored.size(), 1u);
    EXPECT_TRUE(otherApp.restored[0].at(QStringLiteral("Levels")).isFloating);
    EXPECT_EQ(otherApp.restored[0].at(QStringLiteral("Markers")).dockArea, 8);
}

// ---------------------------------------------------------------- Scheme sections

// The process-wide tables the scheme sections apply to, given back after
// each test.
class ProfileProxiesSchemeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The copies are taken before anything below can touch the live tables. They are full
        // values and not references, since a reference would follow the very changes it is meant
        // to undo.
        savedColors = ColorTable::getInstance();
        savedStandard = ColorTable::getStandardInstance();
        savedFonts = FontTable::getInstance();
        savedToolbars = ToolbarTable::getInstance().rows;

        FontAndColorSchema builtIn;
        builtIn.readOnly = true;
        builtIn.isDefault = true;
        colorManager.schemas[QStringLiteral("Standard")] = builtIn;
        FontAndColorSchema mine;
        mine.colorTable.setColor(5, 0x00112233u);
        colorManager.schemas[QStringLiteral("Mine")] = mine;
        // Each test starts with two schemes, the built-in Standard and the user's Mine, with Mine
        // as the current one. The scheme counts checked in the tests build on these two.
        colorManager.setCurrentSchema(QStringLiteral("Mine"));
    }
    // The framework calls this even after a fatal assertion in the test body, so the tables are
    // given back on that path as well.
    void TearDown() override
    {
        ColorTable::getInstance() = savedColors;
        ColorTable::getStandardInstance() = savedStandard;
        FontTable::getInstance() = savedFonts;
        ToolbarTable::getInstance().rows = savedToolbars;
    }

    // A font-and-colour section text holding the scheme as its child.
    static std::unique_ptr<Document> sectionWith(FontAndColorSchema& scheme, const QString& current)
    {
        auto document = std::make_unique<Document>(QStringLiteral("FontAndColorTable"));
        // The name is written next to the scheme, but a section that carries a scheme child is
        // imported under the import name, so the tests may pass any text or an empty one.
        document->getRoot()->getOrAddAttribute(QStringLiteral("current"))->setText(current);
        scheme.write(*document->getRoot()->addElement(scheme.getElementName()));
        return document;
    }

    ColorTable::ColorTableInstance savedColors;
    ColorTable::ColorTableInstance savedStandard;
    FontTable::FontTableInstance savedFonts;
    std::vector<ToolbarTable::ToolbarTableInstance::Row> savedToolbars;
    // A new fixture object is made for every test, so the manager and the options need no
    // clean-up. Only the tables saved above outlive a test.
    FontAndColorSchemaManager colorManager{QStringLiteral("FontAndColorTable")};
    Options::QuillonOptions options{false};
};

TEST_F(ProfileProxiesSchemeTest, ABuiltInSchemeTravelsByNameOnly)
{
    ProfileProxies::FontAndColorSchemeProxy section(&colorManager, &options);
    EXPECT_EQ(section.getElementName(), QStringLiteral("FontAndColorTable"));
    readSection(section, QStringLiteral("<FontAndColorTable current=\"Standard\"/>"));
    EXPECT_EQ(colorManager.currentName, QStringLiteral("Standard"));
    EXPECT_EQ(section.getValueDescription(), QStringLiteral("Standard"));
    EXPECT_TRUE(section.getScheme().readOnly);

    auto document = writeSection(section);
    EXPECT_EQ(attributesOf(*document->getRoot()),
              (AttributeList{{QStringLiteral("current"), QStringLiteral("Standard")}}));
    // The name alone is enough because a built-in scheme exists wherever the profile is read; its
    // colours and fonts would only be a second copy.
    EXPECT_TRUE(document->getRoot()->getChildren().empty());

    // An unknown or missing name leaves the manager's scheme.
    readSection(section, QStringLiteral("<FontAndColorTable current=\"Nowhere\"/>"));
    readSection(section, QStringLiteral("<FontAndColorTable/>"));
    EXPECT_EQ(colorManager.currentName, QStringLiteral("Standard"));
    // Still the two schemes from SetUp: a name that is not known must not create an entry.
    EXPECT_EQ(colorManager.schemas.size(), 2u);
}

TEST_F(ProfileProxiesSchemeTest, AUserSchemeIsWrittenWholeAndImportedUnderTheImportName)
{
    ProfileProxies::FontAndColorSchemeProxy section(&colorManager, &options);
    auto document = writeSection(section);
    EXPECT_EQ(attributeValueOf(*document->getRoot(), "current"), QStringLiteral("Mine"));
    EXPECT_EQ(childElementNames(*document->getRoot()), QStringList{QStringLiteral("FontAndColorSchema")});

    // This manager starts without schemes, so neither Mine nor Standard can be found in it by
    // name. The entry checked below must have been created from the scheme child.
    FontAndColorSchemaManager other(QStringLiteral("FontAndColorTable"));
    ProfileProxies::FontAndColorSchemeProxy otherSection(&other, &options);
    otherSection.read(*document->getRoot());
    const QString importName = QStringLiteral("Imported Profile");
    EXPECT_EQ(other.currentName, importName);
    ASSERT_EQ(other.schemas.count(importName), 1u);
    EXPECT_EQ(colourBits(other.schemas.at(importName).colorTable.getColor(5)), 0x112233u);
    EXPECT_FALSE(other.schemas.at(importName).readOnly);

    // A scheme of that name that is not read-only is replaced each time.
    otherSection.read(*document->getRoot());
    // Importing the same profile again reuses the entry, so repeated loading does not fill the
    // manager with copies. The next test covers the case where that entry may not be overwritten.
    EXPECT_EQ(other.schemas.size(), 1u);
}

TEST_F(ProfileProxiesSchemeTest, AReadOnlyImportNameMakesEachImportANewScheme)
{
    FakeStringTable strings;
    strings.textPrefix = QStringLiteral("Import");  // id 64 gives "Import64"
    FontAndColorSchema locked;
    // The import name is already taken by a scheme that must not be changed, which forces the
    // section to find another name at each import.
    locked.readOnly = true;
    locked.colorTable.setColor(3, 0x00AAAAAAu);
    colorManager.schemas[QStringLiteral("Import64")] = locked;

    FontAndColorSchema incoming;
    incoming.colorTable.setColor(3, 0x00010203u);
    auto document = sectionWith(incoming, QStringLiteral("Whatever"));
    ProfileProxies::FontAndColorSchemeProxy section(&colorManager, &options);

    section.read(*document->getRoot());
    const QString firstImport = colorManager.currentName;
    section.read(*document->getRoot());
    const QString secondImport = colorManager.currentName;

    EXPECT_NE(firstImport, QStringLiteral("Import64"));
    EXPECT_TRUE(firstImport.startsWith(QStringLiteral("Import")));
    EXPECT_NE(secondImport, firstImport);
    // Standard, Mine and the locked Import64 make three, and the two imports add one each.
    EXPECT_EQ(colorManager.schemas.size(), 5u);
    // The locked scheme must keep its own colour. Its value is compared in full, while the
    // imported colour below is compared by its colour bits only.
    EXPECT_EQ(colorManager.schemas.at(QStringLiteral("Import64")).colorTable.getColor(3), 0x00AAAAAAu);
    EXPECT_EQ(colourBits(colorManager.schemas.at(secondImport).colorTable.getColor(3)), 0x010203u);
}

TEST_F(ProfileProxiesSchemeTest, AnImportedSchemeDoesNotInheritTheFlagsOfTheSchemeHeldBefore)
{
    ProfileProxies::FontAndColorSchemeProxy section(&colorManager, &options);
    readSection(section, QStringLiteral("<FontAndColorTable current=\"Standard\"/>"));
    // A precondition of the test: the section must really hold a scheme with the flag set, or the
    // import below would have nothing to inherit and the test would pass without proving anything.
    ASSERT_TRUE(section.getScheme().isDefault);

    // A hand-written scheme that states no flags.
    readSection(section, QStringLiteral("<FontAndColorTable><FontAndColorSchema/></FontAndColorTable>"));
    // Both flags are checked because each has its own effect: a read-only entry could not be
    // replaced by the next import, and a scheme taken for a built-in one would be written by name
    // without its content.
    const FontAndColorSchema& imported = colorManager.schemas.at(QStringLiteral("Imported Profile"));
    EXPECT_FALSE(imported.isDefault);
    EXPECT_FALSE(imported.readOnly);
}

TEST_F(ProfileProxiesSchemeTest, ReadingAppliesColoursWithLinkedOverridesAndFonts)
{
    FontAndColorSchema incoming;
    incoming.colorTable.setColor(10, 0x00102030u);
    incoming.colorTable.setColor(11, 0x00405060u);
    incoming.fontTable.fonts[2] = FontTable::FontSpec(QStringLiteral("Serif"), 17.0, true);
    auto document = sectionWith(incoming, QString());
    // Index 11 is given a linked colour and index 10 is not, so one read shows both paths: 10
    // reaches the live table from the scheme, and 11 reaches it from the options.
    options.getColorGradient().linkedColors.setColor(11, 0x00FFEEDDu);

    ProfileProxies::FontAndColorSchemeProxy section(&colorManager, &options);
    section.read(*document->getRoot());
    EXPECT_EQ(colourBits(ColorTable::getColor(10)), 0x102030u);
    EXPECT_EQ(colourBits(ColorTable::getColor(11)), 0xFFEEDDu);
    // The scheme keeps its own colour; only the live table is overridden.
    EXPECT_EQ(colourBits(section.getScheme().colorTable.getColor(11)), 0x405060u);
    EXPECT_EQ(FontTable::getInstance().fonts[2], FontTable::FontSpec(QStringLiteral("Serif"), 17.0, true));
}

TEST_F(ProfileProxiesSchemeTest, ToolbarSchemesImportAndApplyTheirRows)
{
    ToolbarSchemaManager manager(QStringLiteral("ToolbarSchemaTable"));
    ToolbarSchema builtIn;
    // Only isDefault is set on this scheme, and the section must still write it by name, without a
    // child.
    builtIn.isDefault = true;
    builtIn.table.rows.resize(1);
    builtIn.table.rows[0].resize(2);
    manager.schemas[QStringLiteral("Default")] = builtIn;
    ProfileProxies::ToolbarSchemeProxy section(&manager);
    EXPECT_EQ(section.getElementName(), QStringLiteral("ToolbarSchemaTable"));

    readSection(section, QStringLiteral("<ToolbarSchemaTable current=\"Default\"/>"));
    EXPECT_EQ(manager.currentName, QStringLiteral("Default"));
    // Choosing a scheme by name also applies it: the live table takes over its one row of two
    // entries. The size is a fatal check because the next line indexes into the rows.
    ASSERT_EQ(ToolbarTable::getInstance().rows.size(), 1u);
    EXPECT_EQ(ToolbarTable::getInstance().rows[0].size(), 2u);
    EXPECT_TRUE(childElementNames(*writeSection(section)->getRoot()).isEmpty());

    ToolbarSchema custom;
    // The rows differ in number and length from the built-in scheme's, so the live table can only
    // match them if it was replaced as a whole. The first row stays empty on purpose, which shows
    // that an empty row keeps its place and the separator is still found in row 1.
    custom.table.rows.resize(2);
    custom.table.rows[1].resize(1);
    custom.table.rows[1][0].isSeparator = true;
    custom.table.rows[1][0].width = 12.0f;
    Document document(QStringLiteral("ToolbarSchemaTable"));
    custom.write(*document.getRoot()->addElement(QStringLiteral("ToolbarSchema")));
    section.read(*document.getRoot());
    EXPECT_EQ(manager.currentName, QStringLiteral("Imported Profile"));
    ASSERT_EQ(ToolbarTable::getInstance().rows.size(), 2u);
    ASSERT_EQ(ToolbarTable::getInstance().rows[1].size(), 1u);
    EXPECT_FLOAT_EQ(ToolbarTable::getInstance().rows[1][0].width, 12.0f);
    // The imported scheme is now current and does not count as built-in, so the section writes it
    // in full, where the default scheme above left no child.
    EXPECT_EQ(childElementNames(*writeSection(section)->getRoot()), QStringList{QStringLiteral("ToolbarSchema")});
}

} // namespace
