#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace PortAudioSystem
{
struct DeviceList;
}

// Two SHA-1 digests (40 lower-case hexadecimal digits each) that condense a
// PortAudio device list: one over the device lines in device order, one over
// the same lines sorted byte-wise. A device line is
// "api:<host API> in:<max inputs> out:<max outputs> name:<device name>", cut
// to 255 bytes; every line is followed by ";\n". Devices whose host API is
// unknown are left out.
class DeviceListFingerprint
{
public:
    // The digests of the devices of PortAudio's current initialisation
    // (PortAudio is initialised first when it is not yet).
    DeviceListFingerprint();
    // The digests of that list.
    explicit DeviceListFingerprint(const PortAudioSystem::DeviceList& list);
    // The digests of these device lines (device order).
    static DeviceListFingerprint fromLines(const std::vector<QByteArray>& lines);

    // One device line, cut to 255 bytes.
    static QByteArray formatDeviceLine(const QByteArray& hostApiName, int maxInputs, int maxOutputs,
                                       const QByteArray& deviceName);
    // The text the digests are taken of: every line followed by ";\n".
    static QByteArray joinLines(const std::vector<QByteArray>& lines);
    // SHA-1 of the bytes as 40 lower-case hexadecimal digits.
    static QByteArray sha1Hex(const QByteArray& bytes);

    const QByteArray& getDeviceOrderDigest() const { return deviceOrderDigest; }
    const QByteArray& getSortedDigest() const { return sortedDigest; }
    // How many lines went into the digests.
    int getLineCount() const { return lineCount; }
    // Both digests as wide texts, device order first.
    void getDigests(QString& first, QString& second) const;

private:
    struct Empty
    {
    };
    explicit DeviceListFingerprint(Empty) {}
    void buildDeviceList(std::vector<QByteArray> lines);

    QByteArray deviceOrderDigest;
    QByteArray sortedDigest;
    int lineCount = 0;
};

// The one receiver of device-change notifications (the main window).
namespace SystemMonitor
{
class Client
{
public:
    virtual ~Client() = default;
    // Something in the set of audio devices changed; no detail is given.
    // Called in the GUI thread.
    virtual void onSystemDeviceChange() = 0;
};

// The process-wide client; null until set (then notifications are dropped).
void setCurrentClient(Client* client);
Client* getCurrentClient();
}

// Tells the current client that the devices changed; nothing without one.
void notifyDeviceChange();

namespace media
{
// Watches the system for audio device changes without disturbing PortAudio.
//
// PortAudio enumerates devices only when it initialises, and re-initialising
// it closes every open stream, so the monitor never touches PortAudio.
// Instead a GUI-thread timer (every 2 s) polls a cheap fingerprint of what a
// fresh PortAudio would list: the ALSA sound cards (snd_card_next),
// whether a JACK server serves, and how often the server of PortAudio's
// JACK host has gone (PortAudioSystem::jackServerLosses). When the
// fingerprint differs from the previous poll's, notifyDeviceChange is called
// once.
//
// Whether a JACK server serves:
// - While PortAudio's JACK host holds a live client
//   (PortAudioSystem::jackHostConnected), it does, and no probe client is
//   opened: JACK tells the host of the server's end itself, and that loss
//   changes the fingerprint through jackServerLosses.
// - Otherwise a probe (jack_client_open with JackNoStartServer) runs on a
//   worker thread, so that a server that hangs never blocks the GUI; while
//   one is outstanding no second one is started. The server counts as gone
//   only after two misses in a row (jackMissesForAbsence). A miss is an
//   answer "no server", or a probe outstanding past the limit; it is one
//   more miss for every further limit it stays outstanding, so a hung
//   server counts as gone too. An answer "present" within the limit makes
//   the server present and clears the misses; an answer after the limit
//   changes nothing beyond the misses it was counted as.
// - The limit is max(jackProbeLimitMs, jackProbeLimitFactor x the longest
//   of the last jackProbeLimitHistory answers that came within their
//   limit), at most jackProbeLimitCapMs: a machine under load answers
//   slowly without the server being gone. Late answers do not raise it,
//   else answers that grow slower could never be misses.
//
// A server that answers while PortAudio's JACK host holds no client was
// missed by PortAudio's last start (it started while the server was away,
// between a server's loss and its return, say), and a fingerprint that
// showed the server all along (it came back within two polls) does not
// change for it. So while a probe's last answer in time is "present" and
// the host holds no client, notifyDeviceChange is called again
// hostRetryFirstMs after the last notification, then after twice as long
// each time, at most hostRetryCapMs apart, until the host is connected.
class SystemMessageWindow : public QObject
{
    Q_OBJECT
public:
    // The part of the fingerprint read in the GUI thread (the ALSA cards).
    using CardProbe = std::function<QByteArray()>;
    // Whether a JACK server answers; called on a worker thread.
    using JackProbe = std::function<bool()>;
    // Whether PortAudio's JACK host holds a live client; called in the GUI
    // thread at every poll.
    using HostConnectedProbe = std::function<bool()>;

    static constexpr int defaultIntervalMs = 2000;
    // The least limit for a JACK probe's answer.
    static constexpr int jackProbeLimitMs = 2000;
    static constexpr int jackProbeLimitFactor = 4;
    static constexpr int jackProbeLimitHistory = 5;
    static constexpr int jackProbeLimitCapMs = 15000;
    static constexpr int jackMissesForAbsence = 2;
    static constexpr int hostRetryFirstMs = 4000;
    static constexpr int hostRetryCapMs = 60000;

    // Starts polling at once; the reference fingerprint is taken when the
    // first JACK probe answers or is past the limit (at once while the host
    // is connected). Empty probes use the system ones.
    explicit SystemMessageWindow(CardProbe cards = CardProbe(), JackProbe jack = JackProbe(),
                                 int intervalMs = defaultIntervalMs,
                                 HostConnectedProbe hostConnected = HostConnectedProbe());
    ~SystemMessageWindow() override;
    SystemMessageWindow(const SystemMessageWindow&) = delete;
    SystemMessageWindow& operator=(const SystemMessageWindow&) = delete;

    // Polls now (the timer's work).
    void poll();
    // Whether the reference fingerprint has been taken.
    bool hasReference() const { return havePrevious; }
    // The fingerprint of the last poll.
    QByteArray getLastFingerprint() const { return lastFingerprint; }
    // Notifications sent so far.
    int getNotificationCount() const { return notifications; }
    // The limit a JACK probe started now is held to.
    int getJackProbeLimitMs() const;
    // The delays of the notifications for a server the host lacks, in place
    // of hostRetryFirstMs and hostRetryCapMs (tests).
    void setHostRetryDelays(int firstMs, int capMs);

    // The system probes.
    static QByteArray probeAlsaCards();
    static bool probeJackServer();

private:
    struct JackState;
    void startJackProbe();
    void onJackProbeFinished(bool present, qint64 elapsedMs);
    // Counts the limits the outstanding probe has passed as misses.
    void countOverdueProbe();
    void addJackMisses(int misses);
    QByteArray currentFingerprint() const;
    // Notifies again while a server answers that the host lacks.
    void retryForServerTheHostLacks();

    CardProbe cardProbe;
    JackProbe jackProbe;
    HostConnectedProbe hostConnectedProbe;
    QTimer timer;
    std::shared_ptr<JackState> jackState;
    bool jackPresent = false;
    bool hostConnected = false;
    int jackMisses = 0;
    // Limits the outstanding probe has passed, already in jackMisses.
    int overdueMissesCounted = 0;
    // How long the last answers within their limit took, newest last.
    std::deque<qint64> inTimeAnswerMs;
    bool havePrevious = false;
    QByteArray lastFingerprint;
    int notifications = 0;
    // The last probe answer within its limit said "present"; false while
    // the host is connected.
    bool serverAnswers = false;
    QElapsedTimer sinceNotification;
    int retryFirstMs = hostRetryFirstMs;
    int retryCapMs = hostRetryCapMs;
    int retryDelayMs = hostRetryFirstMs;
};
}

// Owns the monitor for the main window's lifetime.
struct SystemMessageWindowHolder
{
    std::unique_ptr<media::SystemMessageWindow> window;
};

// A new monitor (with the system probes) in the holder; the one it held
// before is deleted.
void createSystemMessageWindow(SystemMessageWindowHolder* holder);
// Deletes the held monitor, then the holder.
void destroySystemMessageWindowHolder(SystemMessageWindowHolder* holder);
