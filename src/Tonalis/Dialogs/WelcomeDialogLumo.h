#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class SettingsSchema;

namespace Ui {
class WelcomeDialogLumo;
}

// The first-run choice between the two shipped window layouts, the
// logarithmic one ("Larkspire Log Layout") and the linear one ("Larkspire
// Lin Layout"). A click on a picture applies that settings profile at once,
// so the user sees the layout change behind the dialog and may click the
// other one; OK only closes the dialog. A profile the store no longer holds
// is not applied: its picture then does nothing.
class WelcomeDialogLumo : public QDialog
{
    Q_OBJECT

public:
    // Makes the running program take a settings profile.
    using ProfileApplier = std::function<void(SettingsSchema&)>;

    // Profiles go through the application object (nothing is applied while
    // there is none).
    explicit WelcomeDialogLumo(QWidget* parent);
    // Profiles go through the given applier.
    WelcomeDialogLumo(QWidget* parent, ProfileApplier applier);
    ~WelcomeDialogLumo() override;

    // The profiles' names in the settings-profile store.
    static const QString logLayoutProfileName;
    static const QString linLayoutProfileName;

public slots:
    void onClickedModernProfile();
    void onClickedClassicProfile();

private:
    // Applies the store's profile of exactly that name, when it has one.
    void applyProfile(const QString& name);

    std::unique_ptr<Ui::WelcomeDialogLumo> ui;
    ProfileApplier applier;
};

// The main window's "Select Window Layout" command and the first run: the
// dialog over the main window, modal, until the user closes it.
void showWelcomeDialog(QWidget* mainWindow);
