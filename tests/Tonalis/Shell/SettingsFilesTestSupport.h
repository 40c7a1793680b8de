#pragma once
// Fixtures of the settings-file tests: a user folder and a resources folder
// in a temporary folder, an engine handle, and an answerer for the message
// boxes the loader and the saver show.
#include "Engine/AppEngine.h"
#include "Platform/FileUtils.h"
#include "Settings/Profile.h"
#include "Shell/ProfileSections.h"
#include "Shell/SettingsFiles.h"
#include "Support/EngineTestSupport.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "Support/AddressSanitizerCheck.h"
#ifdef LUMO_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace SettingsFilesTestSupport {

// The source tree's resources folder (with the shipped "DefaultSettings.tn");
// compilers may name this file relative to the build folder.
inline QString sourceResourcesFolder()
{
    const QString file = QStringLiteral(__FILE__);
    const QStringList bases = {QString(), QStringLiteral(LUMO_TEST_BINARY_DIR "/../../")};
    for (const QString& base : bases) {
        const QFileInfo info(QFileInfo(file).isAbsolute() ? file : base + file);
        const QString folder = info.absolutePath() + QStringLiteral("/../../../Resources/");
        if (QFileInfo::exists(folder + QStringLiteral("DefaultSettings.tn")))
            return QFileInfo(folder).canonicalFilePath() + QStringLiteral("/");
    }
    return QString();
}


// Around code that lets the engine take over device settings: the MIDI
// devices are opened, and without a JACK server libjack keeps the buffers of
// its failed attempt to the end of the run; they are not reported.
class DeviceProbeScope
{
#ifdef LUMO_TEST_ASAN
    __lsan::ScopedDisabler disabler;
#endif
};

// One box as it was shown.
struct ShownBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QSize size;
    Qt::TextFormat format = Qt::AutoText;
};

// While alive, answers every modal message box with OK and notes it; the
// first box is saved as a picture under the given name.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(const QString& pictureName = QString()) : pictureName(pictureName)
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] { answer(); });
        timer.start();
    }

    // The picture is written last: a test may hold the file size down
    // while boxes come up.
    ~BoxAnswerer()
    {
        if (pictureName.isEmpty() || picture.isNull()) return;
        const QString folder = QStringLiteral(LUMO_TEST_RESULTS_DIR);
        QDir().mkpath(folder);
        picture.save(folder + QStringLiteral("/") + pictureName + QStringLiteral(".png"), "PNG");
    }
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    std::vector<ShownBox> boxes;

private:
    void answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->size(), box->textFormat()});
        if (boxes.size() == 1) picture = box->grab().toImage();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }

    QString pictureName;
    QImage picture;
    QTimer timer;
};

inline void writeText(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text.toUtf8());
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

// A settings file's text; the saved files are UTF-16 with a byte-order mark.
inline QString readSettings(const QString& path)
{
    QString text;
    readTextFile(path, text);
    return text;
}

// A settings document with the given sections.
inline QString settingsText(const QString& sections, int releaseVersion = 7)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tonalis releaseVersion=\"")
           + QString::number(releaseVersion) + QStringLiteral("\">\n") + sections + QStringLiteral("\n</Tonalis>\n");
}

// An engine handle (current while the fixture lives), the two folders and a
// global profile holding the full settings.
class SettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("user")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("res")));
        folders.userDataFolder = dir.path() + QStringLiteral("/user/");
        folders.resourcesFolder = dir.path() + QStringLiteral("/res/");
        engine = EngineTestSupport::makeEngine(dir.path());
        registerProfileSections(global, 0);
    }

    void writeUser(const QString& name, const QString& text) { writeText(folders.userDataFolder + name, text); }
    void writeResource(const QString& name, const QString& text) { writeText(folders.resourcesFolder + name, text); }

    LoadedUserSettings load()
    {
        DeviceProbeScope probe;
        return loadSettingsFiles(folders, global, nullptr, QLocale(QLocale::English));
    }

    QTemporaryDir dir;
    SettingsFolders folders;
    std::unique_ptr<AppEngine> engine;
    Profile global;
};

} // namespace SettingsFilesTestSupport
