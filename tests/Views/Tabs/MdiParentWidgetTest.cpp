#include "Tabs/MdiParentWidget.h"
#include "Engine/AppEngine.h"
#include "Engine/StubMainWindow.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Sessions/FileSessionManagerBase.h"
#include "Sessions/PaneStackLayout.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A one-second 16-bit mono WAV of silence, written by hand: the views'
// tests reach no sound-file library.
bool writeSilentSessionWav(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const quint32 rate = 44100;
    const quint32 dataBytes = rate * 2;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    const QByteArray silence(static_cast<int>(dataBytes), '\0');
    out.writeRawData(silence.constData(), silence.size());
    return out.status() == QDataStream::Ok;
}

// The shape of the override cursor; -1 when there is none.
int tabDragCursorShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? static_cast<int>(cursor->shape()) : -1;
}

void sendTabMouse(QWidget& target, QEvent::Type type, const QPoint& globalPos, Qt::MouseButton button,
                  Qt::MouseButtons buttons)
{
    QMouseEvent event(type, target.mapFromGlobal(globalPos), globalPos, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

QPoint globalCenter(const QWidget& widget)
{
    return widget.mapToGlobal(widget.rect().center());
}

QPoint globalTabCenter(const QTabBar& bar, int index)
{
    return bar.mapToGlobal(bar.tabRect(index).center());
}

// The geometry of widget in the coordinates of ancestor.
QRect rectIn(const QWidget& widget, const QWidget& ancestor)
{
    return QRect(widget.mapTo(&ancestor, QPoint(0, 0)), widget.size());
}

QAbstractButton* closeButton(const QTabBar& bar, int index)
{
    const auto side = static_cast<QTabBar::ButtonPosition>(
        bar.style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, &bar));
    return qobject_cast<QAbstractButton*>(bar.tabButton(index, side));
}

QImage grabbed(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A main window stand-in (the tabs' parent) with an engine behind it, three
// sessions "alpha.wav", "beta.wav" and "gamma.wav" opened in that order and
// added to the pane layout, and the tab panes built over them.
class MdiParentWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        engine = std::make_unique<AppEngine>();
        engine->createImplementation(false);
        for (const char* name : {"alpha.wav", "beta.wav", "gamma.wav"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            ASSERT_TRUE(writeSilentSessionWav(path));
            FileSession* session = engine->createFileSession(false, nullptr);
            ASSERT_TRUE(session->openFile(path, nullptr));
            engine->setActiveFileSession(session);
            layout().addWindow(session->getId());
            sessions.push_back(session);
        }
        window.setGeometry(100, 100, 800, 600);
        auto* windowLayout = new QVBoxLayout(&window);
        windowLayout->setContentsMargins(0, 0, 0, 0);
        tabs = std::make_unique<MdiParentWidget>(layout(), engine->getFileSessionManager(),
                                                 engine->getOptions().windowLayout, &window);
        windowLayout->addWidget(tabs.get());
        tabs->rebuildTabs();
    }

    void TearDown() override
    {
        tabs.reset();
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    PaneStackLayout& layout() { return engine->getPaneLayout(); }
    QTabBar& bar(int pane) { return *tabs->getTabBar(pane); }
    int32_t id(int session) const { return sessions[static_cast<size_t>(session)]->getId(); }

    void showWindow()
    {
        // The real pointer stays off the bars, so no close button is hovered.
        QCursor::setPos(QPoint(1200, 1000));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }

    // Lets queued shows and layout requests run.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void saveShot(const QString& name)
    {
        const QString shots = QStringLiteral(LUMO_TEST_RESULTS_DIR);
        QDir().mkpath(shots);
        EXPECT_TRUE(window.grab().save(shots + "/MdiParentWidget-" + name + ".png"));
    }

    // The session ids of a bar's tabs, in order.
    std::vector<int32_t> tabIds(int pane) const
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < tabs->getTabCount(pane); ++i)
            ids.push_back(tabs->getTabSessionId(pane, i));
        return ids;
    }

    int32_t currentTabId(int pane) { return tabs->getTabSessionId(pane, bar(pane).currentIndex()); }

    // Whether the bar carries the active close button on its selected tab:
    // its rule and, on screen, a button unlike the other bar's.
    bool hasCloseHighlight(int pane) { return bar(pane).styleSheet().contains("close-button:selected"); }

    QTemporaryDir dir;
    std::unique_ptr<AppEngine> engine;
    std::vector<FileSession*> sessions;
    QWidget window;
    std::unique_ptr<MdiParentWidget> tabs;
};

TEST_F(MdiParentWidgetTest, TabsMirrorTheStacksWithTitlesPathsAndIds)
{
    ASSERT_EQ(tabIds(0), (std::vector<int32_t>{id(0), id(1), id(2)}));
    EXPECT_EQ(tabIds(1), std::vector<int32_t>{});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bar(0).tabText(i), sessions[static_cast<size_t>(i)]->getWindowTitle());
        EXPECT_EQ(bar(0).tabToolTip(i), QDir::toNativeSeparators(sessions[static_cast<size_t>(i)]->getFilePath()));
    }
    EXPECT_EQ(bar(0).tabText(1), "beta.wav");
    // The last window added is the current one.
    EXPECT_EQ(bar(0).currentIndex(), 2);

    // Panes other than 0 and 1 have no tabs; tabs that do not exist no id.
    const struct
    {
        int32_t pane;
        int32_t tab;
        int32_t count;
        int32_t id;
    } cases[] = {{2, 0, 0, -1}, {5, 1, 0, -1}, {-1, 0, 0, -1}, {0, 3, 3, -1}, {1, 0, 0, -1}, {0, 0, 3, id(0)}};
    for (const auto& c : cases) {
        EXPECT_EQ(tabs->getTabCount(c.pane), c.count) << "pane " << c.pane;
        EXPECT_EQ(tabs->getTabSessionId(c.pane, c.tab), c.id) << "pane " << c.pane << " tab " << c.tab;
    }
}

TEST_F(MdiParentWidgetTest, TilingModesArrangeTheBars)
{
    showWindow();
    auto& options = engine->getOptions().windowLayout;
    MdiChildWidget& content = tabs->getPlaceholder();
    // From no tiling through both tilings and back: the split moves the
    // current session (gamma) into the second pane, the merge brings it back.
    const struct
    {
        void (MdiParentWidget::*command)();
        int32_t mode;
        const char* shot;
        std::vector<int> firstPane;
        std::vector<int> secondPane;
    } steps[] = {
        {&MdiParentWidget::tilingOff, 0, "tiling0", {0, 1, 2}, {}},
        {&MdiParentWidget::tileHorizontally, 1, "tiling1", {0, 1}, {2}},
        {&MdiParentWidget::tileVertically, 2, "tiling2", {0, 1}, {2}},
        {&MdiParentWidget::tilingOff, 0, "tiling0-again", {0, 1, 2}, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shot);
        (tabs.get()->*step.command)();
        settle();
        EXPECT_EQ(options.tilingMode, step.mode);
        EXPECT_EQ(layout().getTilingMode(), step.mode);
        std::vector<int32_t> first, second;
        for (int s : step.firstPane)
            first.push_back(id(s));
        for (int s : step.secondPane)
            second.push_back(id(s));
        EXPECT_EQ(tabIds(0), first);
        EXPECT_EQ(tabIds(1), second);

        const QRect contentRect = rectIn(content, *tabs);
        const QRect first0 = rectIn(bar(0), *tabs);
        const QRect first1 = rectIn(bar(1), *tabs);
        EXPECT_TRUE(bar(0).isVisible());
        EXPECT_EQ(bar(1).isVisible(), step.mode != 0);
        EXPECT_EQ(bar(0).shape(), QTabBar::RoundedSouth);
        EXPECT_EQ(bar(1).shape(), step.mode == 1 ? QTabBar::RoundedNorth : QTabBar::RoundedSouth);
        EXPECT_GT(first0.height(), 0);
        EXPECT_EQ(contentRect.bottom() + 1 + first0.height(), tabs->height());
        switch (step.mode) {
        case 0:
            EXPECT_EQ(contentRect.top(), 0);
            EXPECT_EQ(first0.top(), contentRect.bottom() + 1);
            EXPECT_EQ(first0.width(), tabs->width());
            break;
        case 1:
            // The second pane's bar over the content, the first's below.
            EXPECT_EQ(first1.top(), 0);
            EXPECT_EQ(contentRect.top(), first1.bottom() + 1);
            EXPECT_EQ(first0.top(), contentRect.bottom() + 1);
            EXPECT_EQ(first1.width(), tabs->width());
            break;
        case 2: {
            // Both below, each as wide as its pane; the panes as the layout
            // places them in the content's width.
            EXPECT_EQ(contentRect.top(), 0);
            EXPECT_EQ(first0.top(), contentRect.bottom() + 1);
            EXPECT_EQ(first1.top(), first0.top());
            EXPECT_EQ(first1.height(), first0.height());
            layout().setGeometry(QRect(QPoint(0, 0), content.size()));
            EXPECT_EQ(first0.left(), layout().getStack(0).rect.left());
            EXPECT_EQ(first0.width(), layout().getStack(0).rect.width());
            EXPECT_EQ(first1.left(), layout().getStack(1).rect.left());
            EXPECT_EQ(first1.width(), layout().getStack(1).rect.width());
            EXPECT_GT(first1.left(), first0.right());
            break;
        }
        }
        saveShot(step.shot);
    }
}

TEST_F(MdiParentWidgetTest, SideBySideBarsFollowThePaneWidths)
{
    showWindow();
    tabs->tileVertically();
    settle();
    for (const int width : {800, 1000, 521}) {
        SCOPED_TRACE(width);
        window.resize(width, 600);
        settle();
        ASSERT_EQ(tabs->width(), width);
        int32_t firstWidth = 0, secondX = 0, secondWidth = 0;
        ASSERT_TRUE(layout().getSideBySideWidths(width, firstWidth, secondX, secondWidth));
        EXPECT_EQ(rectIn(bar(0), *tabs), QRect(0, rectIn(bar(0), *tabs).top(), firstWidth, bar(0).height()));
        EXPECT_EQ(rectIn(bar(1), *tabs).left(), secondX);
        EXPECT_EQ(bar(1).width(), secondWidth);
        EXPECT_EQ(secondX + secondWidth, width);
    }
}

TEST_F(MdiParentWidgetTest, ClicksAndCloseRequestsMakeThatTabCurrent)
{
    tabs->tileHorizontally(); // pane 0: alpha, beta; pane 1: gamma (current)
    showWindow();
    QSignalSpy activated(tabs.get(), &MdiParentWidget::activateFileSession);
    QSignalSpy closing(tabs.get(), &MdiParentWidget::requestFileSessionClose);
    const struct
    {
        int pane;
        int tab;
        bool close;
        int session;
    } cases[] = {{0, 0, false, 0}, {1, 0, false, 2}, {0, 1, true, 1}, {1, 0, true, 2}, {0, 0, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pane " << c.pane << " tab " << c.tab << (c.close ? " close" : " click"));
        activated.clear();
        closing.clear();
        QTabBar& target = bar(c.pane);
        if (c.close) {
            QAbstractButton* button = closeButton(target, c.tab);
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            QTest::mouseClick(&target, Qt::LeftButton, Qt::NoModifier, target.tabRect(c.tab).center());
        }
        QSignalSpy& fired = c.close ? closing : activated;
        ASSERT_EQ(fired.count(), 1);
        EXPECT_EQ(fired.at(0).at(0).toInt(), id(c.session));
        EXPECT_EQ((c.close ? activated : closing).count(), 0);
        EXPECT_EQ(layout().getCurrentStack(), c.pane);
        EXPECT_EQ(layout().getStack(c.pane).current, c.tab);
        EXPECT_TRUE(hasCloseHighlight(c.pane));
        EXPECT_FALSE(hasCloseHighlight(1 - c.pane));
    }
    // Asking to close closes nothing by itself.
    EXPECT_EQ(tabIds(0).size() + tabIds(1).size(), 3u);

    // A click beside the tabs is no tab click.
    activated.clear();
    QTest::mouseClick(&bar(0), Qt::LeftButton, Qt::NoModifier, QPoint(bar(0).width() - 3, 5));
    EXPECT_EQ(activated.count(), 0);
}

// Where the drag starts (a tab of the first bar, or beside the tabs) and
// where the button is released; the events go to the source bar, as the
// pointer grab sends them.
enum class Drop { OtherBar, SameBar, Content };

// How the drag's events arrive: sent to the source bar, as the pointer grab
// sends them, or as input to the main window's native window, which Qt
// delivers (with its own grab) to the widgets.
enum class TabDelivery { ToSourceBar, ThroughTheWindow };

TEST_F(MdiParentWidgetTest, TabDroppedOnTheOtherBarIsCurrentThere)
{
    const struct
    {
        void (MdiParentWidget::*tile)();
        TabDelivery delivery;
    } runs[] = {{&MdiParentWidget::tileHorizontally, TabDelivery::ToSourceBar},
                {&MdiParentWidget::tileVertically, TabDelivery::ToSourceBar},
                {&MdiParentWidget::tileHorizontally, TabDelivery::ThroughTheWindow},
                {&MdiParentWidget::tileVertically, TabDelivery::ThroughTheWindow}};
    for (const auto& run : runs) {
        const auto tile = run.tile;
        tabs->tilingOff();
        layout().rebuildFromWindowSource();
        layout().activatePane(id(2));
        (tabs.get()->*tile)(); // pane 0: alpha, beta; pane 1: gamma
        showWindow();
        SCOPED_TRACE(testing::Message() << "tiling " << layout().getTilingMode()
                                        << (run.delivery == TabDelivery::ToSourceBar ? ", to the bar" : ", as input"));
        // Pane 0 current first, so that the highlight has to move.
        QTest::mouseClick(&bar(0), Qt::LeftButton, Qt::NoModifier, bar(0).tabRect(1).center());
        ASSERT_EQ(layout().getCurrentStack(), 0);
        ASSERT_TRUE(hasCloseHighlight(0));
        QAbstractButton* firstSelected = closeButton(bar(0), 1);
        QAbstractButton* secondSelected = closeButton(bar(1), 0);
        ASSERT_TRUE(firstSelected && secondSelected);
        EXPECT_NE(grabbed(*firstSelected), grabbed(*secondSelected));

        QTabBar& source = bar(0);
        QTabBar& target = bar(1);
        QWindow* native = window.windowHandle();
        auto deliver = [&](QEvent::Type type, const QPoint& at) {
            if (run.delivery == TabDelivery::ToSourceBar) {
                const bool press = type == QEvent::MouseButtonPress;
                const bool move = type == QEvent::MouseMove;
                sendTabMouse(source, type, at, move ? Qt::NoButton : Qt::LeftButton,
                             press || move ? Qt::LeftButton : Qt::NoButton);
            } else if (type == QEvent::MouseButtonPress) {
                QTest::mousePress(native, Qt::LeftButton, Qt::NoModifier, native->mapFromGlobal(at));
            } else if (type == QEvent::MouseMove) {
                QTest::mouseMove(native, native->mapFromGlobal(at));
            } else {
                QTest::mouseRelease(native, Qt::LeftButton, Qt::NoModifier, native->mapFromGlobal(at));
            }
        };
        const QPoint start = globalTabCenter(source, 0);
        deliver(QEvent::MouseButtonPress, start);
        const struct
        {
            QPoint at;
            int shape;
        } moves[] = {{start + QPoint(0, 2), -1},
                     // Along the bar past beta: the bar's own drag reorders.
                     {start + QPoint(source.tabRect(0).width() * 6 / 10, 0), -1},
                     {globalCenter(tabs->getPlaceholder()), Qt::ForbiddenCursor},
                     {globalCenter(target), Qt::ClosedHandCursor},
                     {globalTabCenter(target, 0) + QPoint(3, 0), Qt::ClosedHandCursor}};
        for (const auto& move : moves) {
            deliver(QEvent::MouseMove, move.at);
            EXPECT_EQ(tabDragCursorShape(), move.shape) << "at " << move.at.x() << ", " << move.at.y();
        }
        deliver(QEvent::MouseButtonRelease, globalCenter(target));
        settle();
        EXPECT_EQ(tabDragCursorShape(), -1);

        // Alpha now last in the second bar and current there; beta stays
        // what the first pane shows.
        EXPECT_EQ(tabIds(0), std::vector<int32_t>{id(1)});
        EXPECT_EQ(tabIds(1), (std::vector<int32_t>{id(2), id(0)}));
        EXPECT_EQ(currentTabId(1), id(0));
        EXPECT_EQ(target.tabText(1), "alpha.wav");
        EXPECT_EQ(layout().getStack(1).ids, (std::vector<int32_t>{id(2), id(0)}));
        EXPECT_EQ(layout().getCurrentStack(), 1);
        EXPECT_EQ(layout().getStack(1).currentId(), id(0));
        EXPECT_EQ(layout().getStack(0).currentId(), id(1));
        EXPECT_EQ(layout().getTilingMode(), engine->getOptions().windowLayout.tilingMode);
        // The active close button moved with it.
        EXPECT_TRUE(hasCloseHighlight(1));
        EXPECT_FALSE(hasCloseHighlight(0));
        settle();
        EXPECT_NE(grabbed(*closeButton(bar(1), 1)), grabbed(*closeButton(bar(1), 0)));
        EXPECT_EQ(grabbed(*closeButton(bar(1), 0)), grabbed(*closeButton(bar(0), 0)));
        if (run.delivery == TabDelivery::ToSourceBar)
            saveShot(QStringLiteral("dropped-tiling%1").arg(layout().getTilingMode()));
    }
}

TEST_F(MdiParentWidgetTest, DragsThatEndElsewhereMoveNothing)
{
    tabs->tileHorizontally(); // pane 0: alpha, beta; pane 1: gamma
    showWindow();
    const struct
    {
        const char* name;
        bool pressOnTab;
        Drop drop;
    } cases[] = {
        {"released over the same bar", true, Drop::SameBar},
        {"released over the content", true, Drop::Content},
        {"a press beside the tabs clears the drag", false, Drop::OtherBar},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTabBar& source = bar(0);
        const QPoint onTab = globalTabCenter(source, 0);
        const QPoint beside = source.mapToGlobal(QPoint(source.width() - 3, source.height() / 2));
        sendTabMouse(source, QEvent::MouseButtonPress, onTab, Qt::LeftButton, Qt::LeftButton);
        if (!c.pressOnTab) {
            // The first drag's release never came.
            sendTabMouse(source, QEvent::MouseButtonPress, beside, Qt::LeftButton, Qt::LeftButton);
        }
        const QPoint drop = c.drop == Drop::OtherBar ? globalCenter(bar(1))
                            : c.drop == Drop::SameBar ? beside
                                                      : globalCenter(tabs->getPlaceholder());
        sendTabMouse(source, QEvent::MouseMove, drop, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(tabDragCursorShape(), c.pressOnTab ? (c.drop == Drop::SameBar ? -1 : int(Qt::ForbiddenCursor)) : -1);
        sendTabMouse(source, QEvent::MouseButtonRelease, drop, Qt::LeftButton, Qt::NoButton);
        settle();
        EXPECT_EQ(tabDragCursorShape(), -1);
        EXPECT_EQ(tabIds(0), (std::vector<int32_t>{id(0), id(1)}));
        EXPECT_EQ(tabIds(1), std::vector<int32_t>{id(2)});
        EXPECT_EQ(layout().getStack(1).ids, std::vector<int32_t>{id(2)});
    }
}

TEST_F(MdiParentWidgetTest, MovingThePaneLastTabEndsTiling)
{
    tabs->tileHorizontally(); // pane 0: alpha, beta; pane 1: gamma
    showWindow();
    QTabBar& source = bar(1);
    sendTabMouse(source, QEvent::MouseButtonPress, globalTabCenter(source, 0), Qt::LeftButton, Qt::LeftButton);
    sendTabMouse(source, QEvent::MouseButtonRelease, globalCenter(bar(0)), Qt::LeftButton, Qt::NoButton);
    settle();
    // Gamma joined the first pane and stays current; the second bar went.
    EXPECT_EQ(layout().getTilingMode(), 0);
    EXPECT_EQ(tabIds(0), (std::vector<int32_t>{id(0), id(1), id(2)}));
    EXPECT_EQ(currentTabId(0), id(2));
    EXPECT_EQ(layout().getStack(0).currentId(), id(2));
    EXPECT_FALSE(bar(1).isVisible());
}

TEST_F(MdiParentWidgetTest, ReorderingKeepsTheCurrentSessionsCurrent)
{
    tabs->tileHorizontally(); // pane 0: alpha, beta (current); pane 1: gamma
    ASSERT_EQ(layout().getStack(0).currentId(), id(1));
    bar(0).moveTab(1, 0);
    EXPECT_EQ(layout().getStack(0).ids, (std::vector<int32_t>{id(1), id(0)}));
    // Re-reading alone would have made the last tab, alpha, current.
    EXPECT_EQ(layout().getStack(0).currentId(), id(1));
    EXPECT_EQ(layout().getStack(1).currentId(), id(2));
    EXPECT_EQ(layout().getCurrentStack(), 1);
}

// The main window's tab menu, closed again as soon as it shows.
class MenuWindow : public StubMainWindow
{
public:
    QMenu* createFileContextMenu() override
    {
        ++menusMade;
        auto* menu = new QMenu;
        menu->addAction(QStringLiteral("Close"));
        made = menu;
        QTimer::singleShot(50, menu, &QMenu::close);
        return menu;
    }
    int menusMade = 0;
    QPointer<QMenu> made;
};

TEST_F(MdiParentWidgetTest, ContextMenuOnlyAwayFromTheNullPoint)
{
    showWindow();
    MenuWindow mainWindow;
    FileSessionManager::MainAppWindow::setRegistered(&mainWindow);
    for (const QPoint at : {QPoint(0, 0), QPoint(5, 4)}) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar(0).mapToGlobal(at));
        QApplication::sendEvent(&bar(0), &event);
    }
    FileSessionManager::MainAppWindow::setRegistered(nullptr);
    // Only the second one asked for a menu; it ran and was deleted.
    EXPECT_EQ(mainWindow.menusMade, 1);
    EXPECT_TRUE(mainWindow.made.isNull());
}

TEST_F(MdiParentWidgetTest, PlaceholderStartsAtTheFirstBarResizeAndFollowsAfterADelay)
{
    // A plain window stands in for the GL window: only its geometry counts.
    QWindow glWindow;
    glWindow.setGeometry(1, 2, 3, 4);
    MdiChildWidget& content = tabs->getPlaceholder();
    content.setGLWindow(&glWindow);
    EXPECT_FALSE(content.isActive());
    showWindow();
    EXPECT_TRUE(content.isActive());
    EXPECT_EQ(glWindow.geometry(), rectIn(content, window));
    EXPECT_EQ(glWindow.geometry().size(), QSize(800, 600 - bar(0).height()));

    // A resize of the content moves the window only 100 ms after it.
    QElapsedTimer sinceResize;
    sinceResize.start();
    window.resize(700, 500);
    QApplication::processEvents();
    ASSERT_EQ(content.width(), 700);
    EXPECT_EQ(glWindow.geometry().width(), 800);
    // Time itself is tested: the window has not moved 30 ms on. A machine
    // that stalled past the delay proves nothing here.
    QTest::qWait(30);
    if (sinceResize.elapsed() < 90)
        EXPECT_EQ(glWindow.geometry().width(), 800);
    (void)QTest::qWaitFor([&] { return glWindow.geometry() == rectIn(content, window); }, 10000);
    EXPECT_GE(sinceResize.elapsed(), 95);
    EXPECT_EQ(glWindow.geometry(), rectIn(content, window));

    // Tiled one above the other, the content sits below the second bar.
    tabs->tileHorizontally();
    (void)QTest::qWaitFor([&] { return glWindow.geometry() == rectIn(content, window); }, 10000);
    EXPECT_EQ(glWindow.geometry(), rectIn(content, window));
    EXPECT_EQ(glWindow.geometry().top(), bar(1).height());

    // A new GL window waits for the next bar resize.
    QWindow second;
    content.setGLWindow(&second);
    EXPECT_FALSE(content.isActive());
    window.resize(720, 500);
    (void)QTest::qWaitFor([&] { return content.isActive() && second.geometry() == rectIn(content, window); }, 10000);
    EXPECT_TRUE(content.isActive());
    EXPECT_EQ(second.geometry(), rectIn(content, window));
}

TEST_F(MdiParentWidgetTest, GLWindowStartsPaintingWhenThePlaceholderActivates)
{
    window.winId(); // the native window the GL window lives in
    MultiOpenGLMdiParentWindow glWindow(&layout(), window.windowHandle());
    MdiChildWidget& content = tabs->getPlaceholder();
    content.setGLWindow(&glWindow);
    EXPECT_FALSE(glWindow.isPaintingEnabled());
    showWindow();
    EXPECT_TRUE(content.isActive());
    EXPECT_TRUE(glWindow.isPaintingEnabled());
    EXPECT_TRUE(glWindow.isVisible());
    EXPECT_EQ(glWindow.geometry(), rectIn(content, window));
    content.setGLWindow(nullptr);
}

// The main window's file opening, recorded.
class OpeningWindow : public StubMainWindow
{
public:
    bool openFileByPath(const QString& path) override
    {
        opened << path;
        return true;
    }
    QStringList opened;
};

TEST_F(MdiParentWidgetTest, FilesDroppedOnThePlaceholderOpenThroughTheGLWindow)
{
    OpeningWindow mainWindow;
    FileSessionManager::MainAppWindow::setRegistered(&mainWindow);
    MdiChildWidget& content = tabs->getPlaceholder();
    QMimeData data;
    const QString first = dir.filePath("one.wav");
    const QString second = dir.filePath("two.wav");
    data.setUrls({QUrl::fromLocalFile(first), QUrl("http://example.org/three.wav"), QUrl::fromLocalFile(second)});
    auto dragIsTaken = [&] {
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&content, &enter);
        return enter.isAccepted();
    };
    auto drop = [&] {
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&content, &event);
    };
    // Without a GL window the placeholder refuses the drag.
    EXPECT_FALSE(dragIsTaken());
    drop();
    EXPECT_TRUE(mainWindow.opened.isEmpty());

    MultiOpenGLMdiParentWindow glWindow(&layout());
    content.setGLWindow(&glWindow);
    EXPECT_TRUE(dragIsTaken());
    drop();
    FileSessionManager::MainAppWindow::setRegistered(nullptr);
    content.setGLWindow(nullptr);
    EXPECT_EQ(mainWindow.opened, (QStringList{first, second}));
}

} // namespace
