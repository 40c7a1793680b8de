#pragma once

// Registers, under the names queued signal connections and QVariant look
// them up by, the value types that travel between threads: "TonePlayer::
// ToneGroup", "ToneSelectionOwner", "ToneSelectionOwner*", "FrameRange",
// "FileMarker", "TimeRange" and "int64" (another name of qlonglong).
// Registering again does no harm.
void registerMetaTypes();
