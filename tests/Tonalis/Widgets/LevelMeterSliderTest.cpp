#include "Widgets/LevelMeterSlider.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngineImplementation.h"
#include "Options/QuillonOptions.h"
#include "Platform/DpiScale.h"
#include "Support/EngineTestSupport.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QHoverEvent>
#include <QMenu>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>
#include <cmath>

namespace {

using WidgetTestSupport::waitFor;

// An engine current for the test, with two input devices, the second one
// chosen.
class LevelMeterSliderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        DpiScale::setDpiForTesting(96, 96);
        engine = EngineTestSupport::makeEngine(dir.path());
        DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
        devices.inputDevices = {AudioDeviceEntry{QStringLiteral("Line In"), 2, 0},
                                AudioDeviceEntry{QStringLiteral("USB Mic"), 1, 0}};
        devices.selectInputDevice(1);
        // Away from every widget: no hover events unless a test sends them.
        QCursor::setPos(QPoint(1200, 1000));
    }

    void TearDown() override { DpiScale::setDpiForTesting(96, 96); }

    static double dB(double decibels) { return std::pow(10.0, decibels / 20.0); }

    QTemporaryDir dir;
    std::unique_ptr<AppEngine> engine;
};

// Exposes the handle's rectangle as the style places it.
class ProbeMeter : public LevelMeterSlider
{
public:
    using LevelMeterSlider::LevelMeterSlider;
    QRect handle()
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    }
};

// Answers every text of one context with a fixed translation.
class FixedTranslator : public QTranslator
{
public:
    FixedTranslator(const char* context, QString text) : context(context), text(std::move(text)) {}
    bool isEmpty() const override { return false; }
    QString translate(const char* c, const char*, const char* = nullptr, int = -1) const override
    {
        return qstrcmp(c, context) == 0 ? text : QString();
    }

private:
    const char* context;
    QString text;
};

TEST_F(LevelMeterSliderTest, SizesFollowTheScreensResolution)
{
    const struct
    {
        int dpi;
        int inset, markWidth, maximumWidth;
    } cases[] = {{96, 1, 3, 160}, {144, 1, 5, 240}, {192, 2, 6, 320}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        DpiScale::setDpiForTesting(c.dpi, c.dpi);
        LevelMeterSlider slider;
        EXPECT_EQ(slider.orientation(), Qt::Horizontal);
        EXPECT_EQ(slider.getInset(), c.inset);
        EXPECT_EQ(slider.maximumWidth(), c.maximumWidth);
        slider.resize(c.maximumWidth, 22);
        slider.onInputLevel(0.1f, 1.0f);
        EXPECT_EQ(slider.peakMarkRect().width(), c.markWidth);
    }
}

// At 96 dpi a 122 by 22 slider has a span e of 120 pixels and a bar of
// height 14 from y 4; the bar starts at the inset and is p(level) + inset
// wide, the peak mark ends at p(peak) + inset, rounded.
TEST_F(LevelMeterSliderTest, BarAndPeakMarkSitOnASixtyDecibelScale)
{
    LevelMeterSlider slider;
    slider.resize(122, 22);
    ASSERT_EQ(slider.getInset(), 1);
    const double e = 120.0;
    // Widths as exact arithmetic has them; the levels come as floats, so
    // a width that is a whole number may come out one pixel short.
    const struct
    {
        const char* what;
        double level, peak;
        double barWidth;
        int markRight;  // 0: no mark
    } cases[] = {
        {"silence: only the inset, no mark", 0.0, 0.0, 1, 0},
        {"below -60 dBFS counts as the left end, the peak too", dB(-80), dB(-70), 1, 1},
        {"full scale reaches the right end", 1.0, 1.0, 121, 0},
        {"-30 dBFS with a peak at -6 dBFS", dB(-30), dB(-6), 0.5 * e + 1, int(std::lround(0.9 * e + 1))},
        {"a peak below the level shows no mark", dB(-10), dB(-20), e * 50.0 / 60.0 + 1, 0},
        {"amplitude 0.25", 0.25, 0.25, std::log10(0.25) * 20.0 / 60.0 * e + e + 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        slider.onInputLevel(float(c.level), float(c.peak));
        const QRect bar = slider.levelBarRect();
        EXPECT_EQ(bar.x(), 1);
        EXPECT_EQ(bar.y(), 4);
        EXPECT_EQ(bar.height(), 14);
        EXPECT_LE(bar.width(), int(c.barWidth + 1e-6));
        EXPECT_GE(bar.width(), int(c.barWidth + 1e-6) - 1);
        const QRect mark = slider.peakMarkRect();
        if (c.markRight == 0) {
            EXPECT_TRUE(mark.isNull());
        } else {
            EXPECT_EQ(mark.x() + mark.width(), c.markRight);
            EXPECT_EQ(mark.width(), 3);
            EXPECT_EQ(mark.y(), 4);
            EXPECT_EQ(mark.height(), 14);
        }
    }
    // 0.25 is -12 dBFS: 0.80 of the span.
    slider.onInputLevel(0.25f, 0.25f);
    EXPECT_NEAR(slider.levelBarRect().width(), 0.80 * e + 1, 2.0);
}

TEST_F(LevelMeterSliderTest, BarHeightIsSevenEleventhsOfTheHeightCentred)
{
    const struct
    {
        int height, bar, top;
    } cases[] = {{22, 14, 4}, {11, 7, 2}, {20, 13, 3}, {25, 16, 4}, {30, 19, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        LevelMeterSlider slider;
        slider.resize(100, c.height);
        EXPECT_EQ(slider.levelBarRect().height(), c.bar);
        EXPECT_EQ(slider.levelBarRect().y(), c.top);
    }
}

// What is on the screen: the gradient's green inside the bar, red at its
// end at full scale, the grey band past it, the mark apart from the bar.
TEST_F(LevelMeterSliderTest, PaintsTheGradientBarTheBandAndThePeakMark)
{
    QWidget window;
    window.resize(260, 60);
    ProbeMeter slider(&window);
    slider.setGeometry(10, 10, 160, 22);
    slider.setRange(0, 100);
    slider.setValue(0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect handle = slider.handle();
    const int e = 158;
    const int y = 11;
    const QColor band(224, 224, 224);

    slider.onInputLevel(float(dB(-30)), float(dB(-6)));
    slider.repaint();
    QImage shot = slider.grab().toImage();
    const QRect bar = slider.levelBarRect();
    const QRect mark = slider.peakMarkRect();
    ASSERT_FALSE(mark.isNull());
    for (int x : {bar.right() - 2, bar.center().x()}) {
        ASSERT_FALSE(handle.contains(x, y)) << x;
        const QColor c = shot.pixelColor(x, y);
        EXPECT_GT(c.green(), c.red()) << x;
        EXPECT_NE(c, band) << x;
    }
    EXPECT_EQ(shot.pixelColor(bar.right() + 3, y), band);
    EXPECT_EQ(shot.pixelColor(mark.left() - 2, y), band);
    // At 0.9 of the span the gradient is yellow.
    const QColor markColour = shot.pixelColor(mark.center().x(), y);
    EXPECT_GT(markColour.red(), 200);
    EXPECT_GT(markColour.green(), 200);
    EXPECT_LT(markColour.blue(), 60);

    // Time itself: the meter paints again only once its repaint limit has passed.
    QTest::qWait(120);
    slider.onInputLevel(1.0f, 1.0f);
    slider.repaint();
    shot = slider.grab().toImage();
    const QColor end = shot.pixelColor(e - 2, y);
    EXPECT_EQ(end.red(), 255);
    EXPECT_LT(end.green(), 80);
    EXPECT_LT(end.blue(), 40);

    // Time itself: past the repaint limit again.
    QTest::qWait(120);
    slider.onInputLevel(0.25f, 0.5f);
    slider.repaint();
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    window.grab().scaled(520, 120).save(QStringLiteral(LUMO_TEST_RESULTS_DIR "/LevelMeterSlider.png"));
}

// The engine reports far more often than the meter paints: each report is
// stored, a repaint follows at most levelMeterUpdateFreq times a second.
TEST_F(LevelMeterSliderTest, RepaintsAtMostTheUpdateFrequencyTimesASecond)
{
    LevelMeterSlider slider;
    slider.resize(160, 22);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    const struct
    {
        int frequency;
        int reports;
        int periodMs;
    } cases[] = {{10, 100, 10}, {4, 50, 10}, {1, 30, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        engine->getOptions().levelMeterUpdateFreq = c.frequency;
        // Time itself: the repaint clock of the last case has run out.
        QTest::qWait(1100);
        const int before = slider.getPaintCount();
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < c.reports; ++i) {
            slider.onInputLevel(float(i) / float(c.reports), 1.0f);
            QCoreApplication::processEvents();
            QThread::msleep(c.periodMs);
        }
        QCoreApplication::processEvents();
        const int paints = slider.getPaintCount() - before;
        // The first report paints at once, then one more each time the
        // interval has passed, at the next report (at most a period late).
        const qint64 elapsed = clock.elapsed();
        const int interval = 1000 / c.frequency;
        EXPECT_LE(paints, 1 + int(elapsed / interval));
        EXPECT_GE(paints, 1 + int(elapsed / (interval + 3 * c.periodMs)) - 1);
        // The latest values are kept even when they were not painted.
        EXPECT_FLOAT_EQ(slider.getLevel(), float(c.reports - 1) / float(c.reports));
    }
}

TEST_F(LevelMeterSliderTest, ListensToTheEnginesMeterWhileItLives)
{
    AppEngineImplementation* implementation = engine->getImplementation();
    ASSERT_FALSE(implementation->hasInputLevelListeners());
    {
        LevelMeterSlider slider;
        ASSERT_TRUE(implementation->hasInputLevelListeners());
        LevelMeter& meter = implementation->getLevelMeter();
        const float block[] = {0.1f, -0.5f, 0.25f};
        meter.feedBlock(block, 3);
        meter.tick(implementation->getInputLevelListeners());
        EXPECT_FLOAT_EQ(slider.getPeak(), 0.5f);
        EXPECT_GT(slider.getLevel(), 0.0f);
    }
    EXPECT_FALSE(implementation->hasInputLevelListeners());
    // A slider made without an engine listens nowhere and paints silence.
    engine.reset();
    LevelMeterSlider orphan;
    orphan.onUpdateOptions();
    orphan.onUpdateSliderLabel();
    EXPECT_EQ(orphan.getLevel(), 0.0f);
}

TEST_F(LevelMeterSliderTest, TipNamesTheInputDeviceAndTheVolume)
{
    DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
    const struct
    {
        QString device;
        int maximum, value;
        QString tip;
    } cases[] = {
        {QStringLiteral("USB Mic"), 100, 50, QStringLiteral("Input Volume for 'USB Mic': 50%")},
        {QStringLiteral("USB Mic"), 200, 50, QStringLiteral("Input Volume for 'USB Mic': 25%")},
        {QStringLiteral("100% Mic"), 100, 100, QStringLiteral("Input Volume for '100% Mic': 100%")},
        {QStringLiteral("Mic %1 %.0f %s %%"), 100, 0, QStringLiteral("Input Volume for 'Mic %1 %.0f %s %%': 0%")},
        {QString(), 100, 7, QStringLiteral("Input Volume for '': 7%")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip.toStdString());
        if (c.device.isNull())
            devices.inputDevices.clear();
        else
            devices.inputDevices = {AudioDeviceEntry{c.device, 1, 0}};
        devices.selectInputDevice(0);
        LevelMeterSlider slider;
        slider.setRange(0, c.maximum);
        {
            const QSignalBlocker blocker(&slider);
            slider.setValue(c.value);
        }
        slider.onUpdateSliderLabel();
        EXPECT_EQ(slider.toolTip(), c.tip);
        EXPECT_EQ(slider.tipLabel().text(), c.tip);
    }
    // The slider's own change signal rebuilds it.
    devices.inputDevices = {AudioDeviceEntry{QStringLiteral("USB Mic"), 1, 0}};
    LevelMeterSlider slider;
    slider.setRange(0, 100);
    slider.setValue(30);
    EXPECT_EQ(slider.toolTip(), QStringLiteral("Input Volume for 'USB Mic': 30%"));
}

TEST_F(LevelMeterSliderTest, ATranslationIsTakenOnlyWithTheSourcesPlaceholders)
{
    engine->getDeviceOptionsManager().inputDevices = {AudioDeviceEntry{QStringLiteral("Mic"), 1, 0}};
    engine->getDeviceOptionsManager().selectInputDevice(0);
    const QString source = QStringLiteral("Input Volume for 'Mic': 40%");
    const struct
    {
        QString translation;
        QString tip;
    } cases[] = {
        {QStringLiteral("%.0f %% Eingang '%1'"), QStringLiteral("40 % Eingang 'Mic'")},
        {QStringLiteral("'%1': %.0f%%"), QStringLiteral("'Mic': 40%")},
        {QStringLiteral("'%1': %d%%"), source},
        {QStringLiteral("'%1': %s %.0f%%"), source},
        {QStringLiteral("%.0f%%"), source},
        {QStringLiteral("'%1' '%1': %.0f%%"), source},
        {QStringLiteral("'%2': %.0f%%"), source},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.translation.toStdString());
        FixedTranslator translator("LevelMeterSlider", c.translation);
        QCoreApplication::installTranslator(&translator);
        LevelMeterSlider slider;
        slider.setRange(0, 100);
        {
            const QSignalBlocker blocker(&slider);
            slider.setValue(40);
        }
        slider.onUpdateSliderLabel();
        QCoreApplication::removeTranslator(&translator);
        EXPECT_EQ(slider.toolTip(), c.tip);
    }
}

TEST_F(LevelMeterSliderTest, HoverMarksTheHandleOnly)
{
    ProbeMeter slider;
    slider.resize(160, 22);
    slider.setRange(0, 100);
    slider.setValue(50);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    const QRect handle = slider.handle();
    ASSERT_TRUE(handle.isValid());
    const struct
    {
        QEvent::Type type;
        QPoint pos;
        bool hovered;
    } steps[] = {
        {QEvent::HoverEnter, QPoint(2, 11), false},
        {QEvent::HoverMove, handle.center(), true},
        {QEvent::HoverMove, QPoint(handle.right() + 20, 11), false},
        {QEvent::HoverMove, handle.center(), true},
        {QEvent::HoverLeave, QPoint(-1, -1), false},
    };
    for (const auto& s : steps) {
        QHoverEvent event(s.type, s.pos, QPoint(0, 0));
        QCoreApplication::sendEvent(&slider, &event);
        EXPECT_EQ(slider.isHandleHovered(), s.hovered) << s.pos.x();
    }
}

TEST_F(LevelMeterSliderTest, MenuListsTheInputDevicesAndMonitoring)
{
    engine->getDeviceOptionsManager().inputDevices.push_back(AudioDeviceEntry{QStringLiteral("Rock & Roll"), 1, 0});
    LevelMeterSlider slider;
    for (bool monitoring : {true, false}) {
        SCOPED_TRACE(monitoring);
        engine->getOptions().enableLevelMeter = monitoring;
        std::unique_ptr<QMenu> menu(slider.createContextMenu());
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 5);
        const QStringList names = {QStringLiteral("Line In"), QStringLiteral("USB Mic"),
                                   QStringLiteral("Rock & Roll")};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(actions[i]->text().replace(QStringLiteral("&&"), QStringLiteral("&")), names[i]);
            EXPECT_TRUE(actions[i]->isCheckable());
            EXPECT_EQ(actions[i]->isChecked(), i == 1) << i;
        }
        EXPECT_TRUE(actions[3]->isSeparator());
        EXPECT_EQ(actions[4]->text(), QStringLiteral("Enable monitoring"));
        EXPECT_TRUE(actions[4]->isCheckable());
        EXPECT_EQ(actions[4]->isChecked(), monitoring);
    }
}

// The menu as the user meets it: opened by a context-menu event, an entry
// chosen by the keyboard.
class LevelMeterSliderMenuTest : public LevelMeterSliderTest
{
protected:
    // Opens the slider's menu and chooses the entry with that text.
    void choose(LevelMeterSlider& slider, const QString& text)
    {
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(waitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QAction* entry = nullptr;
            for (QAction* action : menu->actions())
                if (action->text() == text)
                    entry = action;
            ASSERT_NE(entry, nullptr) << text.toStdString();
            menu->setActiveAction(entry);
            QTest::keyClick(menu, Qt::Key_Return);
            chosen = true;
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), slider.mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(&slider, &event);
        EXPECT_TRUE(event.isAccepted());
        EXPECT_TRUE(chosen);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
};

TEST_F(LevelMeterSliderMenuTest, EnableMonitoringFlipsTheOptionAndClearsTheMeter)
{
    LevelMeterSlider slider;
    slider.resize(160, 22);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    bool& enabled = engine->getOptions().enableLevelMeter;
    enabled = true;
    for (bool expected : {false, true}) {
        SCOPED_TRACE(expected);
        slider.onInputLevel(0.5f, 0.7f);
        choose(slider, QStringLiteral("Enable monitoring"));
        EXPECT_EQ(enabled, expected);
        EXPECT_EQ(slider.getLevel(), 0.0f);
        EXPECT_EQ(slider.getPeak(), 0.0f);
        EXPECT_TRUE(engine->getImplementation()->isInputMonitoringEnabled());
    }
    EXPECT_EQ(engine->getDeviceOptionsManager().getInputDeviceIndex(), 1);
}

TEST_F(LevelMeterSliderMenuTest, ADeviceEntryChangesTheInputUnlessItIsTheCurrentOne)
{
    engine->initializeEngine();
    DeviceOptionsManager& devices = engine->getDeviceOptionsManager();
    devices.inputDevices = {AudioDeviceEntry{QStringLiteral("Card"), 8, 0},
                            AudioDeviceEntry{QStringLiteral("Tone Generator"), 0, 0}};
    devices.selectInputDevice(0);
    LevelMeterSlider slider;
    slider.resize(160, 22);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    const bool monitoring = engine->getOptions().enableLevelMeter;
    choose(slider, QStringLiteral("Card"));
    EXPECT_EQ(devices.getInputDeviceIndex(), 0);
    EXPECT_FALSE(devices.isToneGeneratorInput());
    choose(slider, QStringLiteral("Tone Generator"));
    EXPECT_EQ(devices.getInputDeviceIndex(), 1);
    EXPECT_TRUE(devices.isToneGeneratorInput());
    EXPECT_EQ(engine->getOptions().enableLevelMeter, monitoring);
}

TEST_F(LevelMeterSliderTest, NewOptionsRestartMonitoringAndClearTheMeter)
{
    LevelMeterSlider slider;
    slider.onInputLevel(0.5f, 0.9f);
    engine->getImplementation()->setInputMonitoringEnabled(false);
    slider.onUpdateOptions();
    EXPECT_TRUE(engine->getImplementation()->isInputMonitoringEnabled());
    EXPECT_EQ(slider.getLevel(), 0.0f);
    EXPECT_EQ(slider.getPeak(), 0.0f);
}

} // namespace
