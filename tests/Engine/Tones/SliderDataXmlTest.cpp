/*
 * Checks how a SliderData set and single Slider notes are written to XML and read back. Sets are
 * built in memory or parsed from short texts, and the results are compared as exact XML text,
 * attribute lists, spans and fundamentals. Local helpers do the parsing, writing and extracting,
 * so a test body mostly holds inputs and expectations. Loading label options also changes
 * tolerances shared by the whole process, which is why the fixture resets and restores them around
 * a test. The table-driven tests start from a fresh set or slider per case, so cases do not depend
 * on their order.
 */
#include "Markers/FileMarker.h"
#include "Settings/SettingsTestSupport.h"
#include "TestSupport.h"
#include "Tones/SliderData.h"
#include "Xml/AdvXMLParser.h"
#include "CompactXmlTestSupport.h"
#include <gtest/gtest.h>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

using AdvXMLParser::Document;
using AdvXMLParser::Element;

namespace {

// Guards the state that outlives a single set: the process state of SliderData, the metrics of
// Slider and the hit tolerance of FileMarkerData. Loading a hitTolerancePx changes the last two,
// so a test that left them behind would alter the ones run after it.
class SliderDataXmlTest : public SettingsFileFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the resets here run while its
        // settings environment is in place.
        SettingsFileFixture::SetUp();
        SliderData::resetProcessState();
        Slider::resetMetrics();
        // Taken before the test body can load a hitTolerancePx, so TearDown has the earlier value
        // to put back.
        savedMarkerTolerance = FileMarkerData::getHitTolerance();
    }
    void TearDown() override
    {
        FileMarkerData::setHitTolerance(savedMarkerTolerance);
        SliderData::resetProcessState();
        Slider::resetMetrics();
        SettingsFileFixture::TearDown();
    }

    double savedMarkerTolerance = 0.0;
};

using Spans = std::vector<std::pair<float, float>>;

// Reduces a list to its begin and end pairs in list order. One comparison then covers the number
// of sliders, their sorting and their exact float values.
Spans spansOf(const std::vector<Slider>& list)
{
    Spans spans;
    for (const Slider& slider : list)
        spans.emplace_back(slider.begin, slider.end);
    return spans;
}

// Fundamentals serve as identity tags: inputs give the notes different values, so the result shows
// which notes survived and in what order.
std::vector<float> fundamentalsOf(const std::vector<Slider>& list)
{
    std::vector<float> values;
    for (const Slider& slider : list)
        values.push_back(slider.fundamental);
    return values;
}

using CompactXmlTestSupport::compactXml;

// Turns the parser's own notion of a missing node into a plain nullptr, which ASSERT_NE can test.
// The pointer belongs to the document behind the element and must not outlive it.
const Element* childOf(const Element& element, const char* name)
{
    const AdvXMLParser::XMLNode* node = element.findChild(QLatin1String(name));
    return AdvXMLParser::isNull(node) ? nullptr : static_cast<const Element*>(node);
}

// A set read from the root of the text, as a settings document hands it over.
SliderData readSet(const QString& text)
{
    // A new set per call, so whatever the text leaves out shows the defaults and not a value from
    // an earlier read.
    SliderData set;
    readFrom(set, text);
    return set;
}

// The set written into an element of its own.
std::unique_ptr<Document> writeSet(SliderData& set)
{
    // The caller must keep the returned document as long as it uses the root or its children,
    // since they live inside it.
    auto document = std::make_unique<Document>(set.getElementName());
    set.write(*document->getRoot());
    return document;
}

// Sets only the span and the fundamental and builds no lines. A test that wants a selection has to
// call rebuildAndSelectLines afterwards.
Slider sliderOver(float begin, float end, float hz)
{
    Slider slider;
    slider.fundamental = hz;
    slider.begin = begin;
    slider.end = end;
    return slider;
}

// The lines of the slider that the selection text names.
void rebuildAndSelectLines(Slider& slider, const std::vector<int32_t>& numbers)
{
    // The lines must exist before one can be selected. The overtone and undertone counts therefore
    // have to be set before this call, and every number passed must name an existing line, because
    // the result of findLine is dereferenced unchecked.
    slider.rebuildLines(false, false, false, false, true, false);
    for (int32_t number : numbers)
        slider.setLineSelected(*slider.findLine(number), true);
}

// Loads one note directly, without the list reader. Slots, sorting and the filling in of missing
// ends do not take part here, so a missing span stays visible as such.
Slider loadNote(const QString& text, int32_t format = LoadableFromXML::formatVersion)
{
    std::unique_ptr<Document> document = parse(text);
    Slider slider;
    slider.load(*document->getRoot(), format);
    return slider;
}

// The element name comes from this helper, because save only fills the element it is given. With
// omitEnd the end attribute is left out, as the list writer does for adjoining sliders.
QString noteText(const Slider& slider, bool omitEnd = false)
{
    Document document(QStringLiteral("Note"));
    slider.save(*document.getRoot(), omitEnd);
    return compactXml(*document.getRoot());
}

// Makes n notes with fundamentals counting up from 100 and no spans, so notes(20) ends with 119.
// Without stored spans the reader has to assign the slots itself.
QString notes(int n)
{
    QString text;
    for (int k = 0; k < n; ++k)
        text += QStringLiteral("<Note f=\"%1\"/>").arg(100 + k);
    return text;
}

} // namespace

TEST_F(SliderDataXmlTest, AFixedPairWritesItsExactSlidersAndReadsBackEqual)
{
    SliderData set;
    set.fixedSliders = {sliderOver(0.0f, 1.0f, 220.0f), sliderOver(1.0f, 2.0f, 330.0f)};
    set.fixedSliders[0].numOvertones = 3;
    // Selected as 2 and then 0 on purpose: both the written text and the numbers read back are
    // expected in ascending order.
    rebuildAndSelectLines(set.fixedSliders[0], {2, 0});
    set.count = 2;

    auto document = writeSet(set);
    const Element& root = *document->getRoot();
    ASSERT_NE(childOf(root, "Sliders"), nullptr);
    // The first note has no end because the second begins at the same 1.0, while the last note
    // writes its own. Zero overtones, zero undertones and an empty selection leave no attribute at
    // all.
    EXPECT_EQ(compactXml(*childOf(root, "Sliders")),
              QStringLiteral("<Sliders><Note f=\"220.0\" o=\"3\" b=\"0.0\" l=\"0,2,\"/>"
                             "<Note f=\"330.0\" b=\"1.0\" e=\"2.0\"/></Sliders>"));
    // No temporal list, rulers or filter to write; the file format always.
    EXPECT_EQ(childElementNames(root), (QStringList{"Sliders", "FileFormat"}));

    SliderData back;
    back.read(*document->getRoot());
    EXPECT_FALSE(back.temporal);
    EXPECT_EQ(back.count, 2);
    ASSERT_EQ(back.fixedSliders.size(), 2u);
    EXPECT_TRUE(back.sliders.empty());
    // The first end was not in the XML; the reader recovers 1.0 from the begin of the second note.
    EXPECT_EQ(spansOf(back.fixedSliders), (Spans{{0.0f, 1.0f}, {1.0f, 2.0f}}));
    EXPECT_EQ(fundamentalsOf(back.fixedSliders), (std::vector<float>{220.0f, 330.0f}));
    EXPECT_EQ(back.fixedSliders[0].numOvertones, 3);
    EXPECT_EQ(back.fixedSliders[0].selectedNumbers, (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(back.fixedSliders[0].lines[2].selected);
    EXPECT_TRUE(back.fixedSliders[1].selectedNumbers.empty());
    EXPECT_TRUE(back.fixedSliders[0].dirty);
}

TEST_F(SliderDataXmlTest, TheElementCarriesItsAttributesAndChildrenInOrder)
{
    // German number formatting uses a decimal comma. With that locale active, 0.125 and 110.5 must
    // still be written with a point and read back unchanged.
    ThreadLocaleScope comma("de_DE.UTF-8");
    SliderData set;
    // The largest unsigned 64-bit value fits neither a signed 64-bit integer nor a double exactly,
    // so a detour through either type would show up in the text.
    set.timestamp = std::numeric_limits<uint64_t>::max();
    set.showFrequency = true;
    set.playbackPlay = true;
    set.highlightMatchingLinesOn = false;
    set.hitTolerancePx = 7;
    set.highlightToleranceHz = 0.125;
    set.dataPointOutputFile = QStringLiteral("/data/points.txt");
    set.name = QStringLiteral("Choir");
    set.sliders = {sliderOver(0.5f, 1.5f, 110.5f)};
    set.fixedSliders = {sliderOver(0.0f, 1.0f, 220.0f)};
    // The set is not temporal, so this count belongs to the one fixed slider and is what
    // numSliders carries.
    set.count = 1;
    set.frequencyRulers.addRuler(500.0f);
    set.amplitudeRulers.addRuler(0.5f);
    set.frequencyFilter.bands.resize(1);
    set.frequencyFilter.bands[0].lowerFrequency = 100.0f;
    set.frequencyFilter.bands[0].upperFrequency = 200.0f;
    set.fileFormat.channelType = 2;

    auto document = writeSet(set);
    const Element& root = *document->getRoot();
    // Compares names, values and order together. Attributes that the test did not set, such as
    // allLabelsSameWidth, show the defaults of a new set, so changing a default or adding an
    // attribute has to be followed here.
    EXPECT_EQ(attributesOf(root), (AttributeList{
                                      {"timestamp", "18446744073709551615"},
                                      {"allLabelsSameWidth", "true"},
                                      {"showNoteName", "true"},
                                      {"showFrequency", "true"},
                                      {"hideMiddleLabels", "false"},
                                      {"highlightNoteBoundaries", "false"},
                                      {"playTopLabels", "false"},
                                      {"playBottomLabels", "true"},
                                      {"playbackPlay", "true"},
                                      {"showSliders", "true"},
                                      {"drawOnlyUndertoneOctaves", "false"},
                                      {"hitTolerancePx", "7"},
                                      {"highlightMatchingLines", "false"},
                                      {"highlightToleranceHz", "0.125"},
                                      {"dataPointOutputFile", "/data/points.txt"},
                                      {"temporal", "false"},
                                      {"name", "Choir"},
                                      {"numSliders", "1"},
                                  }));
    // Both slider lists are written for a fixed set when both hold something, with Notes ahead of
    // Sliders.
    EXPECT_EQ(childElementNames(root),
              (QStringList{"Notes", "Sliders", "Rulers", "AmplitudeRulers", "FrequencyFilter", "FileFormat"}));
    EXPECT_EQ(compactXml(*childOf(root, "Notes")),
              QStringLiteral("<Notes><Note f=\"110.5\" b=\"0.5\" e=\"1.5\"/></Notes>"));

    SliderData back;
    // Switched off beforehand so that the check below proves that reading a set turns the labels
    // on.
    back.labelsOn = false;
    back.read(*document->getRoot());
    EXPECT_EQ(back.timestamp, std::numeric_limits<uint64_t>::max());
    EXPECT_TRUE(back.labelsOn);
    EXPECT_TRUE(back.showFrequency);
    EXPECT_TRUE(back.playbackPlay);
    EXPECT_FALSE(back.highlightMatchingLinesOn);
    EXPECT_EQ(back.hitTolerancePx, 7);
    EXPECT_DOUBLE_EQ(back.highlightToleranceHz, 0.125);
    EXPECT_EQ(back.dataPointOutputFile, QStringLiteral("/data/points.txt"));
    EXPECT_EQ(back.name, QStringLiteral("Choir"));
    EXPECT_EQ(fundamentalsOf(back.sliders), (std::vector<float>{110.5f}));
    EXPECT_EQ(fundamentalsOf(back.fixedSliders), (std::vector<float>{220.0f}));
    ASSERT_EQ(back.frequencyRulers.lines.size(), 1u);
    EXPECT_FLOAT_EQ(back.frequencyRulers.lines[0].value, 500.0f);
    EXPECT_EQ(back.amplitudeRulers.lines.size(), 1u);
    EXPECT_EQ(back.frequencyFilter.bands.size(), 1u);
    EXPECT_EQ(back.fileFormat.channelType, 2);

    // Written again into the same element, each list replaces its old copy.
    set.write(*document->getRoot());
    EXPECT_EQ(readSet(compactXml(root)).fixedSliders.size(), 1u);
}

TEST_F(SliderDataXmlTest, ReadingFillsSortsAndCountsTheLists)
{
    // Each case pairs a text with a check of the set read from it; the name appears in the failure
    // message through SCOPED_TRACE.
    struct Case
    {
        const char* name;
        QString text;
        std::function<void(const SliderData&)> check;
    } cases[] = {
        {"a fixed set counts at most 16 of its sliders and keeps the rest",
         "<SliderData><Sliders>" + notes(20) + "</Sliders></SliderData>",
         [](const SliderData& set) {
             // Notes without spans get consecutive slots, so note 19 begins at 19. The limit of 16
             // applies to count alone: sliders 16 to 19 stay in the list though they are not
             // counted.
             EXPECT_FALSE(set.temporal);
             EXPECT_EQ(set.count, 16);
             EXPECT_EQ(set.maxSliders, 16);
             ASSERT_EQ(set.fixedSliders.size(), 20u);
             EXPECT_EQ(set.fixedSliders[19].fundamental, 119.0f);
             EXPECT_EQ(set.fixedSliders[19].begin, 19.0f);
         }},
        {"numSliders below the list's length",
         "<SliderData numSliders=\"2\"><Sliders>" + notes(4) + "</Sliders></SliderData>",
         [](const SliderData& set) {
             // A stored number can lower count below the list's length, here 2 of 4, without
             // removing sliders.
             EXPECT_EQ(set.count, 2);
             EXPECT_EQ(set.fixedSliders.size(), 4u);
         }},
        {"only the exact text true is true",
         "<SliderData temporal=\"True\"><Notes><Note b=\"0\" e=\"1\"/></Notes></SliderData>",
         [](const SliderData& set) {
             // With the mode false, count refers to the fixed list, which is empty here. The note
             // is still read into the temporal list, hence count 0 beside one slider.
             EXPECT_FALSE(set.temporal);
             EXPECT_EQ(set.count, 0);
             EXPECT_EQ(set.sliders.size(), 1u);
         }},
        {"a temporal set counts its sorted Notes and keeps the fixed list",
         "<SliderData temporal=\"true\" numSliders=\"9\"><Notes><Note f=\"100\" b=\"2.5\" e=\"3\"/>"
         "<Note f=\"200\" b=\"0.5\" e=\"1.5\"/></Notes><Sliders><Note f=\"300\"/></Sliders></SliderData>",
         [](const SliderData& set) {
             // The stored numSliders of 9 has no effect on a temporal set: count is the 2 notes
             // read. The cut range 0 to 2 covers the whole list, and the note at 0.5 moves ahead
             // of the one at 2.5.
             EXPECT_TRUE(set.temporal);
             EXPECT_EQ(set.count, 2);
             EXPECT_EQ(set.cutBegin, 0);
             EXPECT_EQ(set.cutEnd, 2);
             EXPECT_EQ(spansOf(set.sliders), (Spans{{0.5f, 1.5f}, {2.5f, 3.0f}}));
             EXPECT_EQ(fundamentalsOf(set.fixedSliders), (std::vector<float>{300.0f}));
         }},
        {"the old format's long names, in consecutive slots",
         "<Tonalis releaseVersion=\"2\"><SliderData><Sliders>"
         "<Slider fundamental=\"110\" numOvertones=\"2\" numUndertones=\"1\" selection=\"1,-1,\"/>"
         "<Slider fundamental=\"220\" f=\"999\" o=\"5\" b=\"5\" e=\"9\" r=\"3\" l=\"0,\"/>"
         "</Sliders></SliderData></Tonalis>",
         [](const SliderData& set) {
             // Under release version 2 the short names are ignored. The second slider carries b 5
             // and e 9 but gets slot 1 to 2, and its f of 999 does not replace 220.
             EXPECT_EQ(spansOf(set.fixedSliders), (Spans{{0.0f, 1.0f}, {1.0f, 2.0f}}));
             EXPECT_EQ(fundamentalsOf(set.fixedSliders), (std::vector<float>{110.0f, 220.0f}));
             EXPECT_EQ(set.fixedSliders[0].numOvertones, 2);
             EXPECT_EQ(set.fixedSliders[0].numUndertones, 1);
             EXPECT_EQ(set.fixedSliders[0].selectedNumbers, (std::vector<int32_t>{-1, 1}));
             EXPECT_EQ(set.fixedSliders[1].numOvertones, 0);
             EXPECT_EQ(set.fixedSliders[1].labelLock, 0u);
             EXPECT_TRUE(set.fixedSliders[1].selectedNumbers.empty());
         }},
        {"the current format reads no long names",
         "<Tonalis releaseVersion=\"7\"><SliderData><Sliders><Note fundamental=\"110\" numOvertones=\"2\"/>"
         "</Sliders></SliderData></Tonalis>",
         [](const SliderData& set) {
             // The long names are passed over under version 7, so the note keeps the default
             // fundamental of 220 and no overtones.
             EXPECT_EQ(fundamentalsOf(set.fixedSliders), (std::vector<float>{220.0f}));
             EXPECT_EQ(set.fixedSliders[0].numOvertones, 0);
         }},
        {"a note whose begin equals its end is dropped",
         "<SliderData><Sliders><Note f=\"100\" b=\"0\" e=\"1\"/><Note f=\"200\" b=\"1\" e=\"1\"/>"
         "<Note f=\"300\" b=\"2\" e=\"3\"/><Note f=\"400\" b=\"5\" e=\"4\"/></Sliders></SliderData>",
         [](const SliderData& set) {
             // Besides the note from 1 to 1, the one from 5 to 4 is dropped too: an end before the
             // begin is no more usable than an equal one. Count follows the two that remain.
             EXPECT_EQ(fundamentalsOf(set.fixedSliders), (std::vector<float>{100.0f, 300.0f}));
             EXPECT_EQ(set.count, 2);
         }},
        {"every child element counts in the slots",
         "<SliderData><Sliders><Note f=\"100\"/><Other/><!-- c --><Note f=\"200\"/><Note f=\"300\"/>"
         "</Sliders></SliderData>",
         [](const SliderData& set) {
             // The foreign element takes slot 1 and the XML comment takes none, so the notes begin
             // at 0, 2 and 3. The first one then stretches to 2, the next begin.
             EXPECT_EQ(fundamentalsOf(set.fixedSliders), (std::vector<float>{100.0f, 200.0f, 300.0f}));
             // The last slot would end where it begins; it keeps one slot.
             EXPECT_EQ(spansOf(set.fixedSliders), (Spans{{0.0f, 2.0f}, {2.0f, 3.0f}, {3.0f, 4.0f}}));
         }},
        {"a missing end reaches the next begin, the last one the list's length",
         "<SliderData><Sliders><Note f=\"300\" b=\"1.5\"/><Note f=\"100\" b=\"0.25\"/></Sliders></SliderData>",
         [](const SliderData& set) {
             // The note at 1.5 comes first in the text and second in the list. Ends are filled in
             // by sorted order: 0.25 reaches 1.5, and the last ends at 2 because there are two
             // notes.
             EXPECT_EQ(fundamentalsOf(set.fixedSliders), (std::vector<float>{100.0f, 300.0f}));
             EXPECT_EQ(spansOf(set.fixedSliders), (Spans{{0.25f, 1.5f}, {1.5f, 2.0f}}));
         }},
        {"spans that are not numbers count as not stored",
         "<SliderData><Sliders><Note f=\"100\" b=\"nan\" e=\"nan\"/><Note f=\"200\"/></Sliders></SliderData>",
         [](const SliderData& set) {
             // A nan begin or end falls back to the slot by position, so nan never reaches the
             // sorting or the end-against-begin check.
             EXPECT_EQ(spansOf(set.fixedSliders), (Spans{{0.0f, 1.0f}, {1.0f, 2.0f}}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(readSet(c.text));
    }
}

// All three flags of the first call are false, yet options, sliders and rulers are all read,
// because the set sits inside a layout root and is not the root itself.
TEST_F(SliderDataXmlTest, ALayoutDocumentIsReadWholeWhateverPartsWereAsked)
{
    std::unique_ptr<Document> document = parse(QStringLiteral(
        "<Tonalis><Other/><SliderData showFrequency=\"true\" hitTolerancePx=\"6\" name=\"Layout\">"
        "<Sliders><Note f=\"100\"/><Note f=\"200\"/></Sliders><Rulers><Ruler f=\"500\"/></Rulers>"
        "</SliderData></Tonalis>"));
    SliderData set;
    set.loadParts(*document->getRoot(), false, false, false);
    EXPECT_TRUE(set.showFrequency);
    EXPECT_EQ(set.name, QStringLiteral("Layout"));
    EXPECT_EQ(set.count, 2);
    EXPECT_EQ(set.frequencyRulers.lines.size(), 1u);
    // The pixel tolerance is also copied to the sliders and the file markers, which share it
    // outside the set.
    EXPECT_DOUBLE_EQ(Slider::metrics().hitTolerance, 6.0);
    EXPECT_DOUBLE_EQ(FileMarkerData::getHitTolerance(), 6.0);

    // A layout document without a set empties the lists.
    set.loadParts(*parse(QStringLiteral("<Tonalis/>"))->getRoot(), false, true, false);
    // The same set still held two sliders from the first call, so an empty list shows that the
    // second call cleared it.
    EXPECT_TRUE(set.fixedSliders.empty());
    EXPECT_EQ(set.count, 0);
}

TEST_F(SliderDataXmlTest, ATemporalSetWritesOnlyItsNotes)
{
    SliderData set;
    set.temporal = true;
    set.sliders = {sliderOver(0.5f, 1.0f, 100.0f), sliderOver(1.0f, 2.25f, 200.0f)};
    // Filled so that its absence from the XML means something: a temporal set leaves its fixed
    // list out even when there is one.
    set.fixedSliders = {sliderOver(0.0f, 1.0f, 300.0f)};
    set.count = 2;

    auto document = writeSet(set);
    EXPECT_EQ(childElementNames(*document->getRoot()), (QStringList{"Notes", "FileFormat"}));
    // Back to back: the first end is left out.
    EXPECT_EQ(compactXml(*childOf(*document->getRoot(), "Notes")),
              QStringLiteral("<Notes><Note f=\"100.0\" b=\"0.5\"/><Note f=\"200.0\" b=\"1.0\" e=\"2.25\"/></Notes>"));

    SliderData back;
    back.read(*document->getRoot());
    EXPECT_TRUE(back.temporal);
    EXPECT_EQ(back.count, 2);
    EXPECT_TRUE(back.fixedSliders.empty());
    EXPECT_EQ(spansOf(back.sliders), (Spans{{0.5f, 1.0f}, {1.0f, 2.25f}}));
}

// Fixes how close two sliders must lie to count as adjoining. At six decimals 1.0000005f, stored
// as about 1.00000048, and 0.9999995f, about 0.99999952, both give 1.000000 like the first end.
// 1.00001 stays distinct, so there the end has to be written.
TEST_F(SliderDataXmlTest, AnEndIsLeftOutOnlyWhereTheNextSliderBegins)
{
    struct Case
    {
        float nextBegin;
        bool firstEndWritten;
    } cases[] = {
        {1.0f, false},
        {1.0000005f, false},
        {0.9999995f, false},
        {1.00001f, true},
        {1.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nextBegin);
        const std::vector<Slider> list = {sliderOver(0.0f, 1.0f, 100.0f), sliderOver(c.nextBegin, 3.0f, 200.0f)};
        Document document(QStringLiteral("SliderData"));
        SliderData::writeSliderList(*document.getRoot(), QStringLiteral("Sliders"), list);
        const Element& sliders = *childOf(*document.getRoot(), "Sliders");
        const auto& children = sliders.getChildren();
        ASSERT_EQ(children.size(), 2u);
        EXPECT_EQ(attributeNames(*static_cast<const Element*>(children[0])).contains("e"), c.firstEndWritten);
        // The last slider has no successor to take an end from, so its end is written in every
        // case.
        EXPECT_TRUE(attributeNames(*static_cast<const Element*>(children[1])).contains("e"));

        std::vector<Slider> back;
        // The reader returns the number of sliders it put into the list.
        EXPECT_EQ(SliderData::readSliderList(&sliders, back, LoadableFromXML::formatVersion), 2);
        // A left-out end reaches the next begin as written (six decimals).
        EXPECT_EQ(back[0].end, c.firstEndWritten ? 1.0f : back[1].begin);
        EXPECT_EQ(back[1].end, 3.0f);
    }

    // An empty list writes no element at all.
    Document document(QStringLiteral("SliderData"));
    // The reader therefore has to accept a set in which the list element is missing.
    SliderData::writeSliderList(*document.getRoot(), QStringLiteral("Notes"), {});
    EXPECT_TRUE(childElementNames(*document.getRoot()).isEmpty());
}

// Selection texts are read leniently: empty tokens are skipped, duplicates collapse, and numbers
// without a line are dropped. The overtone and undertone counts in the same note decide which
// lines exist, so 5 is lost with three overtones and -2 with one undertone.
TEST_F(SliderDataXmlTest, ANoteKeepsOnlyTheSelectionOfLinesItHas)
{
    struct Case
    {
        const char* attributes;
        std::vector<int32_t> selected;
    } cases[] = {
        {"o=\"3\" l=\"0,2,\"", {0, 2}},
        {"o=\"3\" l=\"2,,0\"", {0, 2}},      // empty token, no trailing comma
        {"o=\"3\" l=\",1,,,3,,\"", {1, 3}},
        {"o=\"3\" l=\"5,1,1,\"", {1}},        // no line 5; no duplicate
        {"u=\"1\" l=\"-2,-1,\"", {-1}},
        {"l=\"x,\"", {0}},                    // not a number: 0
        {"o=\"3\" l=\"\"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const Slider slider = loadNote(QStringLiteral("<Note %1/>").arg(QLatin1String(c.attributes)));
        EXPECT_EQ(slider.selectedNumbers, c.selected);
        // The numbers and the flags on the lines are two records of the same selection and have to
        // agree after loading.
        for (int32_t number : c.selected)
            EXPECT_TRUE(slider.findLine(number)->selected);
    }
}

TEST_F(SliderDataXmlTest, ANoteWithoutSpanReadsMinusOneAndSavesItsShortAttributesInOrder)
{
    const Slider bare = loadNote(QStringLiteral("<Note/>"));
    EXPECT_EQ(bare.fundamental, 220.0f);
    // A single note has no list to take a slot from, so -1 marks a span that was not stored. The
    // list reader is what replaces it with slots and neighbouring begins.
    EXPECT_EQ(bare.begin, -1.0f);
    EXPECT_EQ(bare.end, -1.0f);
    EXPECT_EQ(bare.lines.size(), 1u);
    EXPECT_TRUE(bare.dirty);

    Slider slider = sliderOver(1.25f, 2.5f, 261.625f);
    slider.numOvertones = 4;
    slider.numUndertones = 2;
    // The lock and its six flags are saved as one decimal number, 3575 for this combination, which
    // must come back unchanged below.
    slider.lockLabelFormat(true, false, true, true, false, true);
    rebuildAndSelectLines(slider, {3, -1, 0});
    EXPECT_EQ(noteText(slider), QStringLiteral("<Note f=\"261.625\" o=\"4\" u=\"2\" b=\"1.25\" e=\"2.5\" r=\"3575\" "
                                               "l=\"-1,0,3,\"/>"));
    // Leaving out the end removes only e; the other attributes and their order stay as they were.
    EXPECT_EQ(noteText(slider, true),
              QStringLiteral("<Note f=\"261.625\" o=\"4\" u=\"2\" b=\"1.25\" r=\"3575\" l=\"-1,0,3,\"/>"));

    const Slider back = loadNote(noteText(slider));
    EXPECT_EQ(back.fundamental, slider.fundamental);
    EXPECT_EQ(back.numOvertones, 4);
    EXPECT_EQ(back.numUndertones, 2);
    EXPECT_EQ(back.begin, 1.25f);
    EXPECT_EQ(back.end, 2.5f);
    EXPECT_EQ(back.labelLock, 3575u);
    EXPECT_EQ(back.selectedNumbers, (std::vector<int32_t>{-1, 0, 3}));
}

// Counts are held between 0 and 32767 and the fundamental to at least 1, nan included. Since
// loading builds the lines at once, an unbounded count such as 2000000000 would ask for that many
// lines.
TEST_F(SliderDataXmlTest, LoadedValuesAreHeldToWhatLinesCanBeBuiltFrom)
{
    struct Case
    {
        const char* attributes;
        float fundamental;
        int32_t overtones;
        int32_t undertones;
    } cases[] = {
        {"o=\"2000000000\"", 220.0f, 32767, 0},
        {"u=\"2000000000\"", 220.0f, 0, 32767},
        {"o=\"-5\" u=\"-1\"", 220.0f, 0, 0},
        {"f=\"0\"", 1.0f, 0, 0},
        {"f=\"-3\"", 1.0f, 0, 0},
        {"f=\"0.5\"", 1.0f, 0, 0},
        {"f=\"nan\"", 1.0f, 0, 0},
        {"f=\"1\"", 1.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Slider slider = loadNote(QStringLiteral("<Note %1/>").arg(QLatin1String(c.attributes)));
        EXPECT_EQ(slider.fundamental, c.fundamental);
        EXPECT_EQ(slider.numOvertones, c.overtones);
        EXPECT_EQ(slider.numUndertones, c.undertones);
        EXPECT_EQ(slider.lines.size(), static_cast<size_t>(c.overtones) + 1);
        // A limit drag from a loaded slider ends with a bounded count.
        slider.setOvertonesUpTo(20000.0f);
        // The floor on the fundamental matters here: from 1, a limit of 20000 is only 20000 times
        // the fundamental, which stays below 32767.
        EXPECT_LE(slider.numOvertones, 32767);
    }
}

TEST_F(SliderDataXmlTest, LabelOptionsKeepEmptyTextsAndSetTheSharedTolerances)
{
    // These values are set beforehand so that the checks can tell a kept value from one
    // overwritten by an empty attribute.
    SliderData set;
    set.showNoteName = false;
    set.hitTolerancePx = 5;
    set.labelsOn = false;

    // The mode is passed by reference and kept outside the set, so it shows whether the call
    // stored something or left it alone.
    bool temporal = true;
    set.loadLabelOptions(*parse(QStringLiteral("<SliderData showNoteName=\"\" hitTolerancePx=\"\" "
                                               "showFrequency=\"yes\" temporal=\"\"/>"))->getRoot(),
                         true, temporal);
    EXPECT_TRUE(set.labelsOn);
    EXPECT_FALSE(set.showNoteName);
    EXPECT_EQ(set.hitTolerancePx, 5);
    // Unlike an empty text, yes counts as a stored value, and since it is not exactly true it
    // reads as false.
    EXPECT_FALSE(set.showFrequency);
    // An empty mode is a stored false; an absent one leaves the value.
    EXPECT_FALSE(temporal);
    temporal = true;
    set.loadLabelOptions(*parse(QStringLiteral("<SliderData hitTolerancePx=\"8\" highlightToleranceHz=\"0.5\"/>"))
                              ->getRoot(),
                         true, temporal);
    EXPECT_TRUE(temporal);
    EXPECT_EQ(set.hitTolerancePx, 8);
    EXPECT_DOUBLE_EQ(set.highlightToleranceHz, 0.5);
    // The new tolerance of 8 reaches the shared values of sliders and file markers in the same
    // call.
    EXPECT_DOUBLE_EQ(Slider::metrics().hitTolerance, 8.0);
    EXPECT_DOUBLE_EQ(FileMarkerData::getHitTolerance(), 8.0);

    // Without labels only the mode is read.
    set.labelsOn = false;
    set.loadLabelOptions(*parse(QStringLiteral("<SliderData hitTolerancePx=\"2\" temporal=\"false\"/>"))->getRoot(),
                         false, temporal);
    EXPECT_FALSE(temporal);
    EXPECT_FALSE(set.labelsOn);
    // The 2 in the text was skipped, so the 8 from the previous call remains, and labelsOn stays
    // off.
    EXPECT_EQ(set.hitTolerancePx, 8);

    Document document(QStringLiteral("SliderData"));
    set.writeLabelOptions(*document.getRoot(), false);
    // Writing mirrors reading: without labels, the mode is the only attribute left.
    EXPECT_EQ(attributeNames(*document.getRoot()), QStringList{"temporal"});
}

// The proxy reads into the set it was given. Label options and the mode are taken in all three
// cases, but the fixed sliders only when parts were asked for and the set is not temporal.
TEST_F(SliderDataXmlTest, TheSettingsProxyTakesTheSlidersOnlyOfAFixedSetWhenAsked)
{
    struct Case
    {
        const char* text;
        bool withParts;
        bool temporal;
        // Expected both as the set's count and as the length of its fixed list, so 0 means that
        // the sliders in the text were not taken at all.
        int32_t count;
    } cases[] = {
        {"<SliderData showFrequency=\"true\"><Sliders><Note/><Note/></Sliders></SliderData>", true, false, 2},
        {"<SliderData showFrequency=\"true\"><Sliders><Note/><Note/></Sliders></SliderData>", false, false, 0},
        {"<SliderData showFrequency=\"true\" temporal=\"true\"><Sliders><Note/></Sliders></SliderData>", true, true,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SliderData set;
        SliderData::LoadSettingsProxy proxy(set, c.withParts);
        // The proxy goes by the same element name as the set itself, so it can stand in for the
        // set when a settings document is read.
        EXPECT_EQ(proxy.getElementName(), QStringLiteral("SliderData"));
        readFrom(proxy, QString::fromLatin1(c.text));
        EXPECT_TRUE(set.showFrequency);
        EXPECT_EQ(set.temporal, c.temporal);
        EXPECT_EQ(set.count, c.count);
        EXPECT_EQ(set.fixedSliders.size(), static_cast<size_t>(c.count));
    }
}
