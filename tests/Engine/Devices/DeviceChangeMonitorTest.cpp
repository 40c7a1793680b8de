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
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <vector>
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
        if (snapshot)
            snapshots.push_back(snapshot());
    }
    int calls = 0;
    std::vector<QThread*> threads;
    // What is kept of each notification's moment, when set.
    std::function<QByteArray()> snapshot;
    std::vector<QByteArray> snapshots;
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
    // One answer of the JACK probe: after how long, and what.
    struct ScriptedAnswer
    {
        int delayMs;
        bool present;
    };
    struct Probes
    {
        std::mutex mutex;
        QByteArray cards = "card:0 HDA;";
        bool jack = false;
        int jackCalls = 0;
        bool hold = false;  // the JACK probe hangs while set
        bool stopping = false;  // the test is over: delays end at once
        // The next probes' answers, before the fast answer jack.
        std::deque<ScriptedAnswer> script;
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
                ScriptedAnswer answer{0, p->jack};
                const bool scripted = !p->script.empty();
                if (scripted) {
                    answer = p->script.front();
                    p->script.pop_front();
                }
                p->released.wait_for(lock, std::chrono::milliseconds(answer.delayMs), [&p]() { return p->stopping; });
                p->released.wait(lock, [&p]() { return !p->hold; });
                return scripted ? answer.present : p->jack;
            },
            10, []() { return false; });
        ASSERT_TRUE(pumpUntil([this]() { return monitor->hasReference(); }, 2000));
    }

    void TearDown() override
    {
        monitor.reset();
        std::lock_guard<std::mutex> lock(probes->mutex);
        probes->stopping = true;
        probes->hold = false;
        probes->released.notify_all();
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
    // The next probes answer so, one each, in order.
    void script(const std::vector<ScriptedAnswer>& answers)
    {
        std::lock_guard<std::mutex> lock(probes->mutex);
        probes->script.insert(probes->script.end(), answers.begin(), answers.end());
        scriptedAtCall = probes->jackCalls;
    }
    // Pumps until the probe numbered index since the last script() has been
    // started, within limitMs. As a probe starts only once the answer before
    // it has been taken (and its poll is over when this looks), the answers
    // up to index - 1 have been taken then.
    bool pumpUntilProbeStarted(int index, int limitMs)
    {
        return pumpUntil([&]() { return jackCalls() >= scriptedAtCall + index; }, limitMs);
    }
    // Lets the monitor poll for a while.
    void pumpFor(int ms)
    {
        pumpUntil([]() { return false; }, ms);
    }

    std::shared_ptr<Probes> probes;
    int scriptedAtCall = 0;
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
                                       10, []() { return false; });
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
    // The probe that hangs now is a miss after 2 s and a second one after
    // 4 s; the polls go on, and no second probe is started beside it.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(pumpUntil([&]() { return client.calls == 2; }, 8000));
    EXPECT_GE(clock.elapsed(), 2 * media::SystemMessageWindow::jackProbeLimitMs - 100);
    EXPECT_TRUE(monitor->getLastFingerprint().endsWith("jack:0;"));
    EXPECT_LE(jackCalls(), callsBefore + 1);

    release();  // the server answers again
    ASSERT_TRUE(pumpUntil([&]() { return client.calls == 3; }, 2000));
    EXPECT_TRUE(monitor->getLastFingerprint().endsWith("jack:1;"));
}

TEST_F(DeviceChangeMonitorTest, ASlowAnswerIsOneMissAndTwoInARowAreAGoneServer)
{
    ClientScope scope(&client);
    setJack(true);
    ASSERT_TRUE(pumpUntil([&]() { return client.calls == 1; }, 2000)) << "the server appeared";

    // The server part of the fingerprint each notification tells of.
    client.snapshot = [this]() { return monitor->getLastFingerprint().right(7); };

    // "Present", but after 3 s: past the 2 s limit of fast answers.
    script({{3000, true}, {3000, true}});
    ASSERT_TRUE(pumpUntilProbeStarted(2, 8000));
    EXPECT_EQ(client.calls, 1) << "one slow answer is no gone server";
    EXPECT_TRUE(monitor->getLastFingerprint().endsWith("jack:1;"));

    // The second is: the server counts as gone while it is outstanding.
    // The fast answers that follow bring it back, once.
    ASSERT_TRUE(pumpUntilProbeStarted(3, 8000));
    EXPECT_EQ(monitor->getJackProbeLimitMs(), media::SystemMessageWindow::jackProbeLimitMs)
        << "late answers do not raise the limit";
    ASSERT_TRUE(pumpUntil([&]() { return client.calls >= 3; }, 2000));
    pumpFor(100);
    EXPECT_EQ(client.snapshots, (std::vector<QByteArray>{"jack:0;", "jack:1;"}));
    EXPECT_EQ(client.calls, 3);
}

TEST_F(DeviceChangeMonitorTest, OnlyTwoNoServerAnswersInARowAreAGoneServer)
{
    ClientScope scope(&client);
    setJack(true);
    ASSERT_TRUE(pumpUntil([&]() { return client.calls == 1; }, 2000)) << "the server appeared";

    // Each case: answers between fast "present" ones, and the notifications
    // they bring.
    struct Case
    {
        const char* what;
        std::vector<ScriptedAnswer> answers;
        int notifications;
    } cases[] = {
        {"one \"no server\"", {{0, false}}, 0},
        {"\"no server\" twice, with \"present\" between", {{0, false}, {0, true}, {0, false}}, 0},
        {"\"no server\" twice in a row: gone, then back", {{0, false}, {0, false}}, 2},
    };
    for (const Case& c : cases) {
        const int before = client.calls;
        script(c.answers);
        // Up to the fast answer after the script.
        ASSERT_TRUE(pumpUntilProbeStarted(static_cast<int>(c.answers.size()) + 2, 2000)) << c.what;
        pumpFor(50);
        EXPECT_EQ(client.calls - before, c.notifications) << c.what;
        EXPECT_TRUE(monitor->getLastFingerprint().endsWith("jack:1;")) << c.what;
    }
}

TEST_F(DeviceChangeMonitorTest, TheLimitGrowsWithTheAnswersInTime)
{
    ClientScope scope(&client);
    setJack(true);
    ASSERT_TRUE(pumpUntil([&]() { return client.calls == 1; }, 2000)) << "the server appeared";
    EXPECT_EQ(monitor->getJackProbeLimitMs(), media::SystemMessageWindow::jackProbeLimitMs);

    // After an answer in 800 ms the limit is 4 x that; a 2.5 s answer is
    // then in time (no miss), so one "no server" after it is only the first.
    script({{800, true}, {2500, true}, {0, false}});
    ASSERT_TRUE(pumpUntilProbeStarted(2, 4000));
    EXPECT_GE(monitor->getJackProbeLimitMs(), 4 * 800);
    ASSERT_TRUE(pumpUntilProbeStarted(3, 6000));
    EXPECT_GE(monitor->getJackProbeLimitMs(), 4 * 2500);
    ASSERT_TRUE(pumpUntilProbeStarted(5, 2000));
    pumpFor(50);
    EXPECT_EQ(client.calls, 1) << "the 2.5 s answer was no miss";
    EXPECT_TRUE(monitor->getLastFingerprint().endsWith("jack:1;"));

    // Five fast answers later the slow ones are forgotten.
    ASSERT_TRUE(pumpUntilProbeStarted(4 + media::SystemMessageWindow::jackProbeLimitHistory, 2000));
    EXPECT_EQ(monitor->getJackProbeLimitMs(), media::SystemMessageWindow::jackProbeLimitMs);
}

TEST(DeviceChangeMonitorHostTest, WhilePortAudiosJackHostIsConnectedNoProbeClientIsOpened)
{
    DeviceChangeCountingClient client;
    ClientScope scope(&client);
    bool connected = true;
    // The probe threads may outlive the test.
    auto probeCalls = std::make_shared<std::atomic<int>>(0);
    auto monitor = std::make_unique<media::SystemMessageWindow>(
        []() { return QByteArray("card:0;"); },
        [probeCalls]() {
            ++*probeCalls;
            return false;
        },
        10, [&connected]() { return connected; });
    EXPECT_TRUE(monitor->hasReference()) << "the host shows the server at once";
    EXPECT_TRUE(monitor->getLastFingerprint().endsWith("jack:1;"));
    pumpUntil([]() { return false; }, 200);
    EXPECT_EQ(probeCalls->load(), 0);
    EXPECT_EQ(client.calls, 0);

    // The host's client is gone: the probes run again, and their "no
    // server" answers count as they do without the host.
    connected = false;
    ASSERT_TRUE(pumpUntil([&]() { return client.calls == 1; }, 2000));
    EXPECT_GE(probeCalls->load(), media::SystemMessageWindow::jackMissesForAbsence);
    EXPECT_TRUE(monitor->getLastFingerprint().endsWith("jack:0;"));

    // Connected again: the server is there without a probe's word.
    connected = true;
    ASSERT_TRUE(pumpUntil([&]() { return client.calls == 2; }, 2000));
    EXPECT_TRUE(monitor->getLastFingerprint().endsWith("jack:1;"));
    const int callsConnected = probeCalls->load();
    pumpUntil([]() { return false; }, 200);
    EXPECT_LE(probeCalls->load(), callsConnected + 1) << "at most the probe started before";
    EXPECT_EQ(client.calls, 2);
}

// A server that answers while PortAudio's JACK host holds no client (the
// host started while the server was away, and the fingerprint showed the
// server all along) is told of again, further apart each time, until the
// host is connected; a server that does not answer is not.
TEST(DeviceChangeMonitorHostTest, AServerTheHostLacksIsToldOfAgainUntilTheHostHasIt)
{
    struct TimedClient : SystemMonitor::Client
    {
        void onSystemDeviceChange() override { at.push_back(clock.elapsed()); }
        QElapsedTimer clock;
        std::vector<qint64> at;
    } client;
    client.clock.start();
    ClientScope scope(&client);
    bool connected = false;
    // The probe threads may outlive the test.
    auto present = std::make_shared<std::atomic<bool>>(true);
    auto monitor = std::make_unique<media::SystemMessageWindow>(
        []() { return QByteArray("card:0;"); }, [present]() { return present->load(); }, 10,
        [&connected]() { return connected; });
    constexpr int firstMs = 150;
    constexpr int capMs = 600;
    monitor->setHostRetryDelays(firstMs, capMs);
    ASSERT_TRUE(pumpUntil([&]() { return monitor->hasReference(); }, 2000));
    ASSERT_TRUE(monitor->getLastFingerprint().endsWith("jack:1;"));

    // No change of the fingerprint, and yet the devices are to be checked:
    // after 150, 300, 600 and 600 ms.
    const qint64 start = client.clock.elapsed();
    ASSERT_TRUE(pumpUntil([&]() { return client.at.size() >= 5; }, 10000));
    const qint64 delays[] = {firstMs, 2 * firstMs, capMs, capMs};
    qint64 previous = start;
    for (size_t i = 0; i < 4; ++i) {
        // The poll's turn and the clocks' readings differ by a few ms.
        EXPECT_GE(client.at[i] - previous, delays[i] - 20) << "notification " << i + 1;
        previous = client.at[i];
    }
    EXPECT_GE(client.at[4] - client.at[3], capMs - 20) << "at most the cap apart";

    // The host has the server: nothing more to tell.
    connected = true;
    pumpUntil([]() { return false; }, 50);
    size_t told = client.at.size();
    pumpUntil([]() { return false; }, 3 * capMs);
    EXPECT_EQ(client.at.size(), told) << "the host is connected";

    // It lost it again (without a word): the first delay holds again.
    connected = false;
    ASSERT_TRUE(pumpUntil([&]() { return client.at.size() >= told + 2; }, 10000));
    EXPECT_LT(client.at[told + 1] - client.at[told], capMs) << "the delays start again from the first";

    // Without a server nothing is retried: its going is one change.
    present->store(false);
    ASSERT_TRUE(pumpUntil([&]() { return monitor->getLastFingerprint().endsWith("jack:0;"); }, 5000));
    pumpUntil([]() { return false; }, 50);
    told = client.at.size();
    pumpUntil([]() { return false; }, 3 * capMs);
    EXPECT_EQ(client.at.size(), told) << "no server answers";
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
