#pragma once
// Shared pieces of the session and marker-store tests.
#include "Analysis/LinLogConverter.h"
#include "Devices/DeviceOptionsManager.h"
#include "Options/QuillonOptions.h"
#include "Ui/MainApp.h"
#include "Sessions/SessionEngineServices.h"
#include "Sessions/SqliteAccess.h"
#include "Tones/SliderData.h"
#include <QString>
#include <string>
#include <vector>

namespace SessionTestSupport {

// A second connection on a database file, opened on first use, to look at
// what was stored.
inline sqlite3x::sqlite3_connection& openedOn(sqlite3x::sqlite3_connection& connection, const QString& path)
{
    if (!connection.isOpen())
        connection.open16(path);
    return connection;
}

// The rows of a query, columns joined by "|", rows by ";".
inline std::string queryRows(sqlite3x::sqlite3_connection& connection, const std::string& sql)
{
    sqlite3x::sqlite3_command command(connection, sql);
    sqlite3x::sqlite3_cursor cursor = command.executecursor();
    std::string out;
    while (cursor.step()) {
        if (!out.empty())
            out += ";";
        for (int i = 0; i < command.getColumnCount(); ++i)
            out += (i ? "|" : "") + cursor.getstring(i);
    }
    return out;
}

// The engine's settings as a session sees them: options, device options
// (recordings going to tempFolder), a slider set and an axis of its own, and
// the database the test lends (none by default); no caches, no window.
class BasicServices : public SessionEngineServices
{
public:
    explicit BasicServices(const QString& tempFolder) : options(false)
    {
        deviceOptions.recordingTempFolder = tempFolder;
    }

    Options::QuillonOptions& getOptions() override { return options; }
    DeviceOptionsManager& getDeviceOptionsManager() override { return deviceOptions; }
    SliderData& getDefaultSliderData() override { return defaultSliders; }
    LinLogConverter& getLinLogConverter() override { return axis; }
    MarkerDatabase* getMarkerDatabase() override { return database; }
    FileConverterCache* getFileConverterCache() override { return nullptr; }
    PeakFileCache* getPeakFileCache() override { return nullptr; }
    FileSessionManager::MainAppWindow* getMainAppWindow() override { return nullptr; }

    Options::QuillonOptions options;
    DeviceOptionsManager deviceOptions;
    SliderData defaultSliders;
    LinLogConverter axis;
    MarkerDatabase* database = nullptr;
};

// The engine as a session sees it, with the LTAS worker the test lends (none
// by default) and a list of the view and transport requests the session
// made.
class Services : public BasicServices
{
public:
    explicit Services(const QString& tempFolder) : BasicServices(tempFolder) {}

    bool resolveMarkerConflict(MarkerConflictRequest&) override { return true; }
    void stopPlaybackAndRecording(bool, bool) override { calls.push_back("stop"); }
    void stopPlayingSelectedFrequencies() override {}
    void notifyFileMarkersChanged(FileMarkerListener*) override { calls.push_back("markersChanged"); }
    void remapLTASJobKeys(const MarkerIdMap&, int64_t, int64_t) override {}
    LTASManager* getLTASManager() override { return ltasManager; }
    void setSelection(FileSessionImplementation&, const FrameRange& range) override { calls.push_back("select " + range.toString().toStdString()); }
    void clearSelection(FileSessionImplementation&) override { calls.push_back("clearSelection"); }
    void setTimeCursor(FileSessionImplementation&, int32_t frame) override { calls.push_back("cursor " + std::to_string(frame)); }
    void animateViewToRange(FileSessionImplementation&, int32_t start, int32_t length, int32_t cursor) override
    {
        calls.push_back("animate " + std::to_string(start) + " " + std::to_string(length) + " " +
                        std::to_string(cursor));
    }
    void updateViewsIfIdle() override { calls.push_back("updateViews"); }
    void playSelection(FileSessionImplementation&) override { calls.push_back("play"); }
    MainApp* getMainApp() override { return application; }

    // How often a request was made.
    int countOf(const std::string& call) const
    {
        int n = 0;
        for (const std::string& made : calls)
            n += made == call ? 1 : 0;
        return n;
    }

    LTASManager* ltasManager = nullptr;
    MainApp* application = nullptr;  // the test's, when it lends one
    std::vector<std::string> calls;
};

}  // namespace SessionTestSupport
