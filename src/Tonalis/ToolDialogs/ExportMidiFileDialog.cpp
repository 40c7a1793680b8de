/*
 * Shows the form for a MIDI export, lets the user pick the target file and writes two choices back
 * to the engine's options. The constructor copies the options into the controls and queues the
 * file chooser, which either fills the name field or rejects the dialog. Accepting the dialog runs
 * OnFileNameOK, which stores the controls. The chosen path is held only in the name field, and no
 * MIDI data is written here.
 */
#include "ToolDialogs/ExportMidiFileDialog.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
// The main options of the running engine; null without one.
Options::QuillonOptions* mainOptions()
{
    // Looked up afresh on each call, so no options pointer is kept while the dialog is open.
    AppEngine* engine = AppEngine::getCurrent();
    return engine && engine->hasImplementation() ? &engine->getOptions() : nullptr;
}
}  // namespace

ExportMidiFileDialog::ExportMidiFileDialog(QWidget*) : QDialog(nullptr)
{
    const Options::QuillonOptions* options = mainOptions();
    // Without an engine the mode falls back to 1, the second list entry.
    midiExport = options ? options->midiExport : 1;

    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Export Midi File"));
    setModal(true);

    fileNameEdit = new QLineEdit(this);
    fileNameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    fileNameEdit->setReadOnly(true);
    // Read-only looks like the dialog's background, not like a field to type in.
    QPalette palette = fileNameEdit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    fileNameEdit->setPalette(palette);
    fileNameBrowse = new QPushButton(tr("..."), this);
    fileNameBrowse->setObjectName(QStringLiteral("fileNameBrowse"));
    optionsList = new QComboBox(this);
    optionsList->setObjectName(QStringLiteral("m_optionsList"));
    // The position of an entry is the stored mode: index 0 is saved as 0, index 1 as 1. Reordering
    // the entries would change what saved options mean.
    optionsList->addItem(tr("Only fundamental pitch"));
    optionsList->addItem(tr("Fundamental and overtones"));
    roundToPianoNotes = new QCheckBox(tr("Adjust pitch to nearest piano note"), this);
    roundToPianoNotes->setObjectName(QStringLiteral("m_roundToPianoNotesButton"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("File name:"), this), 0, 0);
    grid->addWidget(fileNameEdit, 0, 1);
    grid->addWidget(fileNameBrowse, 0, 2);
    grid->addWidget(new QLabel(tr("MIDI Export:"), this), 1, 0);
    grid->addWidget(optionsList, 1, 1, 1, 2);
    grid->addWidget(roundToPianoNotes, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addWidget(buttons);
    resize(479, 129);

    connect(fileNameBrowse, &QPushButton::clicked, this, &ExportMidiFileDialog::OnBnClickedSelectFile);
    // The chooser opens over the dialog once it shows (exec's loop runs it).
    QTimer::singleShot(0, this, &ExportMidiFileDialog::OnBnClickedSelectFile);
    // Must follow the addItem calls, since an index can only select an entry that exists.
    optionsList->setCurrentIndex(midiExport);
    roundToPianoNotes->setChecked(options && options->midiExportRoundToPianoNotes);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // This slot runs inside accept(), so the options are already stored when exec() returns; a
    // rejection never reaches it.
    connect(this, &QDialog::accepted, this, &ExportMidiFileDialog::OnFileNameOK);
}

ExportMidiFileDialog::~ExportMidiFileDialog() = default;

QString ExportMidiFileDialog::getFileName() const
{
    // The field shows native separators; on Windows "C:\out\a.mid" comes back as "C:/out/a.mid".
    return QDir::fromNativeSeparators(fileNameEdit->text());
}

void ExportMidiFileDialog::OnBnClickedSelectFile()
{
    // The current text is the starting point, so a second browse begins at the earlier choice.
    const QString path = QFileDialog::getSaveFileName(this, tr("Save"), fileNameEdit->text(),
                                                      tr("MIDI Files (*.mid);;All Files (*.*)"));
    if (path.isEmpty()) {
        reject();
        return;
    }
    fileNameEdit->setText(QDir::toNativeSeparators(path));
}

void ExportMidiFileDialog::OnFileNameOK()
{
    Options::QuillonOptions* options = mainOptions();
    if (!options)
        return;
    options->setMidiExport(static_cast<uint32_t>(optionsList->currentIndex()));
    options->midiExportRoundToPianoNotes = roundToPianoNotes->isChecked();
}
