/*
 * Shows the active pitch-range profile in two layers: a bitmap with bars, staff and labels,
 * repainted after a change clears the drawn flag, and an overlay that asks the tone dispatcher for
 * the sounding notes. The mouse states installed in the constructor call back into hitTest, the
 * tool bar functions and startTone or stopTone. hitTest leaves the hovered frequency and label
 * behind, and fillStatusbar turns them into the readout. Choosing a profile writes the edited copy
 * to the shared store and the active profile before the listeners are told, because they read from
 * there.
 */
#include "Ambitus/AmbitusView.h"
#include "Ambitus/AmbitusViewStates.h"
#include "Ambitus/MusicFont.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Analysis/FrequencyConversion.h"
#include "Analysis/LinLogConverter.h"
#include "Engine/AppEngine.h"
#include "Input/CursorManager.h"
#include "Platform/DpiScale.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Tabs/TopLevelWidgetContainer.h"
#include "Ui/MainApp.h"
#include "Ui/StatusbarHost.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "ViewWidgets/TnSlider.h"
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace {

AppEngine* runningEngine()
{
    // An engine object without an implementation counts as not running, so callers need just one
    // null test.
    AppEngine* engine = AppEngine::getCurrent();
    return engine && engine->hasImplementation() ? engine : nullptr;
}

// The tone a bar plays: one entry (id 0) of the piano group.
ToneEntry rangeTone(double hz)
{
    ToneEntry tone;
    tone.initFromFrequency(0, static_cast<float>(hz));
    return tone;
}

} // namespace

// A null session is accepted: the converter stays null, and painting and hit testing then return
// early.
AmbitusView::AmbitusView(FileSession* session, int frequencyAxisIndex, MultiOpenGLWindow* parent, int id)
    : OpenGLBitmapChildWindow(parent, id),
      MidiInputSource(session ? session->getToneDispatcher() : nullptr,
                      session ? session->getToneSelectionOwner() : nullptr),
      SchemaEditorBase(getAmbitusSchemaManager(), nullptr),
      session(session),
      converter(session ? &session->getLinLogConverter(frequencyAxisIndex) : nullptr),
      sizeCalculator(converter, 1.0),
      controller(false)
{
    MusicFont::registerMusicFont();
    // Tone changes are posted with the owner as argument.
    qRegisterMetaType<ToneSelectionOwner*>("ToneSelectionOwner*");
    // The calculator is handed the address of the layout inside the options, so those options have
    // to outlive its use here.
    sizeCalculator.setWindowLayout(&options().windowLayout);
    trackTimer.setInterval(trackIntervalMs);
    hideTimer.setInterval(hideDelayMs);
    controller.addState(AmbitusViewStates::WaitIndex, new AmbitusViewStates::AVWaitState(&controller, this));
    controller.addState(AmbitusViewStates::PlayIndex,
                        new AmbitusViewStates::AVPlayActiveRangeTone(&controller, this));
    controller.setState(AmbitusViewStates::WaitIndex);

    QWidget* mainWidget = getMainAppWindowWidget();
    profileContainer = new TopLevelWidgetContainer(mainWidget);
    FontStyleComboBox* box = new FontStyleComboBox();
    setCombo(box);
    profileContainer->setContent(box);
    profileContainer->hide();
    connect(box, SIGNAL(currentIndexChanged(int)), this, SLOT(OnCbnSelchangeScheme()));
    sliderContainer = new TopLevelWidgetContainer(mainWidget);
    slider = new TnSlider();
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(0, 255);
    sliderContainer->setContent(slider);
    sliderContainer->hide();
    connect(slider, SIGNAL(valueChanged(int)), this, SLOT(transparencySliderChanged(int)));
    connect(&trackTimer, SIGNAL(timeout()), this, SLOT(onTrackMouseTimer()));
    connect(&hideTimer, SIGNAL(timeout()), this, SLOT(onHideToolbarTimer()));

    loadColors();
    reloadProfiles();
    if (staffLinesShown() && combo->isVisible())
        sliderContainer->show();
    else
        sliderContainer->hide();
    // The slider takes its value from the options after it has been connected, which is why
    // syncSliderToOptions blocks its signals.
    syncSliderToOptions();
    installEventFilter(&controller);
    options().addOptionsChangeListener(this);
    optionsListening = true;
}

AmbitusView::~AmbitusView()
{
    // The flag is set at the very end of the constructor, so it tells whether there is a
    // registration to undo.
    if (optionsListening)
        options().removeOptionsChangeListener(this);
    // The controller is a member and goes away after this body, so it is detached while both
    // objects are still whole.
    removeEventFilter(&controller);
    trackTimer.stop();
    hideTimer.stop();
    delete profileContainer;
    delete sliderContainer;
}

Options::QuillonOptions& AmbitusView::options() const
{
    // The session's own options win; without a session, or when it has none, the current
    // process-wide options are used.
    Options::QuillonOptions* own = session ? session->getOptions() : nullptr;
    return own ? *own : Options::QuillonOptions::getCurrent();
}

bool AmbitusView::staffLinesShown() const
{
    return getActiveAmbitusData().displayNoteLines;
}

bool AmbitusView::repeatsAllOctaves() const
{
    return getActiveAmbitusData().repeatAllOctaves;
}

int AmbitusView::getTransparency() const
{
    return options().ambitusViewTransparency;
}

void AmbitusView::loadColors()
{
    colors.background = ColorTable::getColor(29);
    colors.staff = ColorTable::getColor(30);
    colors.staffLabel = ColorTable::getColor(31);
    colors.playing = ColorTable::getColor(ColorTable::Playing);
    // The label height is measured here and cached, so a changed font takes effect once loadColors
    // runs again, as onCustomUIChanged does.
    labelFontHeight = QFontMetrics(FontTable::getFont(3).toQFont()).height();
}

// ---------------------------------------------------------------- drawing

bool AmbitusView::renderBitmap()
{
    if (drawn)
        return false;
    // Set before the early return below: without an image or converter the call reports true once,
    // then false until something clears the flag.
    drawn = true;
    if (image.isNull() || !converter)
        return true;
    const QSize size = localRect.size();
    // The painter works on a reference to this calculator, so the layout has to be computed for
    // the present size first.
    sizeCalculator.computeLayout();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const AmbitusPainter paint(sizeCalculator, *converter, size.width(), size.height());
    paint.paint(painter, getActiveAmbitusData(), colors, staffLinesShown(), repeatsAllOctaves(), getTransparency(),
                FontTable::getFont(3).toQFont(), labelFontHeight);
    return true;
}

void AmbitusView::paintOverlay(QPainter* painter)
{
    if (!painter || !converter || !dispatcher)
        return;
    std::vector<int> notes;
    // Notes are gathered from the tone groups one after another, so a note sounding in two groups
    // is listed twice.
    for (TonePlayer::ToneGroup group = 0; group < ToneGroups::count; ++group)
        for (const ToneEntry& tone : dispatcher->getTones(nullptr, group)) notes.push_back(tone.note);
    if (notes.empty())
        return;
    // The overlay may be asked for before the bitmap pass has computed a layout.
    if (!sizeCalculator.layoutValid)
        sizeCalculator.computeLayout();
    // The painter belongs to the caller, so its state is put back after the render hint is
    // changed.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const AmbitusPainter paint(sizeCalculator, *converter, localRect.width(), localRect.height());
    paint.paintNotes(*painter, notes, colors, FrequencyConverter::instance().useSharpAccidental);
    painter->restore();
}

void AmbitusView::resized(int, int)
{
    drawn = false;
    placeToolbar();
}

void AmbitusView::contextMenuEvent(QContextMenuEvent* event)
{
    AppEngine* engine = runningEngine();
    if (MainApp* app = engine ? engine->getMainApp() : nullptr)
        app->popupMenuAtWindow(contextMenuId, mapToGlobal(event->pos()), false);
}

// ---------------------------------------------------------------- listeners

void AmbitusView::onTonesChanged(ToneSelectionOwner* selectionOwner, TonePlayer::ToneGroup groupID)
{
    // The slot is looked up by name when the call runs, so its name and argument types must match
    // the declaration; the queued pointer argument also needs the metatype registered in the
    // constructor.
    QMetaObject::invokeMethod(this, "doUpdateToneStatus", Qt::QueuedConnection,
                              Q_ARG(ToneSelectionOwner*, selectionOwner), Q_ARG(int, groupID));
}

// Both arguments are ignored because paintOverlay reads the current tones afresh, so several
// posted changes in a row do no harm.
void AmbitusView::doUpdateToneStatus(ToneSelectionOwner*, int)
{
    // The notes are the overlay: a new frame draws them.
    OpenGLChildWindow::update();
}

void AmbitusView::onCustomUIChanged()
{
    loadColors();
    reloadProfiles();
    // The slider follows the combo: if the new profile turns the staff on or off while the tool
    // bar is open, the slider appears or disappears at once.
    if (staffLinesShown() && profileContainer->isVisible())
        sliderContainer->show();
    else
        sliderContainer->hide();
    syncSliderToOptions();
    update();
}

StatusbarInfo& AmbitusView::getStatusbarInfo()
{
    return session->getStatusbarInfo();
}

void AmbitusView::fillStatusbar(StatusbarInfo& out)
{
    out.clear(false);
    // The range label is the record's extra text, which clear keeps.
    out.extraText.clear();
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values; the record then stays cleared.
    if (!(hoveredFrequency > 0.0))
        return;
    out.setFrequencyText(hoveredFrequency, 1);
    out.frequency = hoveredFrequency;
    out.extraText = hoveredLabel;
    formatLineLabel(false, true, false, 0, hoveredFrequency, out.noteText, false, -1, 0.0);
}

// ---------------------------------------------------------------- profiles

void AmbitusView::reloadProfiles()
{
    // This overwrites the working copy, so edits in it must have reached the shared store
    // beforehand.
    workingCopy = getAmbitusSchemaManager();
    fillSchemaCombo(false);
}

void AmbitusView::decorateItem(int row, const QString&, const Options::AmbitusData& record)
{
    if (!record.description.isEmpty())
        combo->setItemData(row, record.description, descriptionRole);
}

void AmbitusView::OnCbnSelchangeScheme()
{
    onSchemaSelected(false);
}

void AmbitusView::onSchemaModified()
{
    update();
    // The store and the active profile are written before the notification below, since a listener
    // such as onCustomUIChanged reloads from them and would otherwise bring back the old state.
    getAmbitusSchemaManager() = workingCopy;
    // Without a current profile in the copy, the active one is left as it is.
    if (workingCopy.currentSchema)
        getActiveAmbitusData() = *workingCopy.currentSchema;
    if (AppEngine* engine = runningEngine()) {
        CustomUIListener::notifyAll(engine->getCustomUIListeners());
        engine->requestUpdate(3);
    }
}

// ---------------------------------------------------------------- tool bar

void AmbitusView::syncSliderToOptions()
{
    // Without the block, setValue would run transparencySliderChanged, which writes the options
    // and asks for a repaint. The earlier blocking state is restored rather than simply switched
    // off.
    const bool wasBlocked = slider->blockSignals(true);
    slider->setValue(getTransparency());
    slider->blockSignals(wasBlocked);
}

void AmbitusView::transparencySliderChanged(int value)
{
    options().ambitusViewTransparency = value;
    // The range 0 to 255 is shown as a rounded percentage: 128 gives 50.2 and so 50%, 255 gives
    // 100%.
    const QString tip = tr("Transparency: %1%").arg(std::lrint(value * 100.0 / 255.0));
    slider->setToolTip(tip);
    slider->setTipText(tip);
    update();
}

void AmbitusView::placeToolbar()
{
    if (!combo)
        return;
    // The containers are top-level widgets, so they are placed in screen coordinates and do not
    // follow the view by themselves.
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const int width = std::min(localRect.width(), DpiScale::instance()->scaleXInt(150));
    profileContainer->setGeometry(origin.x(), origin.y(), width, combo->sizeHint().height());
    const int sliderHeight = slider->sizeHint().height();
    // With a scaled width of 150, a view 400 wide has the slider beside the combo at x + 150,
    // while one 250 wide is under 300 and gets it below. The container's height is read after its
    // geometry was set above.
    if (localRect.width() < 2 * width)
        sliderContainer->setGeometry(origin.x(), origin.y() + profileContainer->height(), width, sliderHeight);
    else
        sliderContainer->setGeometry(origin.x() + width, origin.y(), width, sliderHeight);
}

void AmbitusView::showToolbar()
{
    // The hidden test keeps repeated calls from raising widgets that are already up.
    if (profileContainer->isHidden()) {
        profileContainer->show();
        profileContainer->raise();
    }
    if (staffLinesShown() && sliderContainer->isHidden()) {
        sliderContainer->show();
        sliderContainer->raise();
    }
    // A hide that was already counting down is cancelled.
    hideTimer.stop();
}

void AmbitusView::hideToolbar()
{
    hideTimer.stop();
    profileContainer->hide();
    sliderContainer->hide();
}

void AmbitusView::hideAndPlaceToolbar()
{
    // Hiding comes first so that the tool bar is not seen jumping; showToolbar brings it back at
    // the new place.
    hideToolbar();
    placeToolbar();
}

void AmbitusView::startTrackTimer()
{
    trackTimer.start();
}

bool AmbitusView::pointerInside() const
{
    // The test is purely geometric, so a pointer over the part of the tool bar that covers the
    // view still counts as inside.
    return localRect.contains(mapFromGlobal(QCursor::pos()));
}

void AmbitusView::onTrackMouseTimer()
{
    if (pointerInside())
        return;
    // Polling ends once the pointer is found outside, and the 2500 ms delay starts from that tick,
    // up to one 100 ms interval after it really left.
    trackTimer.stop();
    hideTimer.start();
}

void AmbitusView::onHideToolbarTimer()
{
    // The pointer came back during the delay, so another full delay is started instead of hiding.
    // The timer is not single-shot; hideToolbar is what stops it.
    if (pointerInside()) {
        hideTimer.start();
        return;
    }
    hideToolbar();
}

// ---------------------------------------------------------------- what the states call

int AmbitusView::hitTest(QPoint point, const AmbitusBar** bar)
{
    // The hover state is reset first, so a miss or an early return leaves no old frequency for the
    // status bar.
    hoveredFrequency = 0.0;
    hoveredLabel.clear();
    if (bar)
        *bar = nullptr;
    if (!converter)
        return ArrowCursor;
    const Options::AmbitusData& profile = getActiveAmbitusData();
    AmbitusBars::Input input;
    input.profile = &profile;
    input.axis = converter;
    input.width = localRect.width();
    input.height = localRect.height();
    input.repeatAllOctaves = repeatsAllOctaves();
    input.background = colors.background;
    // The bars are rebuilt on each call from the present profile and size. The pointer handed out
    // through bar points into them and dies with the next call that gets this far.
    hitBars = std::make_unique<AmbitusBars>(input);
    const AmbitusBar* hit = hitBars->hitTest(point);
    if (!hit)
        return ArrowCursor;
    hoveredFrequency = hit->frequency;
    const Options::AmbitusData::Range& range = profile.ranges[static_cast<size_t>(hit->rangeIndex)];
    // The plain name stands in when a range has no display name.
    hoveredLabel = range.displayName.isEmpty() ? range.name : range.displayName;
    if (bar)
        *bar = hit;
    return HandCursor;
}

void AmbitusView::setViewCursor(int type)
{
    CursorManager::setCursor(type);
}

void AmbitusView::showReadout()
{
    if (StatusbarHost* host = StatusbarHost::instance())
        host->showReadout(this);
}

void AmbitusView::startTone(double hz)
{
    // stopTone builds its entry the same way, with the same id, group and source, so pass it the
    // frequency that was given here.
    if (dispatcher)
        dispatcher->startTone(this, ToneGroups::piano, rangeTone(hz), true);
}

void AmbitusView::stopTone(double hz)
{
    if (dispatcher)
        dispatcher->stopTone(this, ToneGroups::piano, rangeTone(hz), true);
}
