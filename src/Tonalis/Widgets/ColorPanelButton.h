#pragma once
#include <QImage>
#include <QLabel>
#include <QPixmap>

class QPainter;

// A colour swatch that shows a marker's colour drawn the way the marker is
// drawn. A button released over it opens a menu: "Custom Color" (the
// colour dialog; kind 0), "Thumb Up" (colour -3, kind 3) and "Thumb Down"
// (colour -4, kind 4); after any entry, a cancelled colour dialog
// included, the client is told and reads the colour and kind itself. A
// swatch of kind 2 (the whole-file marker) or colour -2 opens no menu.
//
// Kinds 0, 1 and 5 are drawn as the marker's colour sign; kinds 2, 3 and
// 4 as tiles 0, 1 and 2 of the icon strip (nothing over the background
// when the strip has no such tile). Colours are packed RGB with red in the
// low byte, as in the colour table, or a negative special code.
// GUI thread only.
class ColorPanelButton : public QLabel
{
    Q_OBJECT
public:
    class Client
    {
    public:
        // A menu entry was chosen (the colour may be unchanged); read it
        // with getColor and getKind.
        virtual void onColorChosen() = 0;

    protected:
        ~Client() = default;
    };

    static constexpr int thumbUpColor = -3;
    static constexpr int thumbDownColor = -4;
    // A colour code that cannot be chosen.
    static constexpr int fixedColor = -2;

    // client may be null.
    ColorPanelButton(Client* client, QWidget* parent);

    // Shows the colour and kind and repaints; the client is not told.
    void setColor(int rgb, int kind);
    int getColor() const { return color; }
    int getKind() const { return kind; }
    void setClient(Client* newClient) { client = newClient; }

    // Set by the owner: the fill behind the sign, and the icon strip whose
    // tiles 0-2 show kinds 2-4 (the marker panel leaves it empty).
    void setBackgroundColor(int rgb);
    int getBackgroundColor() const { return backgroundColor; }
    void setTileStrip(const QPixmap& strip);

    QSize sizeHint() const override;

    // Draws the swatch of the colour and kind over the rectangle: the
    // background, then the sign.
    static void paintSwatch(int color, int kind, int background, QPainter& painter, const QRect& area,
                            const QPixmap& strip);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void showColorMenu(const QPoint& globalPosition);

    int color = 0;
    int backgroundColor = 0;
    int kind = 0;
    Client* client;
    QImage backBuffer;
    QPixmap tileStrip;
};
