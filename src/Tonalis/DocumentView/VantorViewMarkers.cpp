// The document view's marker, filter and ruler commands: each is a call or
// two into the session or the engine, and the update operations read the
// session's marker list and slider set.
#include "Axes/AmplitudeScale.h"
#include "DocumentView/VantorView.h"
#include "Engine/AppEngine.h"
#include "FrequencyView/FrequencyView.h"
#include "Markers/FileMarker.h"
#include "Options/WindowLayout.h"
#include "Sessions/FileSession.h"
#include "Tones/SliderData.h"
#include <QAction>
#include <QMessageBox>

namespace
{
// The kinds of marker the commands ask for.
constexpr int32_t ordinaryMarker = -1;
constexpr int32_t thumbUpMarker = -3;
constexpr int32_t thumbDownMarker = -4;
constexpr int32_t tenSecondsAroundCursor = -6;
}  // namespace

// ---------------------------------------------------------------- markers

void VantorView::OnMarkerAdd() { session->addMarker(false, ordinaryMarker, QString()); }
// Differs from OnMarkerAdd in the first argument alone; the kind is the same.
void VantorView::OnMarkerAddandedit() { session->addMarker(true, ordinaryMarker, QString()); }
void VantorView::OnMarkerThumbUp() { session->addMarker(false, thumbUpMarker, QString()); }
void VantorView::OnMarkerThumbDown() { session->addMarker(false, thumbDownMarker, QString()); }
// Only the kind asks for a range. No time is passed from here, so finding the place is left to the
// session.
void VantorView::OnMarkerInsertrangemarker() { session->addMarker(false, tenSecondsAroundCursor, QString()); }

void VantorView::OnMarkersMerge() { session->mergeSelectedMarkers(); }

void VantorView::OnUpdateMarkersMerge(QAction& action)
{
    // Asks with true where the delete command's test asks with false. That flag is the only
    // difference between the two tests, so keep them apart when changing either.
    action.setEnabled(session->getFileMarkerData().hasSelection(true));
}

void VantorView::OnMarkerDelete() { session->deleteSelectedMarkers(); }

void VantorView::OnUpdateMarkerDelete(QAction& action)
{
    action.setEnabled(session->getFileMarkerData().hasSelection(false));
}

void VantorView::OnMarkerEditfiledescription()
{
    // The first marker of a session is its whole-file marker, which carries
    // the file's description.
    const FileMarkerData& markers = session->getFileMarkerData();
    // Calling front() on an empty list is undefined behaviour, so a session with no markers has to
    // leave here.
    if (markers.empty())
        return;
    engine().setCurrentMarker(markers.markers.front().markerId, nullptr, true, true);
}

// ---------------------------------------------------------------- filter

void VantorView::onFilterBandsChanged(bool repaint)
{
    // Shared last step of the filter commands. It receives no filter data, so callers must change
    // the session's filter first. They pass true when bands were added or cleared, and false when
    // only the active or inclusive flag changed.
    if (repaint && mainAnalyzerView)
        mainAnalyzerView->requestRepaint();
    // Stands outside the test above, so playback is updated even without a repaint or a main
    // analyzer view.
    session->updatePlaybackFilter();
}

void VantorView::OnFilterAddFilter()
{
    session->addFilterBand(0.0);
    onFilterBandsChanged(true);
}

void VantorView::OnFilterDeleteAll()
{
    // The active and inclusive flags are not set here. With no bands left, the update operations
    // disable the filter actions but still take their check marks from those flags.
    session->getSliderData().frequencyFilter.clearBands();
    onFilterBandsChanged(true);
}

void VantorView::OnFilterFilterplayback()
{
    FrequencyFilterData& filter = session->getSliderData().frequencyFilter;
    // The reference reaches into the session's own slider data, so the flip is what the update
    // operation below reads next.
    filter.active = !filter.active;
    onFilterBandsChanged(false);
}

void VantorView::OnUpdateFilterFilterplayback(QAction& action)
{
    const FrequencyFilterData& filter = session->getSliderData().frequencyFilter;
    action.setEnabled(!filter.bands.empty());
    // A QAction shows a check mark only while it is checkable, so that property is set first. The
    // mark follows the active flag even when the action is disabled for want of bands.
    action.setCheckable(true);
    action.setChecked(filter.active);
}

void VantorView::OnFilterApplyfilters() { session->applyFrequencyFilter(); }

void VantorView::OnUpdateFilterApplyfilters(QAction& action)
{
    action.setEnabled(!session->getSliderData().frequencyFilter.bands.empty());
}

void VantorView::OnFilterIsinclusive()
{
    // Inclusive and exclusive are the two values of one flag, so choosing either command cancels
    // the other.
    session->getSliderData().frequencyFilter.setInclusive(true);
    onFilterBandsChanged(false);
}

void VantorView::OnUpdateFilterIsinclusive(QAction& action)
{
    const FrequencyFilterData& filter = session->getSliderData().frequencyFilter;
    action.setEnabled(!filter.bands.empty());
    action.setCheckable(true);
    action.setChecked(filter.inclusive);
}

void VantorView::OnFilterIsexclusive()
{
    session->getSliderData().frequencyFilter.setInclusive(false);
    onFilterBandsChanged(false);
}

void VantorView::OnUpdateFilterIsexclusive(QAction& action)
{
    const FrequencyFilterData& filter = session->getSliderData().frequencyFilter;
    action.setEnabled(!filter.bands.empty());
    action.setCheckable(true);
    // Negates the flag that the inclusive action shows, so exactly one of the pair is ticked:
    // inclusive true ticks that action and clears this one.
    action.setChecked(!filter.inclusive);
}

// ---------------------------------------------------------------- rulers

void VantorView::commitRulerChange()
{
    // Shared last step of the ruler commands, to be called once the ruler data has changed.
    // Commands that find nothing to do return before reaching it.
    engine().commitFormantNodeChange(nullptr, true, false, true);
}

AmplitudeScale* VantorView::getAmplitudeScale() const
{
    // The waveform records the amplitude under its scale's context menu; a
    // scale without its waveform has nothing to offer.
    if (!children[PaneLayout::PaneWaveView].view)
        return nullptr;
    // The pane may be empty or hold another kind of view. The cast gives null in both cases, so
    // callers need a single test.
    return dynamic_cast<AmplitudeScale*>(children[PaneLayout::PaneAmplitudeScale].view.data());
}

void VantorView::OnFreqscaleAddRulerThroughMenu()
{
    QMessageBox::information(parentWidget, QStringLiteral("Larkspire Video Pro"),
                             tr("This feature is not yet implemented."), QMessageBox::Ok);
}

void VantorView::OnFreqscaleDeleteAllRulers()
{
    session->getSliderData().frequencyRulers.clearLines();
    commitRulerChange();
}

void VantorView::OnFreqscaleNewruler()
{
    const float hz = engine().getContextMenuFrequency();
    // Written as a negated comparison so that NaN is refused along with zero and negative values:
    // 440 goes on, while 0, -1 and NaN all return.
    if (!(hz > 0.0f))
        return;
    session->getSliderData().frequencyRulers.addRuler(hz);
    commitRulerChange();
}

void VantorView::OnFreqscaleDeleteRuler()
{
    RulerData& rulers = session->getSliderData().frequencyRulers;
    if (!rulers.selectedLine)
        return;
    rulers.removeLine(rulers.selectedLine);
    // Without this, a second delete command would pass the test above and hand on a line that has
    // already been removed.
    rulers.selectedLine = nullptr;
    commitRulerChange();
}

void VantorView::OnAmplitudescaleNewruler()
{
    AmplitudeScale* scale = getAmplitudeScale();
    // Leaves before the unit conversion, so without a scale the existing rulers keep their unit
    // and nothing is committed.
    if (!scale)
        return;
    RulerData& rulers = session->getSliderData().amplitudeRulers;
    // Lines kept in the other unit are converted before the new one joins.
    rulers.setDecibels(options().windowLayout.waveformUseDB);
    rulers.addRuler(scale->getContextAmplitude());
    commitRulerChange();
}

void VantorView::OnAmplitudescaleDeleteruler()
{
    // Works from the stored selection alone, so unlike adding a ruler it needs no amplitude scale.
    RulerData& rulers = session->getSliderData().amplitudeRulers;
    if (!rulers.selectedLine)
        return;
    rulers.removeLine(rulers.selectedLine);
    rulers.selectedLine = nullptr;
    commitRulerChange();
}
