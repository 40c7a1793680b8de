#pragma once
#include <QString>

// Base of every persistent settings record.
class LoadableFromXML
{
public:
    virtual ~LoadableFromXML() = default;

    // Release version of the settings text being read; 2 until a text is read.
    static int currentReleaseVersion;

    // True while the user settings are read over the defaults: readers then
    // leave absent values alone instead of resetting them.
    static bool isOverlayMode();

    // Sets the overlay flag for its lifetime; cleared on every way out.
    class OverlayScope
    {
    public:
        OverlayScope();
        ~OverlayScope();
        OverlayScope(const OverlayScope&) = delete;
        OverlayScope& operator=(const OverlayScope&) = delete;
    };

private:
    static bool overlayMode;
};
