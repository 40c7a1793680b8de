#include "Devices/DeviceChangeMonitor.h"
#include "Devices/DeviceOptionsManager.h"
#include "Devices/PortAudioSystem.h"
#include "Util/EventLoopTestSupport.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace
{
const QByteArray emptySha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

PortAudioSystem::DeviceInfo fingerprintDevice(const QByteArray& host, int in, int out, const QByteArray& name, int type = 8)
{
    PortAudioSystem::DeviceInfo info;
    info.hostApiType = type;
    info.hostApiName = host;
    info.maxInputChannels = in;
    info.maxOutputChannels = out;
    info.rawName = name;
    info.name = QString::fromUtf8(name);
    return info;
}

PortAudioSystem::DeviceList listOf(std::initializer_list<PortAudioSystem::DeviceInfo> devices)
{
    PortAudioSystem::DeviceList list;
    list.devices = devices;
    return list;
}

using EventLoopTestSupport::pumpUntil;

struct DeviceChangeCountingClient : SystemMonitor::Client
{
    void onSystemDeviceChange() override
    {
        ++calls;
        threads.push_back(QThread::currentThread());
    }
    int calls = 0;
    std::vector<QThread*> threads;
};

// Installs the client for one test and removes it again.
class ClientScope
{
public:
    explicit ClientScope(SystemMonitor::Client* client) { SystemMonitor::setCurrentClient(client); }
    ~ClientScope() { SystemMonitor::setCurrentClient(nullptr); }
};
}  // namespace

TEST(DeviceListFingerprintTest, OneMicrophoneGivesTheKnownLineTextAndDigest)
{
    const QByteArray line = DeviceListFingerprint::formatDeviceLine("MME", 2, 0, "Mic");
    EXPECT_EQ(line, QByteArray("api:MME in:2 out:0 name:Mic"));
    EXPECT_EQ(DeviceListFingerprint::joinLines({line}), QByteArray("api:MME in:2 out:0 name:Mic;\n"));

    const DeviceListFingerprint fingerprint = DeviceListFingerprint::fromLines({line});
    EXPECT_EQ(fingerprint.getDeviceOrderDigest(), QByteArray("472dff664a60cb1b0bcc15bb42568f50b4fb122c"));
    EXPECT_EQ(fingerprint.getSortedDigest(), QByteArray("472dff664a60cb1b0bcc15bb42568f50b4fb122c"));

    // The same from a device list as PortAudio describes it.
    const DeviceListFingerprint fromList(listOf({fingerprintDevice("MME", 2, 0, "Mic")}));
    EXPECT_EQ(fromList.getDeviceOrderDigest(), fingerprint.getDeviceOrderDigest());
    QString first;
    QString second;
    fromList.getDigests(first, second);
    EXPECT_EQ(first, QStringLiteral("472dff664a60cb1b0bcc15bb42568f50b4fb122c"));
    EXPECT_EQ(second, first);
}

TEST(DeviceListFingerprintTest, SwappedDevicesChangeOnlyTheDeviceOrderDigest)
{
    const auto a = fingerprintDevice("ALSA", 2, 2, "HDA Intel PCH: ALC892 Analog (hw:0,0)");
    const auto b = fingerprintDevice("JACK Audio Connection Kit", 2, 2, "system", 12);
    const DeviceListFingerprint ab(listOf({a, b}));
    const DeviceListFingerprint ba(listOf({b, a}));
    EXPECT_NE(ab.getDeviceOrderDigest(), ba.getDeviceOrderDigest());
    EXPECT_EQ(ab.getSortedDigest(), ba.getSortedDigest());
    EXPECT_EQ(ab.getLineCount(), 2);
}

TEST(DeviceListFingerprintTest, TextsFollowTheListingRules)
{
    // Each case: the devices as listed and the lines the digests must be
    // taken of (device order, then sorted).
    const QByteArray longName(300, 'x');
    struct Case
    {
        const char* what;
        PortAudioSystem::DeviceList list;
        std::vector<QByteArray> inOrder;
        std::vector<QByteArray> sorted;
    } cases[] = {
        {"no devices: the digests of the empty text", listOf({}), {}, {}},
        {"a device of an unknown host API is left out",
         listOf({fingerprintDevice("ALSA", 1, 0, "in"), fingerprintDevice("", 2, 2, "lost", -1)}),
         {"api:ALSA in:1 out:0 name:in"},
         {"api:ALSA in:1 out:0 name:in"}},
        {"a line is cut to 255 bytes", listOf({fingerprintDevice("ALSA", 0, 2, longName)}),
         {("api:ALSA in:0 out:2 name:" + longName).left(255)},
         {("api:ALSA in:0 out:2 name:" + longName).left(255)}},
        {"a shorter line sorts before a longer one it begins",
         listOf({fingerprintDevice("ALSA", 0, 2, "ab"), fingerprintDevice("ALSA", 0, 2, "a")}),
         {"api:ALSA in:0 out:2 name:ab", "api:ALSA in:0 out:2 name:a"},
         {"api:ALSA in:0 out:2 name:a", "api:ALSA in:0 out:2 name:ab"}},
        {"bytes compare unsigned: UTF-8 letters after ASCII",
         listOf({fingerprintDevice("ALSA", 0, 2, "\xc3\xa9"), fingerprintDevice("ALSA", 0, 2, "z")}),
         {"api:ALSA in:0 out:2 name:\xc3\xa9", "api:ALSA in:0 out:2 name:z"},
         {"api:ALSA in:0 out:2 name:z", "api:ALSA in:0 out:2 name:\xc3\xa9"}},
    };
    for (const Case& c : cases) {
        const DeviceListFingerprint fingerprint(c.list);
        EXPECT_EQ(fingerprint.getDeviceOrderDigest(),
                  DeviceListFingerprint::sha1Hex(DeviceListFingerprint::joinLines(c.inOrder)))
            << c.what;
        EXPECT_EQ(fingerprint.getSortedDigest(),
                  DeviceListFingerprint::sha1Hex(DeviceListFingerprint::joinLines(c.sorted)))
            << c.what;
        EXPECT_EQ(fingerprint.getLineCount(), static_cast<int>(c.inOrder.size())) << c.what;

        // The device options hand out the same digests.
        PortAudioSystem::setDeviceListOverrideForTesting([&c]() { return c.list; });
        QString inOrder;
        QString sorted;
        DeviceOptionsManager().getDeviceListDigests(inOrder, sorted);
        PortAudioSystem::setDeviceListOverrideForTesting({});
        EXPECT_EQ(inOrder.toLatin1(), fingerprint.getDeviceOrderDigest()) << c.what;
        EXPECT_EQ(sorted.toLatin1(), fingerprint.getSortedDigest()) << c.what;
    }
    EXPECT_EQ(DeviceListFingerprint(listOf({})).getDeviceOrderDigest(), emptySha1);
}

TEST(DeviceChangeNotificationTest, ReachesTheCurrentClientOnlyWhenOneIsSet)
{
    DeviceChangeCountingClient client;
    notifyDeviceChange();  // no client: dropped
    {
        ClientScope scope(&client);
        notifyDeviceChange();
        EXPECT_EQ(client.calls, 1);
    }
    notifyDeviceChange();
    EXPECT_EQ(client.calls, 1);
}

// The monitor with stand-in probes, polled every 10 ms.
class DeviceChangeMonitorTest : public ::testing::Test
{
protected:
    struct Probes
    {
        std::mutex mutex;
        QByteArray cards = "card:0 HDA;";
        bool jack = false;
        int jackCalls = 0;
        bool hold = false;  // the JACK probe hangs while set
        std::condition_variable released;
    };

    void SetUp() override
    {
        probes = std::make_shared<Probes>();
        std::shared_ptr<Probes> p = probes;
        monitor = std::make_unique<media::SystemMessageWindow>(
            [p]() {
                std::lock_guard<std::mutex> lock(p->mutex);
                return p->cards;
            },
            [p]() {
                std::unique_lock<std::mutex> lock(p->mutex);
                ++p->jackCalls;
                p->released.wait(lock, [&p]() { return !p->hold; });
                return p->jack;
            },
            10);
        ASSERT_TRUE(pumpUntil([this]() { return monitor->hasReference(); }, 2000));
    }

    void TearDown() override
    {
        monitor.reset();
        release();
    }

    void setCards(const QByteArray& cards)
    {
        std::lock_guard<std::mutex> lock(probes->mutex);
        probes->cards = cards;
    }
    void setJack(bool present)
    {
        std::lock_guard<std::mutex> lock(probes->mutex);
        probes->jack = present;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(probes->mutex);
        probes->hold = false;
        probes->released.notify_all();
    }
    int jackCalls()
    {
        std::lock_guard<std::mutex> lock(probes->mutex);
        return probes->jackCalls;
    }
    // Lets the monitor poll for a while.
    void pumpFor(int ms)
    {
        pumpUntil([]() { return false; }, ms);
    }

    std::shared_ptr<Probes> probes;
    std::unique_ptr<media::SystemMessageWindow> monitor;
    DeviceChangeCountingClient client;
};

TEST_F(DeviceChangeMonitorTest, EachChangeOfCardsOrServerNotifiesOnceInTheGuiThread)
{
    ClientScope scope(&client);
    pumpFor(100);
    EXPECT_EQ(client.calls, 0) << "nothing changed";

    struct Step
    {
        const char* what;
        std::function<void()> change;
        int callsAfter;
    } steps[] = {
        {"a card arrives", [this]() { setCards("card:0 HDA;card:1 USB;"); }, 1},
        {"a JACK server starts", [this]() { setJack(true); }, 2},
        {"the card goes", [this]() { setCards("card:0 HDA;"); }, 3},
        {"the server stops", [this]() { setJack(false); }, 4},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_TRUE(pumpUntil([&]() { return client.calls >= step.callsAfter; }, 2000)) << step.what;
        pumpFor(60);
        EXPECT_EQ(client.calls, step.callsAfter) << step.what << ": one notification per change";
    }
    for (QThread* thread : client.threads)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(monitor->getNotificationCount(), 4);
}

TEST(DeviceChangeMonitorStartTest, AServerRunningAtTheStartIsNoChange)
{
    DeviceChangeCountingClient client;
    ClientScope scope(&client);
    // The JACK probe answers late, as a real one does.
    media::SystemMessageWindow monitor([]() { return QByteArray("card:0;"); },
                                       []() {
                                           QThread::msleep(50);
                                           return true;
                                       },
                                       10);
    ASSERT_TRUE(pumpUntil([&]() { return monitor.hasReference(); }, 2000));
    pumpUntil([]() { return false; }, 150);
    EXPECT_EQ(client.calls, 0);
    EXPECT_TRUE(monitor.getLastFingerprint().endsWith("jack:1;"));
}

TEST_F(DeviceChangeMonitorTest, AHangingServerProbeNeverBlocksThePollAndCountsAsNoServer)
{
    ClientScope scope(&client);
    setJack(true);
    ASSERT_TRUE(pumpUntil([&]() { return client.calls == 1; }, 2000)) << "the server appeared";
    {
        std::lock_guard<std::mutex> lock(probes->mutex);
        probes->hold = true;
    }
    const int callsBefore = jackCalls();
    // The probe that hangs now is overdue after 2 s; the polls go on, and
    // no second probe is started beside it.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(pumpUntil([&]() { return client.calls == 2; }, 4000));
    EXPECT_GE(clock.elapsed(), media::SystemMessageWindow::jackProbeLimitMs - 100);
    EXPECT_TRUE(monitor->getLastFingerprint().endsWith("jack:0;"));
    EXPECT_LE(jackCalls(), callsBefore + 1);

    release();  // the server answers again
    ASSERT_TRUE(pumpUntil([&]() { return client.calls == 3; }, 2000));
    EXPECT_TRUE(monitor->getLastFingerprint().endsWith("jack:1;"));
}

TEST(DeviceChangeMonitorHolderTest, ASecondMonitorReplacesTheFirst)
{
    auto* holder = new SystemMessageWindowHolder;
    createSystemMessageWindow(holder);
    QPointer<media::SystemMessageWindow> first = holder->window.get();
    ASSERT_FALSE(first.isNull());
    createSystemMessageWindow(holder);
    EXPECT_TRUE(first.isNull()) << "the first monitor is deleted";
    QPointer<media::SystemMessageWindow> second = holder->window.get();
    ASSERT_FALSE(second.isNull());
    destroySystemMessageWindowHolder(holder);
    EXPECT_TRUE(second.isNull());
}
