#pragma once
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "Devices/AudioDevices.h"
#include "Engine/AppEngineImplementation.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Support/AudioTestSupport.h"
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace EngineTestSupport {
// A file player that starts, plays nothing and never ends: the playback
// state runs on without a sound card.
class IdlePlayer : public PlayerBase
{
public:
    void setSource(PlayerSource*) override {}
    void setListener(PlayerListener*) override {}
    bool start() override { return true; }
    void stop(bool) override {}
    bool isActive(bool) override { return false; }
    bool hasMoreData() const override { return true; }
    void setHasMoreData(bool) override {}
    void waitUntilFinished() override {}
};


// An engine with its implementation (not started), taking its recordings
// into "TnTemp" below folder, and without fades so that what is played is
// what the tests wrote.
inline std::unique_ptr<AppEngine> makeEngine(const QString& folder)
{
    auto handle = std::make_unique<AppEngine>();
    handle->createImplementation(false);
    handle->getDeviceOptionsManager().recordingTempFolder = folder + QStringLiteral("/TnTemp/");
    handle->getOptions().fadeInOutTimeMs2 = 0;
    return handle;
}

// Writes "in.wav" in dir, frames frames of 16-bit test signal at 44.1 kHz,
// opens it in a new session of engine and makes that the active one.
inline FileSession* openActiveSession(AppEngineImplementation& engine, const QTemporaryDir& dir, int32_t frames,
                                      int32_t channels = 1)
{
    const QString path = dir.filePath(QStringLiteral("in.wav"));
    EXPECT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, 44100,
                                                 AudioTestSupport::makeSignal(frames, channels, 7)));
    FileSession* session = engine.createFileSession(false, nullptr);
    EXPECT_TRUE(session->openFile(path, nullptr));
    engine.setActiveFileSession(session, false);
    return session;
}

}  // namespace EngineTestSupport
