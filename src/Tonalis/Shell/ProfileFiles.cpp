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

void showProfileFileBox(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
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
    showProfileFileBox(QMessageBox::Information, profileFilesText("Error"),
                       profileFilesText("The file %1 could not be loaded.").arg(path), nullptr);
    return false;
}

} // namespace

namespace ProfileFiles {

bool importProfileFromFile(const QString& path, SettingsSchemaManager& manager, bool showMessage)
{
    Profile document;
    if (!loadProfileFile(path, document))
        return false;
    importSettingsSchema(manager, document);
    if (showMessage)
        showProfileFileBox(QMessageBox::Information, profileFilesText("Success"),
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
    if (applier) {
        applier(*manager.currentSchema);
    } else if (CQuillonApp* application = CQuillonApp::instance()) {
        application->applySettingsSchema(*manager.currentSchema);
    } else {
        return true;
    }
    showProfileFileBox(QMessageBox::Information, profileFilesText("Success"),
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
        showProfileFileBox(QMessageBox::Information, profileFilesText("Success"), text, parent);
        return true;
    } catch (const NMException& error) {
        showProfileFileBox(QMessageBox::Warning, profileFilesText("Error"), error.getMessage(), parent);
        return false;
    }
}

} // namespace ProfileFiles
