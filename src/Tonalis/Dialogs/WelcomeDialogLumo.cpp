/*
 * Offers two layout pictures as buttons and applies the matching settings profile as soon as one
 * is clicked. Each click slot passes a profile name to applyProfile, which looks it up in the
 * process-wide store and hands the record to the applier. That applier is either the caller's own
 * or the default one, which goes through the application object.
 */
#include "Dialogs/WelcomeDialogLumo.h"
#include "Settings/SettingsSchema.h"
#include "Shell/QuillonApp.h"
#include "ui_WelcomeDialogLumo.h"
#include <QPushButton>
#include <utility>

// The layout pictures are a resource bundle of their own, drawn at build
// time; registering it here spares every program's main a call.
static void registerLayoutPictures()
{
    // The static local runs the lambda once, however many dialogs are made. The function stands
    // outside the unnamed namespace because Q_INIT_RESOURCE cannot be used inside one.
    static const bool registered = [] {
        Q_INIT_RESOURCE(LayoutPictures);
        return true;
    }();
    (void)registered;
}

namespace {

const QString welcomeProgramName = QStringLiteral("Larkspire Video Pro");

void applyThroughApplication(SettingsSchema& schema)
{
    if (CQuillonApp* application = CQuillonApp::instance())
        application->applySettingsSchema(schema);
}

} // namespace

const QString WelcomeDialogLumo::logLayoutProfileName = QStringLiteral("Larkspire Log Layout");
const QString WelcomeDialogLumo::linLayoutProfileName = QStringLiteral("Larkspire Lin Layout");

WelcomeDialogLumo::WelcomeDialogLumo(QWidget* parent) : WelcomeDialogLumo(parent, applyThroughApplication) {}

WelcomeDialogLumo::WelcomeDialogLumo(QWidget* parent, ProfileApplier applier)
    : QDialog(parent), ui(std::make_unique<Ui::WelcomeDialogLumo>()), applier(std::move(applier))
{
    // The form's icons are looked up while it is built.
    registerLayoutPictures();
    ui->setupUi(this);
    setWindowTitle(welcomeProgramName);
    ui->m_topLabel->setText(ui->m_topLabel->text().replace(QStringLiteral("APPNAME"), welcomeProgramName));
    for (QPushButton* button : {ui->m_modernLayoutButton, ui->m_classicLayoutButton}) {
        button->setIconSize(QSize(427, 240));
        button->setStyleSheet(QStringLiteral("padding: 20px;"));
    }
    // Marks a picture without applying its profile, since setChecked does not emit clicked.
    ui->m_modernLayoutButton->setChecked(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowOpacity(0.95);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->m_modernLayoutButton, &QPushButton::clicked, this, &WelcomeDialogLumo::onClickedModernProfile);
    connect(ui->m_classicLayoutButton, &QPushButton::clicked, this, &WelcomeDialogLumo::onClickedClassicProfile);
}

WelcomeDialogLumo::~WelcomeDialogLumo() = default;

void WelcomeDialogLumo::onClickedModernProfile()
{
    applyProfile(logLayoutProfileName);
}

void WelcomeDialogLumo::onClickedClassicProfile()
{
    applyProfile(linLayoutProfileName);
}

void WelcomeDialogLumo::applyProfile(const QString& name)
{
    SettingsSchemaManager& profiles = getSettingsSchemaManager();
    const auto found = profiles.schemas.find(name);
    // Calling an empty std::function would throw, so a dialog given no applier ignores the click.
    if (found == profiles.schemas.end() || !applier)
        return;
    // Passes the store's own record by reference, not a copy, so an applier that changes it
    // changes the store.
    applier(found->second);
}

void showWelcomeDialog(QWidget* mainWindow)
{
    WelcomeDialogLumo dialog(mainWindow);
    dialog.setModal(true);
    dialog.exec();
}
