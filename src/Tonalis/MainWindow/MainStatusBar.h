#pragma once
#include "Audio/AudioFormat.h"
#include "Ui/StatusbarHost.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <array>
#include <cstdint>

class QMainWindow;

// What the status bar and the channel-display combo box ask of the engine
// about the active file. The main window answers from AppEngine; tests
// answer with a double. GUI thread only.
class StatusBarEngine
{
public:
    virtual ~StatusBarEngine() = default;
    virtual bool hasActiveFileSession() const = 0;
    // The main option record's window-layout visibility word.
    virtual int32_t getWindowVisibility() const = 0;
    // Channel count and displayed channel format of the active file.
    virtual SampleFormatInfo getAudioFormat() const = 0;
    // True when the display really changed.
    virtual bool setChannelDisplay(int32_t format) = 0;
    // The active session's peak data for the new display.
    virtual void rebuildPeakData() = 0;
    virtual void requestUpdate(int32_t level) = 0;
};

// The main window's status bar: four readouts (time, frequency, note,
// intensity) of the view under the pointer. It is the process-wide
// StatusbarHost while it lives. The bar belongs to the window; the bar and
// its labels are held through guarded pointers and a missing one is skipped.
class MainStatusBar : public StatusbarHost
{
    Q_DECLARE_TR_FUNCTIONS(MainStatusBar)

public:
    enum Readout { Time, Frequency, Note, Intensity, ReadoutCount };

    explicit MainStatusBar(StatusBarEngine& engine);
    ~MainStatusBar() override;
    MainStatusBar(const MainStatusBar&) = delete;
    MainStatusBar& operator=(const MainStatusBar&) = delete;

    // With the status-bar bit on: shows the bar made before, or makes the
    // window's bar with its four labels. With the bit off nothing is made.
    void createStatusBar(QMainWindow& window);

    // StatusbarHost
    void showReadout(StatusbarSource* source) override;
    void clearReadout(bool all) override;

    // The text on the left of the bar until the next one (a status tip, say)
    // takes its place; nothing while the bar is hidden.
    void showNotice(const QString& text);

    QStatusBar* getStatusBar() const { return statusBar; }
    QLabel* getLabel(Readout readout) const { return labels[readout]; }

private:
    bool isShown() const;
    void setReadout(Readout readout, const QString& text);

    StatusBarEngine& engine;
    QPointer<QStatusBar> statusBar;
    std::array<QPointer<QLabel>, ReadoutCount> labels;
    // The widest each label has been; labels never shrink, so the bar does
    // not jitter as values change.
    std::array<int, ReadoutCount> widths{};
};

// The tool bar's channel-display combo box: the channel formats the active
// file can be shown in, under an italic heading item. The tool bars make the
// box and connect its index change to onChangeChannelDisplay.
class ChannelDisplayCombo : public QObject
{
    Q_OBJECT

public:
    // The data roles of the items, besides Qt::UserRole (the format).
    enum Role { HeadingRole = Qt::UserRole + 100, TextRole = Qt::UserRole + 104, FormatRole = Qt::UserRole + 105 };

    explicit ChannelDisplayCombo(StatusBarEngine& engine, QObject* parent = nullptr);

    void setComboBox(QComboBox* box) { combo = box; }
    QComboBox* getComboBox() const { return combo; }

    // Refills the box with the active file's formats, the current one
    // selected, without emitting the box's signals.
    void updateChannelDisplayCombo();

    // A channel format's name and explanatory text; empty for an unknown one.
    static QString formatName(int32_t format);
    static QString formatText(int32_t format);

public slots:
    void onChangeChannelDisplay();

private:
    StatusBarEngine& engine;
    QPointer<QComboBox> combo;
};
