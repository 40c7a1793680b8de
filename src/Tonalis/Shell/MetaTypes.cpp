#include "Shell/MetaTypes.h"
#include "Analysis/ViewListeners.h"
#include "Markers/FileMarker.h"
#include "Tones/ToneDispatcher.h"
#include "Util/FrameRange.h"
#include <QMetaType>

void registerMetaTypes()
{
    // TonePlayer::ToneGroup is an int alias: the name becomes another name of int.
    qRegisterMetaType<TonePlayer::ToneGroup>("TonePlayer::ToneGroup");
    qRegisterMetaType<ToneSelectionOwner>("ToneSelectionOwner");
    qRegisterMetaType<ToneSelectionOwner*>("ToneSelectionOwner*");
    registerFrameRangeMetaTypes();
    registerFileMarkerMetaType();
    qRegisterMetaType<TimeRange>("TimeRange");
    qRegisterMetaType<qlonglong>("int64");
}
