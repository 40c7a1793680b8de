#pragma once
#include <QColor>
#include <QWidget>

// The small colour disc that shows the colour of the selected path node.
// Its size is fixed at 16 pixels at 96 dpi, scaled to the screen. Nothing
// is drawn until a colour is set. GUI thread only.
class SelectedPathNodeImage : public QWidget
{
    Q_OBJECT
public:
    explicit SelectedPathNodeImage(QWidget* parent = nullptr);

    // Repaints with the new colour.
    void setColor(const QColor& c);
    const QColor& getColor() const { return color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color;
};
