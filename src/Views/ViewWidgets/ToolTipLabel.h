#pragma once
#include <QLabel>

// A label that looks like the style's tool tip (palette, frame, margin,
// opacity and mask) but stays open until its owner closes it and can be
// placed anywhere. A window of its own: made without a parent it is a top
// level tool-tip window. GUI thread only.
class ToolTipLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ToolTipLabel(QWidget* parent = nullptr);

    // Sets the text (word wrap exactly for rich text) and resizes the label
    // to fit it.
    void setTipText(const QString& text);
    // Moves the label's top-left corner to globalPos, pulled back into the
    // screen that holds the point: left of it when it would leave on the
    // right, above it when it would leave at the bottom, then clamped.
    void placeAt(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
