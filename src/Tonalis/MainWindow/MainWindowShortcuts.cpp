#include "MainWindow/MainWindow.h"
#include "MainWindow/ZoomActionProxy.h"
#include "Settings/HotkeyTable.h"
#include "Shell/QuillonApp.h"
#include "Window/MultiOpenGLMdiParentWindow.h"
#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QList>
#include <QSignalMapper>
#include <QWheelEvent>

namespace {

// Commands whose shortcuts work anywhere in the window although no menu
// holds them (after the profile slots): zoom at the pointer, the option
// pages, re-insert silence, centre on the reticule, the language toggle,
// save data point, range marker, zoom to the previous and next marker, the
// marker search and editors, page and step transport, file start and end,
// the four volume steps, normalise spectrum, the four analyser displays,
// full screen, linear and logarithmic scale.
constexpr ActionID::Action windowWideActions[] = {
    ActionID::ID_ZOOMOUT_CURRENT,
    ActionID::ID_ZOOMIN_CURRENT,
    ActionID::ID_OPTIONS_ANALYZER,
    ActionID::ID_OPTIONS_ANALYZERVIEW,
    ActionID::ID_OPTIONS_AUDIO,
    ActionID::ID_OPTIONS_COLORMAP,
    ActionID::ID_OPTIONS_DEVICE,
    ActionID::ID_OPTIONS_SCALE,
    ActionID::ID_OPTIONS_SLIDERS,
    ActionID::ID_EDIT_REINSERTSILENCE,
    ActionID::ID_TOOLS_CENTER_ON_RETICULE,
    ActionID::ID_TOGGLE_LANGUAGE,
    ActionID::ID_FILE_SAVEDATAPOINT,
    ActionID::ID_MARKER_INSERTRANGEMARKER,
    ActionID::ID_MARKERS_ZOOMTOPREVIOUSMARKER,
    ActionID::ID_MARKERS_ZOOMTONEXTMARKER,
    ActionID::ID_MARKER_SEARCH,
    ActionID::ID_MARKER_EDITCURRENT,
    ActionID::ID_MARKER_EDITFILEDESCRIPTION,
    ActionID::ID_TOOLS_REWIND_PAGE,
    ActionID::ID_TOOLS_REWIND,
    ActionID::ID_TOOLS_FORWARD,
    ActionID::ID_TOOLS_FORWARD_PAGE,
    ActionID::ID_TOOLS_REWIND_START_OF_FILE,
    ActionID::ID_TOOLS_FORWARD_END_OF_FILE,
    ActionID::ID_VOLUME_INCREASEINPUT,
    ActionID::ID_VOLUME_DECREASEINPUT,
    ActionID::ID_VOLUME_INCREASEOUTPUT,
    ActionID::ID_VOLUME_DECREASEOUTPUT,
    ActionID::ID_NORMALIZESPECTRUM,
    ActionID::ID_DISPLAY_ANALYZER_OFF,
    ActionID::ID_DISPLAY_SHOWONLYSPECTROGRAM,
    ActionID::ID_DISPLAY_SHOWONLYSPECTRUM,
    ActionID::ID_DISPLAY_SHOW_SPECTROGRAM_SPECTRUM,
    ActionID::ID_VIEW_FULLSCREEN,
    ActionID::ID_TOOLBAR_SCALELINEAR,
    ActionID::ID_TOOLBAR_SCALELOG,
};

bool isProfileEntry(int entry)
{
    return entry >= HotkeyTable::firstProfileCommand && entry < HotkeyTable::commandCount;
}

// The entry's keys from place 0 on, up to the first empty one.
QList<QKeySequence> entryKeys(const HotkeyTable::HotkeyTableInstance& table, int entry)
{
    QList<QKeySequence> keys;
    for (int place = 0; place < HotkeyTable::keysPerCommand; ++place) {
        const QKeySequence key = table.getKey(entry, place);
        if (key.isEmpty())
            break;
        keys.append(key);
    }
    return keys;
}

// The screenshot filter compares a pressed key without the keypad flag, so
// the stored key goes without it too.
QKeySequence withoutKeypadModifier(const QKeySequence& keys)
{
    if (keys.isEmpty())
        return keys;
    int combinations[4] = {0, 0, 0, 0};
    for (int i = 0; i < keys.count() && i < 4; ++i)
        combinations[i] = keys[uint(i)] & ~int(Qt::KeypadModifier);
    return QKeySequence(combinations[0], combinations[1], combinations[2], combinations[3]);
}

void sendWheelStepAtCursor(MultiOpenGLMdiParentWindow* area, int angle)
{
    if (!area)
        return;
    const QPoint global = QCursor::pos();
    const QPoint local = area->mapFromGlobal(global);
    if (!QRect(QPoint(0, 0), area->size()).contains(local))
        return;
    // The drawing area hands a wheel event to the view under the point; a
    // vertical step of one notch is one zoom step there.
    QWheelEvent wheel(QPointF(local), QPointF(global), QPoint(0, 0), QPoint(0, angle), Qt::MiddleButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area, &wheel);
}

} // namespace

void MainWindow::createActions()
{
    MainWindowBase::createActions();
    createActionIcons();
    const HotkeyTable::HotkeyTableInstance& table = HotkeyTable::getInstance();
    const auto addWindowWide = [this](int id) {
        if (QAction* action = getActionFromID(ActionID::Action(id)))
            addAction(action);
    };
    for (int entry = HotkeyTable::firstProfileCommand; entry < HotkeyTable::commandCount; ++entry)
        addWindowWide(table.commandIds[size_t(entry)]);
    for (ActionID::Action id : windowWideActions)
        addWindowWide(id);

    zoomProxy = std::make_unique<ZoomActionProxy>(*this);
    for (ActionID::Action id : {ActionID::ID_TOOLS_ZOOMIN, ActionID::ID_TOOLS_ZOOMOUT}) {
        if (QAction* action = getActionFromID(id))
            action->installEventFilter(zoomProxy.get());
    }
}

void MainWindow::updateAcceleratorTable()
{
    // A profile hot key may end up here while the old mapper is still
    // emitting (applying a profile refreshes the shortcuts): it goes silent
    // at once and is deleted once that emission is over.
    if (profileShortcutMapper) {
        profileShortcutMapper->disconnect();
        profileShortcutMapper->deleteLater();
    }
    profileShortcutMapper = new QSignalMapper(this);
    connect(profileShortcutMapper, &QSignalMapper::mappedInt, this, &MainWindow::OnToolsSelectprofileCmd);

    const HotkeyTable::HotkeyTableInstance& table = HotkeyTable::getInstance();
    const auto actionOf = [this, &table](int entry) -> QAction* {
        const int command = table.commandIds[size_t(entry)];
        return command == HotkeyTable::noCommandId ? nullptr : getActionFromID(ActionID::Action(command));
    };

    // Shortcuts come from the table alone. Setting only the entries that
    // have keys would leave a key moved from one command to another on
    // both actions, and Qt fires neither of two actions that share a key.
    for (int entry = 0; entry < HotkeyTable::commandCount; ++entry) {
        if (QAction* action = actionOf(entry))
            action->setShortcuts(QList<QKeySequence>());
    }

    for (int entry = 0; entry < HotkeyTable::commandCount; ++entry) {
        const bool profileEntry = isProfileEntry(entry);
        // A profile entry works only while its profile exists.
        if (profileEntry && !table.getProfileForCommand(entry))
            continue;
        // Taken even though the entry triggers no action.
        if (entry == HotkeyTable::screenshotCommand)
            screenshotKeys = withoutKeypadModifier(table.getKey(entry, 0));
        QAction* action = actionOf(entry);
        if (!action)
            continue;
        const QList<QKeySequence> keys = entryKeys(table, entry);
        if (!keys.isEmpty())
            action->setShortcuts(keys);
        if (profileEntry) {
            profileShortcutMapper->setMapping(action, entry);
            connect(action, &QAction::triggered, profileShortcutMapper,
                    static_cast<void (QSignalMapper::*)()>(&QSignalMapper::map));
        }
    }
}

void MainWindow::OnToolsSelectprofileCmd(int index)
{
    if (SettingsSchema* profile = HotkeyTable::getInstance().getProfileForCommand(index))
        applySettingsProfile(*profile);
}

void MainWindow::OnZoominCurrent()
{
    sendWheelStepAtCursor(glWindow, 120);
}

void MainWindow::OnZoomoutCurrent()
{
    sendWheelStepAtCursor(glWindow, -120);
}
