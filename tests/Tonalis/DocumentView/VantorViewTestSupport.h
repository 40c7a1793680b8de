#pragma once
// The document view's tests: a real engine with its pane layout, a real GL
// area (shown only by the tests that draw), a host that records what the
// view asks of it, and a tone written as a WAV for the view's session.
#include "DocumentView/DocumentHost.h"
#include "Views/Window/FakeSceneTestSupport.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QImage>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

class AppEngine;
class FileSession;
class VantorView;

namespace VantorViewTest {

// Shaders and pictures of the views, and the types their queued signals
// carry; once per process.
void initViewResources();

// A GL area that reads the next frame back before it is swapped.
// The GL area a scene shows and reads frames back from.
using CaptureGlArea = FakeScene::SceneGlWindow;

// The window hosting the document views: registers itself for its
// lifetime and records the view's requests.
class RecordingHost : public DocumentHost
{
public:
    explicit RecordingHost(MultiOpenGLMdiParentWindow* area) : area(area) { DocumentHost::set(this); }
    virtual ~RecordingHost() { DocumentHost::set(nullptr); }

    MultiOpenGLMdiParentWindow* getGlArea() override { return area; }
    void activatePaneOf(int id) override { activatedPanes.push_back(id); }
    bool activateSessionAt(const QPoint& point) override
    {
        activationPoints.push_back(point);
        return false;
    }
    bool closeDocumentView(VantorView*) override { return false; }
    void refreshActions() override { ++actionRefreshes; }
    void updateWindowState() override { ++windowStateUpdates; }
    void attachAnalysisView(FileSession&) override { ++analysisAttachments; }
    void redrawVowelChart() override {}

    MultiOpenGLMdiParentWindow* area;
    std::vector<int> activatedPanes;
    std::vector<QPoint> activationPoints;
    int actionRefreshes = 0;
    int windowStateUpdates = 0;
    int analysisAttachments = 0;
};

// A 16-bit mono WAV of a 440 Hz sine with its second harmonic, at 44.1 kHz.
bool writeTone(const QString& path, double seconds);

// Processes events until done answers true or the time is out.
using FakeScene::waitFor;

// The share of pixels in rect that differ from its most common colour.
using FakeScene::shareOfContent;

// The engine, its GL area and the host; views are made by the tests.
class Scene
{
public:
    Scene();
    ~Scene();

    // Places the session's window at rect (not as the current window of
    // its pane, so that no layout pass runs yet) and shows its piano and
    // staff.
    static void placeWindow(FileSession* session, const QRect& rect);
    // Opens the tone in the session; false when that failed.
    bool openTone(FileSession* session, double seconds = 2.0);
    // Makes the session's window the only one of the untiled area, 1200 by
    // 800, and shows the area; false when it was not shown and painted.
    bool showAsOnlyWindow(FileSession* session);

    QTemporaryDir folder;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<CaptureGlArea> area;
    std::unique_ptr<RecordingHost> host;
};

} // namespace VantorViewTest
