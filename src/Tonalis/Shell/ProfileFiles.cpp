#include "Shell/ProfileFiles.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Settings/Profile.h"
#include "Shell/QuillonApp.h"
#include "Util/Exceptions.h"
#include <QCoreApplication>
#include <QMessageBox>
#include <exception>

namespace {

QString profileFilesText(const char* text)
{
    return QCoreApplication::translate("ProfileFiles", text);
}

// Loads the file into the document; on any failure logs it, tells the user
// and answers false.
bool loadProfileFile(const QString& path, Profile& document)
{
    QString reason;
    try {
        if (document.loadFromFile(path) && document.getDocument())
            return true;
        reason = profileFilesText("The file holds no settings profile.");
    } catch (const NMException& error) {
        reason = error.getMessage();
    } catch (const std::exception& error) {
        reason = QString::fromLocal8Bit(error.what());
    }
    Logger::printMessage(1, "Error loading file: %s: %s", path, reason);
    ProfileFiles::showProfileMessage(QMessageBox::Information, profileFilesText("Error"),
                                     profileFilesText("The file %1 could not be loaded.").arg(path), nullptr);
    return false;
}

// The whole user settings: the audio devices, the export and recording
// folders and whether recording starts with the program among them.
constexpr int allUserSettingsBit = 6;

bool includesAllUserSettings(int64_t included)
{
    return (included & (int64_t(1) << allUserSettingsBit)) != 0;
}

bool askProfileFileQuestion(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, nullptr);
    // Names and descriptions come from the file.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// What applying the profile changes, one section a line: the whole user
// settings stand alone, since the other sections are then not looked at.
QString appliedSectionsText(const SettingsSchema& schema)
{
    if (includesAllUserSettings(schema.included))
        return SettingsSchema::sectionTitles(int64_t(1) << allUserSettingsBit).join(QLatin1Char('\n'));
    const QStringList titles = SettingsSchema::sectionTitles(schema.included);
    return titles.isEmpty() ? profileFilesText("(no settings)") : titles.join(QLatin1Char('\n'));
}

} // namespace

namespace ProfileFiles {

bool importProfileFromFile(const QString& path, SettingsSchemaManager& manager, bool showMessage)
{
    Profile document;
    if (!loadProfileFile(path, document))
        return false;
    // A file from elsewhere could otherwise replace the devices and folders
    // and start a recording at every start of the program: the whole user
    // settings come along only when the user says so. A profile the manager
    // holds already (by its tag) only becomes current: nothing to ask.
    if (includesAllUserSettings(document.included) && !findSettingsSchemaByTag(manager, document.tag)) {
        const QString text =
            profileFilesText("The profile \"%1\" holds all user settings: the audio devices, the export and "
                             "recording folders, and whether recording starts with the program, among them.\n\n"
                             "Import all user settings with it?")
                .arg(document.name);
        if (!askProfileFileQuestion(profileFilesText("Import Profile"), text))
            document.included &= ~(int64_t(1) << allUserSettingsBit);
    }
    importSettingsSchema(manager, document);
    if (showMessage)
        showProfileMessage(QMessageBox::Information, profileFilesText("Success"),
                           profileFilesText("Successfully imported the profile\n\"%1\".").arg(manager.currentName),
                           nullptr);
    return true;
}

bool importAndApplyProfile(const QString& path, bool apply, const ProfileApplier& applier)
{
    SettingsSchemaManager& manager = getSettingsSchemaManager();
    if (!importProfileFromFile(path, manager, false))
        return false;
    if (!apply || !manager.currentSchema)
        return true;
    CQuillonApp* application = CQuillonApp::instance();
    if (!applier && !application)
        return true;
    // Opening a file is no consent to what it changes: the user sees the
    // sections first.
    const QString question = profileFilesText("Apply the settings profile \"%1\" now? It sets:\n\n%2")
                                 .arg(manager.currentName, appliedSectionsText(*manager.currentSchema));
    if (!askProfileFileQuestion(profileFilesText("Apply Profile"), question))
        return true;
    if (applier)
        applier(*manager.currentSchema);
    else
        application->applySettingsSchema(*manager.currentSchema);
    showProfileMessage(QMessageBox::Information, profileFilesText("Success"),
                       profileFilesText("The settings from the profile \"%1\" were applied.").arg(manager.currentName),
                       nullptr);
    return true;
}

bool exportProfileToFile(SettingsSchema& schema, const QString& name, const QString& path, QWidget* parent)
{
    try {
        schema.exportToFile(name, path);
        AppEngine* engine = AppEngine::getCurrent();
        if (engine && engine->hasImplementation() && engine->getOptions().showExportedFilesInExplorer)
            showInExplorer(path);
        const QString text = profileFilesText("The profile \"%1\" was written to the file\n\"%2\".").arg(name, path);
        Logger::logMessageString(text);
        showProfileMessage(QMessageBox::Information, profileFilesText("Success"), text, parent);
        return true;
    } catch (const NMException& error) {
        showProfileMessage(QMessageBox::Warning, profileFilesText("Error"), error.getMessage(), parent);
        return false;
    }
}

void showProfileMessage(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace ProfileFiles
