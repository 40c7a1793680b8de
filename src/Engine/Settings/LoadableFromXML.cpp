#include "Settings/LoadableFromXML.h"

int LoadableFromXML::currentReleaseVersion = 2;
bool LoadableFromXML::overlayMode = false;

bool LoadableFromXML::isOverlayMode()
{
    return overlayMode;
}

LoadableFromXML::OverlayScope::OverlayScope()
{
    overlayMode = true;
}

LoadableFromXML::OverlayScope::~OverlayScope()
{
    overlayMode = false;
}
