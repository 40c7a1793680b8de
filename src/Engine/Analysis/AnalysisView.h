#pragma once
#include "Analysis/SpectrumPeaks.h"
#include "Analysis/ViewListeners.h"
#include "Platform/Timer.h"
#include "Settings/FontTable.h"
#include "Settings/LoadableFromXML.h"
#include "Settings/SchemaManager.h"
#include "Util/FrameRange.h"
#include <QFont>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class FileMarker;
class FreqViewModelInput;
class FrequencyAnalyzerBase;
class WaveViewModelInput;

// One report definition of the analysis dock (element "AnalysisViewData"),
// kept as named presets. What the numbers mean is the analysis type's; for
// the spectral-peaks report param0 is the most peaks shown, param1 the
// lowest level of a peak in dB, flag0 rows by frequency, flag1 rows by level.
class AnalysisViewData : public LoadableFromXML
{
public:
    enum Type : int32_t { None = 0, SpectralPeaksType = 1 };

    // Empty texts, numbers, flags and type 0.
    AnalysisViewData() = default;

    // Numbers, flags and type to 0; the texts stay.
    void clear();

    // "description" and "category" as the string table translates them,
    // "param0", "param1", "flag0", "flag1" (absent ones unchanged), "type":
    // anything but 0 and 1 reads as 0, and so does an absent one unless the
    // user settings are being read over the defaults.
    void read(AdvXMLParser::Element& element) override;
    // The two texts only when not empty, then the five values.
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    QString description;
    QString category;
    int32_t param0 = 0;
    int32_t param1 = 0;
    bool flag0 = false;
    bool flag1 = false;
    int32_t type = None;
};

// The named report definitions of the analysis dock (element
// "AnalysisViewDataTable"). Its records carry no default mark, so a settings
// profile gets them all only while writeDefaultPresets is set.
using AnalysisViewSchemaManager = SchemaManager<AnalysisViewData, IsCategorized, TranslateNames>;

// The process-wide analysis-view preset store, built on first use.
AnalysisViewSchemaManager& getAnalysisViewSchemaManager();

namespace AnalysisTypes {
class AnalysisType;
}

// What the analyses and the adapter need of the session window they report
// on. The session view implements it. GUI thread only.
class AnalysisSession
{
public:
    virtual FreqViewModelInput& getFreqViewModelInput() = 0;
    virtual WaveViewModelInput& getWaveViewModelInput() = 0;
    // The metadata-database id of the window's file (the key of its
    // long-term average spectra).
    virtual int64_t getDatabaseFileId() const = 0;
    // A frame range of the window's file as times (a point as one time).
    virtual QString formatFrameRange(const FrameRange& range) const = 0;
    // The time range of a marker as the marker list writes it.
    virtual QString formatMarkerTimeRange(const FileMarker& marker) const = 0;
    // The analyser whose bins the spectra are in; null before the session
    // set up its analysis.
    virtual const FrequencyAnalyzerBase* getSecondaryFrequencyAnalyzer() const = 0;
    // The slider set's label switches "showNoteName" and "showFrequency".
    virtual bool getShowNoteName() const = 0;
    virtual bool getShowFrequency() const = 0;
    // Sets the window's sliders to these frequencies (Hz).
    virtual void applySliderList(const std::vector<double>& frequencies) = 0;
    // A copy of the spectrum the window's spectrum model published last (dB
    // per bin); false when it has none.
    virtual bool getLiveSpectrum(std::vector<float>& out) = 0;
    // The range-listener list of the window's time-ruler event manager.
    virtual void addFreqViewRangeListener(FreqViewRangeListener* listener) = 0;
    virtual void removeFreqViewRangeListener(FreqViewRangeListener* listener) = 0;

protected:
    ~AnalysisSession() = default;
};

// What the analyses and the adapters need of the engine. GUI thread only.
class AnalysisOwner
{
public:
    // Null when no session is active.
    virtual AnalysisSession* getActiveAnalysisSession() = 0;
    // The engine's current analysis, or null.
    virtual AnalysisTypes::AnalysisType* getCurrentAnalysis() = 0;
    // The analyser display's "normalizeSpectrum".
    virtual bool getNormalizeSpectrum() const = 0;
    // A copy of the newest long-term average spectrum of the file's job with
    // that marker id (0: the selection) that is not being deleted; false
    // when there is none yet.
    virtual bool getLtasSpectrum(int64_t fileId, int64_t markerId, std::vector<float>& out) = 0;

protected:
    ~AnalysisOwner() = default;
};

// The HTML of one peaks report: a title, a heading paragraph and a table with
// a row number column and the switched-on columns note, frequency and level,
// set in the report font of the font table. Widths are pixel widths in that
// font.
class PeakReportHtml
{
public:
    PeakReportHtml() = default;

    // Stores the switches; rebuilds the font and the table head when a
    // switch or the report font changed (or there is no head yet). Rows
    // and the finished text are emptied.
    void prepare(bool note, bool frequency, bool level);
    // The title paragraph, bold, 1.3 x the report font's size.
    void setTitle(const QString& text);
    // The heading paragraph; the text is HTML as it stands.
    void setHeading(const QString& text);
    // One table row: index + 1, then the switched-on columns; the loudest
    // peak's row has a grey background.
    void addRow(int index, const SpectralPeak& peak, bool loudest);
    // The whole document; without rows the table is replaced by "No
    // Spectral Peaks found.".
    const QString& finish();

    bool hasRows() const { return !rows.isEmpty(); }
    const QString& getTableHead() const { return tableHead; }
    const QString& getHtml() const { return html; }
    const QFont& getFont() const { return font; }
    int getCharWidth() const { return charWidth; }

private:
    void buildTableHead();
    int textWidth(const QString& text) const;

    bool showNote = false;
    bool showFrequency = false;
    bool showLevel = false;
    QFont font;
    FontTable::FontSpec appliedFont;
    int charWidth = 0;
    QString title;
    QString heading;
    QString tableHead;
    QString tableEnd;
    QString rows;
    QString html;
};

namespace AnalysisTypes {

// An analysis of a spectrum for the analysis dock. Holds the engine (through
// which it reaches the active session) and the report definition it
// reports for; both outlive it.
class AnalysisType
{
public:
    AnalysisType(AnalysisOwner& owner, AnalysisViewData& data);
    virtual ~AnalysisType() = default;
    AnalysisType(const AnalysisType&) = delete;
    AnalysisType& operator=(const AnalysisType&) = delete;

    // Writes the report of the spectrum (dB per bin of the session's
    // secondary analyser) into html. False, and html untouched, when there
    // is nothing to report on.
    virtual bool analyze(const std::vector<float>& spectrum, AnalysisSession& session, const QString& heading,
                         QString& html, QString& extra) = 0;
    // Turns the result into sliders of the active session.
    virtual void createSlidersFromPeaks() {}
    virtual int32_t getParam0() const { return data.param0; }
    virtual int32_t getParam1() const { return data.param1; }
    virtual bool getFlag0() const { return data.flag0; }
    virtual bool getFlag1() const { return data.flag1; }
    virtual void setParam0(int32_t value) { data.param0 = value; }
    virtual void setParam1(int32_t value) { data.param1 = value; }
    virtual void setFlag0(bool value) { data.flag0 = value; }
    virtual void setFlag1(bool value) { data.flag1 = value; }
    // The range the settings page offers; false when the analysis has none.
    virtual bool getParam0Range(int32_t& min, int32_t& max) const;
    virtual bool getParam1Range(int32_t& min, int32_t& max) const;

    AnalysisOwner& getOwner() const { return owner; }
    AnalysisViewData& getData() const { return data; }

protected:
    AnalysisOwner& owner;
    AnalysisViewData& data;
};

// The table of the strongest spectral peaks: frequency, note with cents and
// level, ordered by frequency (highest first) or by level (loudest first).
class SpectralPeaks : public AnalysisType
{
public:
    // The most sliders a report hands over.
    static constexpr int maxSliders = 16;

    SpectralPeaks(AnalysisOwner& owner, AnalysisViewData& data);

    bool analyze(const std::vector<float>& spectrum, AnalysisSession& session, const QString& heading, QString& html,
                 QString& extra) override;
    // The frequencies of the peaks the last report showed (at most 16) go to
    // the active session's sliders. Nothing without a report or a session.
    void createSlidersFromPeaks() override;
    // Rows by frequency and rows by level exclude each other.
    void setFlag0(bool value) override;
    void setFlag1(bool value) override;
    // 1 to 20 peaks; -100 to 0 dB.
    bool getParam0Range(int32_t& min, int32_t& max) const override;
    bool getParam1Range(int32_t& min, int32_t& max) const override;

    // The last report: every peak found, the chosen ones, and which of the
    // two the table showed.
    const std::vector<SpectralPeak>& getAllPeaks() const { return allPeaks; }
    const std::vector<SpectralPeak>& getShownPeaks() const { return shownPeaks; }
    bool showedAllPeaks() const { return shownAll; }
    // The frequencies createSlidersFromPeaks hands over.
    std::vector<double> sliderFrequencies() const;

private:
    std::vector<SpectralPeak> allPeaks;
    std::vector<SpectralPeak> shownPeaks;
    std::vector<int32_t> order;
    bool shownAll = true;
    int32_t shownRows = 0;     // rows of the last report
    bool byLevel = false;      // the last report was ordered by level
    PeakReportHtml report;
};

// A new analysis of the type (SpectralPeaksType), or null for any other.
std::unique_ptr<AnalysisType> createAnalysis(int32_t type, AnalysisOwner& owner, AnalysisViewData& data);

} // namespace AnalysisTypes

// The analysis dock's view, as the adapter sees it.
class AnalysisViewBase
{
public:
    virtual bool isVisible() const = 0;
    virtual void showReport(const QString& html, const QString& extra) = 0;

protected:
    ~AnalysisViewBase() = default;
};

// Decides which spectrum a session window's report is about (the spectrum
// at the cursor, the long-term average of the selection or of a marker),
// runs the engine's current analysis 25 ms after the last change and hands
// the report to the dock's view. Registers itself as a range listener of the
// window for its lifetime. GUI thread only.
class AnalysisViewAdapter : public FreqViewRangeListener, public Tickable
{
public:
    enum Mode : int32_t { CursorMode = 0, SelectionMode = 1, MarkerMode = 2 };
    static constexpr int delayMs = 25;

    // Inactive, cursor mode, empty texts. The owner, the session and the
    // view outlive the adapter.
    AnalysisViewAdapter(AnalysisOwner& owner, AnalysisSession& session, AnalysisViewBase* view);
    ~AnalysisViewAdapter() override;
    AnalysisViewAdapter(const AnalysisViewAdapter&) = delete;
    AnalysisViewAdapter& operator=(const AnalysisViewAdapter&) = delete;

    // FreqViewRangeListener: a shown range or a cursor move (re)starts the
    // delay while active; a changed range makes the adapter active first.
    void onRangeShown(const FrameRange& frames, const TimeRange& seconds) override;
    void onRangeChanged() override;
    void onCursorMoved(int32_t cursorPixel, int32_t cursorFrame) override;
    void onRangeRefresh() override {}

    // Active only while asked to be and the view is visible.
    void setActive(bool on);
    bool isActive() const { return active; }

    // After the delay: the selection's average when the wave view has a
    // selection, else the spectrum at the cursor. Returns false (no repeat).
    bool tick() override;

    // Switches to the marker's long-term average and reports it; the
    // cursor and selection no longer move the report until the range
    // changes.
    void showMarkerAnalysis(const FileMarker& marker);
    // The report of the selection or marker again (an average is ready).
    void rerun();
    // The report of the current mode again (the report settings changed).
    void rerunAll();

    // The view the reports go to.
    AnalysisViewBase* getView() const { return view; }
    int32_t getMode() const { return mode; }
    const FrameRange& getRange() const { return range; }
    int64_t getMarkerId() const { return markerId; }
    const QString& getMarkerHeading() const { return markerHeading; }
    const QString& getReportHeading() const { return reportHeading; }
    const QString& getReportOutput() const { return reportOutput; }
    const Timer& getTimer() const { return timer; }

private:
    bool viewVisible() const;
    void restartDelay();
    void runReport();
    void report(const std::vector<float>& spectrum);

    AnalysisOwner& owner;
    AnalysisSession& session;
    AnalysisViewBase* view;
    bool active = false;
    QString markerHeading;
    QString reportHeading;
    QString reportOutput;
    QString reportExtra;
    int32_t mode = CursorMode;
    FrameRange range;
    int64_t markerId = 0;
    Timer timer;
    std::vector<float> spectrum;   // reused between reports
};
