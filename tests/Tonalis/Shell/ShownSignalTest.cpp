#include "Shell/ShownSignal.h"
#include "TestSupport.h"
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>

namespace {

// Points the runtime folder at a private folder of the test, so the test
// neither meets nor disturbs a running program's signal.
class ShownSignalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        // A main window shown by an earlier test of this process left its
        // signal listening under the old folder.
        closeMainWindowShownSignal();
    }
    void TearDown() override
    {
        closeMainWindowShownSignal();
    }

    // What the splash program does: connect and see whether it got through.
    static bool waiterGetsThrough()
    {
        QLocalSocket socket;
        socket.connectToServer(mainWindowShownServerName());
        return socket.waitForConnected(2000);
    }

    // A socket file that no process listens on, as a crashed program leaves.
    static void leaveStaleSocket(const QString& path)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        ASSERT_LT(size_t(name.size()), sizeof(address.sun_path));
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }

    QTemporaryDir runtime;
    // Set before SetUp, given back after TearDown.
    EnvironmentVariableScope runtimeVariable{"XDG_RUNTIME_DIR", runtime.path().toLocal8Bit()};
};

} // namespace

TEST_F(ShownSignalTest, NameIsTheFixedIdInTheUsersRuntimeFolder)
{
    EXPECT_EQ(mainWindowShownServerName(), runtime.path() + QStringLiteral("/BE9CD044-439E-4c84-9BEE-357BC9726D85"));
}

TEST_F(ShownSignalTest, WaiterGetsThroughOnlyAfterTheFirstShow)
{
    EXPECT_FALSE(waiterGetsThrough());
    EXPECT_FALSE(isMainWindowShownSignalled());

    signalMainWindowShown();
    EXPECT_TRUE(isMainWindowShownSignalled());
    EXPECT_TRUE(waiterGetsThrough());
    // A second waiter, later: the signal stays set.
    EXPECT_TRUE(waiterGetsThrough());
    // Only this user may connect.
    EXPECT_EQ(QFileInfo(mainWindowShownServerName()).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

TEST_F(ShownSignalTest, LaterShowsKeepTheSignalSet)
{
    signalMainWindowShown();
    signalMainWindowShown();
    signalMainWindowShown();
    EXPECT_TRUE(isMainWindowShownSignalled());
    EXPECT_TRUE(waiterGetsThrough());
}

TEST_F(ShownSignalTest, StaleSocketOfACrashedProgramDoesNotBlockTheSignal)
{
    leaveStaleSocket(mainWindowShownServerName());
    ASSERT_TRUE(QFileInfo::exists(mainWindowShownServerName()));
    EXPECT_FALSE(waiterGetsThrough()) << "nobody listens on the stale socket";

    signalMainWindowShown();
    EXPECT_TRUE(isMainWindowShownSignalled());
    EXPECT_TRUE(waiterGetsThrough());
}

// Without a runtime folder there is no name to listen at: nothing listens,
// in particular not at a name in the file-system root.
TEST_F(ShownSignalTest, NoRuntimeFolderMeansNoSignal)
{
    const QString notAFolder = runtime.filePath(QStringLiteral("file"));
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Qt falls back to a folder in the temporary folder: make that a file too.
    EnvironmentVariableScope missing("XDG_RUNTIME_DIR", QFile::encodeName(notAFolder));
    EnvironmentVariableScope noFallback("TMPDIR", QFile::encodeName(notAFolder));
    EXPECT_TRUE(mainWindowShownServerName().isEmpty());
    signalMainWindowShown();
    EXPECT_FALSE(isMainWindowShownSignalled());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/BE9CD044-439E-4c84-9BEE-357BC9726D85")));
}
