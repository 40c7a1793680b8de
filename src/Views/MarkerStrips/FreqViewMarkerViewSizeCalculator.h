#pragma once
#include <QFont>

// A strip whose height is that of one line of its font, asked by the
// document view while it lays out its panes, before the strip exists.
class FontHeightWindowBase
{
public:
    virtual ~FontHeightWindowBase() = default;

    // The strip's height in logical pixels.
    virtual int getHeight() = 0;
    // The font the strip writes with.
    virtual QFont getFont() = 0;
};

// The size of the marker strips: the line height of the marker font (font
// slot 4 at scale 1), read from the font table at every call so that a new
// font scheme takes effect at the next layout.
class FreqViewMarkerViewSizeCalculator : public FontHeightWindowBase
{
public:
    int getHeight() override;
    QFont getFont() override;
};
