/*
 * Fills the controls of one options tab from the engine's options record and carries edits back
 * along two paths. Display clicks go through toggleDisplay, which changes the record at once and
 * then reloads the boxes from it, so the record and not the click decides what is shown. The
 * remaining controls only mark the page, and OnOK later reads them into the record. The
 * constructor runs OnInitDialog, which loads first and connects afterwards. The record is looked
 * up anew for each operation, and a null result makes the loads and writes do nothing.
 */
#include "OptionPages/AnalyzerOutputOptionsDialog.h"
#include "Analysis/AnalyzerDisplayMode.h"
#include "Engine/AppEngine.h"
#include "OptionPages/OptionIcons.h"
#include "Options/QuillonOptions.h"
#include "Options/WindowLayout.h"
#include "Platform/DpiScale.h"
#include "Widgets/IconTiles.h"
#include "ui_AnalyzerOutputOptionsForm.h"
#include <QPixmap>
#include <QSignalBlocker>
#include <vector>

namespace {

// Returns null until an engine exists and has its implementation, so callers test the pointer
// before use. It points into the engine's own record, so writes through it take effect directly
// and nothing here owns it.
Options::QuillonOptions* acousticTabOptions()
{
    AppEngine* engine = AppEngine::getCurrent();
    return engine && engine->hasImplementation() ? &engine->getOptions() : nullptr;
}

// Does nothing without a ready engine, so callers need no test of their own.
void acousticTabRequestUpdate(int32_t level)
{
    AppEngine* engine = AppEngine::getCurrent();
    if (engine && engine->hasImplementation())
        engine->requestUpdate(level);
}

// Tiles of the main window's strip: the two panes with a vertical (0, 1)
// and a horizontal (14, 15) frequency axis; of the scale strip: the
// vertical (2) and horizontal (3) axis.
constexpr int acousticTabSpectrogramVerticalTile = 0;
constexpr int acousticTabSpectrumVerticalTile = 1;
constexpr int acousticTabSpectrogramHorizontalTile = 14;
constexpr int acousticTabSpectrumHorizontalTile = 15;
constexpr int acousticTabVerticalAxisTile = 2;
constexpr int acousticTabHorizontalAxisTile = 3;

// Indexed in step with spectrumTypeButtons: entry 3, the fill without outline, belongs to
// m_spectrum_fill_only. There must be at least spectrumTypeCount entries, since OnInitDialog reads
// that many.
const char* const acousticTabSpectrumIcons[] = {
    ":/res/spectrum_outline_no_fill@2x.png",         ":/res/spectrum_monochrome_fill@2x.png",
    ":/res/spectrum_outline_and_monochrome_fill@2x.png", ":/res/spectrum_fill_no_outline@2x.png",
    ":/res/spectrum_outline_and_fill@2x.png",
};

} // namespace

AnalyzerOutputOptionsDialog::AnalyzerOutputOptionsDialog(QWidget* parent)
    : OptionsPage(parent), ui(std::make_unique<Ui::AnalyzerOutputOptionsForm>())
{
    // Button i stands for the stored spectrumType2 value i. loadSpectrumType and OnOK both
    // translate through this table, so it has to be filled before OnInitDialog runs.
    for (int i = 0; i < spectrumTypeCount; ++i)
        spectrumTypeValues[i] = i;
    // Creates the widgets; the button pointers taken below are valid only after this call.
    ui->setupUi(this);
    spectrumTypeButtons[0] = ui->m_spectrum_outline_only;
    spectrumTypeButtons[1] = ui->m_spectrum_monochrome_fill;
    spectrumTypeButtons[2] = ui->m_spectrum_outline_monochrome_fill;
    spectrumTypeButtons[3] = ui->m_spectrum_fill_only;
    spectrumTypeButtons[4] = ui->m_spectrum_outline_fill;
    QFont bold = ui->m_longTermViewButton->font();
    bold.setBold(true);
    ui->m_longTermViewButton->setFont(bold);
    ui->m_secondarySpectrumButton->setFont(bold);
    OnInitDialog();
}

// Defined here, where the Ui form and QPixmap are complete types; the header only forward-declares
// them, and the unique_ptr members need the full types to delete them.
AnalyzerOutputOptionsDialog::~AnalyzerOutputOptionsDialog() = default;

bool AnalyzerOutputOptionsDialog::OnInitDialog()
{
    registerOptionIcons();
    registerIconStrips();
    DpiScale* dpi = DpiScale::instance();
    // One horizontally scaled length serves as both width and height, which keeps the icons
    // square.
    const int side = dpi->scaleXInt(64);
    const QString padding = QStringLiteral("padding: %1px;").arg(dpi->scaleXInt(4));
    for (int i = 0; i < spectrumTypeCount; ++i) {
        spectrumTypeButtons[i]->setIcon(QIcon(QString::fromLatin1(acousticTabSpectrumIcons[i])));
        spectrumTypeButtons[i]->setIconSize(QSize(side, side));
        spectrumTypeButtons[i]->setStyleSheet(padding);
    }
    loadSpectrumType();

    const Options::QuillonOptions* options = acousticTabOptions();
    // These three boxes are loaded only here. loadDisplayState leaves them out, so a display click
    // does not overwrite an edit in them that is still waiting for OnOK.
    if (options) {
        const Options::AnalyzerDisplayType& display = options->getDisplayType();
        ui->m_trackPitchOn2ndSpectrumButton->setChecked(display.trackPitchOn2ndSpectrum);
        ui->m_trackFreqOn2ndSpectrum->setChecked(display.showFreqOn2ndSpectrum);
        ui->m_trackPitchNoteDisplay->setChecked(display.trackPitchNoteDispatch);
    }

    // A hidden widget normally gives up its place in the layout. Retaining its size lets the
    // spacer hold its room while staying unseen.
    QSizePolicy keep = ui->m_invisibleSpacer->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ui->m_invisibleSpacer->setSizePolicy(keep);
    ui->m_invisibleSpacer->hide();

    const QPixmap scaleStrip = loadIconTiles(QStringLiteral(":/res/hiresScale@2x.png"));
    for (QRadioButton* vertical : {ui->m_verticalSpectrogramFrequency, ui->m_verticalSpectrumFrequency})
        vertical->setIcon(iconFromTile(scaleStrip, acousticTabVerticalAxisTile));
    for (QRadioButton* horizontal : {ui->m_horizontalSpectrogramFrequency, ui->m_horizontalSpectrumFrequency})
        horizontal->setIcon(iconFromTile(scaleStrip, acousticTabHorizontalAxisTile));
    // Kept as a member because updateViewIcons cuts new tiles from it after each change of
    // orientation. It must be loaded before the call below, which returns early while the pointer
    // is null.
    viewIcons = std::make_unique<QPixmap>(loadIconTiles(QStringLiteral(":/res/hiresMainframe@2x.png")));

    updateViewIcons();
    loadDisplayState();
    clearModified();

    using Self = AnalyzerOutputOptionsDialog;
    // The toggled signal also fires when code changes a button, not just on a click. That is why
    // the connections follow the initial loading, and why loadDisplayState has to block signals.
    const auto toggled = [this](QAbstractButton* button, void (Self::*slot)()) {
        connect(button, &QAbstractButton::toggled, this, slot);
    };
    toggled(ui->m_longTermViewButton, &Self::OnBnClickedLongtermView);
    toggled(ui->m_analyzerSpectrogramButton, &Self::OnBnClickedAnalyzerSpectrogram);
    toggled(ui->m_displayPitchOnSpectrogramButton, &Self::OnBnClickedPitchOnSpectrogram);
    toggled(ui->m_pianoOnSpectrogram, &Self::OnBnClickedPianoOnSpectrogram);
    toggled(ui->m_staffViewOnSpectrogram, &Self::OnBnClickedStaffViewOnSpectrogram);
    // Only the vertical button of the pair is connected: choosing the horizontal one unchecks it,
    // which fires the same slot. Connecting both would run the slot twice for one change.
    toggled(ui->m_verticalSpectrogramFrequency, &Self::OnBnClickedSpectrogramOrientation);
    toggled(ui->m_secondarySpectrumButton, &Self::OnBnClickedShorttermView);
    toggled(ui->m_analyzerSpectrumButton, &Self::OnBnClickedAnalyzerSpectrum);
    toggled(ui->m_displayAverageSpectrumButton, &Self::OnBnClickedAverageSpectrum);
    toggled(ui->m_displayPitchOnSpectrumButton, &Self::OnBnClickedPitchOnSpectrum);
    toggled(ui->m_pianoOnSpectrum, &Self::OnBnClickedPianoOnSpectrum);
    toggled(ui->m_staffViewOnSpectrum, &Self::OnBnClickedStaffViewOnSpectrum);
    toggled(ui->m_verticalSpectrumFrequency, &Self::OnBnClickedSpectrumOrientation);
    // Uses clicked rather than toggled, because choosing a type switches one button on and another
    // off, and toggled would report both.
    for (QToolButton* button : spectrumTypeButtons)
        connect(button, &QToolButton::clicked, this, &Self::OnSpectrumTypeChanged);
    toggled(ui->m_normalizeSpectrumButton, &Self::OnBnClickedNormalizeSpectrum);
    toggled(ui->m_trackPitchOn2ndSpectrumButton, &Self::OnBnClicked);
    toggled(ui->m_trackFreqOn2ndSpectrum, &Self::OnBnClicked);
    toggled(ui->m_trackPitchNoteDisplay, &Self::OnBnClicked);
    arm();
    return true;
}

// Copies the record into the display boxes without side effects on the record. With no record the
// boxes stay as they are.
void AnalyzerOutputOptionsDialog::loadDisplayState()
{
    const Options::QuillonOptions* options = acousticTabOptions();
    if (!options)
        return;
    // Each setChecked below that changes a box would otherwise emit toggled, and the connected
    // slot would change the record again and re-enter this method. The blockers live in the vector
    // until the method returns, then restore the signals together.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QObject* control : std::initializer_list<QObject*>{
             ui->m_longTermViewButton, ui->m_verticalSpectrogramFrequency, ui->m_horizontalSpectrogramFrequency,
             ui->m_analyzerSpectrogramButton, ui->m_displayPitchOnSpectrogramButton, ui->m_pianoOnSpectrogram,
             ui->m_staffViewOnSpectrogram, ui->m_secondarySpectrumButton, ui->m_verticalSpectrumFrequency,
             ui->m_horizontalSpectrumFrequency, ui->m_analyzerSpectrumButton, ui->m_displayAverageSpectrumButton,
             ui->m_displayPitchOnSpectrumButton, ui->m_pianoOnSpectrum, ui->m_staffViewOnSpectrum,
             ui->m_normalizeSpectrumButton})
        blockers.push_back(std::make_unique<QSignalBlocker>(control));

    const Options::WindowLayout& layout = options->windowLayout;
    const Options::AnalyzerDisplayType& display = options->getDisplayType();
    const int32_t visibility = layout.windowVisibility;
    // The mode is a bit set: bit 2 is the long-term view, bit 1 the short-term view. A value of 3
    // checks both buttons, a value of 1 only the short-term one.
    ui->m_longTermViewButton->setChecked((options->analyzerDisplayMode & 2u) != 0);
    // Both buttons of the pair are set, because Qt ignores unchecking the checked member of an
    // exclusive group; checking its partner is what moves the choice.
    ui->m_verticalSpectrogramFrequency->setChecked(layout.spectrogramFrequencyVertical);
    ui->m_horizontalSpectrogramFrequency->setChecked(!layout.spectrogramFrequencyVertical);
    ui->m_analyzerSpectrogramButton->setChecked(display.displaySpectrogram);
    ui->m_displayPitchOnSpectrogramButton->setChecked(display.isPitchOnSpectrogram());
    ui->m_pianoOnSpectrogram->setChecked((visibility & WindowVisibility::PianoOnSpectrogram) != 0);
    ui->m_staffViewOnSpectrogram->setChecked((visibility & WindowVisibility::StaffOnSpectrogram) != 0);
    ui->m_secondarySpectrumButton->setChecked((options->analyzerDisplayMode & 1u) != 0);
    ui->m_verticalSpectrumFrequency->setChecked(layout.spectrumFrequencyVertical);
    ui->m_horizontalSpectrumFrequency->setChecked(!layout.spectrumFrequencyVertical);
    ui->m_analyzerSpectrumButton->setChecked(display.displaySpectrum);
    ui->m_displayAverageSpectrumButton->setChecked(display.displayAverageSpectrum);
    ui->m_displayPitchOnSpectrumButton->setChecked(display.isPitchOnSpectrum());
    ui->m_pianoOnSpectrum->setChecked((visibility & WindowVisibility::PianoOnSpectrum) != 0);
    ui->m_staffViewOnSpectrum->setChecked((visibility & WindowVisibility::StaffOnSpectrum) != 0);
    ui->m_normalizeSpectrumButton->setChecked(display.normalizeSpectrum);
}

// Checks the button whose table value equals the stored type; type 3, for instance, checks only
// the fourth button. Without a record the type is -1, which matches no entry and leaves all five
// off.
void AnalyzerOutputOptionsDialog::loadSpectrumType()
{
    const Options::QuillonOptions* options = acousticTabOptions();
    const int32_t type = options ? options->getDisplayType().spectrumType2 : -1;
    // Auto-exclusive buttons cannot all be switched off one by one: the
    // exclusivity is lifted while they load.
    for (int i = 0; i < spectrumTypeCount; ++i) {
        const QSignalBlocker block(spectrumTypeButtons[i]);
        spectrumTypeButtons[i]->setAutoExclusive(false);
        spectrumTypeButtons[i]->setChecked(spectrumTypeValues[i] == type);
        spectrumTypeButtons[i]->setAutoExclusive(true);
    }
}

// Picks the pane icons from the orientation in the record, not from the radio buttons. With a
// vertical spectrogram and a horizontal spectrum the tiles are 0 and 15.
void AnalyzerOutputOptionsDialog::updateViewIcons()
{
    const Options::QuillonOptions* options = acousticTabOptions();
    if (!options || !viewIcons)
        return;
    const Options::WindowLayout& layout = options->windowLayout;
    const int spectrogramTile = layout.spectrogramFrequencyVertical ? acousticTabSpectrogramVerticalTile
                                                                    : acousticTabSpectrogramHorizontalTile;
    const int spectrumTile =
        layout.spectrumFrequencyVertical ? acousticTabSpectrumVerticalTile : acousticTabSpectrumHorizontalTile;
    ui->m_longTermViewButton->setIcon(iconFromTile(*viewIcons, spectrogramTile));
    ui->m_secondarySpectrumButton->setIcon(iconFromTile(*viewIcons, spectrumTile));
}

// Stores the deferred controls, and returns at once if nothing was marked, so repeated calls cost
// no update. Without a record the mark is dropped and the edits are not kept.
void AnalyzerOutputOptionsDialog::OnOK()
{
    if (!isModified())
        return;
    Options::QuillonOptions* options = acousticTabOptions();
    if (!options) {
        clearModified();
        return;
    }
    Options::AnalyzerDisplayType& display = options->getDisplayType();
    // The first checked button decides. If none is checked, the loop ends without a write and the
    // stored type survives.
    for (int i = 0; i < spectrumTypeCount; ++i) {
        if (spectrumTypeButtons[i]->isChecked()) {
            display.spectrumType2 = spectrumTypeValues[i];
            break;
        }
    }
    display.normalizeSpectrum = ui->m_normalizeSpectrumButton->isChecked();
    display.trackPitchOn2ndSpectrum = ui->m_trackPitchOn2ndSpectrumButton->isChecked();
    display.showFreqOn2ndSpectrum = ui->m_trackFreqOn2ndSpectrum->isChecked();
    display.trackPitchNoteDispatch = ui->m_trackPitchNoteDisplay->isChecked();
    acousticTabRequestUpdate(4);
    clearModified();
}

// The operation runs to completion before the reload, so it may change several settings and the
// boxes will show them all. The reload also corrects the clicked box if the record settled on
// another state. Without an engine the operation is skipped.
void AnalyzerOutputOptionsDialog::toggleDisplay(const std::function<void(Options::QuillonOptions&)>& operation)
{
    if (Options::QuillonOptions* options = acousticTabOptions())
        operation(*options);
    loadDisplayState();
    acousticTabRequestUpdate(3);
}

// The box's new state is not passed on: the record works out its own next state, and the reload
// then sets the box to match. The other toggle slots work the same way.
void AnalyzerOutputOptionsDialog::OnBnClickedLongtermView()
{
    toggleDisplay([](Options::QuillonOptions& options) { options.toggleLongtermView(); });
}

void AnalyzerOutputOptionsDialog::OnBnClickedAnalyzerSpectrogram()
{
    toggleDisplay([](Options::QuillonOptions& options) { options.toggleSpectrogram(); });
}

void AnalyzerOutputOptionsDialog::OnBnClickedPitchOnSpectrogram()
{
    toggleDisplay([](Options::QuillonOptions& options) { options.togglePitchOnSpectrogram(); });
}

// The piano and staff toggles go through the display mode object, looked up at each click for the
// record as it then stands. It is handed the window layout, whose visibility bits loadDisplayState
// reads back.
void AnalyzerOutputOptionsDialog::OnBnClickedPianoOnSpectrogram()
{
    toggleDisplay([](Options::QuillonOptions& options) {
        getAnalyzerDisplayMode(options)->togglePiano(options.windowLayout);
    });
}

void AnalyzerOutputOptionsDialog::OnBnClickedStaffViewOnSpectrogram()
{
    toggleDisplay([](Options::QuillonOptions& options) {
        getAnalyzerDisplayMode(options)->toggleStaff(options.windowLayout);
    });
}

void AnalyzerOutputOptionsDialog::OnBnClickedShorttermView()
{
    toggleDisplay([](Options::QuillonOptions& options) { options.toggleShorttermView(); });
}

void AnalyzerOutputOptionsDialog::OnBnClickedAnalyzerSpectrum()
{
    toggleDisplay([](Options::QuillonOptions& options) { options.toggleSpectrum(); });
}

void AnalyzerOutputOptionsDialog::OnBnClickedAverageSpectrum()
{
    toggleDisplay([](Options::QuillonOptions& options) { options.toggleAverageSpectrum(); });
}

void AnalyzerOutputOptionsDialog::OnBnClickedPitchOnSpectrum()
{
    toggleDisplay([](Options::QuillonOptions& options) { options.togglePitchOnSpectrum(); });
}

// Uses the spectrum's own piano method; its result is read back from PianoOnSpectrum, a different
// mask from the spectrogram's.
void AnalyzerOutputOptionsDialog::OnBnClickedPianoOnSpectrum()
{
    toggleDisplay([](Options::QuillonOptions& options) {
        getAnalyzerDisplayMode(options)->toggleSpectrumPiano(options.windowLayout);
    });
}

void AnalyzerOutputOptionsDialog::OnBnClickedStaffViewOnSpectrum()
{
    toggleDisplay([](Options::QuillonOptions& options) {
        getAnalyzerDisplayMode(options)->toggleSpectrumStaff(options.windowLayout);
    });
}

// Passes on an absolute orientation instead of a flip. The button is read before toggleDisplay,
// whose reload rewrites both radio buttons, and the value is captured by copy.
void AnalyzerOutputOptionsDialog::OnBnClickedSpectrogramOrientation()
{
    const bool vertical = ui->m_verticalSpectrogramFrequency->isChecked();
    toggleDisplay([vertical](Options::QuillonOptions& options) {
        options.windowLayout.setSpectrogramFrequencyVertical(vertical);
    });
    // Has to follow the change, since the icons are chosen from the record.
    updateViewIcons();
}

// Spectrum counterpart of the slot above; the two orientations are stored separately, though one
// icon update refreshes both panes.
void AnalyzerOutputOptionsDialog::OnBnClickedSpectrumOrientation()
{
    const bool vertical = ui->m_verticalSpectrumFrequency->isChecked();
    toggleDisplay([vertical](Options::QuillonOptions& options) {
        options.windowLayout.setSpectrumFrequencyVertical(vertical);
    });
    updateViewIcons();
}

// Shared by the three text boxes. It needs no sender, because OnOK reads all of them.
void AnalyzerOutputOptionsDialog::OnBnClicked()
{
    SetModified();
}

void AnalyzerOutputOptionsDialog::OnSpectrumTypeChanged()
{
    SetModified();
}

// Unlike the other boxes that loadDisplayState fills, a click here leaves the record alone until
// OnOK.
void AnalyzerOutputOptionsDialog::OnBnClickedNormalizeSpectrum()
{
    SetModified();
}
