#pragma once
#include "Analysis/LTASManager.h"
#include "Analysis/WaveViewModelInput.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Markers/FileMarker.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Sessions/MarkerDatabase.h"
#include "Support/AudioTestSupport.h"
#include "Support/EngineTestSupport.h"
#include "Support/TestScreenshots.h"
#include "Ui/MainApp.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace MarkerDockTestSupport {

constexpr int32_t rate = 8000;
constexpr int32_t soundFrames = 3 * rate;

// The application's part of the dock's requests: bringing up a marker's
// file, recorded; the answer comes from opener (false without one).
class FakeMainApp : public MainApp
{
public:
    void saveDockLayout(Options::AuxWindowLayout&) override {}
    void restoreDockLayout(const Options::AuxWindowLayout&) override {}
    bool openMarkerFile(const FileMarker& marker, bool& opened) override
    {
        openedFiles.push_back(marker.fileId);
        opened = false;
        return opener ? opener(marker, opened) : false;
    }

    std::function<bool(const FileMarker&, bool&)> opener;
    std::vector<int64_t> openedFiles;
};

// One engine of the test's own with a real marker database:
//  - "a.wav", open and active: the whole-file marker, a range "one" at
//    1.0-1.5 s, a take "take 2" at 1.6-2.0 s, a point "point" at 2.5 s;
//  - "b.wav", open: its whole-file marker and a range "bee" at 0.5-1.0 s;
//  - "c <&>.wav", stored and not open: its whole-file marker and a range
//    "stored" at 0.25-0.5 s.
class MarkerWorld
{
public:
    MarkerWorld()
    {
        ok = dir.isValid();
        handle = EngineTestSupport::makeEngine(dir.path());
        engine = handle->getImplementation();
        engine->setMainApp(&app);
        ok = ok && engine->openMarkerDatabase(dir.filePath(QStringLiteral("db/tnMetaData.db")).toUtf8());
        storeClosedFile();
        sessionA = openSession("a.wav");
        sessionB = openSession("b.wav");
        ok = ok && sessionA && sessionB;
        if (!ok)
            return;
        const int64_t fileA = sessionA->getDatabaseFileId();
        FileMarkerData& a = sessionA->getFileMarkerData();
        one = a.addMarker(1.0, 1.5, spf, QStringLiteral("one\nsecond line"), -1, fileA);
        take = a.addMarker(1.6, 2.0, spf, QStringLiteral("take 2"), -5, fileA);
        point = a.addMarker(2.5, 2.5, spf, QStringLiteral("point"), -1, fileA);
        const int64_t fileB = sessionB->getDatabaseFileId();
        bee = sessionB->getFileMarkerData().addMarker(0.5, 1.0, spf, QStringLiteral("bee"), -1, fileB);
        for (FileSession* session : {sessionA, sessionB}) {
            FileMarkerData& list = session->getFileMarkerData();
            list.setCurrentMarkerId(0);
            for (FileMarker& marker : list.markers)
                marker.selected = false;
        }
        engine->setActiveFileSession(sessionA, false);
        waveA().setSelection(FrameRange(0, 0), 0, 0);
        // Set up as after start-up: marker notifications go out.
        engine->setInputMonitoringEnabled(true);
    }

    ~MarkerWorld()
    {
        if (engine) {
            engine->setMainApp(nullptr);
            engine->getLTASManager().stopThreadAndWait();
        }
    }

    FileSession* openSession(const char* name)
    {
        const QString path = dir.filePath(QLatin1String(name));
        if (!AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate,
                                              AudioTestSupport::makeSignal(soundFrames, 1, 5)))
            return nullptr;
        FileSession* session = engine->createFileSession(true, nullptr);
        return session && session->openFile(path, nullptr) ? session : nullptr;
    }

    void storeClosedFile()
    {
        closedPath = dir.filePath(QStringLiteral("c <&>.wav"));
        FileMarkerData list(engine->getMarkerDatabase().getIdCounters());
        list.createWholeFileMarker(soundFrames, -1);
        list.addMarker(0.25, 0.5, spf, QStringLiteral("stored"), -1, -1);
        closedFileId = -1;
        engine->getMarkerDatabase().saveFileAndMarkers(closedFileId, closedPath, rate, soundFrames, QString(), list);
        ok = ok && closedFileId > 0;
        // Storing marks the file open; it is not.
        engine->getMarkerDatabase().deactivateFile(closedFileId);
    }

    FileMarkerData& dockList() { return handle->getFileMarkerData(); }
    FileMarkerData& listA() { return sessionA->getFileMarkerData(); }
    WaveViewModelInput& waveA() { return *sessionA->getWaveViewModelInput(); }
    SearchHistoryData& history() { return handle->getOptions().getSearchHistory(); }
    // The ids of the selected markers of a session's own list.
    static std::vector<int64_t> selectedIds(FileSession* session)
    {
        std::vector<int64_t> ids;
        for (const FileMarker& marker : session->getFileMarkerData().markers) {
            if (marker.selected)
                ids.push_back(marker.markerId);
        }
        return ids;
    }

    static constexpr double spf = 1.0 / rate;
    QTemporaryDir dir;
    FakeMainApp app;
    std::unique_ptr<AppEngine> handle;
    AppEngineImplementation* engine = nullptr;
    FileSession* sessionA = nullptr;
    FileSession* sessionB = nullptr;
    QString closedPath;
    int64_t closedFileId = 0;
    int64_t one = 0;
    int64_t take = 0;
    int64_t point = 0;
    int64_t bee = 0;
    bool ok = false;
};

inline void saveScreenshot(QWidget& widget, const QString& name)
{
    QCoreApplication::processEvents();
    saveTestScreenshot(widget, name);
}

} // namespace MarkerDockTestSupport
