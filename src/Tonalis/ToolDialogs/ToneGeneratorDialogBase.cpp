/*
 * Runs the tone generator's window, whose three tabbed pages all work on one options record held
 * by the engine. loadData carries the record into the pages and the duration edit, and storeData
 * carries the fields back; Generate, closing and saving a profile call storeData before they use
 * the record. Applying a profile goes the other way: it overwrites the record, reloads the pages
 * and then commits the change to the engine. Profiles are edited in a working copy that is written
 * to the shared manager at the end of saving. Construction ends in steps run from the event loop,
 * and the slots are connected in the last one, so filling the fields before that does not reach
 * them.
 */
#include "ToolDialogs/ToneGeneratorDialogBase.h"
#include "Analysis/TimeRulerEventManager.h"
#include "Analysis/FreqViewModelInput.h"
#include "Audio/DataSources.h"
#include "Devices/DeviceOptionsManager.h"
#include "Engine/AppEngine.h"
#include "Input/CursorManager.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Shell/WebHelp.h"
#include "Tones/SliderData.h"
#include "ToolDialogs/FormantPathTimeline2.h"
#include "ViewWidgets/WidgetTreeUtils.h"
#include "ui_ToneGeneratorDialogBase.h"
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>

namespace {

// Set by the constructor and cleared by the destructor, so getToneGeneratorWindow returns null
// while no window exists and its callers must test for that.
ToneGeneratorDialogBase* theToneGeneratorWindow = nullptr;

// The constructor reads the geometry under these names and closeEvent writes it; changing either
// string loses the places already saved.
const QString settingsGroup = QStringLiteral("toneGeneratorDialog");
const QString geometryKey = QStringLiteral("geometry");

// Puts the recording channel format back however Generate ends.
class ChannelFormatRestorer
{
public:
    // Must be created before the format is changed, because the value to put back is read here.
    explicit ChannelFormatRestorer(DeviceOptionsManager& devices)
        : devices(devices), saved(devices.inputChannelFormat3)
    {
    }
    // Runs on every way out of onClickGenerate, the early returns included, so no return there has
    // to restore the format itself.
    ~ChannelFormatRestorer() { devices.inputChannelFormat3 = saved; }
    ChannelFormatRestorer(const ChannelFormatRestorer&) = delete;
    ChannelFormatRestorer& operator=(const ChannelFormatRestorer&) = delete;

private:
    DeviceOptionsManager& devices;
    const int32_t saved;
};

// The shortest sound the duration edit offers, in milliseconds: a sound of
// no length would be an empty step in the session's history.
constexpr qint64 shortestDurationMs = 1;
// An edit that shows only a time of day holds less than a day.
constexpr qint64 longestDurationMs = 24 * 3600 * 1000 - 1;

// The milliseconds the edit shows for a duration (truncated toward zero).
qint64 durationMs(double seconds)
{
    // For example, 1.2345 s gives 1234.5 and is shown as 1234 ms.
    return qint64(seconds * 1000.0);
}

} // namespace

ToneGeneratorDialogBase* getToneGeneratorWindow()
{
    return theToneGeneratorWindow;
}

AppEngine& ToneGeneratorDialogBase::engine()
{
    // There may be no current engine, in which case getInstance supplies one. The destructor asks
    // getCurrent directly instead, and without a current engine it leaves the tab unsaved.
    AppEngine* current = AppEngine::getCurrent();
    return current ? *current : AppEngine::getInstance();
}

// The options pointer leads into the engine's own record, so what the pages write is seen there at
// once, with no copy to hand back. The pages receive that pointer while they are being
// constructed, so options has to be declared before them in the class.
ToneGeneratorDialogBase::ToneGeneratorDialogBase(QWidget* parent, const ToneGeneratorWindowLinks& links)
    : QDialog(parent),
      Editor(getToneGeneratorSchemaManager(), nullptr),
      // In UTC: a local midnight on a day the clocks change lies an hour
      // off from the same time of day, and every duration would be too.
      zeroTime(QDate::currentDate(), QTime(0, 0), Qt::UTC),
      options(&engine().getToneGeneratorOptions()),
      ui(std::make_unique<Ui::ToneGeneratorDialogBase>()),
      page1(this, options),
      page2(this, options),
      page3(this, options, links.nodeToolIcon, links.activateVowelChart)
{
    theToneGeneratorWindow = this;
    ui->setupUi(this);

    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMaximizeButtonHint);
    // Closing deletes the dialog, so it must live on the heap, and whatever should outlast it has
    // to be stored in closeEvent or the destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->m_helpButtonMac->hide();
    connect(ui->m_helpButtonWin, &QPushButton::clicked, this, &ToneGeneratorDialogBase::onShowHelp);

    setUpProfilePanelWidth();

    ui->m_verticalLayout_profile->setContentsMargins(1, 0, 1, 7);
    ui->m_horizontalLayoutCheckbox->setContentsMargins(1, 0, 0, 0);
    ui->m_spacer_readOnly->changeSize(2, 2, QSizePolicy::Minimum, QSizePolicy::Minimum);
    ui->m_verticalLayout_transparency->setContentsMargins(1, 0, 1, 0);
    layout()->invalidate();

    wireProfilePanel();

    // The edit has to use the same time spec as zeroTime, since durations are measured as the
    // distance between the two.
    ui->m_duration->setTimeSpec(Qt::UTC);
    // The range runs from 00:00:00.001 to 23:59:59.999 on zeroTime's day, so the distance from
    // zeroTime is never zero or negative.
    ui->m_duration->setDateTimeRange(zeroTime.addMSecs(shortestDurationMs), zeroTime.addMSecs(longestDurationMs));
    ui->m_duration->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);

    const Options::QuillonOptions& main = engine().getOptions();
    // The transparency controls are filled before their signals are connected, so loading the
    // stored values does not write them back or change the opacity.
    ui->m_enableTransparency->setChecked(main.enableSoundGeneratorTransparency);
    ui->m_transparencySlider->setValue(main.soundGeneratorTransparency);

    // The pages are members, although the tab widget becomes their parent. They are destroyed
    // before the QDialog base deletes its child widgets and leave the tab widget at that point, so
    // they are not deleted twice.
    ui->m_tabWidget->addTab(&page1, tr("Fundamental && Overtones"));
    ui->m_tabWidget->addTab(&page2, tr("Modulation"));
    ui->m_tabWidget->addTab(&page3, tr("Resonances"));
    buildPlaybackToolbar(links);
    loadData();

    // Resonances that were already switched on are announced once the pages are loaded, under page
    // 3's listener, because that page has just read the same values.
    if (options->applyFormantFilter)
        engine().commitFormantNodeChange(page3.getListener(), false, false, true);

    {
        QSettings settings;
        settings.beginGroup(settingsGroup);
        if (settings.contains(geometryKey))
            restoreGeometry(settings.value(geometryKey).toByteArray());
    }
    // The saved place stays; the size is always the smallest the layout
    // allows.
    resize(minimumSizeHint());

    // Each tab is shown once, invisibly, so that the sizes fixed after it
    // are those of a laid-out page. The pending events run between the
    // steps from the event loop, never inside this constructor: they may
    // close, and so delete, the dialog.
    setWindowOpacity(0.0);
    ui->m_tabWidget->setCurrentIndex(0);
    show();
    // Only step 0 runs inside the constructor. The window is shown but fully transparent until
    // finishConstruction sets its real opacity.
    stageLayout(0);
}

ToneGeneratorDialogBase::~ToneGeneratorDialogBase()
{
    // The options can be reached only through a living engine, so both tests come before the tab
    // is saved for the next window.
    if (AppEngine* current = AppEngine::getCurrent(); current && current->hasImplementation())
        current->getOptions().activeToneGeneratorTab = ui->m_tabWidget->currentIndex();
    // If a newer window has registered itself in the meantime, its pointer is left alone.
    if (theToneGeneratorWindow == this)
        theToneGeneratorWindow = nullptr;
}

// Each step first fixes sizes on the tab the previous step showed, then shows the next one. Step 0
// shows tab 0; step 1 fixes the pitch group and shows tab 1; step 2 fixes page 2 and shows tab 2;
// step 3 calls finishConstruction. A new tab needs its own step and a higher end value.
void ToneGeneratorDialogBase::stageLayout(int step)
{
    if (step == 1) {
        QGroupBox* pitch = page1.getPitchGroup();
        // A hidden group may not have been laid out, and fixing its size then would freeze a
        // meaningless one.
        if (pitch && pitch->isVisible())
            pitch->setFixedSize(pitch->size());
    } else if (step == 2) {
        fixWidgetSizes(&page2, nullptr);
    }
    if (step >= 3) {
        finishConstruction();
        return;
    }
    ui->m_tabWidget->setCurrentIndex(step);
    // The dialog is the timer's context object, so if it is deleted before the timer fires, the
    // pending step is dropped. The zero delay lets pending layout and paint events run first.
    QTimer::singleShot(0, this, [this, step] { stageLayout(step + 1); });
}

// The last construction step. It restores the stored tab before it makes the window visible, so
// the user does not see the tabs being stepped through, and connects the slots only after the
// fields have their values.
void ToneGeneratorDialogBase::finishConstruction()
{
    const Options::QuillonOptions& main = engine().getOptions();
    ui->m_tabWidget->setCurrentIndex(main.activeToneGeneratorTab);
    setWindowOpacity(transparencyOpacity());
    ui->m_playAfterGenerate->setChecked(main.startPlaybackOnGenerate);

    connect(ui->m_generateButton, &QPushButton::clicked, this, &ToneGeneratorDialogBase::onClickGenerate);
    connect(ui->m_undoButton, &QPushButton::clicked, this, &ToneGeneratorDialogBase::onClickUndo);
    connect(ui->m_transparencySlider, &QSlider::valueChanged, this, &ToneGeneratorDialogBase::setWindowTransparency);
    connect(ui->m_enableTransparency, &QCheckBox::toggled, this, &ToneGeneratorDialogBase::onClickEnableTransparency);
    connect(ui->m_duration, &QDateTimeEdit::dateTimeChanged, this, &ToneGeneratorDialogBase::onChangeDuration);

    // The activated signal comes only from a choice made by the user, so refilling the list or
    // setting its row in code does not apply a profile through this connection.
    connect(ui->schemeListCombo, QOverload<int>::of(&QComboBox::activated), this,
            &ToneGeneratorDialogBase::OnCbnSelchangeScheme);
    connect(ui->m_reloadProfileButton, &QPushButton::clicked, this, &ToneGeneratorDialogBase::onClickApplyProfile);
    connect(ui->renameCopyButton, &QPushButton::clicked, this, &ToneGeneratorDialogBase::OnBnClickedSaveSchemeAs);
    connect(ui->deleteButton, &QPushButton::clicked, this, &ToneGeneratorDialogBase::OnBnClickedDeleteScheme);
    connect(ui->isReadOnlyCheckBox, &QCheckBox::toggled, this, &ToneGeneratorDialogBase::OnBnClickedReadOnly);

    QCheckBox* first = page1.getApplyFormantFilterBox();
    QCheckBox* third = page3.getApplyFormantFilterBox();
    if (first) {
        // Only the first page's box is connected to the slot. A click on the third page's box sets
        // the first one, whose toggled signal calls the slot, so a change made on either page is
        // handled once.
        connect(first, &QCheckBox::toggled, this, &ToneGeneratorDialogBase::onChangeApplyFormants);
        if (third) {
            // setChecked of an unchanged state emits nothing: no loop.
            connect(first, &QCheckBox::toggled, third, &QCheckBox::setChecked);
            connect(third, &QCheckBox::toggled, first, &QCheckBox::setChecked);
            third->setToolTip(first->toolTip());
        }
    }
    layoutStaged = true;
}

void ToneGeneratorDialogBase::buildPlaybackToolbar(const ToneGeneratorWindowLinks& links)
{
    // Created without a parent; adding it to the row's layout below hands it to the dialog, which
    // then deletes it.
    toolbarWindow = new QMainWindow;
    toolbarWindow->setIconSize(QSize(links.toolbarIconSize, links.toolbarIconSize));
    auto* toolbar = new QToolBar(toolbarWindow);
    toolbar->setObjectName(QStringLiteral("toneGeneratorToolbar"));
    toolbar->setMovable(false);
    // Null entries are skipped. The toolbar shows the actions but does not own them, so they stay
    // with whoever supplied the links.
    for (QAction* action : links.playbackActions)
        if (action)
            toolbar->addAction(action);
    toolbar->setStyleSheet(QStringLiteral(
        "QToolBar { border: 0px solid black; margin: 0; padding: 0; }  QToolButton { margin: 0; padding: 0; }"));
    toolbar->setContentsMargins(0, 0, 0, 0);
    if (toolbar->layout())
        toolbar->layout()->setSpacing(0);
    toolbarWindow->addToolBar(toolbar);
    toolbarWindow->setContentsMargins(0, 0, 0, 0);
    if (toolbarWindow->layout()) {
        toolbarWindow->layout()->setContentsMargins(0, 0, 0, 0);
        toolbarWindow->layout()->setSpacing(0);
    }
    // The size is fixed from the toolbar's hint, so this has to follow the icon size, actions,
    // style and margins. An action added later would not widen it.
    toolbarWindow->setFixedSize(toolbar->sizeHint());
    QHBoxLayout* row = ui->m_horizontalLayout_toolbar;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    row->addWidget(toolbarWindow);
    row->addStretch();
}

void ToneGeneratorDialogBase::setUpProfilePanelWidth()
{
    FontStyleComboBox* list = ui->schemeListCombo;
    const QFontMetrics metrics(list->font());
    // The minimum width is that of the translated first row plus ten dots in the list's own font,
    // so it follows both the language and the font.
    list->setMinimumWidth(metrics.boundingRect(tr("Saved Profiles") + QStringLiteral("..........")).width());
    list->setMinimumHeight(0);
}

void ToneGeneratorDialogBase::wireProfilePanel()
{
    setDeleteButton(ui->deleteButton);
    setSaveButton(ui->renameCopyButton);
    setReadOnlyCheckBox(ui->isReadOnlyCheckBox);
    setCombo(ui->schemeListCombo);
    // From here on the panel changes this copy; deletions and read-only marks stay in it until
    // OnBnClickedSaveSchemeAs writes it back.
    workingCopy = getToneGeneratorSchemaManager();
    // Has to be set before the list is filled, since it becomes row 0, the row that stands for no
    // profile.
    extraFirstItem = tr("Saved Profiles");
    fillSchemaCombo(false);
    {
        // Row 0 is selected with signals blocked, so opening the window loads no profile over the
        // current options.
        const QSignalBlocker blocker(ui->schemeListCombo);
        ui->schemeListCombo->setCurrentIndex(0);
    }
    ui->m_reloadProfileButton->setEnabled(false);
    showProfileButtonStates();
}

void ToneGeneratorDialogBase::showProfileButtonStates()
{
    const Options::ToneGeneratorOptions* record = workingCopy.currentSchema;
    // The working copy can hold a current profile while the list shows row 0, so a record alone is
    // not enough: the row must name a profile too.
    const bool shown = record && ui->schemeListCombo->currentIndex() > 0;
    if (!shown) {
        setButtonStates(true, false, false, false);
        return;
    }
    const bool readOnly = ToneGeneratorSchemaManager::isReadOnly(*record);
    const bool isDefault = ToneGeneratorSchemaManager::isDefaultSchema(*record);
    // An ordinary profile gives true, true, true, false; a read-only one true, false, true, true;
    // a default one true, false, false, true, whether or not it is marked read-only.
    setButtonStates(true, !(readOnly || isDefault), !isDefault, readOnly || isDefault);
}

// ---------------------------------------------------------------- data

void ToneGeneratorDialogBase::loadData()
{
    // A profile may bring a duration of no length (or none at all), or one
    // longer than the edit shows: the record takes the nearest one the edit
    // shows, so that the pages, the timeline and Generate agree with it.
    const double ms = options->duration * 1000.0;
    // The comparison is negated so that a NaN duration also takes the shortest value. A duration
    // of 0.0004 s is 0.4 ms and becomes 0.001 s. At the other end, 86399999.7 ms is kept, because
    // it is truncated to the longest time the edit can show.
    if (!(ms >= double(shortestDurationMs)))
        options->duration = double(shortestDurationMs) / 1000.0;
    else if (ms >= double(longestDurationMs + 1))
        options->duration = double(longestDurationMs) / 1000.0;
    page1.loadData();
    page2.loadData();
    page3.loadData();
    // Without the blocker, onChangeDuration would write the truncated time back: a record of
    // 1.2345 s would become 1.234 s merely by being shown.
    const QSignalBlocker blocker(ui->m_duration);
    ui->m_duration->setDateTime(zeroTime.addMSecs(durationMs(options->duration)));
}

// Writes into the engine's record, not a copy. Callers that need the record to match the fields
// must call this first.
void ToneGeneratorDialogBase::storeData()
{
    page1.storeData();
    page2.storeData();
    page3.storeResonanceRows();
    // The edit holds whole milliseconds, so any finer part of a loaded duration is lost here.
    options->duration = durationFromEdit();
    engine().getOptions().startPlaybackOnGenerate = ui->m_playAfterGenerate->isChecked();
}

double ToneGeneratorDialogBase::durationFromEdit() const
{
    // An edit showing 00:00:02.500 lies 2500 ms after zeroTime and gives 2.5 s.
    return double(zeroTime.msecsTo(ui->m_duration->dateTime())) / 1000.0;
}

double ToneGeneratorDialogBase::transparencyOpacity() const
{
    const Options::QuillonOptions& main = engine().getOptions();
    // The stored value is a percentage of transparency: 30 gives an opacity of 0.7. With
    // transparency off the value is kept but the window is opaque.
    return main.enableSoundGeneratorTransparency ? (100 - main.soundGeneratorTransparency) / 100.0 : 1.0;
}

// ---------------------------------------------------------------- slots

void ToneGeneratorDialogBase::onClickGenerate()
{
    // A numeric field still being edited finishes its edit first.
    ui->m_generateButton->setFocus(Qt::OtherFocusReason);
    AppEngine& handle = engine();
    handle.stopPlaybackAndRecording(true, true);
    // The generator makes one channel: the session it goes into is found or
    // made with the recording format at one channel.
    ChannelFormatRestorer restorer(handle.getDeviceOptionsManager());
    handle.getDeviceOptionsManager().inputChannelFormat3 = 0;
    // Without a session nothing has been stored yet, and the restorer puts the format back.
    FileSession* session = handle.getRecordingFileSession();
    if (!session)
        return;
    // The fields have to be in the record before the sound is generated from it further down.
    storeData();
    session->discardRedoCommands();
    if (RecordingDestination* store = session->getFileManager())
        store->syncFiles(false);
    // If the temporary file cannot be started, no sound is inserted and playback does not begin.
    if (!session->startRecordingTempFile())
        return;
    // A session that has just been made has no time scale yet.
    FreqViewModelInput* freqInput = session->getFreqViewModelInput();
    if (freqInput && freqInput->getSecondsPerFrame() == 0.0)
        session->resetViewRange();
    if (TimeRulerEventManager* rulers = session->getTimeRulerEventManager())
        rulers->updateViews(false);
    if (FileSession* active = handle.getActiveFileSession())
        active->insertGeneratedSound();
    if (ui->m_playAfterGenerate->isChecked())
        handle.startPlayback(0);
}

void ToneGeneratorDialogBase::onClickUndo()
{
    AppEngine& handle = engine();
    FileSession* session = handle.hasActiveFileSession() ? handle.getActiveFileSession() : nullptr;
    if (!session)
        return;
    // Playback and recording stop before the undo, because it may take away the very sound that is
    // in use.
    handle.stopPlaybackAndRecording(true, true);
    session->undo();
}

void ToneGeneratorDialogBase::onChangeApplyFormants(bool isChecked)
{
    qDebug() << "ToneGeneratorDialogBase::onChangeApplyFormants" << "isChecked:" << isChecked;
    AppEngine& handle = engine();
    if (isChecked) {
        // The rows are stored before the commit, so that listeners reading the record find the
        // resonances now shown on the page.
        page3.storeResonanceRows();
        handle.commitFormantNodeChange(page3.getListener(), false, false, true);
        return;
    }
    // Switching off matters here only when the vowel chart controls the rulers and a session is
    // active; otherwise there are no ruler lines to remove.
    if (!handle.getOptions().vowelChartControlRulers || !handle.hasActiveFileSession())
        return;
    if (FileSession* session = handle.getActiveFileSession()) {
        // The lines are cleared before the commit, so listeners that respond to it find the rulers
        // already empty.
        session->getSliderData().frequencyRulers.clearLines();
        handle.commitFormantNodeChange(page3.getListener(), false, false, false);
    }
}

void ToneGeneratorDialogBase::setWindowTransparency(int value)
{
    Options::QuillonOptions& main = engine().getOptions();
    // The value is stored even while transparency is off, so switching it on later uses the
    // slider's latest position.
    main.soundGeneratorTransparency = value;
    if (main.enableSoundGeneratorTransparency)
        setWindowOpacity((100 - value) / 100.0);
}

void ToneGeneratorDialogBase::onClickEnableTransparency(bool on)
{
    engine().getOptions().enableSoundGeneratorTransparency = on;
    setWindowOpacity(transparencyOpacity());
}

void ToneGeneratorDialogBase::onChangeDuration()
{
    // loadData blocks the edit's signal, so this runs for changes made in the edit and not for a
    // duration that is only being shown.
    options->duration = durationFromEdit();
    // The timeline's time axis is the sound's duration.
    if (FormantPathTimeline2* timeline = page3.getTimeline())
        timeline->relayout();
}

void ToneGeneratorDialogBase::onShowHelp()
{
    showWebHelp(QStringLiteral("main_ui_soundgenerator.html"));
}

// ---------------------------------------------------------------- events

void ToneGeneratorDialogBase::closeEvent(QCloseEvent* event)
{
    // Stored before the base class handles the event, while the pages and their fields still
    // exist. The tab is saved separately, in the destructor.
    storeData();
    QSettings settings;
    settings.beginGroup(settingsGroup);
    settings.setValue(geometryKey, saveGeometry());
    QDialog::closeEvent(event);
}

// The event is not passed on to QDialog, so its default placement of a dialog that has not been
// moved yet does not take place.
void ToneGeneratorDialogBase::showEvent(QShowEvent* event)
{
    (void)event;
}

void ToneGeneratorDialogBase::enterEvent(QEvent* event)
{
    CursorManager::setCursor(0);
    QDialog::enterEvent(event);
}

// ---------------------------------------------------------------- profile panel

void ToneGeneratorDialogBase::applySchema(Options::ToneGeneratorOptions* record)
{
    if (!record)
        return;
    // Without a conflict the profile's own flag decides: a profile that uses resonances loads them
    // when the current options use none, and a profile that uses none leaves the current ones. The
    // question is asked only when both use them.
    bool loadResonances = record->applyFormantFilter;
    if (options->applyFormantFilter && record->applyFormantFilter) {
        QMessageBox box(QMessageBox::Question, windowTitle(), QString(), QMessageBox::NoButton, this);
        // The name comes from the profile, which may be an imported one.
        box.setTextFormat(Qt::PlainText);
        box.setText(tr("The profile \"%1\" contains resonances that will overwrite your current ones.")
                        .arg(workingCopy.currentName));
        box.setInformativeText(QStringLiteral("What do you want to do?"));
        QPushButton* keep = box.addButton(tr("Keep current"), QMessageBox::RejectRole);
        QPushButton* load = box.addButton(tr("Load from profile"), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QMessageBox::Cancel);
        // Escape and the box's close button count as Cancel, so dismissing the question does not
        // load anything.
        box.setEscapeButton(cancel);
        const int result = box.exec();
        qDebug() << "msgBox returned" << QStringLiteral("%1").arg(uint(result), 8, 16, QLatin1Char('0'));
        // The clicked button decides, not the value returned by exec, which is only logged.
        if (box.clickedButton() == keep) {
            loadResonances = false;
        } else if (box.clickedButton() == load) {
            loadResonances = true;
        } else {
            qDebug() << "cancelled";
            // Cancelling leaves the options untouched and drops the choice: the current profile is
            // cleared and the list returns to row 0, so it does not name a profile that was never
            // loaded.
            workingCopy.currentName.clear();
            workingCopy.currentSchema = nullptr;
            {
                const QSignalBlocker blocker(ui->schemeListCombo);
                ui->schemeListCombo->setCurrentIndex(0);
            }
            showProfileButtonStates();
            return;
        }
    }
    ui->m_reloadProfileButton->setEnabled(true);
    // The order matters: the record is overwritten, loadData then brings its duration into range
    // and refills the pages, and the commit comes last, so listeners read the finished record. The
    // filter flag is read again there because applyPreset works on that record.
    options->applyPreset(*record, loadResonances, true);
    loadData();
    engine().commitFormantNodeChange(page3.getListener(), false, true, options->applyFormantFilter);
}

void ToneGeneratorDialogBase::decorateItem(int row, const QString& name, const Options::ToneGeneratorOptions& record)
{
    (void)name;
    if (!record.description.isEmpty())
        combo->setItemData(row, record.description, SchemaEditorRoles::Description);
}

void ToneGeneratorDialogBase::OnCbnSelchangeScheme()
{
    // "Saved Profiles" and the category headers cannot be chosen: the
    // choice goes to the first profile below. The editor passes it on by
    // one row only, which from "Saved Profiles" is a header, and would then
    // apply the stored current profile under a row that names none.
    FontStyleComboBox* list = ui->schemeListCombo;
    int row = list->currentIndex();
    // With "Saved Profiles" in row 0, a header in row 1 and a profile in row 2, choosing row 0 or
    // row 1 ends at row 2.
    while (row >= 0 && row < list->count() && list->itemData(row, SchemaEditorRoles::NotSelectable).toBool())
        ++row;
    // No profile follows the chosen row, so the list returns to row 0 and nothing is applied.
    if (row >= list->count()) {
        const QSignalBlocker blocker(list);
        list->setCurrentIndex(0);
        return;
    }
    if (row != list->currentIndex()) {
        const QSignalBlocker blocker(list);
        list->setCurrentIndex(row);
    }
    onSchemaSelected(true);
}

void ToneGeneratorDialogBase::onClickApplyProfile()
{
    // Loads the current profile again, replacing edits made since. applySchema may ask about the
    // resonances once more.
    if (workingCopy.currentSchema)
        applySchema(workingCopy.currentSchema);
}

void ToneGeneratorDialogBase::OnBnClickedDeleteScheme()
{
    if (!workingCopy.deleteCurrentSchema(false))
        return;
    // The neighbour is shown as the current row, not loaded: the options
    // stay as they are.
    forceApply = false;
    fillSchemaCombo(true);
}

void ToneGeneratorDialogBase::OnBnClickedReadOnly()
{
    readOnlyToggled();
}

void ToneGeneratorDialogBase::OnBnClickedSaveSchemeAs()
{
    // The fields are stored first, because the profile is saved from the options record and not
    // from the widgets.
    storeData();
    Options::ToneGeneratorOptions* current = workingCopy.currentSchema;
    const bool editable = current && !ToneGeneratorSchemaManager::isReadOnly(*current) &&
                          !ToneGeneratorSchemaManager::isDefaultSchema(*current);
    QString name = workingCopy.currentName;
    // A read-only or default profile must not be overwritten, so the dialog starts with a new
    // unique name instead of its own.
    if (!editable)
        name = workingCopy.makeUniqueName(name);
    const QString description = current ? current->description : QString();
    const QString category = current ? workingCopy.getCategoryOrUncategorized(*current) : QString();
    SaveSchemaDialog dialog(name, description, category, editable, false, true, nullptr);
    // Cancelling adds or changes no profile, but the working copy is still written back at the
    // end, with any earlier deletions.
    if (dialog.exec() == QDialog::Accepted) {
        bool saved = true;
        // The record is overwritten in place only if the name is unchanged, the profile is
        // editable and overwriting is ticked. Otherwise addSchema decides, and its failure leaves
        // the list as it is.
        if (dialog.getSchemaName() == name && editable && dialog.isOverwriteChecked()) {
            *current = *options;
            // Copying the options brings their flags along, and either flag would lock the profile
            // the user has just saved.
            current->readOnly = false;
            current->isDefault = false;
        } else {
            saved = workingCopy.addSchema(dialog.getSchemaName(), *options, dialog.isOverwriteChecked());
        }
        if (saved) {
            // The current profile is looked up again because, after addSchema, the earlier pointer
            // still refers to the profile the dialog started from, or is null.
            if (Options::ToneGeneratorOptions* record = workingCopy.currentSchema) {
                record->description = dialog.getDescription();
                record->category = dialog.getCategory();
            }
            forceApply = true;
            fillSchemaCombo(false);
            showProfileButtonStates();
        }
    }
    // The only place where the panel's changes (deletions and read-only
    // marks included) reach the stored profiles.
    getToneGeneratorSchemaManager() = workingCopy;
}
