/*
 * Connects the preset editing inherited from SchemaEditorBase to the property tree of fonts and
 * colours. A preset that becomes current arrives in applySchema, which pushes its values into the
 * tree; an edit travels the other way, through OnPropertyChanged, which reads the whole tree into
 * a preset and commits it to workingCopy. OnOK carries workingCopy to the process-wide manager and
 * then tells listeners and engine. The constructor has to hand over the combo, the buttons and the
 * client before OnInitDialog uses them.
 */
#include "OptionPages/CustomizeFontsAndColorsDialog.h"
#include "Engine/AppEngine.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Settings/ColorGradientModel.h"
#include "Ui/MainAppWindow.h"
#include <QCheckBox>
#include <QPushButton>
#include <QResizeEvent>

namespace {

// Prefers the current engine and falls back to the AppEngine instance, so callers get a reference
// and need no null test.
AppEngine& fontsPageEngine()
{
    AppEngine* current = AppEngine::getCurrent();
    return current ? *current : AppEngine::getInstance();
}

// The remembered expansion of the tree.
const QString fontsAndColorsTree = QStringLiteral("FontsAndColors");

} // namespace

CustomizeFontsAndColorsDialog::CustomizeFontsAndColorsDialog(QWidget* parent)
    : OptionsPage(parent), SchemaEditorBase(getFontAndColorSchemaManager(), nullptr)
{
    setWindowTitle(tr("Fonts and Colors"));
    setupUi(this);
    // The editor base must know its controls before OnInitDialog, whose first step already fills
    // the combo through it.
    setCombo(schemeListCombo);
    setDeleteButton(Ui::CustomizeFontsAndColorsCtrlForm::deleteButton);
    setSaveButton(renameCopyButton);
    setReadOnlyCheckBox(isReadOnlyCheckBox);
    m_propertyControl->setClient(this);
    OnInitDialog();
}

CustomizeFontsAndColorsDialog::~CustomizeFontsAndColorsDialog()
{
    // The tree goes with the form's widgets; it must not call back into a
    // page that is half destroyed.
    m_propertyControl->setClient(nullptr);
}

void CustomizeFontsAndColorsDialog::OnInitDialog()
{
    // The first selection shows the current preset; the tree has no rows
    // yet, so that changes nothing there.
    fillSchemaCombo(true);
    if (const FontAndColorSchema* current = workingCopy.currentSchema) {
        m_propertyControl->buildTree(*current);
    } else {
        m_propertyControl->buildTree(FontAndColorSchema());
        m_propertyControl->setEnabled(false);
    }

    // Connected only after the combo is filled, because toggled and currentIndexChanged also fire
    // for changes made by code, not just by the user.
    connect(renameCopyButton, &QPushButton::clicked, this, &CustomizeFontsAndColorsDialog::OnBnClickedSaveScheme);
    connect(Ui::CustomizeFontsAndColorsCtrlForm::deleteButton, &QPushButton::clicked, this, &CustomizeFontsAndColorsDialog::OnBnClickedDeleteScheme);
    connect(isReadOnlyCheckBox, &QCheckBox::toggled, this, &CustomizeFontsAndColorsDialog::OnBnClickedReadOnly);
    connect(schemeListCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CustomizeFontsAndColorsDialog::OnCbnSelchangeScheme);

    restoreExpansionState();
    clearModified();
    m_propertyControl->setInitialized();
}

void CustomizeFontsAndColorsDialog::applySchema(FontAndColorSchema* record)
{
    // Before setInitialized the tree has no expansion worth keeping, and saving it would overwrite
    // the remembered one.
    if (m_propertyControl->isInitialized())
        saveExpansionState();
    if (record)
        m_propertyControl->updateValues(*record);
    restoreExpansionState();
}

void CustomizeFontsAndColorsDialog::OnPropertyChanged(CustomizeUIPropertyCtrl::QtProperty* property,
                                                      const QVariant& value)
{
    Q_UNUSED(property);
    Q_UNUSED(value);
    // Values the tree does not show keep the built-in defaults.
    FontAndColorSchema edited;
    m_propertyControl->getSchema(edited);
    commitEditedSchema(edited);
    SetModified();
}

void CustomizeFontsAndColorsDialog::OnCbnSelchangeScheme()
{
    onSchemaSelected(false);
}

void CustomizeFontsAndColorsDialog::OnBnClickedDeleteScheme()
{
    deleteSchema();
}

void CustomizeFontsAndColorsDialog::OnBnClickedSaveScheme()
{
    saveSchemaAs();
}

void CustomizeFontsAndColorsDialog::OnBnClickedReadOnly()
{
    readOnlyToggled();
}

void CustomizeFontsAndColorsDialog::OnOK()
{
    if (isModified()) {
        AppEngine& engine = fontsPageEngine();
        FontAndColorSchemaManager& manager = getFontAndColorSchemaManager();
        manager = workingCopy;
        // Read from the process-wide manager after the assignment. Without a current preset
        // makeCurrent is skipped, so the colours and fonts in use stay, but listeners and engine
        // are still told.
        if (const FontAndColorSchema* current = manager.currentSchema)
            current->makeCurrent(&engine.getOptions().getColorGradient().linkedColors);
        CustomUIListener::notifyAll(engine.getCustomUIListeners());
        engine.requestUpdate(3);
    }
    // Stands outside the modified test because expanding a row is no edit and still has to be
    // remembered.
    saveExpansionState();
    clearModified();
}

void CustomizeFontsAndColorsDialog::OnCancel()
{
    saveExpansionState();
}

void CustomizeFontsAndColorsDialog::resizeEvent(QResizeEvent* event)
{
    OptionsPage::resizeEvent(event);
    // Recomputed from the page's full width on each resize; the cast drops the fraction of a
    // pixel.
    profilePanel->setFixedWidth(static_cast<int>(width() * m_profilePanelWidthRatio));
}

void CustomizeFontsAndColorsDialog::saveExpansionState()
{
    m_propertyControl->saveExpansionState(
        fontsPageEngine().getOptions().getExpansionState().getNode(fontsAndColorsTree));
}

void CustomizeFontsAndColorsDialog::restoreExpansionState()
{
    m_propertyControl->restoreExpansionState(
        fontsPageEngine().getOptions().getExpansionState().getNode(fontsAndColorsTree));
}
