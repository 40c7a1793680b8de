#include "Devices/DeviceChangeMonitor.h"
#include "Devices/PortAudioSystem.h"
#include "Platform/LogFile.h"
#include "Util/Sha1.h"
#include <QElapsedTimer>
#include <QMetaObject>
#include <alsa/asoundlib.h>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace
{
constexpr int maxDeviceLineBytes = 255;

std::atomic<SystemMonitor::Client*> currentClient{nullptr};
}

// ------------------------------------------------------------ fingerprint

DeviceListFingerprint::DeviceListFingerprint() : DeviceListFingerprint(PortAudioSystem::scanDevices())
{
}

DeviceListFingerprint::DeviceListFingerprint(const PortAudioSystem::DeviceList& list)
{
    std::vector<QByteArray> lines;
    lines.reserve(list.devices.size());
    for (const PortAudioSystem::DeviceInfo& device : list.devices) {
        // A device whose host API PortAudio cannot describe is left out.
        if (device.hostApiType < 0)
            continue;
        lines.push_back(
            formatDeviceLine(device.hostApiName, device.maxInputChannels, device.maxOutputChannels, device.rawName));
    }
    buildDeviceList(std::move(lines));
}

DeviceListFingerprint DeviceListFingerprint::fromLines(const std::vector<QByteArray>& lines)
{
    DeviceListFingerprint fingerprint{Empty()};
    std::vector<QByteArray> cut;
    cut.reserve(lines.size());
    for (QByteArray line : lines) {
        line.truncate(maxDeviceLineBytes);
        cut.push_back(line);
    }
    fingerprint.buildDeviceList(std::move(cut));
    return fingerprint;
}

QByteArray DeviceListFingerprint::formatDeviceLine(const QByteArray& hostApiName, int maxInputs, int maxOutputs,
                                                   const QByteArray& deviceName)
{
    QByteArray line = QByteArrayLiteral("api:") + hostApiName + QByteArrayLiteral(" in:") +
                      QByteArray::number(maxInputs) + QByteArrayLiteral(" out:") + QByteArray::number(maxOutputs) +
                      QByteArrayLiteral(" name:") + deviceName;
    line.truncate(maxDeviceLineBytes);
    return line;
}

QByteArray DeviceListFingerprint::joinLines(const std::vector<QByteArray>& lines)
{
    QByteArray text;
    for (const QByteArray& line : lines) {
        text += line;
        text += ";\n";
    }
    return text;
}

QByteArray DeviceListFingerprint::sha1Hex(const QByteArray& bytes)
{
    unsigned char digest[20];
    char hex[41];
    computeSha1(bytes.constData(), bytes.size(), digest);
    sha1ToHexString(digest, hex);
    return QByteArray(hex, 40);
}

void DeviceListFingerprint::buildDeviceList(std::vector<QByteArray> lines)
{
    lineCount = static_cast<int>(lines.size());
    deviceOrderDigest = sha1Hex(joinLines(lines));
    // Byte-wise, unsigned; a line that is a prefix of another comes first.
    std::sort(lines.begin(), lines.end());
    sortedDigest = sha1Hex(joinLines(lines));
}

void DeviceListFingerprint::getDigests(QString& first, QString& second) const
{
    first = QString::fromLatin1(deviceOrderDigest);
    second = QString::fromLatin1(sortedDigest);
}

// ------------------------------------------------------------ client

namespace SystemMonitor
{
void setCurrentClient(Client* client)
{
    currentClient.store(client);
}

Client* getCurrentClient()
{
    return currentClient.load();
}
}

void notifyDeviceChange()
{
    if (SystemMonitor::Client* client = currentClient.load())
        client->onSystemDeviceChange();
}

// ------------------------------------------------------------ monitor

namespace media
{
// What the GUI thread and the probe thread share. The probe thread may
// outlive the monitor (a hung server), so it holds its own reference; the
// monitor clears owner under the mutex before it goes.
struct SystemMessageWindow::JackState
{
    std::mutex mutex;
    SystemMessageWindow* owner = nullptr;
    // From the start of a probe until the GUI thread has taken its answer,
    // so that no answer still on its way meets a second probe.
    bool running = false;
    // The probe has answered (the answer is on its way to the GUI thread).
    bool answered = false;
    QElapsedTimer started;
};

SystemMessageWindow::SystemMessageWindow(CardProbe cards, JackProbe jack, int intervalMs,
                                         HostConnectedProbe connected)
    : cardProbe(cards ? std::move(cards) : CardProbe(&SystemMessageWindow::probeAlsaCards)),
      jackProbe(jack ? std::move(jack) : JackProbe(&SystemMessageWindow::probeJackServer)),
      hostConnectedProbe(connected ? std::move(connected) : HostConnectedProbe(&PortAudioSystem::jackHostConnected)),
      jackState(std::make_shared<JackState>())
{
    jackState->owner = this;
    timer.setInterval(std::max(1, intervalMs));
    connect(&timer, &QTimer::timeout, this, &SystemMessageWindow::poll);
    // The reference fingerprint is taken once the first JACK probe answers
    // (or is overdue), or at once while PortAudio's JACK host is connected,
    // so that a server already running is no change.
    sinceNotification.start();
    poll();
    timer.start();
}

SystemMessageWindow::~SystemMessageWindow()
{
    timer.stop();
    std::lock_guard<std::mutex> lock(jackState->mutex);
    jackState->owner = nullptr;
}

int SystemMessageWindow::getJackProbeLimitMs() const
{
    qint64 longest = 0;
    for (qint64 ms : inTimeAnswerMs)
        longest = std::max(longest, ms);
    const qint64 limit = std::max<qint64>(jackProbeLimitMs, jackProbeLimitFactor * longest);
    return static_cast<int>(std::min<qint64>(limit, jackProbeLimitCapMs));
}

void SystemMessageWindow::setHostRetryDelays(int firstMs, int capMs)
{
    retryFirstMs = std::max(1, firstMs);
    retryCapMs = std::max(retryFirstMs, capMs);
    retryDelayMs = retryFirstMs;
}

void SystemMessageWindow::addJackMisses(int misses)
{
    if (misses <= 0)
        return;
    serverAnswers = false;
    jackMisses += misses;
    if (jackMisses >= jackMissesForAbsence)
        jackPresent = false;
}

void SystemMessageWindow::countOverdueProbe()
{
    qint64 elapsed = 0;
    {
        std::lock_guard<std::mutex> lock(jackState->mutex);
        if (!jackState->running || jackState->answered || !jackState->started.isValid())
            return;
        elapsed = jackState->started.elapsed();
    }
    // Past the limit: one miss; then one more for every further limit.
    const int limit = getJackProbeLimitMs();
    const int passed = elapsed > 0 ? static_cast<int>((elapsed - 1) / limit) : 0;
    addJackMisses(passed - overdueMissesCounted);
    overdueMissesCounted = std::max(overdueMissesCounted, passed);
}

QByteArray SystemMessageWindow::currentFingerprint() const
{
    QByteArray fingerprint = cardProbe();
    // A server that went and came back between two polls answers at both.
    if (const int losses = PortAudioSystem::jackServerLosses())
        fingerprint += "jackloss:" + QByteArray::number(losses) + ";";
    fingerprint += jackPresent ? "jack:1;" : "jack:0;";
    return fingerprint;
}

void SystemMessageWindow::poll()
{
    hostConnected = hostConnectedProbe();
    if (hostConnected) {
        // The host's live client shows the server; its end comes as a
        // loss, so no probe client is opened beside it.
        jackPresent = true;
        jackMisses = 0;
        serverAnswers = false;
        retryDelayMs = retryFirstMs;
    } else {
        countOverdueProbe();
        startJackProbe();
    }
    if (!havePrevious) {
        if (hostConnected || overdueMissesCounted > 0) {
            lastFingerprint = currentFingerprint();
            havePrevious = true;
        }
        return;
    }
    const QByteArray now = currentFingerprint();
    if (now == lastFingerprint) {
        retryForServerTheHostLacks();
        return;
    }
    lastFingerprint = now;
    ++notifications;
    sinceNotification.restart();
    notifyDeviceChange();
}

void SystemMessageWindow::retryForServerTheHostLacks()
{
    if (hostConnected || !serverAnswers || sinceNotification.elapsed() < retryDelayMs)
        return;
    Logger::logMessageString(
        QStringLiteral("Device Change: a JACK server answers, and PortAudio has no client of it"));
    ++notifications;
    sinceNotification.restart();
    retryDelayMs = std::min(retryDelayMs * 2, retryCapMs);
    notifyDeviceChange();
}

void SystemMessageWindow::startJackProbe()
{
    {
        std::lock_guard<std::mutex> lock(jackState->mutex);
        if (jackState->running)
            return;
        jackState->running = true;
        jackState->answered = false;
        jackState->started.start();
    }
    overdueMissesCounted = 0;
    std::shared_ptr<JackState> state = jackState;
    JackProbe probe = jackProbe;
    std::thread([state, probe]() {
        const bool present = probe();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->answered = true;
        // Timed here, so that a busy GUI thread does not make it late.
        const qint64 elapsed = state->started.elapsed();
        // The answer is taken in the GUI thread. Posted while the monitor
        // cannot go; one deleted before delivery never hears it.
        if (SystemMessageWindow* owner = state->owner)
            QMetaObject::invokeMethod(
                owner, [owner, present, elapsed]() { owner->onJackProbeFinished(present, elapsed); },
                Qt::QueuedConnection);
    }).detach();
}

void SystemMessageWindow::onJackProbeFinished(bool present, qint64 elapsedMs)
{
    {
        std::lock_guard<std::mutex> lock(jackState->mutex);
        jackState->running = false;
        jackState->answered = false;
    }
    const int limit = getJackProbeLimitMs();
    if (hostConnected) {
        // The host's client tells more than a probe started before it.
    } else if (elapsedMs > limit) {
        // Late: only a miss (or more), whatever it says; the polls may not
        // have counted all of them yet.
        const int passed = static_cast<int>((elapsedMs - 1) / limit);
        addJackMisses(passed - overdueMissesCounted);
    } else {
        inTimeAnswerMs.push_back(elapsedMs);
        while (inTimeAnswerMs.size() > static_cast<size_t>(jackProbeLimitHistory))
            inTimeAnswerMs.pop_front();
        if (present) {
            jackPresent = true;
            jackMisses = 0;
            serverAnswers = true;
        } else {
            addJackMisses(1);
        }
    }
    overdueMissesCounted = 0;
    if (!havePrevious) {
        lastFingerprint = currentFingerprint();
        havePrevious = true;
    }
}

QByteArray SystemMessageWindow::probeAlsaCards()
{
    // Card numbers and their ids: cheap, and what a fresh PortAudio's ALSA
    // host would enumerate from.
    QByteArray fingerprint;
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        fingerprint += "card:" + QByteArray::number(card);
        char* id = nullptr;
        if (snd_card_get_name(card, &id) == 0 && id) {
            fingerprint += ' ';
            fingerprint += id;
            free(id);
        }
        fingerprint += ";";
    }
    return fingerprint;
}

bool SystemMessageWindow::probeJackServer()
{
    return PortAudioSystem::jackServerKnows(QByteArray());
}
}  // namespace media

void createSystemMessageWindow(SystemMessageWindowHolder* holder)
{
    if (!holder)
        return;
    std::unique_ptr<media::SystemMessageWindow> previous = std::move(holder->window);
    holder->window = std::make_unique<media::SystemMessageWindow>();
    previous.reset();
}

void destroySystemMessageWindowHolder(SystemMessageWindowHolder* holder)
{
    if (!holder)
        return;
    holder->window.reset();
    delete holder;
}
