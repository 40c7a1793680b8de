/*
 * Saves the user settings and checks the file that results, the tag that identifies it and what
 * happens when the save cannot be done. The tests change options on the engine, call
 * saveUserSettings() with the path and tag that load() returned, and then read the file from the
 * temporary user folder. Process-wide state, the C locale and the file size limit, is changed
 * through scope objects, so the order in which they are declared and destroyed matters.
 */
#include "Options/QuillonOptions.h"
#include "Platform/FileUtils.h"
#include "SettingsFilesTestSupport.h"
#include <QRegularExpression>
#include <QUuid>
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <clocale>
#include <cstdio>
#include <csignal>
#include <string>
#include <sys/resource.h>

using namespace SettingsFilesTestSupport;

namespace {

// The pattern cannot run past the first ">", so a tag attribute of some inner element is not taken
// for that of the root. An absent tag and an empty one both give an empty string.
QString tagOf(const QString& text)
{
    const QRegularExpressionMatch match = QRegularExpression("<Tonalis [^>]*tag=\"([^\"]*)\"").match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Sets the process-wide C locale for its lifetime.
class ProcessLocale
{
public:
    // The old name is read before the new locale is set, which relies on previous being declared
    // before valid. If the locale is not installed, setlocale() returns null and changes nothing.
    explicit ProcessLocale(const char* name)
        : previous(std::setlocale(LC_ALL, nullptr)), valid(std::setlocale(LC_ALL, name) != nullptr)
    {
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, previous.c_str()); }
    bool isValid() const { return valid; }

private:
    // A copy, not the pointer from setlocale(), because a later call may overwrite the text it
    // points to.
    std::string previous;
    bool valid;
};


} // namespace

class SettingsFilesSaveTest : public SettingsFixture
{
protected:
    QString userFile() const { return folders.userDataFolder + "UserSettings.tn"; }
};

TEST_F(SettingsFilesSaveTest, TagIsMadeOnceAndKeptAcrossStarts)
{
    writeResource("DefaultSettings.tn", settingsText("<Options insertSilenceLength=\"0.75\"/>"));
    struct Step { const char* name; bool userFileBefore; };
    const Step steps[] = {{"first start: no user file, a new tag", false}, {"second start: the tag is kept", true}};
    QString firstTag;
    // The steps depend on their order: the first one leaves the user file and firstTag that the
    // second one needs.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const LoadedUserSettings loaded = load();
        EXPECT_EQ(loaded.loaded, step.userFileBefore);
        // A copy that saveUserSettings() can change: it fills in an empty tag and leaves an
        // existing one as it is.
        QString tag = loaded.tag;
        EXPECT_EQ(tag.isEmpty(), !step.userFileBefore);
        if (step.userFileBefore) {
            EXPECT_EQ(tag, firstTag);
        }

        engine->getOptions().insertSilenceLength = 1.25;
        BoxAnswerer answerer;
        ASSERT_TRUE(saveUserSettings(loaded.path, tag, global));
        EXPECT_TRUE(answerer.boxes.empty());
        // QUuid is null when the text does not parse as a UUID, so this checks the form of the tag
        // as well.
        EXPECT_FALSE(QUuid(tag).isNull()) << tag.toStdString();
        const QString text = readSettings(userFile());
        EXPECT_EQ(tagOf(text), tag);
        EXPECT_TRUE(text.contains("insertSilenceLength=\"1.25\""));
        if (!step.userFileBefore) firstTag = tag;
    }
    // The saved value came back from the user file at the second start.
    EXPECT_DOUBLE_EQ(engine->getOptions().insertSilenceLength, 1.25);
}

TEST_F(SettingsFilesSaveTest, NothingIsWrittenWithoutAPath)
{
    QString tag;
    BoxAnswerer answerer;
    // An empty path is refused quietly: no tag is made, no box appears and no file is left.
    EXPECT_FALSE(saveUserSettings(QString(), tag, global));
    EXPECT_TRUE(tag.isEmpty());
    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_TRUE(QDir(folders.userDataFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(SettingsFilesSaveTest, NumbersKeepTheirPointUnderACommaLocale)
{
    // Declared before load() and saveUserSettings() so that both run under the comma locale; its
    // destructor restores the old one even when the test ends early.
    ProcessLocale german("de_DE.UTF-8");
    if (!german.isValid()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // The locale really writes commas, so the check below means something.
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.2f", 0.25);
    ASSERT_STREQ(printed, "0,25");

    const LoadedUserSettings loaded = load();
    // 0.25 is exact in binary, so its shortest decimal text has no rounding digits and can be
    // searched for literally.
    engine->getOptions().insertSilenceLength = 0.25;
    engine->getOptions().windowLayout.waveViewHeight2 = 0.25;
    QString tag;
    ASSERT_TRUE(saveUserSettings(loaded.path, tag, global));
    const QString text = readSettings(userFile());
    EXPECT_TRUE(text.contains("insertSilenceLength=\"0.25\""));
    EXPECT_TRUE(text.contains("waveViewHeight2=\"0.25\""));
    EXPECT_FALSE(text.contains("0,25"));

    // And the file reads back as written under that locale.
    engine->getOptions().insertSilenceLength = 3.0;
    load();
    EXPECT_DOUBLE_EQ(engine->getOptions().insertSilenceLength, 0.25);
}

TEST_F(SettingsFilesSaveTest, FailedSaveKeepsTheOldFileAndSaysSo)
{
    const QString old = settingsText("<Options insertSilenceLength=\"0.75\"/>");
    writeUser("UserSettings.tn", old);
    // Raw bytes, so that even a change of encoding or line ends would count as a change to the old
    // file.
    const QByteArray before = readBytes(userFile());
    const LoadedUserSettings loaded = load();
    ASSERT_TRUE(loaded.loaded);
    engine->getOptions().insertSilenceLength = 2.5;

    QString tag = loaded.tag;
    // It lives outside the inner block because its destructor writes a picture, which must not
    // fall under the size limit.
    BoxAnswerer answerer("SettingsFiles-save-failed-box");
    bool saved = true;
    {
        // The whole settings are far longer than this: the write breaks off
        // midway.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.isValid());
        // Only the result is carried out of the block; the checks run once the limit is gone, so
        // reporting a failure is not cut short by it.
        saved = saveUserSettings(loaded.path, tag, global);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(readBytes(userFile()), before);
    // No half-written temporary file is left beside it either.
    EXPECT_EQ(QDir(folders.userDataFolder).entryList(QDir::Files), QStringList{"UserSettings.tn"});
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].title, "Unhandled Exception");
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(answerer.boxes[0].text.contains(userFile())) << answerer.boxes[0].text.toStdString();

    // Without the limit the same save goes through.
    ASSERT_TRUE(saveUserSettings(loaded.path, tag, global));
    EXPECT_TRUE(readSettings(userFile()).contains("insertSilenceLength=\"2.5\""));
}
