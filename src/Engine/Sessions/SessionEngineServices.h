#pragma once
#include "Ui/MainAppWindow.h"
#include "Markers/FileMarker.h"
#include "Util/FrameRange.h"
#include <QString>
#include <cstdint>

class AnalysisOwner;
class DeviceOptionsManager;
class FileSession;
class FileSessionImplementation;
class FileConverterCache;
class FileMarkerDBXMLContent;
class FileMarkerListener;
class LinLogConverter;
class LTASManager;
class MainApp;
class MarkerDatabase;
class PeakFileCache;
class SliderData;
class ToneDispatcher;
namespace Options {
class QuillonOptions;
struct ToneGeneratorOptions;
}

// A test hook: what the session registry runs before it adds or removes a
// session, in place of the engine's own stop sequence (everything stops, and
// the selected frequencies stop sounding). Only tests set one, to see when
// the registry stops the transport.
class SessionTransportControl
{
public:
    virtual ~SessionTransportControl() = default;
    virtual void stopPlaybackAndRecording() = 0;
    virtual void stopPlayingSelectedFrequencies() = 0;
};

// The session edits behind copy, cut and paste between sessions, and the
// system clipboard as they see it. The engine uses fileSessionClipboardEdits();
// tests may set a double in its place.
class SessionClipboardEdits
{
public:
    virtual ~SessionClipboardEdits() = default;
    // Whether the clipboard holds audio; its tag (0 when none) into tag.
    virtual bool hasClipboardAudio(uint64_t& tag) = 0;
    // Forgets the session's copy buffer.
    virtual void resetCopyBuffer(FileSession& session) = 0;
    // The session's copy buffer: its frame range and clipboard tag; false
    // when the session has none.
    virtual bool getCopyBuffer(FileSession& session, FrameRange& range, uint64_t& tag) = 0;
    // Makes the session's copy buffer from its selection and puts the audio
    // on the clipboard.
    virtual void copySelection(FileSession& session) = 0;
    virtual void cutSelection(FileSession& session) = 0;
    // Pastes the session's own copy buffer.
    virtual void paste(FileSession& session) = 0;
    // Decodes the clipboard's audio into the session; false when it failed.
    virtual bool pasteFromClipboard(FileSession& session) = 0;
    // Takes the source's copy buffer into the target; false when it failed.
    virtual bool importCopyBuffer(FileSession& target, FileSession& source) = 0;
    virtual void prepareForPlayback(FileSession& session) = 0;
};

// The question put to the user when the markers embedded in a sound file and
// the markers the database holds for it come from different saves. The two
// headers carry the save tags, times and marker counts of both copies.
struct MarkerConflictRequest
{
    QString path;
    const FileMarkerDBXMLContent* fileHeader = nullptr;
    const FileMarkerDBXMLContent* databaseHeader = nullptr;
    uint8_t choice = 0;   // set non-zero to keep the file's own markers
};

// What a file session needs of the engine it was made by. The engine
// implements it; tests give a recording double.
class SessionEngineServices
{
public:
    virtual Options::QuillonOptions& getOptions() = 0;
    virtual DeviceOptionsManager& getDeviceOptionsManager() = 0;
    // The engine's own slider set, the model of every new session's.
    virtual SliderData& getDefaultSliderData() = 0;
    // The frequency axis new windows start with.
    virtual LinLogConverter& getLinLogConverter() = 0;
    // Null when no database is open: the session then stays unregistered.
    virtual MarkerDatabase* getMarkerDatabase() = 0;
    virtual FileConverterCache* getFileConverterCache() = 0;
    virtual PeakFileCache* getPeakFileCache() = 0;
    virtual FileSessionManager::MainAppWindow* getMainAppWindow() = 0;
    // The application, for the window layout; null without one.
    virtual MainApp* getMainApp() { return nullptr; }
    // Asks the application which markers to keep. False (the open is then
    // abandoned) when the user refuses or there is no application to ask.
    virtual bool resolveMarkerConflict(MarkerConflictRequest& request) = 0;
    virtual void stopPlaybackAndRecording(bool resumeMonitoring, bool leaveState) = 0;
    virtual void stopPlayingSelectedFrequencies() = 0;
    // sender: the listener that made the change (skipped), or null.
    virtual void notifyFileMarkersChanged(FileMarkerListener* sender) = 0;
    // After a save turned temporary marker and file ids into permanent ones.
    virtual void remapLTASJobKeys(const MarkerIdMap& idMap, int64_t oldFileId, int64_t newFileId) = 0;
    // The worker of the long-term average spectra; every window follows its
    // selection on it. Null (no selection averages) unless the engine has one.
    virtual LTASManager* getLTASManager() { return nullptr; }
    // The tone router the session's views and sliders play through; null
    // unless the engine has one.
    virtual ToneDispatcher* getToneDispatcher() { return nullptr; }
    // The tone generator's settings the session's generated sounds are
    // rendered from; null (the generator's defaults) unless the engine has
    // them.
    virtual const Options::ToneGeneratorOptions* getToneGeneratorOptions() { return nullptr; }
    // What the analysis dock's report adapters ask of the engine; null
    // unless the engine has one (a window then gets no report adapter).
    virtual AnalysisOwner* getAnalysisOwner() { return nullptr; }

    // --- What the session edits ask of the engine's views and transport
    // after changing the session's windows themselves. The engine acts only
    // while one of the session's windows is its active one. The defaults do
    // nothing (a session without an engine works on its windows alone).
    virtual void setSelection(FileSessionImplementation& session, const FrameRange& range)
    {
        (void)session;
        (void)range;
    }
    virtual void clearSelection(FileSessionImplementation& session) { (void)session; }
    virtual void setTimeCursor(FileSessionImplementation& session, int32_t frame)
    {
        (void)session;
        (void)frame;
    }
    virtual void animateViewToRange(FileSessionImplementation& session, int32_t start, int32_t length,
                                    int32_t cursor)
    {
        (void)session;
        (void)start;
        (void)length;
        (void)cursor;
    }
    virtual void updateViewsIfIdle() {}
    // Starts playing the selection of the session's active window.
    virtual void playSelection(FileSessionImplementation& session) { (void)session; }
    // Switches a marker's comparison off (or on) wherever it is shown.
    virtual void setMarkerComparison(int64_t markerId, bool on)
    {
        (void)markerId;
        (void)on;
    }

    // --- The transport around a change of the filtered-playback stage: the
    // state to come back to (0 waiting, 1 recording, 2 playing a file), and
    // the return to it after the stop (recording or playback start again).
    virtual int getTransportState() { return 0; }
    virtual void returnToTransportState(int state) { (void)state; }
    // --- end of filtered-playback transport

protected:
    ~SessionEngineServices() = default;
};
