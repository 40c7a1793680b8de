/*
 * Fills two check boxes from the engine's options and writes them back in OnOK, then asks the
 * actions host to refresh. The options are looked up anew for each use, so without an engine that
 * has an implementation the page shows the record's default values and OnOK stores nothing.
 */
#include "OptionPages/NavigationOptionsDialog.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Shell/ActionsHost.h"
#include "Widgets/IconTiles.h"
#include "ui_NavigationOptionsForm.h"
#include <QDebug>

namespace {

// The padlock of the main window's strip, as on the lock action.
constexpr int navigationPageLockTile = 11;

Options::QuillonOptions* navigationPageOptions()
{
    AppEngine* engine = AppEngine::getCurrent();
    return engine && engine->hasImplementation() ? &engine->getOptions() : nullptr;
}

} // namespace

NavigationOptionsDialog::NavigationOptionsDialog(QWidget* parent)
    : OptionsPage(parent), ui(std::make_unique<Ui::NavigationOptionsForm>())
{
    ui->setupUi(this);
    // Declared outside the branch because options may point at it for the rest of the constructor.
    const Options::QuillonOptionsValues defaults;
    const Options::QuillonOptionsValues* options = navigationPageOptions();
    if (!options)
        options = &defaults;
    ui->m_lockSelection->setChecked(options->lockSelection2);
    ui->m_enableHover->setChecked(options->enableHoverCursor);

    registerIconStrips();
    ui->m_lockSelection->setIcon(
        iconFromTile(loadIconTiles(QStringLiteral(":/res/hiresMainframe@2x.png")), navigationPageLockTile));

    connect(ui->m_modifierHelpLabel, &QLabel::linkActivated, this, &NavigationOptionsDialog::onClickLearnMore);
    // Connected after the boxes are filled, so the setChecked calls above cannot reach
    // SetModified.
    connect(ui->m_lockSelection, &QCheckBox::toggled, this, &OptionsPage::SetModified);
    connect(ui->m_enableHover, &QCheckBox::toggled, this, &OptionsPage::SetModified);
    ui->m_modifierHelpLabel->hide();
}

NavigationOptionsDialog::~NavigationOptionsDialog() = default;

void NavigationOptionsDialog::OnOK()
{
    // There is no test for isModified: closing the sheet runs this too and writes both flags even
    // if no box was touched.
    if (Options::QuillonOptions* options = navigationPageOptions()) {
        options->lockSelection2 = ui->m_lockSelection->isChecked();
        options->enableHoverCursor = ui->m_enableHover->isChecked();
    }
    // Comes after the write, so that a refresh reading the options finds the new flags.
    if (ActionsHost* host = ActionsHost::get())
        host->refreshActions();
}

void NavigationOptionsDialog::onClickLearnMore(const QString& link)
{
    (void)link;
    qDebug() << "learn more";
}
