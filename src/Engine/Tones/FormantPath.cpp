/*
 * Turns timed nodes into one row of segments per resonance and evaluates those rows at a progress
 * of the sound. build works out times, frequencies and curves in advance; nodeAt picks the segment
 * and interpolates in it. Rows keep the index of the default node's resonances, so both address
 * them by position. nodeAt overwrites one shared result node, so a caller that needs two results
 * must copy the first.
 */
#include "Tones/FormantPath.h"
#include "Tones/ToneGeneratorOptions.h"
#include <QPointF>
#include <algorithm>
#include <cmath>

namespace {

// Geometric interpolation needs positive frequencies: below 1 Hz (or not a
// number) counts as 1 Hz.
double atLeastOneHertz(double hz)
{
    return std::isfinite(hz) && hz >= 1.0 ? hz : 1.0;
}

double resonanceFrequency(const FormantPathNode& node, const FormantPathNode& defaultNode, size_t index)
{
    return index < node.filters.size() ? node.filters[index].frequency : defaultNode.filters[index].frequency;
}

}  // namespace

// With low 0.2 and high 1.0, smoothness 80 gives e = 1.2, x = 0.2 and control 0.52, and 100 gives
// control 1, a straight line. At e = 1 both branches meet at control low.
TransitionShape transitionShape(double smoothness, double low, double high)
{
    const double e = (smoothness - 50.0) * 0.015 + 0.75;
    if (!(e > 1.0))
        return {e, low};
    const double x = std::clamp(e - 1.0, 0.0, 1.0);
    return {1.0, (x - 0.25) * 2.0 * (high - low) + (low + high) / 2.0};
}

QEasingCurve transitionCurve(double control)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(1.0 - control, 0.0), QPointF(control, 1.0), QPointF(1.0, 1.0));
    return curve;
}

FormantPath::FormantPath()
{
    evaluated.reset();
}

void FormantPath::build(const Options::ToneGeneratorOptions& parameters)
{
    build(parameters.defaultNode, parameters.nodes);
}

void FormantPath::build(const FormantPathNode& defaultNode, const std::vector<FormantPathNode>& nodes)
{
    // Emptied first: a resize alone would keep old segments in rows whose resonance is now
    // disabled.
    rows.clear();
    rows.resize(defaultNode.filters.size());
    evaluated.reset();
    if (nodes.empty())
        return;

    // The path is squeezed into the first 1 / a of the sound so that the
    // last node is heard for a while; two nodes joined by the smoothest
    // change keep only a short hold at the end.
    const size_t m = nodes.size();
    // Three nodes give a = 1.4, so a last node at time 1 is reached at about 0.714. The max avoids
    // dividing by zero for a single node.
    double a = 1.0 + 0.8 / static_cast<double>(std::max<size_t>(m - 1, 1));
    if (m == 2 && nodes[0].smoothness >= 100.0)
        a = 1.1;
    std::vector<double> mapped(m);
    for (size_t j = 0; j < m; ++j)
        mapped[j] = nodes[j].timeFraction / a;

    for (size_t i = 0; i < rows.size(); ++i) {
        if (!defaultNode.filters[i].enabled)
            continue;
        std::vector<FormantPathSegment>& row = rows[i];
        row.resize(m);
        for (size_t j = 0; j + 1 < m; ++j) {
            FormantPathSegment& segment = row[j];
            const TransitionShape shape = transitionShape(nodes[j].smoothness, 0.2, 1.0);
            segment.constant = false;
            segment.start = mapped[j];
            segment.value = resonanceFrequency(nodes[j], defaultNode, i);
            segment.nextValue = resonanceFrequency(nodes[j + 1], defaultNode, i);
            segment.transitionStart = mapped[j] + (1.0 - shape.fraction) * (mapped[j + 1] - mapped[j]);
            segment.duration = mapped[j + 1] - segment.transitionStart;
            segment.curve = transitionCurve(shape.control);
        }
        FormantPathSegment& last = row[m - 1];
        // A last node placed before time 1 is reached earlier than this start; until then nodeAt
        // clamps the previous change to its end, so the last frequency already holds.
        last.constant = true;
        last.start = 1.0 / a;
        last.value = resonanceFrequency(nodes[m - 1], defaultNode, i);
        last.nextValue = last.value;
        last.transitionStart = last.start;
    }
}

const FormantPathNode& FormantPath::nodeAt(double x)
{
    evaluated.filters.resize(rows.size());
    const auto firstRow = std::find_if(rows.begin(), rows.end(),
                                       [](const std::vector<FormantPathSegment>& row) { return !row.empty(); });
    if (firstRow == rows.end())
        return evaluated;

    // Every non-empty row has the same segment times.
    size_t j = 0;
    // The scan relies on node times in ascending order.
    while (j + 1 < firstRow->size() && x > (*firstRow)[j + 1].start)
        ++j;

    for (size_t k = 0; k < rows.size(); ++k) {
        if (rows[k].empty())
            continue;
        const FormantPathSegment& segment = rows[k][j];
        double v = segment.value;
        if (!segment.constant && !(x < segment.transitionStart)) {
            // A change of no length is complete at once.
            double progress = 1.0;
            if (segment.duration != 0.0) {
                progress = (x - segment.transitionStart) / segment.duration;
                // A smoothness or progress that is not a number ends up here and counts as a
                // change not yet begun.
                progress = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
            }
            const double y = segment.curve.valueForProgress(progress);
            const double from = atLeastOneHertz(segment.value);
            // Equal steps of y are equal frequency ratios: from 500 to 2000 Hz, y = 0.5 gives
            // 1000, not 1250.
            v = from * std::pow(atLeastOneHertz(segment.nextValue) / from, y);
        }
        evaluated.filters[k].enabled = true;
        evaluated.filters[k].frequency = v;
    }
    return evaluated;
}
