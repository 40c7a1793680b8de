#pragma once
#include "Options/FormantPathNode.h"
#include <QEasingCurve>
#include <vector>

namespace Options {
struct ToneGeneratorOptions;
}

// How a change from one value to the next is shaped, from a smoothness in
// percent: the fraction of the span the change takes, and the control of
// its S curve (see transitionCurve). Smoothness 50 changes over 75 % of the
// span; above about 66.7 the change fills the span and the control runs
// from low + (high - low) / 4 ... up to high.
struct TransitionShape
{
    double fraction = 0.0;
    double control = 0.0;
};
TransitionShape transitionShape(double smoothness, double low, double high);

// The cubic Bezier from (0, 0) with control points (1 - control, 0) and
// (control, 1) to (1, 1): an S that is steepest in the middle for small
// controls and the straight line y = x for control 1.
QEasingCurve transitionCurve(double control);

// One piece of one resonance's row: the value it starts with and how it
// changes to the next node's value.
struct FormantPathSegment
{
    bool constant = false;        // holds its value (the last segment of a row)
    double start = 0.0;           // mapped time at which the segment begins
    double transitionStart = 0.0; // mapped time at which the change begins
    double value = 0.0;           // Hz at the start
    double nextValue = 0.0;       // Hz of the next node
    QEasingCurve curve;           // shape of the change
    double duration = 0.0;        // mapped time from transitionStart to the end
};

// The resonance path over a generated sound: one row of segments per
// resonance of the default node, answering which resonance frequencies hold
// at a progress 0..1 of the sound.
//
// Who calls what: the sound generator builds it once per sound and asks
// nodeAt for every 50 ms piece; the path timeline widget rebuilds it on
// every press and copies the resonances of nodeAt at the clicked progress.
//
// Invariants: a fresh path has no rows; build replaces every row; the node
// nodeAt returns belongs to the path and stays valid until the next nodeAt
// or build. Its resonance list has one entry per resonance of the default
// node; only resonances enabled in the default node are followed (set
// enabled, with the path's frequency), the others are left as they are.
// Nothing of the nodes' own bandwidths or enabled flags is read.
class FormantPath
{
public:
    FormantPath();

    void build(const Options::ToneGeneratorOptions& parameters);
    void build(const FormantPathNode& defaultNode, const std::vector<FormantPathNode>& nodes);

    // The resonances at progress x. A progress equal to a node's mapped time
    // still belongs to the change before it; beyond the path's end the last
    // node's frequencies hold.
    const FormantPathNode& nodeAt(double x);

    const std::vector<std::vector<FormantPathSegment>>& getRows() const { return rows; }

private:
    std::vector<std::vector<FormantPathSegment>> rows;
    FormantPathNode evaluated;
};
