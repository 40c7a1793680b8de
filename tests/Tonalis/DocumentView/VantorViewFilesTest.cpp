// Saving the document view's file: the question before a close, the Save As
// dialog and its filters, the default folder, and what a failed save does.
#include "DocumentView/VantorView.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Shell/StartFolders.h"
#include "Support/AudioTestSupport.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "Tonalis/DocumentView/VantorViewTestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <sndfile.h>

namespace {

using ::VantorViewTest::RecordingHost;
using ::VantorViewTest::Scene;

// The host also records the paths the view hands it after a Save As.
class SavingHost final : public RecordingHost
{
public:
    using RecordingHost::RecordingHost;
    // Keeps the paths in the order received, so a test can tell a completed Save As, which reports
    // one path, from a failed one, which reports none.
    void addRecentFile(const QString& path) override { recentFiles.push_back(path); }
    std::vector<QString> recentFiles;
};

// One second of a 440 Hz sine, 16-bit mono at 44.1 kHz.
bool writeSine(const QString& path)
{
    std::vector<float> samples(44100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.5 * std::sin(2.0 * M_PI * 440.0 * double(i) / 44100.0));
    return AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, samples);
}

// Runs each test in its own temporary folder with a host that records recent files. A test may
// open several views; the fixture keeps them and closes their sessions at the end.
class VantorViewFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The scene's own host is destroyed before its replacement is made, so the two never exist
        // together.
        scene.host.reset();
        host = std::make_unique<SavingHost>(scene.area.get());
        sinePath = folder.filePath(QStringLiteral("sine.wav"));
        ASSERT_TRUE(writeSine(sinePath));
    }
    void TearDown() override
    {
        // Each view is destroyed before the engine closes its session, and the host goes only
        // after the last view. The loop variable must be a reference, as it resets the pointer in
        // the list.
        for (auto& view : views) {
            FileSession* session = view->getSession();
            view.reset();
            scene.engine->closeFileSession(session);
        }
        host.reset();
    }

    Options::QuillonOptions& options() { return scene.engine->getOptions(); }

    // The returned reference stays valid when further views are added: the vector moves its unique
    // pointers as it grows, not the views. A failed open is only an EXPECT, since ASSERT cannot be
    // used in a function that returns a value.
    VantorView& openSine()
    {
        views.push_back(std::make_unique<VantorView>(&parent, nullptr));
        VantorView& view = *views.back();
        EXPECT_TRUE(view.getSession()->openFile(sinePath, nullptr));
        return view;
    }
    // Gives the session a name but no file on disk, which is why even a plain save of such a
    // document has to open the dialog.
    VantorView& newDocument(const QString& name)
    {
        views.push_back(std::make_unique<VantorView>(&parent, nullptr));
        VantorView& view = *views.back();
        view.getSession()->initNewFile();
        view.getSession()->setNewFileName(name);
        return view;
    }

    Scene scene;
    std::unique_ptr<SavingHost> host;
    QWidget parent;
    QTemporaryDir folder;
    QString sinePath;
    std::vector<std::unique_ptr<VantorView>> views;
};

TEST_F(VantorViewFilesTest, SaveAsWithoutSuffixWritesAWavAndRemembersItsFolder)
{
    VantorView& view = openSine();
    const QString target = folder.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(target));
    ModalDialogs::Answerer answers;
    // The reply is given before the save, because the dialog is modal. The name has no suffix on
    // purpose; the file expected below is copy.wav.
    answers.file(QDir(target).filePath(QStringLiteral("copy")));

    EXPECT_TRUE(view.save(true, false));
    ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
    EXPECT_EQ(answers.shown[0].title, QStringLiteral("Save As"));
    EXPECT_EQ(answers.shown[0].text, QStringLiteral("sine.wav")) << "offered under its own name";
    EXPECT_EQ(answers.shown[0].filter, QStringLiteral("Wav - uncompressed (*.wav)"));

    const QString copy = QDir(target).filePath(QStringLiteral("copy.wav"));
    ASSERT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(AudioTestSupport::framesOnDisk(copy), 44100);
    // Compares the samples as well as the length, so the copy must hold the same audio as its
    // source.
    EXPECT_EQ(AudioTestSupport::readSoundFile(copy), AudioTestSupport::readSoundFile(sinePath));
    // The folder is stored with the platform's separators, so the expected path is converted too.
    EXPECT_EQ(options().defaultRecordingFolder, QDir::toNativeSeparators(QFileInfo(copy).absolutePath()));
    EXPECT_EQ(view.getSession()->getFilePath(), copy);
    EXPECT_FALSE(view.isModified());
    EXPECT_EQ(host->recentFiles, std::vector<QString>{copy});
}

TEST_F(VantorViewFilesTest, SaveAsPreselectsTheFilterOfTheSuffix)
{
    const struct
    {
        const char* path;
        int filter;
    } cases[] = {{"a.wav", 0}, {"a.mp3", 1}, {"a.FLAC", 2}, {"a.ogg", 3}, {"a.OGA", 3},
                 {"a.aiff", 0}, {"noSuffix", 0}, {"dir.mp3/a", 0}};
    const QStringList filters = VantorView::saveFilters();
    ASSERT_EQ(filters.size(), 4);
    // The order matters, because the index returned below points into this list. The double
    // semicolon is the separator QFileDialog uses between filters.
    EXPECT_EQ(filters.join(QStringLiteral(";;")),
              QStringLiteral("Wav - uncompressed (*.wav);;MP3 - lossy compression (*.mp3);;Flac - lossless "
                             "compression (*.flac);;Ogg - lossy compression (*.ogg *.oga)"));
    // Case does not matter, so a.FLAC gives 2. An unknown or absent suffix falls back to 0, and a
    // dot in a folder name does not count: dir.mp3/a gives 0, not 1.
    for (const auto& c : cases)
        EXPECT_EQ(VantorView::saveFilterIndexFor(QString::fromLatin1(c.path)), c.filter) << c.path;
}

TEST_F(VantorViewFilesTest, NewRecordingIsOfferedInTheRecordingFolderUnderItsName)
{
    VantorView& view = newDocument(QStringLiteral("take7"));
    options().defaultRecordingFolder = QDir::toNativeSeparators(folder.path());
    ModalDialogs::Answerer answers;
    // An empty path stands for a cancelled dialog.
    answers.file(QString());
    // Even a plain save asks where: the recording has no file yet.
    EXPECT_FALSE(view.save(false, false)) << "the dialog was cancelled";
    ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
    EXPECT_EQ(answers.shown[0].kind, QStringLiteral("file"));
    EXPECT_EQ(answers.shown[0].informative, QFileInfo(folder.path()).absoluteFilePath());
    EXPECT_EQ(answers.shown[0].text, QStringLiteral("take7"));

    // A folder that does not exist gives way to the documents folder (or,
    // without one, the home folder), never to the folder the program was
    // started from.
    options().defaultRecordingFolder = folder.filePath(QStringLiteral("gone"));
    const QString started = QDir::currentPath();
    QTemporaryDir working;
    // Moves the process into a folder of its own, so that a fallback to the current directory
    // would differ from the documents or home folder and be noticed.
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    answers.file(QString());
    EXPECT_FALSE(view.save(false, false));
    // Restored before the next ASSERT, which could leave the test early while the process still
    // stood in a temporary folder about to be deleted.
    QDir::setCurrent(started);
    ASSERT_EQ(answers.shown.size(), 2u) << ModalDialogs::describe(answers.shown);
    EXPECT_EQ(answers.shown[1].informative, startFolderFor({}));
    // Canonical paths resolve symbolic links, so two spellings of one folder cannot pass as
    // different folders.
    EXPECT_NE(QDir(answers.shown[1].informative).canonicalPath(), QDir(working.path()).canonicalPath());
}

TEST_F(VantorViewFilesTest, PlainSaveOfAnUnchangedFileShowsNothing)
{
    VantorView& view = openSine();
    ModalDialogs::Answerer answers;
    EXPECT_TRUE(view.save(false, false));
    EXPECT_TRUE(view.save(false, true)) << "nothing to ask about either";
    EXPECT_TRUE(answers.shown.empty());
}

// No goes on without saving, Cancel stops, and Yes saves and goes on. Only Yes clears the modified
// mark.
TEST_F(VantorViewFilesTest, SaveQuestionAnswers)
{
    const struct
    {
        QMessageBox::StandardButton answer;
        bool goOn;
        bool stillModified;
    } cases[] = {{QMessageBox::No, true, true}, {QMessageBox::Cancel, false, true}, {QMessageBox::Yes, true, false}};
    VantorView& view = openSine();
    const auto before = AudioTestSupport::readSoundFile(sinePath);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // Set again for every case, since without a change there would be no question. Only the
        // mark is set and the samples stay as they are, so even the file rewritten after Yes must
        // equal the one read at the start.
        view.getSession()->setAudioModified(true);
        ModalDialogs::Answerer answers;
        answers.box(c.answer);
        EXPECT_EQ(view.save(false, true), c.goOn);
        ASSERT_GE(answers.shown.size(), 1u);
        EXPECT_EQ(answers.shown[0].title, QStringLiteral("Save Changes?"));
        EXPECT_EQ(answers.shown[0].text, QStringLiteral("Do you want to save the changes made to sine.wav?"));
        EXPECT_EQ(answers.unexpected, 0);
        EXPECT_EQ(view.isModified(), c.stillModified);
        EXPECT_EQ(AudioTestSupport::readSoundFile(sinePath), before);
    }
    // The close question is the same one.
    view.getSession()->setAudioModified(true);
    ModalDialogs::Answerer answers;
    // One reply for each of the two calls below. Their results have opposite senses: after Cancel
    // the first returns true for abort, the second false for do not close.
    answers.box(QMessageBox::Cancel);
    answers.box(QMessageBox::Cancel);
    EXPECT_TRUE(view.saveModifiedOrAbortClosing());
    EXPECT_FALSE(view.queryClose());
    EXPECT_EQ(answers.shown.size(), 2u);
}

// A save that cannot write must not let a close go on: the audio would be
// lost. Asked for by a plain Save the error is only reported.
TEST_F(VantorViewFilesTest, FailedSaveStopsACloseButNotAPlainSave)
{
    // An ordinary file takes the place of a folder, so no path below it can be created. The inner
    // scope closes it before the save is tried.
    const QString blocker = folder.filePath(QStringLiteral("f"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a folder");
    }
    const QString target = blocker + QStringLiteral("/x.wav");

    VantorView& view = newDocument(QStringLiteral("lumo1"));
    view.getSession()->insertSilence(1.0);
    ASSERT_TRUE(view.isModified());
    {
        ModalDialogs::Answerer answers;
        // The replies are used in the order of the boxes: yes to saving, the unusable path, then
        // OK on the error message.
        answers.box(QMessageBox::Yes);
        answers.file(target);
        answers.box(QMessageBox::Ok);
        EXPECT_FALSE(view.queryClose()) << "the close stops";
        ASSERT_EQ(answers.shown.size(), 3u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[2].title, QStringLiteral("Save Error"));
        // The box says why: the folder of the name is a file.
        EXPECT_EQ(answers.shown[2].text, QStringLiteral("There was an error saving the file: ") + target +
                                             QStringLiteral("\n\n") + QString::fromLocal8Bit(std::strerror(ENOTDIR)));
        EXPECT_TRUE(view.isModified());
        // The failed save leaves the document without a path, so the name that could not be
        // written is not adopted.
        EXPECT_EQ(view.getSession()->getFilePath(), QString());
    }
    {
        ModalDialogs::Answerer answers;
        // Save As without the close question shows one box fewer. It returns true although nothing
        // was written, so a caller that must know has to look at the modified mark, which stays
        // set.
        answers.file(target);
        answers.box(QMessageBox::Ok);
        EXPECT_TRUE(view.save(true, false)) << "reported, then the command is over";
        ASSERT_EQ(answers.shown.size(), 2u) << ModalDialogs::describe(answers.shown);
        EXPECT_EQ(answers.shown[1].title, QStringLiteral("Save Error"));
    }
    EXPECT_TRUE(host->recentFiles.empty());
    EXPECT_TRUE(view.isModified());
}

TEST_F(VantorViewFilesTest, UnreadableSliderLayoutIsReportedAndLaysOutAgain)
{
    VantorView& view = openSine();
    const QString layout = folder.filePath(QStringLiteral("broken.tn"));
    {
        QFile file(layout);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content is not well-formed XML, so the file exists and opens but cannot be parsed as
        // a layout.
        file.write("<not xml");
    }
    ModalDialogs::Answerer answers;
    answers.box(QMessageBox::Ok);
    view.loadSliderLayout(layout);
    ASSERT_EQ(answers.shown.size(), 1u) << ModalDialogs::describe(answers.shown);
    EXPECT_EQ(answers.shown[0].title, QStringLiteral("Error"));
    // The message carries the full path as it was passed in.
    EXPECT_EQ(answers.shown[0].text, QStringLiteral("The file %1 could not be loaded").arg(layout));
}

} // namespace
