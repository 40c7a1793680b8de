/*
 * Exercises the GUI-thread check with a handler that records the reported function names, and once
 * with the default handler, which aborts. The fixture empties the shared list and installs the
 * recorder before a test, then puts the former handler back. Workers are joined before the list is
 * read.
 */
#include "Platform/GuiThread.h"
#include "Analysis/LTASManager.h"
#include <gtest/gtest.h>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::mutex seenMutex;
std::vector<std::string> seen;

void recordViolation(const char* function)
{
    std::lock_guard<std::mutex> lock(seenMutex);
    seen.emplace_back(function);
}

// Puts the recording handler in place for one test.
class GuiThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        seen.clear();
        previous = setGuiThreadViolationHandler(&recordViolation);
    }
    void TearDown() override { setGuiThreadViolationHandler(previous); }

    static void onWorker(const std::function<void()>& call)
    {
        std::thread worker(call);
        worker.join();
    }

    GuiThreadViolationHandler previous = nullptr;
};

} // namespace

TEST_F(GuiThreadTest, OnlyCallsFromAnotherThreadAreViolations)
{
    EXPECT_TRUE(isGuiThread());
    checkGuiThread("onGui");
    // Starts as true, so the check below fails if the worker never stores its answer.
    bool workerIsGui = true;
    onWorker([&] {
        workerIsGui = isGuiThread();
        checkGuiThread("onWorker");
    });
    EXPECT_FALSE(workerIsGui);
    EXPECT_EQ(seen, std::vector<std::string>{"onWorker"});
}

#ifndef NDEBUG
TEST_F(GuiThreadTest, TheLtasManagerRefusesItsGuiCallsFromAWorker)
{
    LTASManager manager;
    manager.markFileJobsDeleted(1);
    EXPECT_TRUE(seen.empty());
    onWorker([&] { manager.markFileJobsDeleted(1); });
    ASSERT_EQ(seen.size(), 1u);
    // Only a substring is sought, because the reported name may carry more than the bare method
    // name.
    EXPECT_NE(seen[0].find("markFileJobsDeleted"), std::string::npos) << seen[0];
}

TEST(GuiThreadDeathTest, TheDefaultHandlerAbortsNamingTheFunction)
{
    // The child process runs the test binary afresh instead of continuing from a plain fork, since
    // the statement itself starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread worker([] { LUMO_ASSERT_GUI_THREAD(); });
            worker.join();
        },
        "called outside the GUI thread");
}
#endif
