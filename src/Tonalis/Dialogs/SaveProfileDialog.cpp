#include "Dialogs/SaveProfileDialog.h"
#include "Settings/SettingsSchema.h"
#include "Shell/QuillonApp.h"
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

SaveProfileDialog::SaveProfileDialog(QWidget* parent) : QDialog(parent), nameEdit(new QLineEdit(this))
{
    setWindowTitle(tr("Save Profile"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    nameEdit->setObjectName(QStringLiteral("ProfileName"));
    nameEdit->setText(getSettingsSchemaManager().makeUniqueName(tr("My Profile")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    QPushButton* manage = buttons->addButton(tr("Manage Profiles..."), QDialogButtonBox::ActionRole);
    manage->setObjectName(QStringLiteral("ManageProfiles"));
    auto* layout = new QFormLayout(this);
    layout->addRow(tr("Profile name:"), nameEdit);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &SaveProfileDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(manage, &QPushButton::clicked, this, &SaveProfileDialog::openManager);
}

void SaveProfileDialog::accept()
{
    const QString name = nameEdit->text().trimmed();
    if (name.isEmpty())
        return;
    SettingsSchema profile;
    // Every section of the settings, as they are now.
    profile.included = (int64_t(1) << 16) - 1;
    if (CQuillonApp* application = CQuillonApp::instance())
        application->captureSettingsSchema(profile);
    getSettingsSchemaManager().addSchema(name, profile, false);
    QDialog::accept();
}

void SaveProfileDialog::openManager()
{
    openProfileManager = true;
    QDialog::reject();
}
