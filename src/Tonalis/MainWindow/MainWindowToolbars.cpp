/*
 * Builds the window's tool bars from the current scheme, and can be run again at any time to
 * rebuild them. Each run first discards the controls and bars of the last one, then makes one bar
 * a row, turning special commands into combos, sliders and spin boxes and the rest into plain
 * actions. Member pointers to these controls are cleared at the start and set again as they are
 * made, so a control missing from the scheme stays null. Values are filled in at the end, when all
 * rows exist.
 */
#include "MainWindow/MainWindow.h"
#include "DocumentView/UndoRedoMenu.h"
#include "Engine/AppEngine.h"
#include "Platform/DpiScale.h"
#include "Settings/CommandNameTable.h"
#include "Settings/ToolbarSchema.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "ViewWidgets/TnSlider.h"
#include "Widgets/ClearFocusController.h"
#include "Widgets/IconTiles.h"
#include "Widgets/LevelMeterSlider.h"
#include "Widgets/ScaleWidgetController.h"
#include "Widgets/SlidersSpinBox.h"
#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QTimer>
#include <QToolBar>


namespace {

// Schedules the widget for deletion and clears the pointer at once, so
// that every slot finds none until the next rebuild made a new one; a
// signal still running in it keeps it alive until it returns.
template <typename T>
void discard(QPointer<T>& widget)
{
    // deleteLater waits for the event loop, so a rebuild started from a signal of this very widget
    // does not destroy it during the call.
    if (widget)
        widget->deleteLater();
    widget = nullptr;
}

QLabel* iconLabel(const QPixmap& strip, int tile, int side, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // With tiles of 24 pixels and a side of 48, the icon returns 24 and is scaled to 48 below. A
    // tile that gives no pixmap skips the scaling and leaves an empty label.
    QPixmap pixmap = iconFromTile(strip, tile).pixmap(side, side, QIcon::Normal, QIcon::Off);
    // An icon gives at most its own size: a large icon side scales it up.
    if (!pixmap.isNull() && pixmap.size() != QSize(side, side))
        pixmap = pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    label->setPixmap(pixmap);
    return label;
}

// A box of the tool bar holding an icon label and then the slider.
QWidget* sliderBox(QWidget* slider, QLabel* icon, int maxWidth, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setMaximumWidth(maxWidth);
    auto* layout = new QHBoxLayout(box);
    layout->setSpacing(3);
    layout->setContentsMargins(6, 6, 6, 6);
    // The callers make the slider and the icon without a parent. From here the box owns both, so
    // they are deleted with it.
    icon->setParent(box);
    slider->setParent(box);
    layout->addWidget(icon);
    layout->addWidget(slider);
    return box;
}

void addActionToWidget(MainWindowBase& window, QWidget& widget, int32_t id)
{
    // A command in the scheme without an action is logged by name and left out, so the rest of the
    // bar is still built.
    if (QAction* action = window.getActionFromID(ActionID::Action(id)))
        widget.addAction(action);
    else
        qDebug() << "no qaction for" << CommandNameTable::getName(id);
}

} // namespace

void MainWindow::createToolBars()
{
    MainWindowBase::createToolBars();

    // 1. The controls of the last run go.
    if (numSlidersBox) {
        // The spin box and button are children of the box and are deleted with it, so their
        // pointers are only cleared. This must happen before the box's own pointer is discarded,
        // which the test relies on.
        numSlidersSpinBox = nullptr;
        numSlidersButton = nullptr;
    }
    discard(numSlidersBox);
    for (QPointer<QWidget>& spacer : toolbarSpacers)
        discard(spacer);
    toolbarSpacers.clear();
    discard(profileSpacer);
    discard(profileCombo);
    discard(inputVolumeSlider);
    discard(dynRangeTopSlider);
    discard(outputZoomSlider);
    // Clearing this pointer is also what lets a new controller be made further down.
    discard(scaleController);
    discard(noteMinCombo);
    discard(noteMaxCombo);
    for (QPointer<QWidget>* box : {&scaleMinBox, &scaleMaxBox}) {
        if (*box) {
            (box == &scaleMinBox ? scaleMinSpinBox : scaleMaxSpinBox) = nullptr;
            (box == &scaleMinBox ? scaleMinButton : scaleMaxButton) = nullptr;
        }
        discard(*box);
    }
    discard(undoToolAction);
    discard(redoToolAction);
    discard(undoHistoryMenu);
    discard(redoHistoryMenu);
    discard(masterVolumeSlider);
    discard(channelDisplayCombo);
    // The channel display holds the combo too, so it has to let go of the one just discarded.
    channelDisplay->setComboBox(nullptr);

    // 2. Sizes and strips.
    const int iconSide = getToolbarIconSize();
    // Cut to whole pixels after scaling for the screen's density; it serves as the maximum width
    // of the sliders and the profile combo.
    const int controlWidth = int(DpiScale::instance()->scaleX(160.0));
    // Set before the bars are made: a tool bar without an icon size of its own takes that of the
    // main window.
    setIconSize(QSize(iconSide, iconSide));
    registerIconStrips();
    const QPixmap calibration = loadIconTiles(QStringLiteral(":/res/hiresCalibration@2x.png"));
    const QPixmap sliders = loadIconTiles(QStringLiteral(":/res/hiresSliders@2x.png"));
    const QPixmap microphone = loadIconTiles(QStringLiteral(":/res/microphone@2x.png"));

    // 3. The tool bars of the last run go.
    for (QToolBar* bar : toolBars) {
        // removeToolBar takes the bar out of the layout and hides it but does not delete it, so
        // the deletion is asked for separately.
        removeToolBar(bar);
        bar->deleteLater();
    }
    toolBars.clear();

    // 4. None in full screen, none without a scheme.
    AppEngine* handle = engine();
    // Standing after the clean-up, this return is what removes the bars on entering full screen.
    // It also skips the value updates at the end, as there are no controls to fill.
    if (handle && handle->getOptions().windowLayout.fullScreen)
        return;
    const ToolbarSchema* scheme = getToolbarSchemaManager().currentSchema;
    if (!scheme)
        return;

    // 5. One tool bar a row.
    const std::vector<ToolbarTable::ToolbarTableInstance::Row>& rows = scheme->table.rows;
    for (size_t k = 0; k < rows.size(); ++k) {
        // The break starts a new line of bars. The first row needs none.
        if (k > 0)
            addToolBarBreak(Qt::TopToolBarArea);
        const QString title = QStringLiteral("ToolBar%1").arg(k);
        QToolBar* bar = addToolBar(title);
        // Qt finds tool bars by object name when it saves and restores the window state. The name
        // comes from the row number, so a rebuild gives the same row the same name.
        bar->setObjectName(title);
        bar->setMovable(false);
        bar->layout()->setSpacing(2);
        bar->layout()->setContentsMargins(1, 1, 1, 1);

        for (const ToolbarElement& element : rows[k]) {
            if (element.isSeparator) {
                // A positive width makes a stretching gap of at most that many icon sides: with
                // icons of 24 and a width of 1.5 it is 36 pixels. Zero or less makes an ordinary
                // separator line.
                if (element.width > 0.0f) {
                    auto* spacer = new QWidget(bar);
                    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
                    spacer->setMaximumWidth(int(float(iconSide) * element.width));
                    // Remembered so that the next run can discard it.
                    toolbarSpacers << spacer;
                    bar->addWidget(spacer);
                } else {
                    bar->addSeparator();
                }
                continue;
            }
            switch (element.command) {
            case ActionID::ID_EDIT_UNDO:
            case ActionID::ID_EDIT_REDO: {
                const bool undo = element.command == ActionID::ID_EDIT_UNDO;
                const QPixmap edit = loadIconTiles(QStringLiteral(":/res/hiresEdit@2x.png"));
                auto* action = new QAction(bar);
                auto* menu = new UndoRedoMenu(this);
                // Both buttons are built alike; the branch only picks the members and slots. A
                // menu counts as undo unless setRedo is called on it.
                if (undo) {
                    undoToolAction = action;
                    undoHistoryMenu = menu;
                    connect(action, &QAction::triggered, this, &MainWindow::OnToolbarEditUndo);
                    connect(menu, &UndoRedoMenu::doUndoRedo, this, &MainWindow::DoUndo);
                } else {
                    menu->setRedo(1);
                    redoToolAction = action;
                    redoHistoryMenu = menu;
                    connect(action, &QAction::triggered, this, &MainWindow::OnToolbarEditRedo);
                    connect(menu, &UndoRedoMenu::doUndoRedo, this, &MainWindow::DoRedo);
                }
                action->setObjectName(undo ? QStringLiteral("UndoToolAction") : QStringLiteral("RedoToolAction"));
                // setMenu does not take ownership, hence the connection below. The menu is also
                // its context object, so if the menu goes first the connection ends with it and
                // nothing is deleted twice.
                action->setMenu(menu);
                // The history menu is a window of its own, without a parent:
                // it goes with its button (a rebuild takes it earlier).
                connect(action, &QObject::destroyed, menu, [menu] { delete menu; });
                action->setIcon(iconFromTile(edit, undo ? 7 : 8));
                action->setToolTip(undo ? tr("Undo") : tr("Redo"));
                // Connected after the undo or redo slot. Direct connections run in that order, so
                // the actions are refreshed once the step is done.
                connect(action, &QAction::triggered, this, &MainWindow::onUpdateActions);
                bar->addAction(action);
                break;
            }
            case ActionID::ID_TOOLS_USE_VIDEO:
                // An own case keeps this command from reaching the default branch, so a scheme
                // that names it gets no button.
                break;
            case ActionID::IDC_NOTE_MIN:
            case ActionID::IDC_NOTE_MAX: {
                auto* combo = new FontStyleComboBox(bar);
                const bool min = element.command == ActionID::IDC_NOTE_MIN;
                // Nothing is connected here: the combo is handed to the scale controller once the
                // whole set exists.
                combo->setObjectName(min ? QStringLiteral("NoteMinCombo") : QStringLiteral("NoteMaxCombo"));
                (min ? noteMinCombo : noteMaxCombo) = combo;
                bar->addWidget(combo);
                break;
            }
            case ActionID::ID_TOOLS_SELECTPROFILE: {
                // Separators right before the profile combo would stand in front of the empty
                // space made below, so they are removed first. An elastic gap is not a separator
                // and ends the loop. removeAction does not delete, so the separator is deleted
                // separately.
                while (!bar->actions().isEmpty() && bar->actions().last()->isSeparator()) {
                    QAction* separator = bar->actions().last();
                    bar->removeAction(separator);
                    separator->deleteLater();
                }
                auto* combo = new FontStyleComboBox(bar);
                combo->setObjectName(QStringLiteral("ProfileCombo"));
                combo->setToolTip(tr("Select Profile"));
                combo->setMaximumWidth(controlWidth);
                combo->setMaxVisibleItems(30);
                profileCombo = combo;
                auto* spacer = new QWidget(bar);
                // The spacer takes up the free width and so pushes the combo towards the end of
                // the bar.
                spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
                profileSpacer = spacer;
                bar->addWidget(spacer);
                bar->addWidget(combo);
                // activated is sent only when the user picks an entry, so filling or setting the
                // combo from code does not select a profile.
                connect(combo, qOverload<int>(&QComboBox::activated), this, &MainWindow::OnSelectProfile);
                OnUpdateSelectProfile();
                break;
            }
            case ActionID::ID_CHANNEL_DISPLAY: {
                auto* combo = new FontStyleComboBox(bar);
                combo->setObjectName(QStringLiteral("ChannelDisplayCombo"));
                combo->setToolTip(tr("Displayed Channel Format"));
                combo->setStatusTip(tr("Determines how the current recording is displayed. For stereo recordings, "
                                       "you can display either channel separately, both channels mixed."));
                // A control width of 160 gives 99, as 99.2 is cut. Equal minimum and maximum fix
                // the combo at that width.
                const int width = int(double(controlWidth) * 0.62);
                combo->setMinimumWidth(width);
                combo->setMaximumWidth(width);
                channelDisplayCombo = combo;
                // The channel display gets the new combo before the update fills it in.
                channelDisplay->setComboBox(combo);
                updateChannelDisplayCombo();
                bar->addWidget(combo);
                connect(combo, qOverload<int>(&QComboBox::activated), this, &MainWindow::onChangeChannelDisplay);
                break;
            }
            case ActionID::IDC_NUMSLIDERS: {
                auto* box = new QWidget(bar);
                box->setObjectName(QStringLiteral("NumSlidersBox"));
                auto* layout = new QHBoxLayout(box);
                layout->setSpacing(0);
                layout->setContentsMargins(2, 2, 2, 2);
                auto* spin = new SlidersSpinBox(box);
                new ClearFocusController(spin);
                spin->setDecimals(0);
                spin->setRange(0, 16);
                auto* button = new NumericEditButton(box);
                button->setRange(0, 16);
                const QString tip = tr("Number of note sliders");
                const QString status = tr("Set the number of fixed note sliders visible on the screen");
                for (QWidget* widget : {static_cast<QWidget*>(spin), static_cast<QWidget*>(button)}) {
                    widget->setToolTip(tip);
                    widget->setStatusTip(status);
                }
                // The button and the spin box set each other. This does not run in a circle,
                // because the spin box sends valueChanged only if its value really differs.
                connect(button, &NumericEditButton::valueChanged, spin, &QDoubleSpinBox::setValue);
                connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), button, &NumericEditButton::setValue);
                connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                        &MainWindow::commitChangeNumSliders);
                // Each change starts the timer anew, so it counts from the last edit. Finishing
                // the edit resets the focus directly and stops the timer, so it does not fire
                // later as well.
                connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), &focusTimer,
                        qOverload<>(&QTimer::start));
                connect(spin, &SlidersSpinBox::gainedFocus, &focusTimer, qOverload<>(&QTimer::start));
                connect(spin, &QAbstractSpinBox::editingFinished, this, &MainWindow::resetFocus);
                connect(spin, &QAbstractSpinBox::editingFinished, &focusTimer, &QTimer::stop);
                if (element.showIcon) {
                    QLabel* icon = iconLabel(sliders, 4, iconSide, box);
                    icon->setToolTip(tip);
                    icon->setStatusTip(status);
                    layout->addWidget(icon);
                }
                layout->addWidget(spin);
                layout->addWidget(button);
                // The box is kept along with its two children because the next run deletes the box
                // as a whole.
                numSlidersBox = box;
                numSlidersSpinBox = spin;
                numSlidersButton = button;
                bar->addWidget(box);
                OnUpdateNumSliders();
                break;
            }
            case ActionID::IDC_INPUTVOLUME: {
                auto* slider = new LevelMeterSlider();
                slider->setObjectName(QStringLiteral("InputVolumeSlider"));
                slider->setOrientation(Qt::Horizontal);
                inputVolumeSlider = slider;
                // The slider and label have no parent until sliderBox puts them into its box.
                bar->addWidget(sliderBox(slider, iconLabel(microphone, 0, iconSide, nullptr), controlWidth, bar));
                connect(slider, &QSlider::valueChanged, this, &MainWindow::onSliderChangeInputVolume);
                break;
            }
            case ActionID::IDC_DYNRANGETOP:
            case ActionID::IDC_OUTPUTZOOM: {
                // One case serves both sliders, with the flag choosing name, range, member, slot
                // and icon.
                const bool top = element.command == ActionID::IDC_DYNRANGETOP;
                auto* slider = new TnSlider();
                slider->setObjectName(top ? QStringLiteral("DynRangeTopSlider") : QStringLiteral("OutputZoomSlider"));
                slider->setOrientation(Qt::Horizontal);
                slider->setToolTip(top ? tr("Brightness: Dynamic range top level")
                                       : tr("Contrast: Displayed dynamic range"));
                if (top) {
                    slider->setRange(0, 50);
                    dynRangeTopSlider = slider;
                    connect(slider, &QSlider::valueChanged, this, &MainWindow::onSliderChangeDynRangeTop);
                } else {
                    // A new slider stands at 0, so this range moves it to 5 and it sends
                    // valueChanged. The slot is connected only afterwards and does not take that
                    // for a change by the user.
                    slider->setRange(5, 200);
                    outputZoomSlider = slider;
                    connect(slider, &QSlider::valueChanged, this, &MainWindow::onSliderChangeOutputZoom);
                }
                connect(slider, &TnSlider::updateLabel, this, &MainWindow::updateSliderLabels);
                bar->addWidget(sliderBox(slider, iconLabel(calibration, top ? 1 : 2, iconSide, nullptr),
                                         controlWidth, bar));
                break;
            }
            case ActionID::IDC_SCALE_MIN:
            case ActionID::IDC_SCALE_MAX: {
                const bool min = element.command == ActionID::IDC_SCALE_MIN;
                auto* box = new QWidget(bar);
                box->setObjectName(min ? QStringLiteral("ScaleMinBox") : QStringLiteral("ScaleMaxBox"));
                auto* layout = new QHBoxLayout(box);
                layout->setSpacing(0);
                layout->setContentsMargins(0, 0, 0, 0);
                auto* spin = new NumericEditSpinBox(box);
                auto* button = new NumericEditButton(box);
                button->setLogarithmic(true);
                // Here the button is given its spin box directly, unlike the slider count above,
                // where two connections tie them together.
                button->setSpinBox(spin);
                layout->addWidget(spin);
                layout->addWidget(button);
                (min ? scaleMinBox : scaleMaxBox) = box;
                (min ? scaleMinSpinBox : scaleMaxSpinBox) = spin;
                (min ? scaleMinButton : scaleMaxButton) = button;
                bar->addWidget(box);
                break;
            }
            case ActionID::IDC_MASTERVOLUME: {
                auto* slider = new TnSlider();
                slider->setObjectName(QStringLiteral("MasterVolumeSlider"));
                slider->setOrientation(Qt::Horizontal);
                masterVolumeSlider = slider;
                connect(slider, &TnSlider::updateLabel, this, &MainWindow::updateSliderLabels);
                connect(slider, &QSlider::valueChanged, this, &MainWindow::onSliderChangeMasterVolume);
                bar->addWidget(sliderBox(slider, iconLabel(sliders, 0, iconSide, nullptr), controlWidth, bar));
                break;
            }
            default:
                // Every command without a case of its own becomes a plain button.
                addActionToWidget(*this, *bar, element.command);
                break;
            }
        }

        // The frequency-range controls work only as a set of six: one
        // controller over them, made once the last of them exists (a scheme
        // with only some of them leaves those without one).
        if (!scaleController && noteMinCombo && noteMaxCombo && scaleMinSpinBox && scaleMinButton
            && scaleMaxSpinBox && scaleMaxButton) {
            // The test runs after each row, so the six controls may be spread over several: with
            // the last of them in row 2, the controller is made after that row. Once it exists,
            // later rows skip this block.
            auto* controller = new ScaleWidgetController(bar, noteMinCombo, noteMaxCombo, scaleMinSpinBox,
                                                         scaleMinButton, scaleMaxSpinBox, scaleMaxButton);
            scaleController = controller;
            // The converter is set before setupControls, so the set-up can use it. Without an
            // engine the controller gets none.
            if (handle)
                controller->setConverter(&handle->getLinLogConverter());
            controller->setupControls();
            // Connected after the set-up, so signals sent during it do not count as a scale
            // change.
            connect(controller, &ScaleWidgetController::commitScaleChange, this, &MainWindow::commitScaleChange);
        }
        toolBars << bar;
    }

    // 6. The controls take their values.
    onUpdateActions();
    // The zero timer puts this off until control returns to the event loop. With the window as
    // receiver, the call is dropped if the window is destroyed before then.
    QTimer::singleShot(0, this, &MainWindow::onMixerCtrlChange);
}
