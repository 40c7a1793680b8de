#pragma once
#include <QLabel>
#include <QPixmap>

class QMenu;

// A colour swatch that shows a marker's colour and kind. A click opens a
// menu: "Custom Color" (a colour dialog; kind 0), "Thumb Up" (colour -3,
// kind 3) and "Thumb Down" (colour -4, kind 4); a choice is shown and then
// reported to the client. Colours are packed RGB with red in the low byte,
// as in the colour table, or a negative special code. GUI thread only.
class ColorPanelButton : public QLabel
{
    Q_OBJECT
public:
    class Client
    {
    public:
        // The user chose a colour; read it with getColor and getKind.
        virtual void onColorChanged() = 0;

    protected:
        ~Client() = default;
    };

    static constexpr int thumbUpColor = -3;
    static constexpr int thumbDownColor = -4;

    // client may be null.
    ColorPanelButton(Client* client, QWidget* parent);

    // Shows the colour and kind and repaints; the client is not told.
    void setColor(int rgb, int kind);
    int getColor() const { return color; }
    int getKind() const { return kind; }
    void setClient(Client* newClient) { client = newClient; }

    // Set by the owner: the fill around the sign, and the marker tile strip
    // whose tiles 1 and 2 are the thumb signs.
    void setBackgroundColor(int rgb);
    int getBackgroundColor() const { return backgroundColor; }
    void setTileStrip(const QPixmap& strip);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The colour dialog, started at the shown colour; false when cancelled.
    bool chooseCustomColor(int& rgb);
    void paintSign(QPainter& painter, const QRect& area) const;

    Client* client;
    int color = 0;
    int kind = 0;
    int backgroundColor = 0xFFFFFF;
    QPixmap tileStrip;
};
