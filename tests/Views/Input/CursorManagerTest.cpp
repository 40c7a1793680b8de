#include "Input/CursorManager.h"
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QStringList debugMessages;

void captureDebugMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg)
        debugMessages << message;
}

void clearOverrideCursors()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// The shape of the override cursor; -1 when there is none.
int overrideShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? static_cast<int>(cursor->shape()) : -1;
}

// Every test starts and ends without override cursors, and sees the debug
// messages written meanwhile.
class CursorManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearOverrideCursors();
        debugMessages.clear();
        previousHandler = qInstallMessageHandler(captureDebugMessages);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        clearOverrideCursors();
    }

    QtMessageHandler previousHandler = nullptr;
};

TEST_F(CursorManagerTest, EachTypeShowsItsShape)
{
    const struct
    {
        int type;
        Qt::CursorShape shape;
    } cases[] = {
        {1, Qt::SizeVerCursor},       {2, Qt::SizeHorCursor},     {3, Qt::SizeAllCursor},
        {4, Qt::SplitVCursor},        {5, Qt::SplitHCursor},      {6, Qt::OpenHandCursor},
        {7, Qt::OpenHandCursor},      {8, Qt::ClosedHandCursor},  {9, Qt::ClosedHandCursor},
        {10, Qt::PointingHandCursor}, {11, Qt::SizeAllCursor},    {13, Qt::ClosedHandCursor},
        {14, Qt::ForbiddenCursor},    {15, Qt::WaitCursor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CursorManager::setCursor(c.type);
        EXPECT_EQ(overrideShape(), c.shape);
    }
    // One slot: the changes replaced the top, so one type 0 clears it.
    CursorManager::setCursor(0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(CursorManagerTest, SameShapeAndNormalWithoutOverrideChangeNothing)
{
    CursorManager::setCursor(0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    CursorManager::setCursor(2);
    const QCursor* shown = QGuiApplication::overrideCursor();
    CursorManager::setCursor(2);
    EXPECT_EQ(QGuiApplication::overrideCursor(), shown);
    EXPECT_EQ(overrideShape(), Qt::SizeHorCursor);
    // Nothing was pushed a second time.
    CursorManager::setCursor(0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    CursorManager::setCursor(0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(CursorManagerTest, UnknownTypeWritesMessageAndRestoresNormalCursor)
{
    for (const int type : {16, 99, -1}) {
        SCOPED_TRACE(type);
        CursorManager::setCursor(3);
        debugMessages.clear();
        CursorManager::setCursor(type);
        EXPECT_EQ(debugMessages, QStringList{"CursorManager::setCursor(): Unknown Cursor type passed in"});
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST_F(CursorManagerTest, TranscriptionCursorIsTheNoteArrowWithHotSpotAtItsTip)
{
    ASSERT_TRUE(QFile::exists(":/images/transcribecursor32.png"));
    CursorManager::setCursor(1);
    CursorManager::setCursor(12);
    const QCursor* cursor = QGuiApplication::overrideCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor->hotSpot(), QPoint(0, 0));
    EXPECT_EQ(cursor->pixmap().size(), QSize(32, 32));
    // It replaced the size cursor in the one slot.
    CursorManager::setCursor(0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(CursorManagerTest, NestedWaitCursorsRestoreOnlyAtTheOuterEndAndIgnoreRequests)
{
    CursorManager::setCursor(2);
    {
        WaitCursor outer;
        EXPECT_EQ(overrideShape(), Qt::WaitCursor);
        {
            WaitCursor inner;
            CursorManager::setCursor(1);
            CursorManager::setCursor(0);
            EXPECT_EQ(overrideShape(), Qt::WaitCursor);
        }
        EXPECT_EQ(overrideShape(), Qt::WaitCursor);
        CursorManager::setCursor(16); // ignored too: no message
        EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    }
    // The wait cursor took the size cursor's slot; the end restores the
    // normal cursor, and the requests made meanwhile are not replayed.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(debugMessages, (QStringList{"activating wait cursor", "removing wait cursor"}));

    CursorManager::setCursor(4);
    EXPECT_EQ(overrideShape(), Qt::SplitVCursor);
}

TEST_F(CursorManagerTest, WaitCursorLeavesUserInputQueued)
{
    // A widget away from the pointer; the pointer then moves onto it. The
    // X server's motion and enter events must stay queued while the wait
    // cursor shows itself, and arrive afterwards.
    class Target : public QWidget
    {
    public:
        int inputEvents = 0;

    protected:
        void enterEvent(QEvent*) override { ++inputEvents; }
        void mouseMoveEvent(QMouseEvent*) override { ++inputEvents; }
    };
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs the xcb platform for real pointer input";
    Target target;
    target.setMouseTracking(true);
    target.setGeometry(300, 300, 200, 200);
    QCursor::setPos(QPoint(10, 10));
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    // Time itself: the window system's own events of the show arrive within
    // this and are not counted; nothing signals that no more will come.
    QTest::qWait(100);
    target.inputEvents = 0;

    QCursor::setPos(target.mapToGlobal(QPoint(100, 100)));
    QThread::msleep(200); // the events are now waiting in the connection
    {
        WaitCursor wait;
        EXPECT_EQ(target.inputEvents, 0);
    }
    // Qt's xcb dispatcher looks at the held-back input again when the next
    // X event wakes it: one more pixel of movement.
    QCursor::setPos(target.mapToGlobal(QPoint(101, 100)));
    for (int i = 0; i < 50 && target.inputEvents == 0; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_GT(target.inputEvents, 0);
}

} // namespace
