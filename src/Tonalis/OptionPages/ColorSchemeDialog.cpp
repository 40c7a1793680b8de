/*
 * Edits colour maps on a copy of the presets and hands them to the rest of the program in OnOK.
 * The gradient editor, the control-point tools and the linked-colour tree all end in
 * onGradientChanged, which commits the editor's gradient to the copy and marks the page modified.
 * Choosing a preset runs the other way, through applySchema into the editor, the tree and the
 * interpolation switch. The dynamic range and the peak switch belong to no preset: they stay in
 * the settings tab's controls until OnOK reads them. The constructor has to register the controls
 * with the preset base before OnInitDialog fills the list.
 */
#include "OptionPages/ColorSchemeDialog.h"
#include "Engine/AppEngine.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Settings/ColorTable.h"
#include "ui_ColorSchemeDialog.h"
#include "ui_ColorSchemeSettingsPage.h"
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Falls back to the single instance when no engine is current, so callers get a reference and need
// no null test.
AppEngine& colorPageEngine()
{
    AppEngine* current = AppEngine::getCurrent();
    return current ? *current : AppEngine::getInstance();
}

Options::QuillonOptions& colorPageOptions()
{
    return colorPageEngine().getOptions();
}

// The remembered expansion of the linked-colour tree.
const QString linkedColorsTree = QStringLiteral("LinkedColors");

} // namespace

// Members are built in declaration order, so the settings tab exists before ui does. That works
// because the tab only stores the page pointer and connects its signals after loading its values;
// a change forwarded earlier would use a ui that is not yet constructed.
ColorSchemeDialog::ColorSchemeDialog(QWidget* parent)
    : OptionsPage(parent), SchemaEditorBase(getColorGradientSchemaManager(), nullptr), m_settingsPage(this),
      m_linkedColorsPage(), ui(std::make_unique<Ui::ColorSchemeDialog>())
{
    ui->setupUi(this);

    setDeleteButton(ui->deleteSchemeButton);
    setSaveButton(ui->saveSchemeButton);
    setReadOnlyCheckBox(ui->isReadOnlyCheckBox);
    setCombo(ui->schemeList);
    // The list works on the page's copy, not on the process-wide manager, so it matches edits that
    // OnOK has not written yet.
    ui->schemeList->presetManager = &workingCopy;
    m_linkedColorsPage.getLinkedColorsCtrl().setClient(this);

    ui->m_tabWidget->addTab(&m_settingsPage, m_settingsPage.windowTitle());
    ui->m_tabWidget->addTab(&m_linkedColorsPage, m_linkedColorsPage.windowTitle());
    ui->m_tabWidget->setCurrentIndex(0);
    OnInitDialog();
}

// The tabs are members: they leave the tab widget before the form's widgets
// go with the page's base.
ColorSchemeDialog::~ColorSchemeDialog() = default;

ColorGradientEditor& ColorSchemeDialog::getEditor() const
{
    return *ui->m_colorGradientEditor;
}

ColorSchemeCombo& ColorSchemeDialog::getSchemeList() const
{
    return *ui->schemeList;
}

QTabWidget& ColorSchemeDialog::getTabWidget() const
{
    return *ui->m_tabWidget;
}

// The reference points into the scheme that is current now. Callers fetch it again for each use
// instead of keeping it, so they follow a change of scheme.
const ColorTable::ColorTableInstance& ColorSchemeDialog::schemeColorTable()
{
    if (const FontAndColorSchema* scheme = getFontAndColorSchemaManager().currentSchema)
        return scheme->colorTable;
    return ColorTable::getStandardInstance();
}

void ColorSchemeDialog::OnInitDialog()
{
    clearModified();
    Options::QuillonOptions& options = colorPageOptions();
    ColorGradientEditor& editor = *ui->m_colorGradientEditor;
    // The options' map supplies the linked colours for the first build of the tree; a preset
    // applied by the fill below replaces it in the editor.
    editor.gradient = options.getColorGradient();
    CustomizeLinkedColorsCtrl& tree = m_linkedColorsPage.getLinkedColorsCtrl();
    tree.buildTree(schemeColorTable(), editor.gradient.linkedColors);
    editor.listener = this;
    // Called directly with no event object, so the editor's handler must not read its argument.
    editor.resizeEvent(nullptr);
    tree.restoreExpansionState(options.getExpansionState().getNode(linkedColorsTree));

    // The editor base starts with a pending refresh: this first selection
    // shows the current preset of the copy, whatever the options held.
    fillSchemaCombo(true);

    // The tab loaded its boxes before their signals were connected, so the editor has heard
    // nothing of the range and gets it by hand.
    editor.rangeTop = m_settingsPage.form().m_colorMapTop->value();
    editor.rangeSize = m_settingsPage.form().m_colorMapRange->value();

    // Cleared again after the fill, so that nothing the first selection marks counts as an edit.
    clearModified();
    // Qt ignores an index that has no tab, which leaves tab 0 shown.
    ui->m_tabWidget->setCurrentIndex(options.activeColorSchemeTab);

    // Connected last, so that filling the list and setting the check boxes above runs none of
    // these slots.
    connect(ui->schemeList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ColorSchemeDialog::OnCbnSelchangeColorScheme);
    connect(ui->saveSchemeButton, &QPushButton::clicked, this, &ColorSchemeDialog::OnBnClickedColorSaveScheme);
    connect(ui->deleteSchemeButton, &QPushButton::clicked, this, &ColorSchemeDialog::OnBnClickedDeleteColorScheme);
    connect(ui->isReadOnlyCheckBox, &QCheckBox::toggled, this, &ColorSchemeDialog::OnBnClickedReadOnly);
}

// A null record keeps the map already in the editor but still refreshes the tree and the switch
// from it. The gradient is assigned first because both are read from the editor.
void ColorSchemeDialog::applySchema(ColorGradientModel* record)
{
    ColorGradientEditor& editor = *ui->m_colorGradientEditor;
    if (record)
        editor.gradient = *record;
    m_linkedColorsPage.getLinkedColorsCtrl().updateValues(schemeColorTable(), editor.gradient.linkedColors);
    {
        // Unblocked, setChecked would emit toggled and end in onGradientChanged: merely choosing a
        // protected preset could then start a new copy of it.
        const QSignalBlocker blocker(m_settingsPage.form().m_interpolateColorsCtrl);
        m_settingsPage.form().m_interpolateColorsCtrl->setChecked(editor.gradient.interpolateColors);
    }
    editor.update();
}

// Takes the map from the editor, so callers must change the editor's gradient before calling this.
void ColorSchemeDialog::onGradientChanged()
{
    // Without a current preset nothing is stored; the page is still
    // modified, so OnOK writes the edited map.
    commitEditedSchema(ui->m_colorGradientEditor->gradient);
    SetModified();
}

void ColorSchemeDialog::OnBnClickedSpaceEvenly()
{
    ui->m_colorGradientEditor->gradient.spaceEvenly();
    onGradientChanged();
    ui->m_colorGradientEditor->update();
}

void ColorSchemeDialog::OnBnClickedReverseOrder()
{
    ui->m_colorGradientEditor->gradient.reverseColors();
    onGradientChanged();
    ui->m_colorGradientEditor->update();
}

// Reached when the user toggles the switch; applySchema blocks the signal when it sets the box
// itself.
void ColorSchemeDialog::OnBnClickedInterpolateColors()
{
    ColorGradientModel& map = ui->m_colorGradientEditor->gradient;
    map.interpolateColors = m_settingsPage.form().m_interpolateColorsCtrl->isChecked();
    onGradientChanged();
    ui->m_colorGradientEditor->update();
}

// Changes only the displayed range, so no preset is committed. Setting contrast to 60 puts 60 in
// rangeSize and leaves rangeTop alone. A pointer to neither box changes no range, yet still
// repaints and marks the page modified.
void ColorSchemeDialog::OnEditSpinChange(QDoubleSpinBox* spinBox)
{
    if (spinBox == m_settingsPage.form().m_colorMapTop)
        ui->m_colorGradientEditor->rangeTop = spinBox->value();
    else if (spinBox == m_settingsPage.form().m_colorMapRange)
        ui->m_colorGradientEditor->rangeSize = spinBox->value();
    ui->m_colorGradientEditor->update();
    SetModified();
}

void ColorSchemeDialog::OnBnClickedUsecurrentpeak()
{
    ColorSchemeSettingsPage& tab = m_settingsPage;
    NumericEditSpinBox* top = tab.form().m_colorMapTop;
    if (tab.form().m_useCurrentPeak->isChecked()) {
        // Saved before the peak overwrites the box. The cast drops the fraction, so -12.6 is kept
        // as -12.
        tab.m_savedBrightness = static_cast<int>(top->value());
        top->setValue(ColorSchemeSettingsPage::currentPeakDb());
        top->setReadOnly(true);
        tab.form().m_colorMapTopBtn->setEnabled(false);
    } else {
        top->setValue(tab.m_savedBrightness);
        top->setReadOnly(false);
        tab.form().m_colorMapTopBtn->setEnabled(true);
    }
    // Read back from the box, which may have rounded or limited the peak. It is set here in both
    // cases because setValue emits no signal when the value stays the same.
    ui->m_colorGradientEditor->rangeTop = top->value();
    ui->m_colorGradientEditor->update();
    SetModified();
}

void ColorSchemeDialog::OnCbnSelchangeColorScheme()
{
    onSchemaSelected(false);
}

void ColorSchemeDialog::OnBnClickedColorSaveScheme()
{
    saveSchemaAs();
}

void ColorSchemeDialog::OnBnClickedDeleteColorScheme()
{
    // Applies the preset that became current, so the editor never shows the
    // deleted one.
    deleteSchema();
}

void ColorSchemeDialog::OnBnClickedReadOnly()
{
    readOnlyToggled();
}

// It does not matter which colour changed: the whole set of linked colours is read from the tree
// again into the editor's map, then committed.
void ColorSchemeDialog::OnPropertyChanged(CustomizeUIPropertyCtrl::QtProperty* property, const QVariant& value)
{
    Q_UNUSED(property);
    Q_UNUSED(value);
    m_linkedColorsPage.getLinkedColorsCtrl().getLinkedColors(ui->m_colorGradientEditor->gradient.linkedColors);
    onGradientChanged();
}

void ColorSchemeDialog::onCustomUIChanged()
{
    if (!isVisible() || !ui->m_colorGradientEditor->isVisible() || !m_linkedColorsPage.isVisible())
        return;
    ui->m_colorGradientEditor->refreshAxisStyle();
    // Refreshed from the edited map and not from a stored preset, so the page's edits survive a
    // change of the interface colours.
    m_linkedColorsPage.getLinkedColorsCtrl().updateValues(schemeColorTable(),
                                                           ui->m_colorGradientEditor->gradient.linkedColors);
    ui->m_colorGradientEditor->update();
}

void ColorSchemeDialog::OnOK()
{
    if (isModified()) {
        AppEngine& engine = colorPageEngine();
        Options::QuillonOptions& options = engine.getOptions();
        options.getColorGradient() = ui->m_colorGradientEditor->gradient;
        getColorGradientSchemaManager() = workingCopy;
        // The overrides are read from the options, so the map must have been stored there first.
        schemeColorTable().applyWithOverrides(options.getColorGradient().linkedColors);
        options.analyzerData.setColorMapTop(m_settingsPage.form().m_colorMapTop->value());
        options.analyzerData.setColorMapRange(m_settingsPage.form().m_colorMapRange->value());
        options.useCurrentPeakAsColorMapTop = m_settingsPage.form().m_useCurrentPeak->isChecked();
        // Told last, so that listeners which read the options or the manager find the new state.
        CustomUIListener::notifyAll(engine.getCustomUIListeners());
        engine.requestUpdate(3);
        options.notifyOutputZoomChanged();
        clearModified();
    }
    // Outside the test, because switching tabs or expanding the tree does not mark the page
    // modified.
    saveViewState();
}

void ColorSchemeDialog::OnCancel()
{
    saveViewState();
}

void ColorSchemeDialog::saveViewState()
{
    Options::QuillonOptions& options = colorPageOptions();
    m_linkedColorsPage.getLinkedColorsCtrl().saveExpansionState(options.getExpansionState().getNode(linkedColorsTree));
    options.activeColorSchemeTab = ui->m_tabWidget->currentIndex();
}
