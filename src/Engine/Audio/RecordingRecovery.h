#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// Takes that a crashed instance left in the recording temporary folder. The
// next start clears the stores' folders there; before it does, every take
// holding at least one frame moves to a folder the user keeps (under a name
// of its own) with its header mended, so that nothing recorded is lost.
//
// The recording temporary folder is one the user may name (and fill with
// files of their own): only the stores' private folders directly inside it
// are the program's, and each store marks its folder with a file of this
// name when it makes it. Recovery and clean-up touch nothing else there.
extern const char* const recordingStoreMarkerName;

// What else a store keeps in its folder (the audio an edit took out, for
// its undo; pasted audio; the parts of a save) lies under names that begin
// with this: no take, and never recovered. Takes keep the names they have
// always had, so that a take of an older version is still found.
extern const char* const storeSourceFilePrefix;

// Puts the marker into a folder the store has just made (created
// exclusively, mode 0600, empty, so that it needs no room on the disk);
// false when it cannot be made.
bool markRecordingStoreFolder(const QString& folder);

// Whether path is a real folder (not a link) of this user that holds the
// marker as a regular file of this user (not a link).
bool isRecordingStoreFolder(const QString& path);

// The marked store folders directly inside tempFolder, with a trailing "/";
// none when tempFolder is no real folder of this user.
QStringList findRecordingStoreFolders(const QString& tempFolder);

// A take that could not be kept: where it still is and why it stayed.
struct UnrecoveredRecording
{
    QString path;
    QString reason;
};

// One take that was kept: where it is now and how many frames it opens with.
struct RecoveredRecording
{
    QString path;
    int64_t frames = 0;
};

// Moves every take in the marked store folders of tempFolder (regular files
// of this user directly inside them, not named with storeSourceFilePrefix;
// links are not followed) that opens with
// at least one frame after its header is mended into targetFolder, which is
// made private when missing. Logs each take it keeps. Returns them in the
// order found. A take that cannot be moved (targetFolder cannot be made, its
// disk is full, ...) stays where it is and goes into unrecovered with the
// system's reason. Nothing is moved when tempFolder does not exist.
std::vector<RecoveredRecording> recoverRecordings(const QString& tempFolder, const QString& targetFolder,
                                                  std::vector<UnrecoveredRecording>* unrecovered = nullptr);

// A WAV file whose data chunk is its last chunk gets the sizes of what it
// holds: the data chunk's size becomes the whole frames present after it,
// and the RIFF size follows. A recorder that died between writing samples
// and updating the header leaves too small a size, or 0. Returns false when
// the file is no RIFF/WAVE file, the data chunk is not last, or it cannot be
// written; true when the header is right (mended or not).
bool mendWaveHeaderSizes(const QString& path);
