/*
 * Builds the scale page, wires its controls and carries the result back to the engine. The
 * constructor copies the engine's axis first, because OnInitDialog passes that copy to the
 * controller and fills the form from it. The form's own signals are connected after their controls
 * are filled, so filling starts no handler. Range and mode edits gather in m_converter until OnOK
 * assigns it to the engine, while the pitch and notation handlers change the shared
 * FrequencyConverter directly. After such a change its tables are rebuilt before the note combos
 * are brought up to date.
 */
#include "OptionPages/ScaleOptionsDialog.h"
#include "Analysis/FrequencyConversion.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Settings/CommandNameTable.h"
#include "Text/StringTable.h"
#include "Tones/SliderData.h"
#include "ViewWidgets/FontStyleComboBox.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "Widgets/FughettaLabel.h"
#include "Widgets/IconTiles.h"
#include "Widgets/ScaleWidgetController.h"
#include "ui_ScaleOptionsForm.h"
#include <QAction>
#include <QPalette>

namespace {

constexpr int scalePageNoteNameTile = 4;
constexpr int scalePageFrequencyTile = 5;
constexpr int scalePageTemperedTile = 8;
// Limits of the concert pitch in Hz, given to the spin box and its button alike so that neither
// can pass the other a value outside.
constexpr double scalePageLowestPitch = 340.0;
constexpr double scalePageHighestPitch = 540.0;
// The main window's label switches (command ids).
constexpr int scalePageShowNoteNameCommand = 134;
constexpr int scalePageShowFrequencyCommand = 135;
// The notation names, in the order of their values.
constexpr int scalePageNotationTexts[] = {118, 119, 120};

// Gives null also for an engine that exists without an implementation, so callers need one test
// before they touch options, axis or slider data.
AppEngine* scalePageEngine()
{
    AppEngine* engine = AppEngine::getCurrent();
    return engine && engine->hasImplementation() ? engine : nullptr;
}

// The main window's shared action of a command, found by its stored name;
// null without a main window.
QAction* scalePageWindowAction(int command)
{
    // The result is null as well when the window has no action of that name, so callers test it
    // before use.
    QWidget* window = getMainAppWindowWidget();
    return window ? window->findChild<QAction*>(CommandNameTable::getName(command)) : nullptr;
}

} // namespace

ScaleOptionsDialog::ScaleOptionsDialog(QWidget* parent)
    : OptionsPage(parent), ui(std::make_unique<Ui::ScaleOptionsForm>())
{
    // Without an engine m_converter keeps its default-constructed state, and the page still has a
    // scale to show.
    if (AppEngine* engine = scalePageEngine())
        m_converter = engine->getLinLogConverter();
    ui->setupUi(this);
    QPalette white = palette();
    // All three groups are set, so the page stays white when its window is inactive or the page is
    // disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        white.setColor(group, QPalette::Base, Qt::white);
        white.setColor(group, QPalette::Window, Qt::white);
    }
    setPalette(white);
    // A child widget does not fill its background from its own palette by default; without this
    // the white Window colour would not be painted.
    setAutoFillBackground(true);
    // The six controls exist only once setupUi has run, so the controller cannot be made earlier.
    m_controller = new ScaleWidgetController(this, ui->m_minNoteCombo, ui->m_maxNoteCombo, ui->m_editSpinScaleMin,
                                             ui->m_editSpinScaleMinBtn, ui->m_editSpinScaleMax,
                                             ui->m_editSpinScaleMaxBtn);
    connect(m_controller, &ScaleWidgetController::commitScaleChange, this, &ScaleOptionsDialog::commitScaleChange);
    OnInitDialog();
}

ScaleOptionsDialog::~ScaleOptionsDialog()
{
    // Deleted here although the page is its parent: QObject would delete its children only after
    // ui and m_converter are gone, and the controller was given pointers into both. Deleting a
    // child also removes it from its parent, so it is not deleted twice.
    delete m_controller;
}

// Meant to run once, from the constructor, where the virtual call reaches this version and no
// override. A second run would append the notation names again and double the connections.
bool ScaleOptionsDialog::OnInitDialog()
{
    const FrequencyConverter& notes = FrequencyConverter::instance();
    AppEngine* engine = scalePageEngine();

    ui->m_sharpLabel->setText(QStringLiteral("#"));
    ui->m_flatLabel->setText(QStringLiteral("b"));
    (notes.useSharpAccidental ? ui->m_sharpButton : ui->m_flatButton)->setChecked(true);
    const Options::QuillonOptionsValues defaultOptions;
    ui->m_drawTemperedButton->setChecked(engine ? engine->getOptions().drawTempered : defaultOptions.drawTempered);

    // The controller gets the address of the page's copy, so range edits leave the engine's axis
    // alone until OnOK.
    m_controller->setConverter(&m_converter);
    m_controller->setupControls();
    (m_converter.scaleMode == LinLogConverter::Linear ? ui->m_scaleLinearButton : ui->m_scaleLogButton)
        ->setChecked(true);

    ui->m_editSpinConcertPitch->setDecimals(1);
    ui->m_editSpinConcertPitch->setSingleStep(0.1);
    // The range must be set before the value, since a QDoubleSpinBox clamps to the range in force:
    // with its default maximum of 99.99, a pitch of 440 would end as 99.99. A stored 330 is shown
    // as 340, and OnOK then writes 340.
    ui->m_editSpinConcertPitch->setRange(scalePageLowestPitch, scalePageHighestPitch);
    ui->m_editSpinConcertPitchBtn->setRange(scalePageLowestPitch, scalePageHighestPitch);
    ui->m_editSpinConcertPitch->setValue(notes.a1Freq);
    ui->m_editSpinConcertPitchBtn->setValue(notes.a1Freq);
    ui->m_editSpinConcertPitch->setSuffix(tr(" Hz"));

    if (const StringTable* strings = StringTable::getInstance()) {
        // The position in the list is the notation value itself: text 118 becomes item 0, text 120
        // item 2. Without a string table the list stays empty.
        for (int id : scalePageNotationTexts) {
            QString text;
            strings->getText(id, text);
            ui->m_pitchNotationList->addItem(text);
        }
    }
    ui->m_pitchNotationList->setCurrentIndex(notes.notation);

    const auto spinChanged = qOverload<double>(&QDoubleSpinBox::valueChanged);
    // Spin box and button mirror each other. The exchange ends because the spin box emits
    // valueChanged only when its value really changes.
    connect(ui->m_editSpinConcertPitch, spinChanged, ui->m_editSpinConcertPitchBtn, &NumericEditButton::setValue);
    connect(ui->m_editSpinConcertPitchBtn, &NumericEditButton::valueChanged, ui->m_editSpinConcertPitch,
            &QDoubleSpinBox::setValue);
    connect(ui->m_scaleLinearButton, &QRadioButton::toggled, this, &ScaleOptionsDialog::OnChangeScaleMode);
    connect(ui->m_sharpButton, &QRadioButton::clicked, this, &ScaleOptionsDialog::OnBnClickedAccidentalSharp);
    connect(ui->m_flatButton, &QRadioButton::clicked, this, &ScaleOptionsDialog::OnBnClickedAccidentalFlat);
    connect(ui->m_editSpinConcertPitch, &QAbstractSpinBox::editingFinished, this,
            &ScaleOptionsDialog::OnConcertPitchChanged);
    // Has to be connected after the button's link to the spin box: slots run in the order of
    // connection, and the handler reads the pitch from the spin box, which by then holds the
    // button's new value.
    connect(ui->m_editSpinConcertPitchBtn, &NumericEditButton::valueChanged, this,
            &ScaleOptionsDialog::OnConcertPitchChanged);
    connect(ui->m_pitchNotationList, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ScaleOptionsDialog::OnCbnSelchangePitchNotation);
    connect(ui->m_drawTemperedButton, &QCheckBox::toggled, this, &ScaleOptionsDialog::OnBnClicked);

    const SliderData defaultSliders;
    const SliderData& sliders = engine ? engine->getDefaultSliderData() : defaultSliders;
    // Set before the two connections below, because those handlers trigger main window actions;
    // filling the boxes would otherwise switch the labels.
    ui->m_displayNote->setChecked(sliders.showNoteName);
    ui->m_displayFrequency->setChecked(sliders.showFrequency);
    connect(ui->m_displayNote, &QCheckBox::toggled, this, &ScaleOptionsDialog::OnBnClickedDisplayNoteName);
    connect(ui->m_displayFrequency, &QCheckBox::toggled, this, &ScaleOptionsDialog::OnBnClickedDisplayFrequency);

    registerIconStrips();
    const QPixmap strip = loadIconTiles(QStringLiteral(":/res/hiresSliders@2x.png"));
    ui->m_displayNote->setIcon(iconFromTile(strip, scalePageNoteNameTile));
    ui->m_displayFrequency->setIcon(iconFromTile(strip, scalePageFrequencyTile));
    ui->m_drawTemperedButton->setIcon(iconFromTile(strip, scalePageTemperedTile));
    return true;
}

// Only marks the page; the edited range waits in m_converter.
void ScaleOptionsDialog::commitScaleChange()
{
    SetModified();
}

void ScaleOptionsDialog::OnBnClicked()
{
    SetModified();
}

// Neither accidental handler stores anything. OnOK reads the sharp button alone and takes flat as
// its opposite.
void ScaleOptionsDialog::OnBnClickedAccidentalFlat()
{
    SetModified();
}

void ScaleOptionsDialog::OnBnClickedAccidentalSharp()
{
    SetModified();
}

// Changes the mode in the page's copy, then hands the copy to the controller again and reapplies
// the scale, so that the range controls follow the new mode before anything is applied.
void ScaleOptionsDialog::OnChangeScaleMode()
{
    m_converter.setScaleMode(ui->m_scaleLinearButton->isChecked() ? LinLogConverter::Linear
                                                                  : LinLogConverter::Logarithmic,
                             true);
    m_controller->setConverter(&m_converter);
    m_controller->applyScale(true, true);
    SetModified();
}

void ScaleOptionsDialog::OnConcertPitchChanged()
{
    FrequencyConverter& notes = FrequencyConverter::instance();
    // The detour through float rounds the pitch, 440.1 becoming about 440.1000061. OnOK converts
    // the same way, so both places store the same number.
    notes.a1Freq = double(float(ui->m_editSpinConcertPitch->value()));
    notes.rebuildTables();
    // The range keeps its Hz; the combos show the notes nearest to it now.
    m_controller->onChangeScaleText(true, true);
}

void ScaleOptionsDialog::OnCbnSelchangePitchNotation()
{
    FrequencyConverter& notes = FrequencyConverter::instance();
    const int chosen = ui->m_pitchNotationList->currentIndex();
    // Also ends the call that onCustomUIChanged sets off by selecting the notation already in use,
    // so a change made elsewhere does not mark this page.
    if (chosen == notes.notation)
        return;
    notes.setNotation(chosen);
    notes.rebuildTables();
    // The selected notes come from the page's copy, not from the engine's axis, so a range not yet
    // applied survives the refill.
    ScaleWidgetController::fillNoteCombo(ui->m_minNoteCombo, m_converter.lowerNoteListIndex());
    ScaleWidgetController::fillNoteCombo(ui->m_maxNoteCombo, m_converter.upperNoteListIndex());
    SetModified();
}

// Stores nothing itself: the window's action does the switching, and without that action the click
// has no effect.
void ScaleOptionsDialog::OnBnClickedDisplayNoteName()
{
    if (QAction* action = scalePageWindowAction(scalePageShowNoteNameCommand))
        action->activate(QAction::Trigger);
}

void ScaleOptionsDialog::OnBnClickedDisplayFrequency()
{
    if (QAction* action = scalePageWindowAction(scalePageShowFrequencyCommand))
        action->activate(QAction::Trigger);
}

void ScaleOptionsDialog::onCustomUIChanged()
{
    ui->m_pitchNotationList->setCurrentIndex(FrequencyConverter::instance().notation);
}

void ScaleOptionsDialog::OnOK()
{
    AppEngine* engine = scalePageEngine();
    if (!engine) {
        clearModified();
        return;
    }
    LinLogConverter& engineAxis = engine->getLinLogConverter();
    engineAxis = m_converter;
    engine->getOptions().drawTempered = ui->m_drawTemperedButton->isChecked();
    FrequencyConverter& notes = FrequencyConverter::instance();
    notes.useSharpAccidental = ui->m_sharpButton->isChecked();
    // Read again because stepping with the arrows does not emit editingFinished at once; a pitch
    // still pending in the spin box is taken here.
    notes.a1Freq = double(float(ui->m_editSpinConcertPitch->value()));
    // Must precede the refill below, as the accidental and pitch just written affect the notes the
    // combos show.
    notes.rebuildTables();
    ScaleWidgetController::fillNoteCombo(ui->m_minNoteCombo, engineAxis.lowerNoteListIndex());
    ScaleWidgetController::fillNoteCombo(ui->m_maxNoteCombo, engineAxis.upperNoteListIndex());
    // Asked before clearModified resets the mark.
    if (isModified())
        engine->requestUpdate(4);
    clearModified();
}
