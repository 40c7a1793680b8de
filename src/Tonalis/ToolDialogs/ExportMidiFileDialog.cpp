#include "ToolDialogs/ExportMidiFileDialog.h"
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
QString midiFileFilter()
{
    return ExportMidiFileDialog::tr("MIDI Files (*.mid *.midi);;All Files (*.*)");
}
}  // namespace

ExportMidiFileDialog::ExportMidiFileDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Export Midi File"));
    setModal(true);

    auto* label = new QLabel(tr("File name:"), this);
    fileNameEdit = new QLineEdit(this);
    fileNameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    fileNameEdit->setMinimumWidth(320);
    label->setBuddy(fileNameEdit);
    browseButton = new QPushButton(tr("Browse..."), this);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(fileNameEdit, 1);
    row->addWidget(browseButton);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addWidget(buttons);

    connect(browseButton, &QPushButton::clicked, this, &ExportMidiFileDialog::browse);
    connect(fileNameEdit, &QLineEdit::textChanged, this, &ExportMidiFileDialog::updateOkButton);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    updateOkButton();
}

ExportMidiFileDialog::~ExportMidiFileDialog() = default;

QString ExportMidiFileDialog::getFileName() const
{
    return QDir::fromNativeSeparators(fileNameEdit->text().trimmed());
}

void ExportMidiFileDialog::browse()
{
    const QString path = QFileDialog::getSaveFileName(this, windowTitle(), getFileName(), midiFileFilter());
    if (!path.isEmpty())
        fileNameEdit->setText(QDir::toNativeSeparators(path));
}

void ExportMidiFileDialog::updateOkButton()
{
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!getFileName().isEmpty());
}
