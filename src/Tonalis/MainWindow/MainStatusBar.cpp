/*
 * Shows values of the view under the pointer in the main window's status bar and lets a tool-bar
 * combo box choose how the active file's channels are displayed. A view passed in as a
 * StatusbarSource fills its own record, and the texts from that record go into four labels. The
 * combo box is rebuilt from the engine's channel format, and a choice in it goes back to the
 * engine. Readouts and notices have no effect until createStatusBar has made the bar, and the
 * visibility bit is read afresh on each call.
 */
#include "MainWindow/MainStatusBar.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Devices/DeviceOptionsManager.h"
#include "Input/CursorManager.h"
#include "Options/WindowLayout.h"
#include "Platform/DpiScale.h"
#include "Ui/StatusbarSource.h"
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QMainWindow>
#include <QPalette>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStringList>
#include <vector>

// ---------------------------------------------------------------- status bar

MainStatusBar::MainStatusBar(StatusBarEngine& engine) : engine(engine)
{
    StatusbarHost::setInstance(this);
}

MainStatusBar::~MainStatusBar()
{
    // Another bar may have registered itself since, and its registration must survive this one's
    // end.
    if (StatusbarHost::instance() == this)
        StatusbarHost::setInstance(nullptr);
}

bool MainStatusBar::isShown() const
{
    return (engine.getWindowVisibility() & WindowVisibility::StatusBar) != 0;
}

void MainStatusBar::createStatusBar(QMainWindow& window)
{
    if (!isShown())
        return;
    // QMainWindow::statusBar() returns the same bar each time, so going on from here would add
    // four more labels to it.
    if (statusBar) {
        statusBar->show();
        return;
    }
    statusBar = window.statusBar();
    const QPalette palette;
    // The two colour names fill %1 and %2 in one call, and the scaled padding then takes %3, the
    // lowest marker left.
    statusBar->setStyleSheet(QStringLiteral("QStatusBar {    background: %1;    border-top: 1px solid %2;}"
                                            "QStatusBar QLabel {  padding-right: %3px;}")
                                 .arg(palette.color(QPalette::Window).darker(105).name(),
                                      palette.color(QPalette::Dark).name())
                                 .arg(DpiScale::instance()->scaleXInt(5)));
    // Added in this order; the note reads best left-aligned, the numbers
    // right-aligned.
    for (Readout readout : {Time, Frequency, Note, Intensity}) {
        auto* label = new QLabel;
        if (readout != Note)
            label->setAlignment(Qt::AlignRight);
        labels[readout] = label;
        // Adding the label gives it to the bar, which deletes it. Permanent widgets are not
        // covered by temporary messages, so a notice leaves the readouts visible.
        statusBar->addPermanentWidget(label, 0);
    }
    statusBar->show();
}

void MainStatusBar::showReadout(StatusbarSource* source)
{
    if (!source || !isShown() || !statusBar || !engine.hasActiveFileSession())
        return;
    StatusbarInfo& info = source->getStatusbarInfo();
    // The record belongs to the source and is reused, so it is cleared before the source fills in
    // the values for this position.
    info.clear(false);
    source->fillStatusbar(info);
    // An empty value blanks the whole label, so no prefix is left standing without a value.
    setReadout(Time, info.timeText.isEmpty() ? QString() : tr("Time: %1").arg(info.timeText));
    setReadout(Frequency,
               info.frequencyText.isEmpty() ? QString() : tr("Frequency: %1").arg(info.frequencyText));
    setReadout(Note, info.noteText.isEmpty() ? QString() : tr("Note: %1").arg(info.noteText));
    setReadout(Intensity,
               info.intensityText.isEmpty() ? QString() : tr("Intensity: %1").arg(info.intensityText));
    for (int readout = 0; readout < ReadoutCount; ++readout) {
        QLabel* label = labels[readout];
        if (!label)
            continue;
        const int width = label->sizeHint().width();
        // With a stored width of 80, a hint of 95 raises the minimum to 95, and a later hint of 70
        // leaves it there.
        if (width > widths[readout]) {
            widths[readout] = width;
            label->setMinimumWidth(width);
        }
    }
}

void MainStatusBar::clearReadout(bool all)
{
    if (!isShown() || !statusBar)
        return;
    // The time stays visible unless the caller asks for everything to be cleared.
    if (all)
        setReadout(Time, QString());
    setReadout(Frequency, QString());
    setReadout(Note, QString());
    setReadout(Intensity, QString());
}

void MainStatusBar::showNotice(const QString& text)
{
    // No timeout is given, so the message stays until another replaces it or it is cleared.
    if (isShown() && statusBar)
        statusBar->showMessage(text);
}

void MainStatusBar::setReadout(Readout readout, const QString& text)
{
    if (QLabel* label = labels[readout])
        label->setText(text);
}

// ---------------------------------------------------------------- channel display

namespace {

// Formats 0 to 5 index both lists below, so this count, the two lists and their order must change
// together.
constexpr int32_t formatCount = 6;

// Built on the first call rather than at program start, when no translator could be installed yet.
const QStringList& formatNames()
{
    static const QStringList names = {
        ChannelDisplayCombo::tr("mono"),          ChannelDisplayCombo::tr("stereo"),
        ChannelDisplayCombo::tr("left only"),     ChannelDisplayCombo::tr("right only"),
        ChannelDisplayCombo::tr("L:Audio R:EGG"), ChannelDisplayCombo::tr("L:EGG R:Audio"),
    };
    return names;
}

const QStringList& formatTexts()
{
    static const QStringList texts = {
        ChannelDisplayCombo::tr("Display the mono channel."),
        ChannelDisplayCombo::tr("Display both stereo channels mixed together."),
        ChannelDisplayCombo::tr("Display only the left stereo channel."),
        ChannelDisplayCombo::tr("Display only the right stereo channel."),
        ChannelDisplayCombo::tr("Display the left channel as Audio and the right channel as EGG."),
        ChannelDisplayCombo::tr("Display the left channel as EGG and the right channel as Audio."),
    };
    return texts;
}

} // namespace

ChannelDisplayCombo::ChannelDisplayCombo(StatusBarEngine& engine, QObject* parent) : QObject(parent), engine(engine)
{
}

QString ChannelDisplayCombo::formatName(int32_t format)
{
    return format >= 0 && format < formatCount ? formatNames().at(format) : QString();
}

QString ChannelDisplayCombo::formatText(int32_t format)
{
    return format >= 0 && format < formatCount ? formatTexts().at(format) : QString();
}

void ChannelDisplayCombo::updateChannelDisplayCombo()
{
    if (!engine.hasActiveFileSession())
        return;
    const SampleFormatInfo format = engine.getAudioFormat();
    const int32_t visibility = engine.getWindowVisibility();
    const bool egg = (visibility & (WindowVisibility::ShortTermViews | WindowVisibility::EggHistory)) != 0;
    std::vector<int32_t> formats;
    int position = 0;
    buildChannelFormatList(format.numChannels, format.displayedChannelFormat, egg, formats, position);
    // With no formats to offer, the box keeps its former items.
    if (formats.empty() || !combo)
        return;

    // Clearing and refilling would otherwise emit index changes, which are connected to
    // onChangeChannelDisplay and would be taken for a user's choice.
    const QSignalBlocker blocker(combo);
    combo->clear();
    QFont heading = combo->font();
    heading.setItalic(true);
    QFont bold = combo->font();
    bold.setBold(true);
    combo->addItem(tr("Channel Display for current file:"));
    // The heading gets no FormatRole value, which is how onChangeChannelDisplay tells it from a
    // format.
    combo->setItemData(0, true, HeadingRole);
    combo->setItemData(0, heading, Qt::FontRole);
    for (int32_t value : formats) {
        combo->addItem(formatName(value), value);
        const int index = combo->count() - 1;
        combo->setItemData(index, formatText(value), TextRole);
        combo->setItemData(index, bold, Qt::FontRole);
        combo->setItemData(index, value, FormatRole);
    }
    // The heading takes row 0, so list position 2 is row 3.
    combo->setCurrentIndex(position + 1);
}

void ChannelDisplayCombo::onChangeChannelDisplay()
{
    if (!combo || !engine.hasActiveFileSession())
        return;
    const QVariant value = combo->currentData(FormatRole);
    if (!value.isValid()) {
        // The heading is no format: put the current one back.
        updateChannelDisplayCombo();
        return;
    }
    const int32_t format = value.toInt();
    qDebug() << "selected channel index " << format;
    // Choosing the format already shown reports no change, and the costly rebuild is skipped. The
    // wait cursor object lives until both calls have returned.
    if (engine.setChannelDisplay(format)) {
        const WaitCursor wait;
        engine.rebuildPeakData();
        engine.requestUpdate(2);
    }
}
