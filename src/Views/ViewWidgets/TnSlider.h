#pragma once
#include "ViewWidgets/ToolTipLabel.h"
#include <QSlider>

// A slider that shows a tip above its handle while it is dragged. The text
// is the owner's: the slider emits updateLabel whenever it may have changed
// and the owner answers with setTipText. GUI thread only.
class TnSlider : public QSlider
{
    Q_OBJECT
public:
    explicit TnSlider(QWidget* parent = nullptr);

    // The value as a fraction of the range, 0 at the minimum, 1 at the
    // maximum (NaN on an empty range).
    float getValueFraction() const;
    // Sets the value nearest to that fraction of the range; halves go up.
    void setValueFraction(float f);
    // Passes the text on to the tip; nothing while showTip is off.
    void setTipText(const QString& text);

    // On at construction. Changing it during a drag takes effect at the
    // next press; the release always closes the tip.
    void setShowTip(bool on) { showTip = on; }
    bool getShowTip() const { return showTip; }
    const ToolTipLabel& tipLabel() const { return label; }

signals:
    void updateLabel();

public slots:
    void slotSliderPressed();
    void slotSliderMoved(int position);
    void slotSliderReleased();
    void slotUpdatePosition();
    void slotValueChanged(int value);

private:
    bool showTip = true;
    // A window of its own (no parent), so it is a member rather than a
    // child widget.
    ToolTipLabel label;
};
