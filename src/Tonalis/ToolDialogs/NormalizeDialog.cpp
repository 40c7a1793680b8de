#include "ToolDialogs/NormalizeDialog.h"
#include "Sessions/FileSession.h"
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QVBoxLayout>

NormalizeDialog::NormalizeDialog(FileSession* session, QWidget* parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Normalize Volume"));
    if (session) {
        const FrameRange range = session->getSelectionOrFileRange();
        rangeStart = range.start;
        rangeEnd = range.end;
    }

    level = new QDoubleSpinBox(this);
    level->setObjectName(QStringLiteral("levelBox"));
    level->setRange(-60.0, 0.0);
    level->setDecimals(1);
    level->setSingleStep(0.5);
    level->setSuffix(tr(" dB"));
    level->setValue(0.0);

    auto* form = new QFormLayout;
    form->addRow(tr("Peak level:"), level);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

double NormalizeDialog::getTargetLevelDb() const
{
    return level->value();
}
