#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Support/EngineTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A shut-down that was prepared and then given up (the user kept a file
// open) must leave the engine ticking again: the preparation stopped the
// timer and marked the engine busy.
TEST(AppEngineRestartTimerTest, StartsTheStoppedTimerAfterAGivenUpShutdown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::unique_ptr<AppEngine> handle = EngineTestSupport::makeEngine(dir.path());
    handle->initializeEngine();
    AppEngineImplementation& engine = *handle->getImplementation();

    handle->prepareShutdown();
    EXPECT_FALSE(engine.getTimer().isActive());
    handle->clearPendingUpdates();
    handle->restartTimer();
    EXPECT_TRUE(engine.getTimer().isActive());
    EXPECT_FALSE(engine.isShuttingDown());
    EXPECT_EQ(engine.getBusyCounter(), 0);
}

TEST(AppEngineRestartTimerTest, HandleWithoutEngineDoesNothing)
{
    AppEngine handle;
    handle.restartTimer();
    EXPECT_FALSE(handle.hasImplementation());
}

} // namespace
