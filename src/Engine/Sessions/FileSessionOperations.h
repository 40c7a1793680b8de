#pragma once
#include "Sessions/FileSessionOperation.h"
#include <QString>
#include <cstdint>

class FileMarkerData;
class LinLogConverter;
class SliderData;

// The changes and questions the engine posts to every open file session.
// Each is built on the stack with its parameters, handed to
// AppEngine::applyToFileSessions / queryFileSessions and read afterwards.
// None owns what it points to. GUI thread only.
namespace FileSessionOperations {

// Each marker's visibility from the marker-kind filter.
class ApplyMarkerVisibility : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

// Closes the store's files. The closing flag goes up first so that playback
// and analysis threads still reading the store stop early; the close itself
// holds the store's mutex.
class CloseAllFiles : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

// Commits the window's pending view changes (update level 0).
class CommitChangesAndUpdateViews : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

// The window's frequency axes take the converter's scale (each keeping its
// own pixels) and the document view is told. A null converter changes
// nothing.
class CommitFrequencyRangeChange : public FileSessionOperation
{
public:
    explicit CommitFrequencyRangeChange(const LinLogConverter* converter) : converter(converter) {}
    void apply(FileSession& session) override;

    const LinLogConverter* converter;
};

// The same as CommitFrequencyRangeChange, posted after a change of the
// scale type.
class CommitScaleChange : public FileSessionOperation
{
public:
    explicit CommitScaleChange(const LinLogConverter* converter) : converter(converter) {}
    void apply(FileSession& session) override;

    const LinLogConverter* converter;
};

// The slider label switches "showFrequency" and "showNoteName" of the edited
// settings go into the session's slider set, which then redraws with both
// frequency axes; the document view is refreshed. A null settings record
// only redraws.
class CommitSliderChange : public FileSessionOperation
{
public:
    explicit CommitSliderChange(const SliderData* sliders) : sliders(sliders) {}
    void apply(FileSession& session) override;

    const SliderData* sliders;
};

// Tells the document view that the transparency option changed.
class CommitTransparencyChange : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

// Every slider of the session's set drops its selected tones.
class DeselectAllTones : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

// Gathers the markers of every open file into target, the first visited
// file's first. The constructor clears target. A session whose store is
// closing adds nothing; otherwise its whole-file marker follows the file
// length, target gets a record of the file (once per database file id) and
// copies of its markers.
class GetFileMarkers : public FileSessionOperation
{
public:
    explicit GetFileMarkers(FileMarkerData& target);
    void apply(FileSession& session) override;

    FileMarkerData& target;
};

// Sets the window's analysis up again for the current options.
class InitializeAnalyzer : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

// Forgets the window's stored geometry and lets the document view lay
// itself out again.
class InvalidateViewLayout : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

// An average spectrum is ready: the next view update redraws it (update
// level 6 at most).
class LTASReadyCommand : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

// Drops the session's copy buffer.
class ResetCopyCommand : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

// The frequency views stop / start following the hover position.
class ResetUseHoverCursor : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

class SetUseHoverCursor : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

// Keeps the markers of a file that has only a temporary id in the database.
// Nothing without a database.
class SaveTempMarkers : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

// The session's switch for playing the selected frequencies, and the
// process-wide copy of it (isPlayingSelectedFrequencies).
class SetPlaySelectedFrequencies : public FileSessionOperation
{
public:
    explicit SetPlaySelectedFrequencies(bool on) : on(on) {}
    void apply(FileSession& session) override;

    bool on;
};
// The value the last SetPlaySelectedFrequencies was applied with; false
// until one was. Readable from any thread.
bool isPlayingSelectedFrequencies();

// Stops the window's update threads.
class StopAllThreads : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
};

// The document view's title: the window title when the file has a path,
// else the session's display name, followed by " * " (translated) while the
// file has unsaved changes. The view takes it as its "windowTitle" property
// (a widget shows it in its title bar).
class UpdateWindowTitle : public FileSessionOperation
{
public:
    void apply(FileSession& session) override;
    // The title the document view of the session is given.
    static QString titleFor(const FileSession& session);
};

// ---------------------------------------------------------------- queries

// True for the window whose file is stored at path; sessionId is then that
// window's id (0 until a match). An empty path, and a file that has no
// path yet, match nothing.
class MatchesFileName : public FileSessionQueryOperation
{
public:
    explicit MatchesFileName(const QString& path) : path(path) {}
    bool apply(FileSession& session) override;

    QString path;
    int32_t sessionId = 0;
};

// Asks the document view to save or discard a modified file; true when the
// user aborts the close. A window without a document view answers false.
class SaveModifiedOrAbortClosing : public FileSessionQueryOperation
{
public:
    bool apply(FileSession& session) override;
};

// True when the file has unsaved changes (FileSession::isUnchanged false).
class IsModified : public FileSessionQueryOperation
{
public:
    bool apply(FileSession& session) override;
};

}  // namespace FileSessionOperations
