/*
 * Asks for the fate of a missing file and keeps the OK button in step with the answer. The radio
 * buttons go through onChoiceChanged, typing through OnEnChangeNewLocation, and the browse button
 * writes into the path field, whose textChanged signal then runs the same check. The check reads
 * the marker database and the file system but changes neither.
 */
#include "MarkerDock/LocateFileDialog.h"
#include "ui_LocateFileDialog.h"
#include "Engine/AppEngine.h"
#include "Sessions/MarkerDatabase.h"
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

namespace {

// The id of the path in the marker database; -1 when it is not registered
// or there is no database to ask.
int64_t registeredFileId(const QString& path)
{
    // Without an engine the answer is -1, which reads as "not registered"; OK then depends on the
    // file test alone.
    AppEngine* engine = AppEngine::getCurrent();
    if (!engine || !engine->hasImplementation())
        return -1;
    return engine->getMarkerDatabase().findFileId(path);
}

// The caller registers and opens exactly this text, so it must name a
// regular file by its full path (no folder, no device, nothing relative).
bool isOpenableFile(const QString& path)
{
    const QFileInfo info(path);
    // QFileInfo resolves a relative path against the working directory, so isFile() alone would
    // accept a bare file name that happens to exist there; isAbsolute() rules that out.
    return !path.isEmpty() && info.isAbsolute() && info.isFile();
}

} // namespace

// Only the last part of the name is kept for OnClickedBrowseButton: "takes/a.wav" becomes "a.wav",
// so that joining it to a chosen folder adds no subfolder.
LocateFileDialog::LocateFileDialog(const QString& fullPath, const QString& name, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::LocateFileDialog>()), fileName(QFileInfo(name).fileName())
{
    ui->setupUi(this);
    m_topMessage = ui->m_topMessage;
    m_originalLocation = ui->m_originalLocation;
    m_deleteRadio = ui->m_deleteRadio;
    m_newRadio = ui->m_newRadio;
    m_newLocationCtrl = ui->m_newLocationCtrl;
    m_browseButton = ui->m_browseButton;
    m_fileExistsWarningCtrl = ui->m_fileExistsWarningCtrl;
    buttonBox = ui->buttonBox;
    // Names and paths are shown as they are, never as markup.
    m_topMessage->setTextFormat(Qt::PlainText);
    okButtonPtr = buttonBox->button(QDialogButtonBox::Ok);
    m_originalLocation->setText(QDir::toNativeSeparators(fullPath));
    m_topMessage->setText(tr("The file '%1' cannot be found.").arg(name));
    m_fileExistsWarningCtrl->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    connect(m_browseButton, &QToolButton::clicked, this, &LocateFileDialog::OnClickedBrowseButton);
    connect(m_newRadio, &QRadioButton::clicked, this, &LocateFileDialog::OnBnClickedRadioAction);
    connect(m_deleteRadio, &QRadioButton::clicked, this, &LocateFileDialog::OnBnClickedRadioActionRemove);
    connect(m_newLocationCtrl, &QLineEdit::textChanged, this, &LocateFileDialog::OnEnChangeNewLocation);

    // setChecked() does not emit clicked(), so the handlers connected above stay silent. The call
    // after it sets the first state: with an empty field, OK is off and the warning hidden.
    m_newRadio->setChecked(true);
    onChoiceChanged();
}

LocateFileDialog::~LocateFileDialog() = default;

void LocateFileDialog::enableLocationControls(bool enable)
{
    m_newLocationCtrl->setEnabled(enable);
    m_browseButton->setEnabled(enable);
}

void LocateFileDialog::onChoiceChanged()
{
    const bool remove = m_deleteRadio->isChecked();
    enableLocationControls(!remove);
    if (remove) {
        // Deleting needs no path, so OK no longer depends on the field. The typed text stays, and
        // is checked again when the user switches back.
        okButtonPtr->setEnabled(true);
        m_fileExistsWarningCtrl->hide();
    } else {
        OnEnChangeNewLocation();
    }
}

void LocateFileDialog::OnBnClickedRadioAction()
{
    onChoiceChanged();
}

void LocateFileDialog::OnBnClickedRadioActionRemove()
{
    onChoiceChanged();
}

void LocateFileDialog::OnEnChangeNewLocation()
{
    const QString path = m_newLocationCtrl->text();
    const bool registered = !path.isEmpty() && registeredFileId(path) != -1;
    m_fileExistsWarningCtrl->setVisible(registered);
    // With the delete choice set, OK stays as onChoiceChanged left it.
    if (!m_deleteRadio->isChecked())
        okButtonPtr->setEnabled(!registered && isOpenableFile(path));
}

void LocateFileDialog::OnClickedBrowseButton()
{
    const QString typed = m_newLocationCtrl->text();
    const QFileInfo typedInfo(typed);
    // The chooser starts at a typed folder itself, or at the folder part of anything else:
    // "/audio/a.wav" starts it in "/audio".
    const QString start = typed.isEmpty() || typedInfo.isDir() ? typed : typedInfo.path();
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Select New Location"), start,
                                                             QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    const QString path = QDir(folder).filePath(fileName);
    // setText() with an unchanged text emits no textChanged, so the check is run by hand; the file
    // may have appeared since the last one.
    if (path == typed)
        OnEnChangeNewLocation();
    else
        m_newLocationCtrl->setText(path);
}
