/*
 * Builds a dialog's controls in code and turns the user's input into a few values the caller reads
 * back. The constructor creates the form first, then sets the starting choices from its flags,
 * then fills in the texts, and connects the signals last. The radio buttons and saveAction hold
 * the same choice twice: clicks copy it over, while code that checks a button has to set
 * saveAction itself. OK passes through a check before the dialog is accepted; Cancel rejects it
 * directly.
 */
#include "ViewWidgets/SaveSchemaDialog.h"
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSizePolicy>
#include <QSpacerItem>
#include <QVBoxLayout>

// Builds from top to bottom, since the order of the calls on verticalLayout_3 is the order on
// screen. The widgets and layouts end up as children of the dialog, which deletes them; the struct
// just keeps plain pointers.
void SaveSchemaDialogForm::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("SaveSchemaDialogForm"));
    dialog->resize(386, 192);
    verticalLayout_3 = new QVBoxLayout(dialog);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));

    formLayout = new QFormLayout();
    formLayout->setObjectName(QStringLiteral("formLayout"));
    label_2 = new QLabel(dialog);
    label_2->setObjectName(QStringLiteral("label_2"));
    formLayout->setWidget(0, QFormLayout::LabelRole, label_2);
    m_schemaName = new QLineEdit(dialog);
    m_schemaName->setObjectName(QStringLiteral("m_schemaName"));
    QSizePolicy namePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    // A new size policy starts without the height-for-width flag, so it is carried over from the
    // field's own.
    namePolicy.setHeightForWidth(m_schemaName->sizePolicy().hasHeightForWidth());
    m_schemaName->setSizePolicy(namePolicy);
    m_schemaName->setMinimumSize(QSize(325, 0));
    formLayout->setWidget(0, QFormLayout::FieldRole, m_schemaName);
    m_descriptionLabel = new QLabel(dialog);
    m_descriptionLabel->setObjectName(QStringLiteral("m_descriptionLabel"));
    formLayout->setWidget(1, QFormLayout::LabelRole, m_descriptionLabel);
    m_schemaDescription = new QLineEdit(dialog);
    m_schemaDescription->setObjectName(QStringLiteral("m_schemaDescription"));
    formLayout->setWidget(1, QFormLayout::FieldRole, m_schemaDescription);
    m_categoryLabel = new QLabel(dialog);
    m_categoryLabel->setObjectName(QStringLiteral("m_categoryLabel"));
    formLayout->setWidget(2, QFormLayout::LabelRole, m_categoryLabel);
    m_category = new QLineEdit(dialog);
    m_category->setObjectName(QStringLiteral("m_category"));
    formLayout->setWidget(2, QFormLayout::FieldRole, m_category);
    verticalLayout_3->addLayout(formLayout);

    // The check box sits in a panel without margins, so hiding the panel takes the whole row out
    // of the layout.
    overwritePanel = new QWidget(dialog);
    overwritePanel->setObjectName(QStringLiteral("overwritePanel"));
    verticalLayout_2 = new QVBoxLayout(overwritePanel);
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    m_overwriteExistingControl = new QCheckBox(overwritePanel);
    m_overwriteExistingControl->setObjectName(QStringLiteral("m_overwriteExistingControl"));
    verticalLayout_2->addWidget(m_overwriteExistingControl);
    verticalLayout_3->addWidget(overwritePanel);

    // The two expanding spacers take up extra height, so the rows keep their size when the dialog
    // grows.
    verticalLayout_3->addItem(new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_groupBox = new QGroupBox(dialog);
    m_groupBox->setObjectName(QStringLiteral("m_groupBox"));
    verticalLayout = new QVBoxLayout(m_groupBox);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // Both radio buttons share the group box as parent, which makes them exclusive: checking one
    // clears the other.
    m_renameAction = new QRadioButton(m_groupBox);
    m_renameAction->setObjectName(QStringLiteral("m_renameAction"));
    verticalLayout->addWidget(m_renameAction);
    m_copyAction = new QRadioButton(m_groupBox);
    m_copyAction->setObjectName(QStringLiteral("m_copyAction"));
    verticalLayout->addWidget(m_copyAction);
    verticalLayout_3->addWidget(m_groupBox);

    verticalLayout_3->addItem(new QSpacerItem(20, 18, QSizePolicy::Minimum, QSizePolicy::Expanding));

    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    verticalLayout_3->addWidget(buttonBox);

    // Comes last because it writes to controls created above.
    retranslateUi(dialog);
}

void SaveSchemaDialogForm::retranslateUi(QDialog* dialog)
{
    const char* context = "SaveSchemaDialogForm";
    dialog->setWindowTitle(QCoreApplication::translate(context, "Save Profile"));
    label_2->setText(QCoreApplication::translate(context, "Name:"));
    // Replaces whatever the name field holds, so the constructor sets the real name after setupUi.
    m_schemaName->setText(QCoreApplication::translate(context, "Sample edit box"));
    m_descriptionLabel->setText(QCoreApplication::translate(context, "Description:"));
    m_categoryLabel->setText(QCoreApplication::translate(context, "Category:"));
    m_overwriteExistingControl->setText(QCoreApplication::translate(context, "overwrite existing"));
    m_groupBox->setTitle(QCoreApplication::translate(context, "Save Action"));
    m_renameAction->setText(QCoreApplication::translate(context, "Rename"));
    m_copyAction->setText(QCoreApplication::translate(context, "Copy"));
}

SaveSchemaDialog::SaveSchemaDialog(const QString& name, const QString& description, const QString& category,
                                   bool allowOverwrite, bool offerRenameOrCopy, bool showDetails, QWidget* parent)
    : QDialog(parent), ui(new SaveSchemaDialogForm), allowOverwrite(allowOverwrite),
      offerRenameOrCopy(offerRenameOrCopy)
{
    ui->setupUi(this);
    // A virtual call from a constructor runs this class's version, even for a derived dialog. It
    // needs the controls and both flags, which are ready by now.
    OnInitDialog();

    ui->m_schemaName->setText(name);
    // With the name selected, the first key typed replaces it.
    ui->m_schemaName->selectAll();
    if (showDetails) {
        ui->m_schemaDescription->setText(description);
        ui->m_category->setText(category);
    } else {
        // The hidden fields are not filled with the arguments, so getDescription and getCategory
        // then return empty texts.
        ui->m_descriptionLabel->hide();
        ui->m_schemaDescription->hide();
        ui->m_categoryLabel->hide();
        ui->m_category->hide();
    }

    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &SaveSchemaDialog::tryToSave);
    // clicked is emitted for user clicks but not for setChecked, so these handlers do not run
    // during setup.
    connect(ui->m_copyAction, &QRadioButton::clicked, this, &SaveSchemaDialog::OnBnClickedSaveCopy);
    connect(ui->m_renameAction, &QRadioButton::clicked, this, &SaveSchemaDialog::OnBnClickedRename);
}

SaveSchemaDialog::~SaveSchemaDialog() = default;

void SaveSchemaDialog::OnInitDialog()
{
    ui->m_renameAction->setChecked(true);
    saveAction = Rename;
    ui->m_schemaName->setFocus();

    // The box is cleared as well as hidden, so isOverwriteChecked gives false in this case.
    if (!allowOverwrite) {
        ui->overwritePanel->hide();
        ui->m_overwriteExistingControl->hide();
        ui->m_overwriteExistingControl->setEnabled(false);
        ui->m_overwriteExistingControl->setChecked(false);
    } else {
        ui->m_overwriteExistingControl->show();
        ui->m_overwriteExistingControl->setChecked(true);
    }

    if (!offerRenameOrCopy) {
        // Checking Copy clears Rename, but no click handler runs, so saveAction is set by hand
        // below.
        ui->m_copyAction->setChecked(true);
        ui->m_groupBox->hide();
        saveAction = Copy;
        // Takes back the height the hidden group box would have used.
        adjustSize();
    }

    // Removes the question mark button from the title bar. Changing window flags hides a visible
    // window, so this belongs before the dialog is shown.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

void SaveSchemaDialog::setTitleMode(bool createNew)
{
    // tr looks these titles up under the class name, not under the context retranslateUi uses. A
    // later retranslateUi would put the form's title back.
    setWindowTitle(createNew ? tr("Create New Profile") : tr("Rename / Copy Profile"));
}

QString SaveSchemaDialog::getSchemaName() const
{
    return ui->m_schemaName->text();
}

QString SaveSchemaDialog::getDescription() const
{
    return ui->m_schemaDescription->text();
}

QString SaveSchemaDialog::getCategory() const
{
    return ui->m_category->text();
}

bool SaveSchemaDialog::isOverwriteChecked() const
{
    return ui->m_overwriteExistingControl->isChecked();
}

// OnInitDialog leaves one radio button checked and a click cannot clear an exclusive one, so the
// warning appears only if code has cleared both.
void SaveSchemaDialog::tryToSave()
{
    if (ui->m_renameAction->isChecked() || ui->m_copyAction->isChecked()) {
        accept();
        return;
    }
    QMessageBox::warning(this, tr("Error"), tr("Please select a Save Action before trying to save the new profile."),
                         QMessageBox::Ok);
}

// Keeps saveAction in step with the button, as the caller reads the field and not the radio
// buttons.
void SaveSchemaDialog::OnBnClickedRename()
{
    saveAction = Rename;
}

void SaveSchemaDialog::OnBnClickedSaveCopy()
{
    saveAction = Copy;
}
