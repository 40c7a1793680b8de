/*
 * Turns a spectrum into an HTML table of its spectral peaks and decides when that report is made
 * anew. Range and cursor events reach AnalysisViewAdapter, which waits for a pause, picks the
 * cursor, selection or marker as the source, fetches the spectrum and passes it to the owner's
 * current analysis. SpectralPeaks finds, orders and cuts the peaks and lets PeakReportHtml build
 * the page, which the adapter then gives to the view. The peaks of the last analysis stay stored,
 * so that sliders can be made from them later. AnalysisViewData carries the settings of an
 * analysis to and from XML.
 */
#include "Analysis/AnalysisView.h"
#include "Analysis/FrequencyAnalyzer.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/WaveViewModelInput.h"
#include "Markers/FileMarker.h"
#include "Analysis/FreqViewModelInput.h"
#include "Text/StringTable.h"
#include "Util/Rounding.h"
#include "Xml/AdvXMLParser.h"
#include <QFontMetrics>
#include <algorithm>
#include <numeric>

using AdvXMLParser::Element;

namespace {

// Ids of the report's texts in the string table.
enum TextId : int {
    FrequencyText = 82,
    IntensityText = 83,
    NoteText = 84,
    TitleText = 89,
    TimePositionText = 90,
    SelectionText = 91,
    MarkerText = 92,
    NoPeaksText = 550
};

// The table's text of the id; without a table (tools, tests) the English
// source text, so a report never comes out with blank labels.
QString reportText(int id)
{
    if (const StringTable* table = StringTable::getInstance()) {
        QString text;
        table->getTextW(id, text);
        return text;
    }
    switch (id) {
    case FrequencyText: return QStringLiteral("Frequency");
    case IntensityText: return QStringLiteral("Intensity");
    case NoteText: return QStringLiteral("Note");
    case TitleText: return QStringLiteral("Spectral Peaks");
    case TimePositionText: return QStringLiteral("Time Position");
    // Ends in an open parenthesis that runReport closes after the time range. The marker text has
    // none, because showMarkerAnalysis builds its own pair.
    case SelectionText: return QStringLiteral("Long-Term Average Spectrum of<br/><strong>Selection</strong>  (");
    case MarkerText: return QStringLiteral("Long-Term Average Spectrum of<br/><strong>Marker</strong>  ");
    case NoPeaksText: return QStringLiteral("No Spectral Peaks found.");
    default: return QString();
    }
}

QString translateUserText(const QString& text)
{
    StringTable* table = StringTable::getInstance();
    return table ? table->translateUserContent(text) : text;
}

// Numbers in the report always use a decimal point, whatever the locale.
QString oneDecimal(double value)
{
    // QString::number formats in the C locale, so 1234.56 gives "1234.6" with no group separator.
    return QString::number(value, 'f', 1);
}

} // namespace

// ---------------------------------------------------------------- AnalysisViewData

void AnalysisViewData::clear()
{
    param0 = 0;
    param1 = 0;
    flag0 = false;
    flag1 = false;
    type = None;
}

void AnalysisViewData::read(Element& element)
{
    auto attribute = [&element](const char* name) { return element.findAttribute(QLatin1String(name)); };

    QString text;
    // A missing description or category keeps the text already held. That fits write, which leaves
    // out empty texts.
    if (hasValue(attribute("description"))) {
        readString(attribute("description"), text);
        description = translateUserText(text);
    }
    if (hasValue(attribute("category"))) {
        readString(attribute("category"), text);
        category = translateUserText(text);
    }
    readInt(valueNode(attribute("param0")), param0);
    readInt(valueNode(attribute("param1")), param1);
    readBoolValue(valueNode(attribute("flag0")), flag0);
    readBoolValue(valueNode(attribute("flag1")), flag1);
    readEnumerated(attribute("type"), type, 2, None);
}

void AnalysisViewData::write(Element& element)
{
    // Adds an attribute the element lacks and reuses one it has, so writing twice to the same
    // element makes no duplicates.
    auto attribute = [&element](const char* name) { return element.getOrAddAttribute(QLatin1String(name)); };

    if (!description.isEmpty()) attribute("description")->setText(description);
    if (!category.isEmpty()) attribute("category")->setText(category);
    attribute("param0")->setIntValue(param0);
    attribute("param1")->setIntValue(param1);
    attribute("flag0")->setBoolValue(flag0);
    attribute("flag1")->setBoolValue(flag1);
    attribute("type")->setIntValue(type);
}

QString AnalysisViewData::getElementName() const
{
    return QStringLiteral("AnalysisViewData");
}

AnalysisViewSchemaManager& getAnalysisViewSchemaManager()
{
    // Built on the first call and shared by all callers from then on.
    static AnalysisViewSchemaManager manager(QStringLiteral("AnalysisViewDataTable"));
    return manager;
}

// ---------------------------------------------------------------- PeakReportHtml

int PeakReportHtml::textWidth(const QString& text) const
{
    // Measures with the member font, so the result is right only after prepare has applied the
    // current font setting.
    return QFontMetrics(font).horizontalAdvance(text);
}

// Starts a new report and has to come before setTitle, setHeading and addRow, which use the font
// and switches set here. The title and heading of the last report are not cleared, so both are set
// again for each report.
void PeakReportHtml::prepare(bool note, bool frequency, bool level)
{
    const FontTable::FontSpec& spec = FontTable::getFont(FontTable::AnalysisView);
    const bool switchesChanged = note != showNote || frequency != showFrequency || level != showLevel;
    const bool fontChanged = spec.face != appliedFont.face || spec.size != appliedFont.size;
    showNote = note;
    showFrequency = frequency;
    showLevel = level;
    // The head is kept between reports, since building it means measuring text. An empty head
    // marks the first use.
    if (switchesChanged || fontChanged || tableHead.isEmpty()) {
        // The font comes first: charWidth and the column widths of the head are both measured with
        // it.
        spec.applyToQFont(font, 1.0);
        appliedFont = spec;
        charWidth = textWidth(QStringLiteral("_"));
        buildTableHead();
    }
    rows.clear();
    html.clear();
}

// Builds two header rows, labels above units. Both rows, and addRow as well, must add their cells
// under the same switches and in the same order, or the columns no longer line up.
void PeakReportHtml::buildTableHead()
{
    QString top = QStringLiteral("<tr>\n<th style=\"padding-bottom:0;\" align=right width=%1>&nbsp;</th>\n")
                      .arg(textWidth(QStringLiteral("199:_")));
    // The second header row's first cell is right-aligned like every other
    // cell of that column.
    QString bottom = QStringLiteral("<tr>\n<th style=\"padding-top:0;\" align=right>&nbsp;</th>\n");
    if (showNote) {
        // The column width comes from a sample text, not from the rows, so the head can be reused
        // whatever the peaks are.
        top += QStringLiteral("<th style=\"padding-bottom:0\" align=right width=%1>%2 </th>\n")
                   .arg(textWidth(QStringLiteral("_Fis2+49ct_")))
                   .arg(reportText(NoteText));
        bottom += QStringLiteral("<th style=\"padding-top:0\" align=right>&nbsp;</th>\n");
    }
    if (showFrequency) {
        const QString label = reportText(FrequencyText);
        // Leaves room for the label and three underscores: with an underscore of 7 pixels and a
        // label of 60 the column gets 81.
        top += QStringLiteral("<th style=\"padding-bottom:0;\" align=right width=%1>%2</th>\n")
                   .arg(3 * charWidth + textWidth(label))
                   .arg(label);
        bottom += QStringLiteral("<th style=\"padding-top:0\" align=right>Hz</th>\n");
    }
    if (showLevel) {
        const QString label = reportText(IntensityText);
        top += QStringLiteral("<th style=\"padding-bottom:0;\" align=right width=%1>%2</th>\n")
                   .arg(3 * charWidth + textWidth(label))
                   .arg(label);
        bottom += QStringLiteral("<th style=\"padding-top:0\" align=right>dB</th>\n");
    }
    // The table stays open here; finish puts the rows after it and closes it with tableEnd.
    tableHead = QStringLiteral("<p align=left>\n<table cellpadding=4 cellspacing=0 border=0.1>\n") + top +
                QStringLiteral("</tr>\n") + bottom + QStringLiteral("</tr>\n");
    tableEnd = QStringLiteral("</table>\n</p>\n");
}

void PeakReportHtml::setTitle(const QString& text)
{
    // The title is 1.3 times the report's font size, in whole points: 10 gives 13, and 11 gives
    // 14.3 and so 14.
    const long size = roundHalfUp(font.pointSizeF() * 1.3);
    title = QStringLiteral("<p style=\"margin-bottom:0px;font-size: %1pt; font-weight: bold;\">").arg(size) + text +
            QStringLiteral("</p>\n");
}

// The text goes in as markup, since the headings carry tags such as <strong>. Names from outside
// must be escaped by the caller, as showMarkerAnalysis does.
void PeakReportHtml::setHeading(const QString& text)
{
    heading = QStringLiteral("<p style=\"font-weight:normal;margin-top: 0px;\">") + text + QStringLiteral("</p>\n");
}

// The index counts from 0 and is shown from 1. The loudest peak's row gets a grey background,
// wherever the chosen order puts it.
void PeakReportHtml::addRow(int index, const SpectralPeak& peak, bool loudest)
{
    rows += QStringLiteral("<tr %1>\n<td align=right>%2:</td>\n")
                .arg(loudest ? QStringLiteral("style=\"background: #EFEFEF;\"") : QString())
                .arg(index + 1);
    if (showNote) {
        rows += QStringLiteral("<td align=right>") +
                FrequencyConverter::instance().formatNoteWithCents(peak.frequency).toHtmlEscaped() +
                QStringLiteral("</td>\n");
    }
    if (showFrequency) rows += QStringLiteral("<td align=right>") + oneDecimal(peak.frequency) + QStringLiteral("</td>\n");
    if (showLevel) rows += QStringLiteral("<td align=right>") + oneDecimal(peak.level) + QStringLiteral("</td>\n");
    rows += QStringLiteral("</tr>\n");
}

// Returns a reference to the member html, which the next prepare empties; a caller that needs the
// page longer has to copy it. Without rows the table is replaced by the "no peaks" text.
const QString& PeakReportHtml::finish()
{
    html = QStringLiteral("<html>\n<body style=\"font-family: %1; font-size: %2pt\">\n")
               .arg(font.family().toHtmlEscaped())
               .arg(font.pointSize()) +
           title + heading;
    if (rows.isEmpty())
        html += QStringLiteral("<p align=center>") + reportText(NoPeaksText) + QStringLiteral("</p>\n");
    else
        html += tableHead + rows + tableEnd;
    html += QStringLiteral("</body>\n</html>");
    return html;
}

// ---------------------------------------------------------------- analysis types

namespace AnalysisTypes {

AnalysisType::AnalysisType(AnalysisOwner& owner, AnalysisViewData& data) : owner(owner), data(data)
{
}

// False means that the analysis has no range for this parameter; min and max are then left
// untouched.
bool AnalysisType::getParam0Range(int32_t&, int32_t&) const
{
    return false;
}

bool AnalysisType::getParam1Range(int32_t&, int32_t&) const
{
    return false;
}

SpectralPeaks::SpectralPeaks(AnalysisOwner& owner, AnalysisViewData& data) : AnalysisType(owner, data)
{
}

// The two flags are alternatives, so setting one gives the other the opposite value. The analysis
// itself looks at flag1 alone: true orders the table by level, false by frequency.
void SpectralPeaks::setFlag0(bool value)
{
    data.flag0 = value;
    data.flag1 = !value;
}

void SpectralPeaks::setFlag1(bool value)
{
    data.flag1 = value;
    data.flag0 = !value;
}

// Limits for the number of table rows.
bool SpectralPeaks::getParam0Range(int32_t& min, int32_t& max) const
{
    min = 1;
    max = 20;
    return true;
}

// Limits for the level threshold that analyze passes to findPeaks.
bool SpectralPeaks::getParam1Range(int32_t& min, int32_t& max) const
{
    min = -100;
    max = 0;
    return true;
}

// Fills html and returns true, also when no peak was found. On false, html and extra keep what
// they held, and so do the peaks stored by the last successful run.
bool SpectralPeaks::analyze(const std::vector<float>& spectrum, AnalysisSession& session, const QString& heading,
                            QString& html, QString& extra)
{
    const FrequencyAnalyzerBase* analyzer = session.getSecondaryFrequencyAnalyzer();
    if (spectrum.empty() || !analyzer) return false;
    const auto range = std::minmax_element(spectrum.begin(), spectrum.end());
    // A flat spectrum has no peaks. A spectrum of one bin ends here too, so at least two bins are
    // left for the search below.
    if (*range.first == *range.second) return false;
    if (static_cast<int>(spectrum.size()) != analyzer->getBinCount()) return false;

    // The edge bins cannot be refined by a parabola: peaks are looked for
    // between them.
    const int length = static_cast<int>(spectrum.size());
    allPeaks.clear();
    findPeaks(spectrum.data(), *analyzer, 1, length - 1, static_cast<double>(data.param1), allPeaks);

    report.prepare(session.getShowNoteName(), session.getShowFrequency(), true);
    report.setTitle(reportText(TitleText));
    report.setHeading(heading);

    // A negative row count is taken as 0, which keeps the resize further down from getting a
    // negative size.
    const int32_t count = std::max(data.param0, 0);
    const int32_t found = static_cast<int32_t>(allPeaks.size());
    // Despite its name this is a "less than" by level: sorting with it puts the loudest last, and
    // max_element finds the loudest.
    auto louder = [](const SpectralPeak& a, const SpectralPeak& b) { return a.level < b.level; };
    std::vector<SpectralPeak>* shown = &allPeaks;
    int32_t loudest = -1;
    byLevel = data.flag1;
    // Sorted with the loudest at the end, because the rows are taken from the end backwards.
    // Without peaks, loudest becomes -1.
    if (byLevel) {
        std::stable_sort(allPeaks.begin(), allPeaks.end(), louder);
        loudest = found - 1;
    } else {
        if (count < found) {
            // The count loudest, then back into frequency order.
            order.resize(static_cast<size_t>(found));
            // Sorts indexes instead of peaks, so the original order can be restored. With levels
            // -30, -20, -10, -40 and a count of 2, the indexes sort to 2, 1, 0, 3, are cut to 2, 1
            // and then sorted back to 1, 2.
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
                return allPeaks[static_cast<size_t>(a)].level > allPeaks[static_cast<size_t>(b)].level;
            });
            order.resize(static_cast<size_t>(count));
            std::sort(order.begin(), order.end());
            shownPeaks.clear();
            for (int32_t index : order) shownPeaks.push_back(allPeaks[static_cast<size_t>(index)]);
            shown = &shownPeaks;
        }
        // For an empty list max_element returns the end, which is no valid index; loudest stays -1
        // instead.
        if (!shown->empty())
            loudest = static_cast<int32_t>(std::max_element(shown->begin(), shown->end(), louder) - shown->begin());
    }
    // Kept for sliderFrequencies, which has to read the same list after this method has returned.
    shownAll = shown == &allPeaks;

    // Shifts the levels so that the loudest peak shows 0.0: -12 and -30 become 0 and -18. The
    // threshold was applied before this, to the levels as measured.
    if (owner.getNormalizeSpectrum() && loudest >= 0) {
        // Copied before the loop, which changes this very entry.
        const double top = (*shown)[static_cast<size_t>(loudest)].level;
        for (SpectralPeak& peak : *shown) peak.level -= top;
    }

    const int32_t size = static_cast<int32_t>(shown->size());
    shownRows = std::min(count, size);
    for (int32_t row = 0; row < shownRows; ++row) {
        // Walks the list from its end: with 5 peaks by level and 3 rows it takes 4, 3, 2, the
        // loudest first. In frequency order the highest frequency comes first.
        const int32_t index = size - 1 - row;
        report.addRow(row, (*shown)[static_cast<size_t>(index)], index == loudest);
    }

    html = report.finish();
    extra.clear();
    return true;
}

// Uses the list and order stored by the last analysis, not the current flags, so the sliders match
// the table on display even if the settings have changed since.
std::vector<double> SpectralPeaks::sliderFrequencies() const
{
    const std::vector<SpectralPeak>& shown = shownAll ? allPeaks : shownPeaks;
    const int32_t size = static_cast<int32_t>(shown.size());
    const int32_t n = std::min(maxSliders, shownRows);
    // The peaks of the table's rows: ordered by level those are the last
    // entries (the loudest), otherwise the shown array is the rows.
    const int32_t first = byLevel ? size - n : 0;
    std::vector<double> frequencies;
    for (int32_t i = first; i < first + n; ++i) frequencies.push_back(shown[static_cast<size_t>(i)].frequency);
    return frequencies;
}

// Without an active session or without peaks nothing happens, so the existing sliders are not
// replaced by an empty list.
void SpectralPeaks::createSlidersFromPeaks()
{
    AnalysisSession* session = owner.getActiveAnalysisSession();
    if (!session) return;
    const std::vector<double> frequencies = sliderFrequencies();
    if (frequencies.empty()) return;
    session->applySliderList(frequencies);
}

// Gives null for a type other than SpectralPeaksType, so the caller has to check the result.
std::unique_ptr<AnalysisType> createAnalysis(int32_t type, AnalysisOwner& owner, AnalysisViewData& data)
{
    if (type == AnalysisViewData::SpectralPeaksType) return std::make_unique<SpectralPeaks>(owner, data);
    return nullptr;
}

} // namespace AnalysisTypes

// ---------------------------------------------------------------- AnalysisViewAdapter

AnalysisViewAdapter::AnalysisViewAdapter(AnalysisOwner& owner, AnalysisSession& session, AnalysisViewBase* view)
    : owner(owner), session(session), view(view)
{
    timer.setClient(this);
    session.addFreqViewRangeListener(this);
}

AnalysisViewAdapter::~AnalysisViewAdapter()
{
    // Leaves the listener list first, then stops the timer and detaches from it, so neither can
    // call an adapter that is gone. The session must therefore outlive the adapter.
    session.removeFreqViewRangeListener(this);
    timer.stop();
    timer.setClient(nullptr);
}

bool AnalysisViewAdapter::viewVisible() const
{
    return view && view->isVisible();
}

void AnalysisViewAdapter::restartDelay()
{
    // Starts nothing while inactive or hidden. A timer that is already running is left alone,
    // which is why tick tests the same condition again.
    if (!active || !viewVisible()) return;
    // The report follows 25 ms after the last of a burst of changes.
    timer.stop();
    // Changes at 0, 10 and 20 ms thus give a single report, at about 45 ms.
    timer.start(delayMs);
}

void AnalysisViewAdapter::onRangeShown(const FrameRange&, const TimeRange&)
{
    restartDelay();
}

void AnalysisViewAdapter::onRangeChanged()
{
    // Activation has to come first, since restartDelay does nothing while inactive. This is also
    // what ends the hold of a marker report; shown ranges and cursor moves do not.
    setActive(true);
    restartDelay();
}

void AnalysisViewAdapter::onCursorMoved(int32_t, int32_t)
{
    restartDelay();
}

void AnalysisViewAdapter::setActive(bool on)
{
    // A request made while the view is hidden is dropped, not remembered: showing the view later
    // does not activate the adapter.
    active = on && viewVisible();
}

bool AnalysisViewAdapter::tick()
{
    if (!active || !viewVisible()) return false;
    const WaveViewModelInput& wave = session.getWaveViewModelInput();
    int32_t cursor = session.getFreqViewModelInput().cursorFrame;
    // A negative cursor in the frequency view means none is set there, so the wave view's cursor
    // is used.
    if (cursor < 0) cursor = wave.getCursorFrame();
    range = FrameRange(cursor, cursor);
    const FrameRange& selection = wave.getSelection();
    // A selection that is not empty wins over the cursor. With the cursor at 4000 and a selection
    // from 1000 to 5000 the report covers the selection; with start equal to end it is for frame
    // 4000.
    if (selection.start < selection.end) {
        range = selection;
        mode = SelectionMode;
    } else {
        mode = CursorMode;
    }
    runReport();
    return false;
}

void AnalysisViewAdapter::showMarkerAnalysis(const FileMarker& marker)
{
    mode = MarkerMode;
    // Keeps a pending tick or a cursor move from replacing the marker's report. The id, range and
    // heading are stored, so a later rerun does not need the marker object.
    active = false;
    markerId = marker.markerId;
    range = marker.range;
    // The name comes from the sound file: it must not become markup.
    const QString name = marker.title.isEmpty() ? marker.description : marker.title;
    const QString times = session.formatMarkerTimeRange(marker);
    if (name.isEmpty())
        markerHeading = QStringLiteral("(") + times + QStringLiteral("):");
    else
        markerHeading = QLatin1Char('"') + name.toHtmlEscaped() + QStringLiteral("\" (") + times + QStringLiteral("):");
    runReport();
}

void AnalysisViewAdapter::rerun()
{
    // Leaves out the cursor report, which is made from the live spectrum; rerunAll repeats that
    // one too.
    if (mode == SelectionMode || mode == MarkerMode) runReport();
}

void AnalysisViewAdapter::rerunAll()
{
    runReport();
}

void AnalysisViewAdapter::runReport()
{
    // Stays false when no spectrum is available or no mode has been chosen; the view then keeps
    // its last report.
    bool found = false;
    switch (mode) {
    case CursorMode:
        reportHeading = reportText(TimePositionText) + QLatin1Char(' ') + session.formatFrameRange(range) +
                        QLatin1Char(':');
        found = session.getLiveSpectrum(spectrum);
        break;
    case SelectionMode:
        reportHeading = reportText(SelectionText) + session.formatFrameRange(range) + QStringLiteral("):");
        // File id and 0 ask for the selection's average spectrum; the marker case passes the
        // marker's id in the same place.
        found = owner.getLtasSpectrum(session.getDatabaseFileId(), 0, spectrum);
        break;
    case MarkerMode:
        reportHeading = reportText(MarkerText) + markerHeading;
        found = owner.getLtasSpectrum(session.getDatabaseFileId(), markerId, spectrum);
        break;
    default:
        break;
    }
    if (found) report(spectrum);
}

void AnalysisViewAdapter::report(const std::vector<float>& values)
{
    // Asked for on each report, so a change of analysis takes effect with the next one. The
    // analysis runs even without a view, which keeps the stored peaks current for the sliders.
    AnalysisTypes::AnalysisType* analysis = owner.getCurrentAnalysis();
    if (!analysis) return;
    analysis->analyze(values, session, reportHeading, reportOutput, reportExtra);
    if (view) view->showReport(reportOutput, reportExtra);
}
