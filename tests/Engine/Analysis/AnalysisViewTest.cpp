/*
 * Tests the peaks report in layers: the definition as data and XML, the analysis that turns a
 * spectrum into html, and the adapter that picks a spectrum and decides when to report. Fakes
 * stand in for the session, the owner and the view; tests set their public fields and then read
 * back what the code asked for or handed over. The made-up spectra have bins 10 Hz apart, so an
 * expected frequency is the bin number times ten. Finished reports are parsed back into rows,
 * which keeps most checks independent of the surrounding markup. The report font is process-wide
 * state, so tests that change it do so through a scope object.
 */
#include "Analysis/AnalysisView.h"
#include "Analysis/FakeFrequencyAnalyzer.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/WaveViewModelInput.h"
#include "Markers/FileMarker.h"
#include "Analysis/FreqViewModelInput.h"
#include "Settings/FontTable.h"
#include "TestSupport.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

using AnalysisTypes::AnalysisType;
using AnalysisTypes::SpectralPeaks;

namespace {

// This is the text shown when no string table replaces it; the string table test spells out its
// own paragraph instead.
const QString noPeaksParagraph = QStringLiteral("<p align=center>No Spectral Peaks found.</p>");

// A session window with a fixed analyser of bins 10 Hz apart.
class FakeAnalysisSession : public AnalysisSession
{
public:
    // The bin count has to equal the length of the spectra given to the analysis, which refuses
    // any other length. The default matches makeSpectrum(64, ...); the slider test needs higher
    // bins and passes 128.
    explicit FakeAnalysisSession(int bins = 64) : analyzer(bins, 10.0) {}

    FreqViewModelInput& getFreqViewModelInput() override { return freq; }
    WaveViewModelInput& getWaveViewModelInput() override { return wave; }
    int64_t getDatabaseFileId() const override { return fileId; }
    // The two forms show in a heading which kind of range was formatted: frames 4410 to 4410 give
    // "@4410", frames 1000 to 5000 give "1000..5000".
    QString formatFrameRange(const FrameRange& range) const override
    {
        return range.start == range.end ? QStringLiteral("@%1").arg(range.start)
                                        : QStringLiteral("%1..%2").arg(range.start).arg(range.end);
    }
    // Written differently from formatFrameRange on purpose of telling them apart: a marker over
    // frames 100 to 900 reads "t100-900", so a heading that used the wrong formatter would not
    // match.
    QString formatMarkerTimeRange(const FileMarker& marker) const override
    {
        return QStringLiteral("t%1-%2").arg(marker.range.start).arg(marker.range.end);
    }
    // Null plays a window whose analyser has not been set up yet; the analysis must then return
    // false instead of reading bin frequencies.
    const FrequencyAnalyzerBase* getSecondaryFrequencyAnalyzer() const override
    {
        return hasAnalyzer ? &analyzer : nullptr;
    }
    bool getShowNoteName() const override { return showNoteName; }
    bool getShowFrequency() const override { return showFrequency; }
    void applySliderList(const std::vector<double>& frequencies) override { sliderLists.push_back(frequencies); }
    // The request is counted before the check for an empty spectrum, so a failed request counts as
    // well. On failure the caller's vector is left as it was.
    bool getLiveSpectrum(std::vector<float>& out) override
    {
        ++liveRequests;
        if (live.empty()) return false;
        out = live;
        return true;
    }
    void addFreqViewRangeListener(FreqViewRangeListener* listener) override { listeners.push_back(listener); }
    void removeFreqViewRangeListener(FreqViewRangeListener* listener) override
    {
        // Takes out every entry equal to the listener and does nothing when there is none, so the
        // list is empty after an adapter's destructor has run if that adapter was the sole
        // listener.
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
    }

    FreqViewModelInput freq;
    // Receives the address of freq, which is declared above it because members are constructed in
    // declaration order.
    WaveViewModelInput wave{&freq, nullptr};
    // The keys of FakeOwner::ltas and the markers from makeMarker use the same 42; changing it in
    // one place makes the lookups miss.
    int64_t fileId = 42;
    FakeFrequencyAnalyzer analyzer;
    bool hasAnalyzer = true;
    bool showNoteName = false;
    // With note names off and frequencies on, each row has two cells, frequency then level.
    // rowFrequencies depends on this default when it takes the first cell.
    bool showFrequency = true;
    // One entry for each applySliderList call, so the outer size counts the calls and the inner
    // size counts the sliders.
    std::vector<std::vector<double>> sliderLists;
    std::vector<float> live;
    int liveRequests = 0;
    std::vector<FreqViewRangeListener*> listeners;
};

// Holds what the analysis and the adapter look up outside their own window. The active session is
// a plain pointer owned by the test, while the analysis is owned here and may be null.
class FakeOwner : public AnalysisOwner
{
public:
    AnalysisSession* getActiveAnalysisSession() override { return activeSession; }
    AnalysisType* getCurrentAnalysis() override { return analysis.get(); }
    bool getNormalizeSpectrum() const override { return normalize; }
    bool getLtasSpectrum(int64_t fileId, int64_t markerId, std::vector<float>& out) override
    {
        // Recorded before the lookup, so the tests can see which average was asked for even when
        // none is stored.
        ltasRequests.emplace_back(fileId, markerId);
        auto it = ltas.find({fileId, markerId});
        if (it == ltas.end()) return false;
        out = it->second;
        return true;
    }

    AnalysisSession* activeSession = nullptr;
    std::unique_ptr<AnalysisType> analysis;
    bool normalize = false;
    // Keyed by file id and marker id. Marker id 0 is the average of the selection: {42, 0} is the
    // selection's and {42, 7} that of marker 7.
    std::map<std::pair<int64_t, int64_t>, std::vector<float>> ltas;
    std::vector<std::pair<int64_t, int64_t>> ltasRequests;
};

class FakeView : public AnalysisViewBase
{
public:
    bool isVisible() const override { return visible; }
    // Keeps each html text in order, so the size tells how many reports were shown and back() is
    // the one on display. The second text is not kept.
    void showReport(const QString& html, const QString&) override { reports.push_back(html); }

    bool visible = true;
    std::vector<QString> reports;
};

struct PeakSpec
{
    // Must have a bin on both sides, from 1 to bins - 2, because makeSpectrum writes the
    // neighbours without a range check. Peaks fewer than three bins apart would overwrite each
    // other's slopes.
    int bin;
    float level;
};

// A spectrum of bins at -80 dB with symmetric peaks (neighbours 6 dB down),
// so that each peak reads exactly its bin's frequency and level.
std::vector<float> makeSpectrum(int bins, const std::vector<PeakSpec>& peaks)
{
    // The floor lies below the -70 dB minimum that the fixtures set, so the background cannot
    // count as a peak.
    std::vector<float> values(static_cast<size_t>(bins), -80.0f);
    for (const PeakSpec& p : peaks) {
        // For {29, -3} bin 29 becomes -3 dB and bins 28 and 30 become -9 dB. The equal neighbours
        // keep an interpolated maximum on the bin itself, at 290.0 Hz.
        values[static_cast<size_t>(p.bin)] = p.level;
        values[static_cast<size_t>(p.bin - 1)] = p.level - 6.0f;
        values[static_cast<size_t>(p.bin + 1)] = p.level - 6.0f;
    }
    return values;
}

// Eight peaks, 40 Hz apart from 50 Hz; the loudest is at 290 Hz.
const std::vector<PeakSpec> eightPeaks = {{5, -20}, {9, -5}, {13, -30}, {17, -12},
                                          {21, -8}, {25, -25}, {29, -3}, {33, -15}};

// One data row of the table. The number is kept apart from the cells, so cell 0 is the first
// column that depends on the session's label switches.
struct Row
{
    bool marked;
    QStringList cells;   // the cells after the row number
    int number;
};

// The table rows of a report, in document order.
std::vector<Row> parseRows(const QString& html)
{
    // The blank after "tr" is needed: header rows are written as a bare tag and so do not match.
    // Cell text may not contain "<", so a row with unescaped markup in a cell drops out of the
    // result and the row counts fail.
    static const QRegularExpression rowPattern(
        QStringLiteral("<tr ([^>]*)>\\n<td align=right>(\\d+):</td>\\n((?:<td align=right>[^<]*</td>\\n)*)</tr>\\n"));
    static const QRegularExpression cellPattern(QStringLiteral("<td align=right>([^<]*)</td>"));
    std::vector<Row> rows;
    auto it = rowPattern.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        Row row;
        // Compares the whole attribute text, so any change to the style of the highlighted row has
        // to be made here too, or no row reads as marked.
        row.marked = m.captured(1) == QStringLiteral("style=\"background: #EFEFEF;\"");
        row.number = m.captured(2).toInt();
        auto cells = cellPattern.globalMatch(m.captured(3));
        while (cells.hasNext()) row.cells << cells.next().captured(1);
        rows.push_back(row);
    }
    return rows;
}

// The frequency cell of every row (frequency and level columns shown).
QStringList rowFrequencies(const std::vector<Row>& rows)
{
    QStringList out;
    // value(0) yields an empty string for a row without cells, so a broken row appears as a
    // mismatch in the comparison instead of an access out of range.
    for (const Row& row : rows) out << row.cells.value(0);
    return out;
}

// Sets the report font of the process-wide table for a test and puts the
// old one back afterwards.
class ReportFontScope
{
public:
    // The old entry is copied in the initialiser list, before the body overwrites it through the
    // reference that getFont returns.
    ReportFontScope(const QString& face, double size) : saved(FontTable::getFont(FontTable::AnalysisView))
    {
        FontTable::getFont(FontTable::AnalysisView) = FontTable::FontSpec(face, size, false);
    }
    ~ReportFontScope() { FontTable::getFont(FontTable::AnalysisView) = saved; }

private:
    FontTable::FontSpec saved;
};

// The analysis refers to owner and data instead of copying them, so both are declared before it
// and outlive it. A test can change either between two runs and the next run sees the change.
struct SpectralPeaksTest : ::testing::Test
{
    SpectralPeaksTest() : analysis(owner, data)
    {
        data.type = AnalysisViewData::SpectralPeaksType;
        // Up to five rows, for peaks louder than -70 dB. Both order flags stay false, which lists
        // the rows from the highest frequency down.
        data.param0 = 5;
        data.param1 = -70;
        owner.activeSession = &session;
    }

    // Runs the analysis; the html of the report.
    QString run(const std::vector<float>& spectrum, const QString& heading = QStringLiteral("H"))
    {
        QString html;
        QString extra;
        // A refused spectrum fails the test here and returns an empty text. Tests that expect a
        // refusal therefore call analyze() themselves.
        EXPECT_TRUE(analysis.analyze(spectrum, session, heading, html, extra));
        return html;
    }

    FakeAnalysisSession session;
    FakeOwner owner;
    AnalysisViewData data;
    SpectralPeaks analysis;
};

} // namespace

// ---------------------------------------------------------------- AnalysisViewData

TEST(AnalysisViewDataTest, StartsEmptyAndClearKeepsTheTexts)
{
    AnalysisViewData data;
    EXPECT_TRUE(data.description.isEmpty());
    EXPECT_TRUE(data.category.isEmpty());
    EXPECT_EQ(data.param0, 0);
    EXPECT_EQ(data.param1, 0);
    EXPECT_FALSE(data.flag0);
    EXPECT_FALSE(data.flag1);
    EXPECT_EQ(data.type, 0);
    EXPECT_EQ(data.getElementName(), QStringLiteral("AnalysisViewData"));

    data.description = QStringLiteral("Peaks");
    data.category = QStringLiteral("Voice");
    // Each number and flag gets a value other than its default, so the zeros checked afterwards
    // can come from clear() alone.
    data.param0 = 7;
    data.param1 = -40;
    data.flag0 = true;
    data.flag1 = true;
    data.type = 1;
    data.clear();
    EXPECT_EQ(data.description, QStringLiteral("Peaks"));
    EXPECT_EQ(data.category, QStringLiteral("Voice"));
    EXPECT_EQ(data.param0, 0);
    EXPECT_EQ(data.param1, 0);
    EXPECT_FALSE(data.flag0);
    EXPECT_FALSE(data.flag1);
    EXPECT_EQ(data.type, 0);
}

TEST(AnalysisViewDataTest, ReadsItsAttributes)
{
    // The overlay column decides what a missing attribute means for the type: without it the type
    // falls back to 0, with it the earlier 1 stays. The other fields keep their earlier values
    // when missing in either case.
    struct Case
    {
        const char* attributes;
        bool overlay;
        int32_t param0, param1;
        bool flag0, flag1;
        int32_t type;
    };
    // Every case starts from param0 3, param1 -30, flag0 true, flag1 false,
    // type 1.
    const Case cases[] = {
        {"param0=\"12\" param1=\"-55\" flag0=\"false\" flag1=\"true\" type=\"1\"", false, 12, -55, false, true, 1},
        {"type=\"0\"", false, 3, -30, true, false, 0},
        {"type=\"2\"", false, 3, -30, true, false, 0},       // unknown kinds are none
        {"type=\"-1\"", false, 3, -30, true, false, 0},
        {"type=\"7\"", true, 3, -30, true, false, 0},        // also when overlaying
        {"", false, 3, -30, true, false, 0},                 // an absent type is none...
        {"", true, 3, -30, true, false, 1},                  // ...unless read over the defaults
        {"type=\"\" param0=\"\"", true, 3, -30, true, false, 1},
        {"flag0=\"yes\"", false, 3, -30, false, false, 0},   // only "true" is true
    };
    for (const Case& c : cases) {
        AnalysisViewData data;
        data.param0 = 3;
        data.param1 = -30;
        data.flag0 = true;
        data.type = 1;
        // Held by pointer so that it can exist for some cases and not for others. It has to be
        // alive during loadFromText and goes away at the end of the pass, so the next case starts
        // without it.
        std::unique_ptr<LoadableFromXML::OverlayScope> overlay;
        if (c.overlay) overlay = std::make_unique<LoadableFromXML::OverlayScope>();
        data.loadFromText(QStringLiteral("<AnalysisViewData %1/>").arg(QLatin1String(c.attributes)));
        EXPECT_EQ(data.param0, c.param0) << c.attributes;
        EXPECT_EQ(data.param1, c.param1) << c.attributes;
        EXPECT_EQ(data.flag0, c.flag0) << c.attributes;
        EXPECT_EQ(data.flag1, c.flag1) << c.attributes;
        EXPECT_EQ(data.type, c.type) << c.attributes << " overlay " << c.overlay;
    }
}

TEST(AnalysisViewDataTest, TextsAreTranslatedWhenRead)
{
    FakeStringTable table;
    table.translations.insert(QStringLiteral("Spectral peaks"), QStringLiteral("Spektrale Spitzen"));
    AnalysisViewData data;
    // Set beforehand to show that an empty attribute leaves the earlier text alone, whereas a text
    // that is present replaces it with its translation.
    data.category = QStringLiteral("kept");
    data.loadFromText(QStringLiteral("<AnalysisViewData description=\"Spectral peaks\" category=\"\" type=\"1\"/>"));
    EXPECT_EQ(data.description, QStringLiteral("Spektrale Spitzen"));
    EXPECT_EQ(data.category, QStringLiteral("kept"));
    EXPECT_EQ(data.type, 1);
}

TEST(AnalysisViewDataTest, WritesTextsOnlyWhenSetAndReadsBackWhatItWrote)
{
    AnalysisViewData data;
    data.param0 = 20;
    data.param1 = -100;
    data.flag1 = true;
    data.type = 1;
    QString text;
    data.writeToText(text, false);
    // Both texts are still empty here, so their attributes must be left out altogether, not
    // written as empty ones.
    EXPECT_FALSE(text.contains(QStringLiteral("description")));
    EXPECT_FALSE(text.contains(QStringLiteral("category")));
    EXPECT_TRUE(text.contains(QStringLiteral("param1=\"-100\""))) << text.toStdString();

    // The characters "<", ">" and "&" have a meaning in XML and must be escaped on writing and
    // restored on reading for the comparison to hold.
    data.description = QStringLiteral("Top <5> & more");
    data.category = QStringLiteral("Voice");
    data.writeToText(text, false);
    // Starts from zeros and is read without an overlay scope, so every value other than zero or
    // false checked below must have been in the written text, the type included.
    AnalysisViewData back;
    back.loadFromText(text);
    EXPECT_EQ(back.description, data.description);
    EXPECT_EQ(back.category, data.category);
    EXPECT_EQ(back.param0, 20);
    EXPECT_EQ(back.param1, -100);
    EXPECT_FALSE(back.flag0);
    EXPECT_TRUE(back.flag1);
    EXPECT_EQ(back.type, 1);
}

// ---------------------------------------------------------------- analysis types

TEST(AnalysisTypeTest, CreateAnalysisMakesSpectralPeaksForTypeOneOnly)
{
    FakeOwner owner;
    AnalysisViewData data;
    // Other types give null, not a default analysis, so callers have to check the result before
    // using it.
    for (int32_t type : {-1, 0, 2, 100}) EXPECT_EQ(AnalysisTypes::createAnalysis(type, owner, data), nullptr) << type;
    std::unique_ptr<AnalysisType> analysis = AnalysisTypes::createAnalysis(1, owner, data);
    ASSERT_NE(analysis, nullptr);
    EXPECT_NE(dynamic_cast<SpectralPeaks*>(analysis.get()), nullptr);
    // Compares addresses: the analysis works on the caller's own objects, which therefore have to
    // outlive it.
    EXPECT_EQ(&analysis->getData(), &data);
    EXPECT_EQ(&analysis->getOwner(), &owner);
}

TEST(AnalysisTypeTest, SpectralPeaksParametersWorkOnTheSharedDefinition)
{
    FakeOwner owner;
    AnalysisViewData data;
    SpectralPeaks peaks(owner, data);

    peaks.setParam0(9);
    peaks.setParam1(-45);
    EXPECT_EQ(data.param0, 9);
    EXPECT_EQ(data.param1, -45);
    EXPECT_EQ(peaks.getParam0(), 9);
    EXPECT_EQ(peaks.getParam1(), -45);

    // The two orders exclude each other.
    peaks.setFlag1(true);
    // Turning one order on turns the other off in the shared definition. Turning one off works the
    // same way round: setFlag0(false) below selects the order by level, so the choice does not end
    // up with neither.
    EXPECT_TRUE(peaks.getFlag1());
    EXPECT_FALSE(peaks.getFlag0());
    peaks.setFlag0(true);
    EXPECT_TRUE(data.flag0);
    EXPECT_FALSE(data.flag1);
    peaks.setFlag0(false);
    EXPECT_FALSE(data.flag0);
    EXPECT_TRUE(data.flag1);

    int32_t min = 0, max = 0;
    // The limits are returned through the two references and the result says whether the parameter
    // has a range: 1 to 20 rows, and -100 to 0 dB for the minimum level.
    ASSERT_TRUE(peaks.getParam0Range(min, max));
    EXPECT_EQ(min, 1);
    EXPECT_EQ(max, 20);
    ASSERT_TRUE(peaks.getParam1Range(min, max));
    EXPECT_EQ(min, -100);
    EXPECT_EQ(max, 0);

    // Through the base interface, as the settings page calls it.
    AnalysisType& base = peaks;
    base.setFlag1(true);
    EXPECT_FALSE(data.flag0);
}

TEST_F(SpectralPeaksTest, NoPeakAboveTheMinimumLevelReportsThatNoneWasFound)
{
    // The loudest of the eight peaks is at -3 dB, so a minimum of 0 dB leaves none. This still
    // counts as a report: run() expects analyze() to return true.
    data.param1 = 0;
    std::vector<float> spectrum = makeSpectrum(64, eightPeaks);   // all below 0 dB
    const QString html = run(spectrum);
    EXPECT_TRUE(html.contains(noPeaksParagraph + QStringLiteral("\n"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<table")));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html>\n<body style=\"font-family: ")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</body>\n</html>")));

    // Peaks at exactly the minimum do not count either.
    data.param1 = -3;
    EXPECT_TRUE(run(spectrum).contains(noPeaksParagraph));
    // -4 dB lies between the loudest peak at -3 and the next at -5, so exactly one row is left. At
    // -3 the loudest itself was dropped, which shows that a peak has to be above the minimum.
    data.param1 = -4;
    EXPECT_EQ(parseRows(run(spectrum)).size(), 1u);
}

TEST_F(SpectralPeaksTest, RowsFollowTheChosenOrderWithTheLoudestMarked)
{
    // The count picks the loudest peaks first and the order is applied to that choice afterwards,
    // so both orders show the same peaks for the same count.
    struct Case
    {
        bool byLevel;
        int32_t count;
        QStringList frequencies;   // row by row
    };
    // The five loudest are -3, -5, -8, -12 and -15 dB at 290, 90, 210, 170 and 330 Hz. The order
    // by frequency rearranges these five; it does not take the five highest frequencies, or 250.0
    // would be in the list.
    const Case cases[] = {
        // By level: the loudest first.
        {true, 5, {"290.0", "90.0", "210.0", "170.0", "330.0"}},
        // By frequency: the five loudest, from the highest frequency down.
        {false, 5, {"330.0", "290.0", "210.0", "170.0", "90.0"}},
        // More rows allowed than peaks found: all of them.
        {false, 20, {"330.0", "290.0", "250.0", "210.0", "170.0", "130.0", "90.0", "50.0"}},
        {true, 20, {"290.0", "90.0", "210.0", "170.0", "330.0", "50.0", "250.0", "130.0"}},
        {false, 1, {"290.0"}},
    };
    const std::vector<float> spectrum = makeSpectrum(64, eightPeaks);
    for (const Case& c : cases) {
        analysis.setFlag1(c.byLevel);
        data.param0 = c.count;
        const std::vector<Row> rows = parseRows(run(spectrum));
        EXPECT_EQ(rowFrequencies(rows), c.frequencies) << c.byLevel << " " << c.count;
        for (size_t i = 0; i < rows.size(); ++i) {
            // Numbers count the rows from 1 in the order shown and say nothing about loudness in
            // the order by frequency; the mark does that, wherever the loudest row stands.
            EXPECT_EQ(rows[i].number, static_cast<int>(i) + 1);
            EXPECT_EQ(rows[i].marked, rows[i].cells.value(0) == QStringLiteral("290.0"))
                << c.byLevel << " " << c.count << " row " << i;
        }
    }
}

TEST_F(SpectralPeaksTest, LevelsAreShownWithOneDecimalAndCanBeNormalisedToTheLoudest)
{
    analysis.setFlag1(true);
    data.param0 = 3;
    const std::vector<float> spectrum = makeSpectrum(64, eightPeaks);

    // Whatever the thread's number format, the report uses a decimal point.
    ThreadLocaleScope german("de_DE.UTF-8");
    std::vector<Row> rows = parseRows(run(spectrum));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].cells, QStringList({"290.0", "-3.0"}));
    EXPECT_EQ(rows[1].cells, QStringList({"90.0", "-5.0"}));
    EXPECT_EQ(rows[2].cells, QStringList({"210.0", "-8.0"}));

    // Subtracts the loudest level from each row, so 0.0 is the loudest: -5 - (-3) gives -2.0 and
    // -8 - (-3) gives -5.0. The setting is read from the owner at each run, and the spectrum
    // itself stays the same.
    owner.normalize = true;
    rows = parseRows(run(spectrum));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].cells, QStringList({"290.0", "0.0"}));
    EXPECT_EQ(rows[1].cells, QStringList({"90.0", "-2.0"}));
    EXPECT_EQ(rows[2].cells, QStringList({"210.0", "-5.0"}));

    // Ordered by frequency the loudest is found among the chosen peaks.
    analysis.setFlag0(true);
    rows = parseRows(run(spectrum));
    ASSERT_EQ(rows.size(), 3u);
    // The rows now fall in frequency, 290, 210, 90, so the levels no longer fall steadily: -5.0
    // stands above -2.0.
    EXPECT_EQ(rows[0].cells, QStringList({"290.0", "0.0"}));
    EXPECT_EQ(rows[1].cells, QStringList({"210.0", "-5.0"}));
    EXPECT_EQ(rows[2].cells, QStringList({"90.0", "-2.0"}));
}

TEST_F(SpectralPeaksTest, NothingIsReportedForSpectraThatDoNotFit)
{
    struct Case
    {
        const char* what;
        std::vector<float> spectrum;
        bool analyzer;
    };
    // The flat spectrum lies well above the -70 dB minimum and is refused because no bin stands
    // out. That differs from peaks below the minimum, which do produce a report saying that none
    // was found.
    const Case cases[] = {
        {"empty", {}, true},
        {"flat", std::vector<float>(64, -30.0f), true},
        {"other bin count", makeSpectrum(63, eightPeaks), true},
        {"no analyser yet", makeSpectrum(64, eightPeaks), false},
    };
    for (const Case& c : cases) {
        session.hasAnalyzer = c.analyzer;
        // A marker text: a refusal must leave the caller's html untouched, so that a view can keep
        // its previous report.
        QString html = QStringLiteral("previous");
        QString extra;
        EXPECT_FALSE(analysis.analyze(c.spectrum, session, QStringLiteral("H"), html, extra)) << c.what;
        EXPECT_EQ(html, QStringLiteral("previous")) << c.what;
    }
}

TEST_F(SpectralPeaksTest, ThePeaksOfTheEdgeBinsAreLeftOut)
{
    // Room for more rows than there are peaks, so a frequency missing from the result was not
    // searched, rather than cut off by the count.
    data.param0 = 20;
    std::vector<float> spectrum(64, -80.0f);
    spectrum[1] = -10.0f;     // the first bin that is searched
    spectrum[62] = -10.0f;    // the last one
    spectrum[63] = -5.0f;     // beyond it
    spectrum[30] = -20.0f;
    // The search covers bins 1 to 62 of 64. Bin 63 would read 630.0 Hz and is missing although it
    // is the loudest; bin 62 is still listed at exactly 620.0 Hz, although the bin beyond it is
    // louder.
    const QStringList frequencies = rowFrequencies(parseRows(run(spectrum)));
    EXPECT_EQ(frequencies, QStringList({"620.0", "300.0", "10.0"}));
}

TEST_F(SpectralPeaksTest, TableColumnsFollowTheSliderLabelSwitches)
{
    ReportFontScope font(QStringLiteral("DejaVu Sans"), 10.0);
    const std::vector<float> spectrum = makeSpectrum(64, {{44, -6}});   // 440 Hz
    struct Case
    {
        bool note, frequency;
        QStringList cells;
        QStringList heads;   // text of the second header row after the number column
    };
    // Taken from the converter because the note text depends on its current tuning and notation.
    // Escaped, since the cell in the report is compared as html.
    const QString a4 = FrequencyConverter::instance().formatNoteWithCents(440.0).toHtmlEscaped();
    // The level column is there in each case; the switches add the note before the frequency. The
    // note column has no unit, so its second header cell holds a blank.
    const Case cases[] = {
        {false, false, {"-6.0"}, {"dB"}},
        {true, false, {a4, "-6.0"}, {"&nbsp;", "dB"}},
        {false, true, {"440.0", "-6.0"}, {"Hz", "dB"}},
        {true, true, {a4, "440.0", "-6.0"}, {"&nbsp;", "Hz", "dB"}},
    };
    for (const Case& c : cases) {
        session.showNoteName = c.note;
        session.showFrequency = c.frequency;
        const QString html = run(spectrum);
        const std::vector<Row> rows = parseRows(html);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].cells, c.cells) << c.note << c.frequency;
        // A single peak is also the loudest, so its row carries the mark whichever columns are
        // shown.
        EXPECT_TRUE(rows[0].marked);

        // The style is matched without a semicolon after the 0. The number column's header cell
        // has one and is therefore not collected, which is why it is missing from the expected
        // heads and checked separately.
        static const QRegularExpression head(QStringLiteral("<th style=\"padding-top:0\" align=right>([^<]*)</th>"));
        QStringList heads;
        auto it = head.globalMatch(html);
        while (it.hasNext()) heads << it.next().captured(1);
        EXPECT_EQ(heads, c.heads) << c.note << c.frequency;
        EXPECT_EQ(html.contains(QStringLiteral(">Note </th>")), c.note);
        EXPECT_EQ(html.contains(QStringLiteral(">Frequency</th>")), c.frequency);
        EXPECT_TRUE(html.contains(QStringLiteral(">Intensity</th>")));
        // The number column of the second header row is aligned like the
        // rest of the table.
        EXPECT_TRUE(html.contains(QStringLiteral("<tr>\n<th style=\"padding-top:0;\" align=right>&nbsp;</th>\n")));
        EXPECT_FALSE(html.contains(QStringLiteral("ailgn")));
    }
}

TEST_F(SpectralPeaksTest, ReportIsSetInTheReportFontWithTitleAndHeading)
{
    struct Case
    {
        double size;
        int titleSize;
    };
    // The title is a third larger than the body, in whole points: 9 gives 12, 12 gives 16 and 15
    // gives 20, while 10 gives 13.33 and is written as 13.
    const Case cases[] = {{10.0, 13}, {9.0, 12}, {15.0, 20}, {12.0, 16}};
    for (const Case& c : cases) {
        ReportFontScope font(QStringLiteral("DejaVu Sans"), c.size);
        const QString html = run(makeSpectrum(64, eightPeaks), QStringLiteral("Time Position 1.00 s:"));
        EXPECT_TRUE(html.startsWith(QStringLiteral("<html>\n<body style=\"font-family: DejaVu Sans; font-size: %1pt\">\n")
                                        .arg(static_cast<int>(c.size))))
            << html.left(80).toStdString();
        const QString title =
            QStringLiteral("<p style=\"margin-bottom:0px;font-size: %1pt; font-weight: bold;\">Spectral Peaks</p>\n")
                .arg(c.titleSize);
        const QString heading =
            QStringLiteral("<p style=\"font-weight:normal;margin-top: 0px;\">Time Position 1.00 s:</p>\n");
        // Searched as one joined string, so the check also covers that heading and table follow
        // the title directly with nothing in between.
        EXPECT_TRUE(html.contains(title + heading + QStringLiteral("<p align=left>\n<table cellpadding=4 "
                                                                   "cellspacing=0 border=0.1>\n<tr>\n")))
            << c.size;
        EXPECT_TRUE(html.endsWith(QStringLiteral("</tr>\n</table>\n</p>\n</body>\n</html>")));
    }
}

TEST_F(SpectralPeaksTest, ColumnWidthsAreMeasuredInTheReportFont)
{
    // Switches the note column on next to the default frequency column, which makes four measured
    // columns with the number and the level.
    session.showNoteName = true;
    ReportFontScope narrow(QStringLiteral("DejaVu Sans"), 8.0);
    QString html = run(makeSpectrum(64, eightPeaks));
    // Matches a width only as the last attribute of its tag; a width followed by another attribute
    // would not be collected and the count of four would fail.
    static const QRegularExpression widths(QStringLiteral("width=(\\d+)>"));
    auto collect = [](const QString& text) {
        std::vector<int> out;
        auto it = widths.globalMatch(text);
        while (it.hasNext()) out.push_back(it.next().captured(1).toInt());
        return out;
    };
    const std::vector<int> at8 = collect(html);
    ASSERT_EQ(at8.size(), 4u);   // number, note, frequency, level
    for (int w : at8) EXPECT_GT(w, 0);

    // Written straight into the table while the scope object is alive. Its destructor puts back
    // the font from before the test, not the 8 point one, so this change needs no restoring of its
    // own.
    FontTable::getFont(FontTable::AnalysisView).size = 16.0;   // the head is rebuilt for the new size
    html = run(makeSpectrum(64, eightPeaks));
    const std::vector<int> at16 = collect(html);
    ASSERT_EQ(at16.size(), 4u);
    // Each column has to grow on its own. Widths kept from the 8 point run would be equal here and
    // fail.
    for (size_t i = 0; i < at8.size(); ++i) EXPECT_GT(at16[i], at8[i]) << i;
    EXPECT_TRUE(html.contains(QStringLiteral("font-size: 16pt")));
}

TEST_F(SpectralPeaksTest, TextsComeFromTheStringTable)
{
    PrintfStringTable table;
    table.texts.insert(82, QStringLiteral("Frequenz"));
    table.texts.insert(83, QStringLiteral("Pegel"));
    table.texts.insert(89, QStringLiteral("Spektrale Spitzen"));
    table.texts.insert(550, QStringLiteral("Keine Spitzen gefunden."));
    QString html = run(makeSpectrum(64, eightPeaks));
    EXPECT_TRUE(html.contains(QStringLiteral(">Frequenz</th>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">Pegel</th>")));
    EXPECT_TRUE(html.contains(QStringLiteral("font-weight: bold;\">Spektrale Spitzen</p>")));
    // The paragraph replaces the table, so the fourth text needs a second run with a minimum that
    // no peak exceeds.
    data.param1 = 0;
    html = run(makeSpectrum(64, eightPeaks));
    EXPECT_TRUE(html.contains(QStringLiteral("<p align=center>Keine Spitzen gefunden.</p>")));
}

TEST_F(SpectralPeaksTest, SlidersTakeTheFrequenciesOfTheShownPeaks)
{
    // 30 peaks, 40 Hz apart from 50 Hz, getting louder towards the middle.
    std::vector<PeakSpec> many;
    // The bins run from 5 to 121 and the levels from -60 dB at both ends to -46 dB for i = 14 and
    // 15. All 30 peaks are above the minimum and have a neighbour bin on each side within the 128.
    for (int i = 0; i < 30; ++i) many.push_back({5 + 4 * i, -60.0f + static_cast<float>(std::min(i, 29 - i))});
    const std::vector<float> spectrum = makeSpectrum(128, many);
    FakeAnalysisSession big(128);
    // The sliders go to the owner's active session, not to the session that was passed to
    // analyze(), so the same object has to be set here as well.
    owner.activeSession = &big;

    struct Case
    {
        bool byLevel;
        int32_t count;
        size_t sliders;
    };
    // At most 16 sliders are handed over: 20 rows give 16, 5 rows give 5. The limit holds in both
    // orders.
    const Case cases[] = {{false, 20, 16}, {true, 20, 16}, {false, 5, 5}, {true, 5, 5}};
    for (const Case& c : cases) {
        analysis.setFlag1(c.byLevel);
        data.param0 = c.count;
        QString html, extra;
        ASSERT_TRUE(analysis.analyze(spectrum, big, QStringLiteral("H"), html, extra));
        const QStringList rows = rowFrequencies(parseRows(html));
        big.sliderLists.clear();
        analysis.createSlidersFromPeaks();
        // The whole list arrives in one call, not one call per slider.
        ASSERT_EQ(big.sliderLists.size(), 1u);
        const std::vector<double>& list = big.sliderLists[0];
        EXPECT_EQ(list.size(), c.sliders) << c.byLevel << " " << c.count;
        // Every slider is one of the report's rows.
        for (double f : list)
            EXPECT_TRUE(rows.contains(QString::number(f, 'f', 1))) << f << " by level " << c.byLevel;
    }

    // Without an active session, or before any report, nothing is handed over.
    big.sliderLists.clear();
    owner.activeSession = nullptr;
    analysis.createSlidersFromPeaks();
    EXPECT_TRUE(big.sliderLists.empty());
    // Shares owner and definition with the first analysis but has made no report itself. The shown
    // peaks belong to the analysis object, so it has nothing to hand over although a session is
    // active again.
    SpectralPeaks fresh(owner, data);
    owner.activeSession = &big;
    fresh.createSlidersFromPeaks();
    EXPECT_TRUE(big.sliderLists.empty());
}

// ---------------------------------------------------------------- AnalysisViewAdapter

namespace {

// Each source of a spectrum has its own single peak, so the frequency in the report tells where it
// came from: 440 Hz the live spectrum, 220 Hz the selection's average, 330 Hz the average of
// marker 7.
struct AnalysisViewAdapterTest : ::testing::Test
{
    AnalysisViewAdapterTest()
    {
        data.type = 1;
        data.param0 = 5;
        data.param1 = -70;
        owner.analysis = AnalysisTypes::createAnalysis(1, owner, data);
        owner.activeSession = &session;
        session.live = makeSpectrum(64, {{44, -6}});                 // 440 Hz
        owner.ltas[{42, 0}] = makeSpectrum(64, {{22, -9}});          // 220 Hz
        owner.ltas[{42, 7}] = makeSpectrum(64, {{33, -12}});         // 330 Hz
        // The two views have different cursor frames so that the reported range shows which one
        // was used.
        session.freq.cursorFrame = 4410;
        session.wave.setCursorFrame(8820);
    }

    // Gives an empty list both when nothing has been shown and when the last report has no rows;
    // tests that care about the difference look at view.reports.
    QStringList lastRowFrequencies() const
    {
        return view.reports.empty() ? QStringList() : rowFrequencies(parseRows(view.reports.back()));
    }

    FakeAnalysisSession session;
    FakeOwner owner;
    AnalysisViewData data;
    FakeView view;
};

FileMarker makeMarker(int64_t id, const QString& description, FrameRange range)
{
    // The file id has to match the fake session's, because the average of a marker is looked up by
    // file id and marker id together.
    FileMarker marker(42, id, range, description, 0x123456, FileMarker::RangeKind, false);
    return marker;
}

} // namespace

TEST_F(AnalysisViewAdapterTest, RegistersAsRangeListenerForItsLifetime)
{
    {
        // The inner block ends the adapter's life before the last check, as its destructor removes
        // it from the session's list. The session must therefore outlive its adapters, as the
        // fixture's member does.
        AnalysisViewAdapter adapter(owner, session, &view);
        ASSERT_EQ(session.listeners.size(), 1u);
        EXPECT_EQ(session.listeners[0], &adapter);
        EXPECT_FALSE(adapter.isActive());
        EXPECT_EQ(adapter.getMode(), AnalysisViewAdapter::CursorMode);
        EXPECT_TRUE(adapter.getMarkerHeading().isEmpty());
        EXPECT_TRUE(adapter.getReportOutput().isEmpty());
    }
    EXPECT_TRUE(session.listeners.empty());
}

TEST_F(AnalysisViewAdapterTest, IsActiveOnlyWhileAskedAndTheViewIsVisible)
{
    AnalysisViewAdapter adapter(owner, session, &view);
    struct Case
    {
        bool on, visible, active;
    };
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        view.visible = c.visible;
        adapter.setActive(c.on);
        EXPECT_EQ(adapter.isActive(), c.active) << c.on << c.visible;
    }
    // A null view is allowed: such an adapter cannot become active and its tick() does nothing.
    AnalysisViewAdapter withoutView(owner, session, nullptr);
    withoutView.setActive(true);
    EXPECT_FALSE(withoutView.isActive());
    EXPECT_FALSE(withoutView.tick());
}

TEST_F(AnalysisViewAdapterTest, TickReportsTheSpectrumAtTheCursorOrTheSelectionsAverage)
{
    AnalysisViewAdapter adapter(owner, session, &view);

    // Inactive: nothing.
    EXPECT_FALSE(adapter.tick());
    EXPECT_TRUE(view.reports.empty());

    adapter.setActive(true);
    // tick() returns false here although a report was shown, so the result does not tell whether
    // one was made; the test counts the view's reports instead.
    EXPECT_FALSE(adapter.tick());
    EXPECT_EQ(adapter.getMode(), AnalysisViewAdapter::CursorMode);
    EXPECT_EQ(adapter.getRange(), FrameRange(4410, 4410));
    EXPECT_EQ(adapter.getReportHeading(), QStringLiteral("Time Position @4410:"));
    ASSERT_EQ(view.reports.size(), 1u);
    EXPECT_EQ(lastRowFrequencies(), QStringList({"440.0"}));
    EXPECT_TRUE(view.reports.back().contains(QStringLiteral(">Time Position @4410:</p>")));
    EXPECT_EQ(adapter.getReportOutput(), view.reports.back());

    // Without a frequency-view cursor the wave view's cursor counts.
    session.freq.cursorFrame = -1;
    adapter.tick();
    EXPECT_EQ(adapter.getRange(), FrameRange(8820, 8820));

    // A selection wins over the cursor, wherever the cursor goes.
    session.wave.setSelection(FrameRange(1000, 5000), 0, 0);
    // One frame before the selection, one inside it and one behind it, to show that the cursor's
    // position has no influence while frames are selected.
    for (int32_t cursor : {100, 3000, 90000}) {
        session.freq.cursorFrame = cursor;
        adapter.tick();
        EXPECT_EQ(adapter.getMode(), AnalysisViewAdapter::SelectionMode);
        EXPECT_EQ(adapter.getRange(), FrameRange(1000, 5000));
        EXPECT_EQ(owner.ltasRequests.back(), std::make_pair(int64_t(42), int64_t(0)));
        EXPECT_EQ(lastRowFrequencies(), QStringList({"220.0"}));
    }
    EXPECT_EQ(adapter.getReportHeading(),
              QStringLiteral("Long-Term Average Spectrum of<br/><strong>Selection</strong>  (1000..5000):"));

    // An emptied selection goes back to the cursor.
    session.wave.setSelection(FrameRange(2000, 2000), 0, 0);
    adapter.tick();
    EXPECT_EQ(adapter.getMode(), AnalysisViewAdapter::CursorMode);
    EXPECT_EQ(lastRowFrequencies(), QStringList({"440.0"}));

    // A hidden view is not worked for.
    const size_t shown = view.reports.size();
    // The adapter stays switched on. A view hidden after that point still gets no report, so
    // visibility matters at the tick and not just in setActive().
    view.visible = false;
    adapter.tick();
    EXPECT_EQ(view.reports.size(), shown);
}

TEST_F(AnalysisViewAdapterTest, WithoutSpectrumOrAnalysisTheViewKeepsItsReport)
{
    AnalysisViewAdapter adapter(owner, session, &view);
    adapter.setActive(true);

    session.live.clear();                   // the model has published nothing
    adapter.tick();
    EXPECT_TRUE(view.reports.empty());
    // The spectrum was asked for once and not delivered, so it is the missing data that kept the
    // view empty, not an inactive adapter.
    EXPECT_EQ(session.liveRequests, 1);

    session.live = makeSpectrum(64, {{44, -6}});
    // The owner may have no analysis at all while a live spectrum is ready, so the adapter has to
    // cope with null here.
    owner.analysis.reset();                 // the analysers are not set up yet
    adapter.tick();
    EXPECT_TRUE(view.reports.empty());

    owner.analysis = AnalysisTypes::createAnalysis(1, owner, data);
    session.wave.setSelection(FrameRange(0, 100), 0, 0);
    owner.ltas.clear();                     // the average is not computed yet
    adapter.tick();
    EXPECT_TRUE(view.reports.empty());
    // The mode follows the selection even though no report could be made, so a later rerun() knows
    // that it has an average to fetch.
    EXPECT_EQ(adapter.getMode(), AnalysisViewAdapter::SelectionMode);
}

TEST_F(AnalysisViewAdapterTest, MarkerReportHeadingQuotesTheEscapedName)
{
    AnalysisViewAdapter adapter(owner, session, &view);
    adapter.setActive(true);
    struct Case
    {
        QString description;
        QString heading;
    };
    // The heading is the quoted title followed by the session's time text in brackets. With an
    // empty description the quotes and the blank go as well, leaving just the brackets.
    const Case cases[] = {
        {QStringLiteral("Vowel a"), QStringLiteral("\"Vowel a\" (t100-900):")},
        {QStringLiteral(""), QStringLiteral("(t100-900):")},
        // A name from a sound file cannot add markup to the report.
        {QStringLiteral("<img src=x onerror=alert(1)> & \"b\""),
         QStringLiteral("\"&lt;img src=x onerror=alert(1)&gt; &amp; &quot;b&quot;\" (t100-900):")},
        // Only the title line of a longer description.
        {QStringLiteral("Take 3\nsecond line"), QStringLiteral("\"Take 3\" (t100-900):")},
    };
    for (const Case& c : cases) {
        view.reports.clear();
        // Reports at once, without a tick. From the second pass on the adapter is already
        // inactive, and the marker is still shown.
        adapter.showMarkerAnalysis(makeMarker(7, c.description, FrameRange(100, 900)));
        EXPECT_EQ(adapter.getMode(), AnalysisViewAdapter::MarkerMode);
        // Showing a marker switches the adapter off. Otherwise the next tick would replace the
        // marker's report with that of the cursor.
        EXPECT_FALSE(adapter.isActive());
        EXPECT_EQ(adapter.getMarkerId(), 7);
        EXPECT_EQ(adapter.getMarkerHeading(), c.heading);
        EXPECT_EQ(adapter.getReportHeading(),
                  QStringLiteral("Long-Term Average Spectrum of<br/><strong>Marker</strong>  ") + c.heading);
        EXPECT_EQ(owner.ltasRequests.back(), std::make_pair(int64_t(42), int64_t(7)));
        ASSERT_EQ(view.reports.size(), 1u) << c.description.toStdString();
        EXPECT_FALSE(view.reports.back().contains(QStringLiteral("<img")));
        EXPECT_EQ(lastRowFrequencies(), QStringList({"330.0"}));
    }

    // The marker's report stays while the cursor moves, until the range
    // is changed again.
    view.reports.clear();
    // Ignored because the adapter is inactive, so the tick after it has nothing to do either.
    adapter.onCursorMoved(10, 4410);
    EXPECT_FALSE(adapter.tick());
    EXPECT_TRUE(view.reports.empty());
    adapter.onRangeChanged();
    EXPECT_TRUE(adapter.isActive());
    // Back in use, the adapter chooses its mode afresh from selection and cursor; with nothing
    // selected it forgets the marker and reads the live spectrum.
    adapter.tick();
    EXPECT_EQ(adapter.getMode(), AnalysisViewAdapter::CursorMode);
    EXPECT_EQ(lastRowFrequencies(), QStringList({"440.0"}));
}

TEST_F(AnalysisViewAdapterTest, RerunRepeatsAveragesAndRerunAllAnyMode)
{
    AnalysisViewAdapter adapter(owner, session, &view);
    adapter.setActive(true);
    adapter.tick();                                    // cursor mode
    ASSERT_EQ(view.reports.size(), 1u);
    adapter.rerun();                                   // left to the next tick
    EXPECT_EQ(view.reports.size(), 1u);
    // Unlike rerun(), this repeats the report in cursor mode too, which is why the count rises to
    // two here.
    adapter.rerunAll();
    EXPECT_EQ(view.reports.size(), 2u);

    // A new average of the selection arrives.
    session.wave.setSelection(FrameRange(1000, 5000), 0, 0);
    adapter.tick();
    // Replaces the stored average, as a finished computation would. Bin 11 reads 110.0 Hz, so the
    // old 220.0 would show that the spectrum had not been fetched again.
    owner.ltas[{42, 0}] = makeSpectrum(64, {{11, -9}});
    adapter.rerun();
    EXPECT_EQ(lastRowFrequencies(), QStringList({"110.0"}));

    adapter.showMarkerAnalysis(makeMarker(7, QStringLiteral("m"), FrameRange(0, 10)));
    owner.ltas[{42, 7}] = makeSpectrum(64, {{55, -9}});
    // The marker has switched the adapter off, yet rerun() still repeats its report: averages are
    // fetched again by mode, not by activity.
    adapter.rerun();
    EXPECT_EQ(lastRowFrequencies(), QStringList({"550.0"}));

    // New report settings show at once.
    data.param1 = 0;
    // The analysis reads the minimum level from the shared definition at each run, so the raised
    // minimum takes effect without creating a new analysis.
    adapter.rerunAll();
    EXPECT_TRUE(view.reports.back().contains(noPeaksParagraph));
}

TEST_F(AnalysisViewAdapterTest, ChangesStartTheDelayOnlyWhileActive)
{
    AnalysisViewAdapter adapter(owner, session, &view);

    // Inactive: shown ranges and cursor moves are ignored.
    adapter.onRangeShown(FrameRange(0, 100), TimeRange(0.0, 1.0));
    adapter.onCursorMoved(5, 500);
    EXPECT_FALSE(adapter.getTimer().isActive());

    // A hidden view is not activated by a range change.
    view.visible = false;
    // onRangeChanged() is the notification that can switch an inactive adapter on; onRangeShown()
    // and onCursorMoved() above left it off. With a hidden view it has no effect.
    adapter.onRangeChanged();
    EXPECT_FALSE(adapter.isActive());
    EXPECT_FALSE(adapter.getTimer().isActive());

    view.visible = true;
    adapter.onRangeChanged();
    EXPECT_TRUE(adapter.isActive());
    // No events have been processed since the call, so the timer cannot have run out yet and must
    // still be pending.
    EXPECT_TRUE(adapter.getTimer().isActive());
    EXPECT_EQ(adapter.getTimer().interval(), AnalysisViewAdapter::delayMs);
    adapter.onCursorMoved(5, 500);            // restarted, still one pending report
    adapter.onRangeShown(FrameRange(0, 100), TimeRange(0.0, 1.0));
    EXPECT_TRUE(adapter.getTimer().isActive());

    // The delay runs out: one report, and the timer stops.
    QDeadlineTimer deadline(10000);
    while (view.reports.empty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The timer fires only while events are processed, so the loop above does that by hand. Its
    // ten seconds are merely an upper bound that turns a missing report into a failure instead of
    // a hang. Three notifications came before it and just one report follows, because each
    // restarts the same timer.
    ASSERT_EQ(view.reports.size(), 1u);
    EXPECT_FALSE(adapter.getTimer().isActive());
    EXPECT_EQ(lastRowFrequencies(), QStringList({"440.0"}));
}
