/*
 * Keeps three things in step: the two number fields, the radio button that matches them and the
 * remembered custom size. Typing runs the textChanged handlers, which update the radio button and
 * the custom size; the HD and Full HD buttons fill the fields with signals blocked, so the custom
 * size survives them. The fields start from the engine's export options and go back there on OK;
 * without an engine they start at 0 x 0 and nothing is stored.
 */
#include "ToolDialogs/WindowSizeDialog.h"
#include "Engine/AppEngine.h"
#include "Options/ImageExportOptions.h"
#include "ui_WindowSizeDialog.h"
#include <QSignalBlocker>

namespace {

constexpr QSize hdSize(1280, 720);
constexpr QSize fullHdSize(1920, 1080);

// The export options of the running engine; null without one.
Options::ImageExportOptions* exportOptions()
{
    AppEngine* engine = AppEngine::getCurrent();
    return engine && engine->hasImplementation() ? &engine->getImageExportOptions() : nullptr;
}

} // namespace

SetWindowSizeDialog::SetWindowSizeDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::SetWindowSizeDialog>())
{
    ui->setupUi(this);
    // Before the focus goes to the width: changing the flags re-creates
    // the window and takes the focus away.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    showStoredSize();
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &SetWindowSizeDialog::OnOK);
    // clicked comes from the user's action and not from setChecked, so checking a button to match
    // typed numbers does not refill the fields.
    connect(ui->m_hdRadio, &QRadioButton::clicked, this, &SetWindowSizeDialog::OnBnClickedRadioResolution);
    connect(ui->m_fullHDRadio, &QRadioButton::clicked, this, &SetWindowSizeDialog::OnBnClickedRadioResolutionFullhd);
    connect(ui->m_customRadio, &QRadioButton::clicked, this, &SetWindowSizeDialog::OnBnClickedRadioResolutionCustom);
    connect(ui->m_width, &QLineEdit::textChanged, this, &SetWindowSizeDialog::OnEnChangeWidth);
    connect(ui->m_height, &QLineEdit::textChanged, this, &SetWindowSizeDialog::OnEnChangeHeight);
}

SetWindowSizeDialog::~SetWindowSizeDialog() = default;

int SetWindowSizeDialog::getWidth() const
{
    return ui->m_width->text().toInt();
}

int SetWindowSizeDialog::getHeight() const
{
    return ui->m_height->text().toInt();
}

bool SetWindowSizeDialog::OnInitDialog()
{
    showStoredSize();
    return false;
}

void SetWindowSizeDialog::showStoredSize()
{
    const Options::ImageExportOptions* options = exportOptions();
    const QSize stored = options ? options->lastRequestedSize : QSize(0, 0);
    setFieldsSilently(stored.width(), stored.height());
    // Set by hand, because the blocked signals kept the change handlers from doing it.
    customWidth = stored.width();
    customHeight = stored.height();
    ui->m_width->selectAll();
    ui->m_width->setFocus();
    checkMatchingRadio();
}

void SetWindowSizeDialog::setFieldsSilently(int width, int height)
{
    // setText emits textChanged as well: without the blockers the HD button would overwrite
    // customWidth with 1280 and Custom could not bring the typed size back.
    const QSignalBlocker widthBlocker(ui->m_width);
    const QSignalBlocker heightBlocker(ui->m_height);
    ui->m_width->setText(QString::number(width));
    ui->m_height->setText(QString::number(height));
}

void SetWindowSizeDialog::checkMatchingRadio()
{
    const QSignalBlocker hdBlocker(ui->m_hdRadio);
    const QSignalBlocker fullHdBlocker(ui->m_fullHDRadio);
    const QSignalBlocker customBlocker(ui->m_customRadio);
    const QSize size(getWidth(), getHeight());
    // Both numbers must match: 1280 x 720 checks HD, 1280 x 719 checks Custom.
    if (size == hdSize)
        ui->m_hdRadio->setChecked(true);
    else if (size == fullHdSize)
        ui->m_fullHDRadio->setChecked(true);
    else
        ui->m_customRadio->setChecked(true);
}

void SetWindowSizeDialog::OnBnClickedRadioResolution()
{
    setFieldsSilently(hdSize.width(), hdSize.height());
    checkMatchingRadio();
}

void SetWindowSizeDialog::OnBnClickedRadioResolutionFullhd()
{
    setFieldsSilently(fullHdSize.width(), fullHdSize.height());
    checkMatchingRadio();
}

void SetWindowSizeDialog::OnBnClickedRadioResolutionCustom()
{
    // After typing 800 x 600 and clicking HD, the fields show 1280 x 720 and the custom size is
    // still 800 x 600, which this puts back.
    setFieldsSilently(customWidth, customHeight);
}

void SetWindowSizeDialog::OnEnChangeWidth()
{
    checkMatchingRadio();
    customWidth = getWidth();
}

void SetWindowSizeDialog::OnEnChangeHeight()
{
    checkMatchingRadio();
    customHeight = getHeight();
}

void SetWindowSizeDialog::OnOK()
{
    // The options are looked up again here, so no pointer to them is held while the dialog is
    // open.
    if (Options::ImageExportOptions* options = exportOptions())
        options->lastRequestedSize = QSize(getWidth(), getHeight());
}
