#pragma once
// A fixture for the session handle's forwarders: two windows (handles) on
// one mono file, each with a selection of its own, so a test sees which
// window's selection and cursor an edit took.
#include "Analysis/WaveViewModelInput.h"
#include "Audio/Command.h"
#include "Audio/DataSources.h"
#include "Audio/FileManagerTestSupport.h"
#include "Sessions/FileSession.h"
#include "Sessions/SessionTestSupport.h"
#include "Support/AudioTestSupport.h"
#include "TestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class TwoWindowSessionTest : public ::testing::Test
{
public:
    static constexpr int rate = 8000;

    void TearDown() override { closeWindows(); }

    // Writes `samples` as a 16-bit mono WAV named `name` and opens it in a
    // first window, then a second window on the same file.
    void openWindows(const QString& name, const std::vector<float>& samples)
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(cLocale.isValid());
        closeWindows();
        const QString file = dir.filePath(name);
        ASSERT_TRUE(AudioTestSupport::writeSoundFile(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate, samples));
        first = std::make_unique<FileSession>(services, nullptr);
        ASSERT_TRUE(first->openFile(file, nullptr));
        second = std::make_unique<FileSession>(services, first.get());
        ASSERT_EQ(second->getImplementation(), first->getImplementation());
    }
    void closeWindows()
    {
        second.reset();
        first.reset();
    }

    static void select(FileSession& session, int32_t start, int32_t end)
    {
        session.getWaveViewModelInput()->setSelection(FrameRange(start, end), 0, 0);
    }
    // The shared file's samples as they are now.
    std::vector<float> samples() const
    {
        RecordingDestination* store = first->getFileManager();
        std::vector<float> out(static_cast<size_t>(store->getNumFrames()));
        store->readFloatFrames(out.data(), 0, store->getNumFrames(), false, false);
        return out;
    }
    int32_t frames() const { return first->getFileManager()->getNumFrames(); }
    int commands() const { return first->getCommandHistory()->getCount(); }

    QTemporaryDir dir;
    ThreadLocaleScope cLocale;
    FileManagerTestSupport::LogCapture log;
    SessionTestSupport::Services services{dir.path() + QStringLiteral("/tmp")};
    std::unique_ptr<FileSession> first;
    std::unique_ptr<FileSession> second;
};
