/*
 * Registers the icon bundle through a static initialised on the first call.
 */
#include "OptionPages/OptionIcons.h"
#include <QtGlobal>

void registerOptionIcons()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(OptionIcons);
        return true;
    }();
    (void)registered;
}
