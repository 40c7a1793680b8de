// Saving a document: WAV files written in place or under a new name with
// the markers in their comment, rewrites through a temp file, compressed
// exports through the cache, and the texts the store formats.
#include "Audio/FileConverterCache.h"
#include "Audio/SaveTestSupport.h"
#include "Audio/WaveComment.h"
#include "Platform/FileUtils.h"
#include "Settings/Profile.h"
#include "Text/Format.h"
#include "Text/StringTable.h"
#include "Util/Exceptions.h"
#include "Util/FrameNumberFormatter.h"
#include "Xml/AdvXMLParser.h"
#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <clocale>
#include <gtest/gtest.h>

using namespace SaveTestSupport;
using AudioTestSupport::framesOnDisk;

namespace {

// The marker records of a session, as far as saving sees them: one child
// element per marker.
class MarkerList : public LoadableFromXML
{
public:
    void read(AdvXMLParser::Element& element) override
    {
        ids.clear();
        for (int i = 0;; ++i) {
            AdvXMLParser::XMLNode* node = element.findChild(QStringLiteral("Marker"), i);
            if (AdvXMLParser::isNull(node))
                break;
            auto* child = static_cast<AdvXMLParser::Element*>(node);
            ids.push_back(child->findAttribute(QStringLiteral("id"))->getValue().toInt());
        }
    }
    void write(AdvXMLParser::Element& element) override
    {
        for (int id : ids)
            element.addElement(QStringLiteral("Marker"))->getOrAddAttribute(QStringLiteral("id"))->setIntValue(id);
    }
    bool isNotDefault() const override { return true; }
    QString getElementName() const override { return QStringLiteral("Markers"); }
    std::vector<int> ids;
};

// The texts of the ids the store formats, as the application has them.
class Texts : public StringTable
{
public:
    Texts()
    {
        texts = {{0, "Mono"}, {1, "Stereo"}, {2, "%i channels"}, {3, "Seconds"}, {4, "Minutes"}, {5, "Hours"},
                 {6, "%.1f %s remaining (%s)"}, {7, "MB"}, {8, "GB"}, {9, "%d hours and %d minutes"},
                 {10, "1 hour and %d minutes"}, {11, "%d minutes"}, {12, "16 Bit"}, {13, "24 Bit"},
                 {14, "32 Bit Integer"}, {15, "32 Bit Float"}, {16, "%s|%s|%i|%s|%s|%s|%s|%s"},
                 {553, "File is empty."}};
    }
    const QString* getEntry(int) const override { return &empty; }
    void getText(int id, QString& out) const override { out = QString::fromLatin1(texts.value(id)); }
    void getTextW(int id, QString& out) const override { getText(id, out); }
    void formatTextW(int id, QString& out, FormatArgs args) const override
    {
        out = formatPrintf(QString::fromLatin1(texts.value(id)), args);
    }
    using StringTable::formatTextW;
    QString translateUserContent(const QString& text) override { return text; }
    void initTexts() override {}

    QHash<int, const char*> texts;
    QString empty;
};

std::vector<float> withoutRange(const std::vector<float>& samples, size_t a, size_t b)
{
    std::vector<float> out(samples.begin(), samples.begin() + static_cast<long>(a));
    out.insert(out.end(), samples.begin() + static_cast<long>(b), samples.end());
    return out;
}

}  // namespace

TEST(FileManagerSaveTest, SavingUnderANewNameKeepsTheMarkersAndReopensWithThem)
{
    // 200 markers make a comment far beyond 2 kB.
    for (int count : {1, 200}) {
        SCOPED_TRACE(count);
        EditedStore s;
        ASSERT_TRUE(s.opened);
        ASSERT_TRUE(apply(s, del(documentRate, 2 * documentRate), -1));
        Profile document;
        MarkerList markers;
        for (int i = 0; i < count; ++i)
            markers.ids.push_back(1000 + i);
        document.registerRecord(&markers);

        const QString target = s.file(QStringLiteral("sub/Saved.WAV"));  // the suffix counts in any case
        ASSERT_TRUE(s.store->saveFile(target, nullptr, nullptr, &document));
        EXPECT_EQ(s.store->getFilePath(), target);
        EXPECT_EQ(framesOnDisk(target), 2 * documentRate);
        EXPECT_EQ(AudioTestSupport::readSoundFile(target), withoutRange(s.signal, documentRate, 2 * documentRate));
        const std::string comment = readWaveComment(target);
        EXPECT_NE(comment.find("<Markers"), std::string::npos);
        if (count == 200) {
            EXPECT_GT(comment.size(), 2048u);
        }
        // The old file is the user's and stays as it was.
        EXPECT_EQ(AudioTestSupport::readSoundFile(s.documentPath), s.signal);
        // Undo still brings the second back.
        ASSERT_TRUE(s.history.undo());
        EXPECT_EQ(s.timeLine(), s.signal);

        FileManager reopened(&s.devices, nullptr);
        reopened.createTempFolder(s.dir.path() + QStringLiteral("/base2/"));
        Profile readBack;
        MarkerList restored;
        readBack.registerRecord(&restored);
        ASSERT_TRUE(reopened.openFile(target, false, nullptr, nullptr, &readBack));
        EXPECT_EQ(restored.ids, markers.ids);
    }
}

namespace {

// The comment a save writes for the document: its marker text in UTF-8.
std::string markerTextOf(Profile& document)
{
    QString text;
    document.writeRegisteredRecords(true, true);
    document.writeToText(text, true);
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

// The marker ids a fresh store reads from the file, which it may write in
// place again.
std::vector<int> markersReadBack(EditedStore& s, const QString& path)
{
    FileManager reopened(&s.devices, nullptr);
    reopened.createTempFolder(s.dir.path() + QStringLiteral("/readback/"));
    Profile readBack;
    MarkerList restored;
    readBack.registerRecord(&restored);
    if (!reopened.openFile(path, false, nullptr, nullptr, &readBack))
        return {-1};
    EXPECT_TRUE(reopened.isWritable());
    return restored.ids;
}

}  // namespace

TEST(FileManagerSaveTest, MarkersOfEveryLengthSurviveSavesInPlaceAndUnderANewNameAndClosing)
{
    // The library keeps comments below 2,048 bytes when it opens a file and
    // writes comments up to about 50 kB; one marker stays below both, 200 pass
    // the first, 4,000 both.
    for (int count : {1, 200, 4000}) {
        SCOPED_TRACE(count);
        EditedStore s;
        ASSERT_TRUE(s.opened);
        Profile document;
        MarkerList markers;
        document.registerRecord(&markers);
        struct Saved
        {
            QString path;
            std::vector<int> ids;
            std::string text;
            std::vector<float> samples;
        };
        // Each save writes other markers, so that a comment left from an
        // earlier save shows.
        auto save = [&](const QString& path, int extra, Saved& saved) {
            markers.ids.clear();
            for (int i = 0; i < count + extra; ++i)
                markers.ids.push_back(1000 + i);
            if (!s.store->saveFile(path, nullptr, nullptr, &document))
                return false;
            saved = {s.store->getFilePath(), markers.ids, markerTextOf(document), s.timeLine()};
            return true;
        };

        Saved inPlace;
        Saved asNew;
        ASSERT_TRUE(apply(s, del(0, documentRate / 2), -1));
        ASSERT_TRUE(save(QString(), 0, inPlace));
        // Edited and saved in place again: the file is opened read-write
        // with its long comment in it.
        ASSERT_TRUE(apply(s, del(0, documentRate / 2), -1));
        ASSERT_TRUE(save(QString(), 1, inPlace));
        ASSERT_TRUE(save(s.file(QStringLiteral("other.wav")), 2, asNew));
        ASSERT_TRUE(apply(s, del(0, documentRate / 2), -1));
        ASSERT_TRUE(save(QString(), 3, asNew));
        EXPECT_EQ(asNew.samples.size(), static_cast<size_t>(documentFrames - 3 * documentRate / 2));
        if (count > 1) {
            EXPECT_GT(inPlace.text.size(), count > 200 ? 60000u : 2048u);
        }

        // Everything is closed before the files are read.
        s.history.clear();
        s.store->closeAll();
        for (const Saved* saved : {&inPlace, &asNew}) {
            SCOPED_TRACE(saved->path.toStdString());
            EXPECT_EQ(readWaveComment(saved->path), saved->text);
            EXPECT_EQ(markersReadBack(s, saved->path), saved->ids);
            // Other readers find the samples, and a short comment, where the
            // format puts them.
            SF_INFO info = {};
            EXPECT_EQ(AudioTestSupport::readSoundFile(saved->path, &info), saved->samples);
            EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
            if (saved->text.size() < 2048) {
                SNDFILE* file = sf_open(QFile::encodeName(saved->path).constData(), SFM_READ, &info);
                ASSERT_NE(file, nullptr);
                const char* comment = sf_get_string(file, SF_STR_COMMENT);
                EXPECT_EQ(comment ? std::string(comment) : std::string(), saved->text);
                sf_close(file);
            }
        }
    }
}

TEST(FileManagerSaveTest, SavingInPlaceShortensTheFileAndUndoStillBringsTheAudioBack)
{
    EditedStore s;
    ASSERT_TRUE(s.opened);
    ASSERT_TRUE(apply(s, del(documentRate, 2 * documentRate), -1));
    ASSERT_TRUE(s.store->saveFile(QString(), nullptr, nullptr, nullptr));
    EXPECT_EQ(framesOnDisk(s.documentPath), 2 * documentRate);
    EXPECT_EQ(AudioTestSupport::readSoundFile(s.documentPath), withoutRange(s.signal, documentRate, 2 * documentRate));
    ASSERT_TRUE(s.history.undo());
    EXPECT_EQ(s.timeLine(), s.signal);
    // Saving the restored document writes the whole signal again.
    ASSERT_TRUE(s.store->saveFile(QString(), nullptr, nullptr, nullptr));
    EXPECT_EQ(AudioTestSupport::readSoundFile(s.documentPath), s.signal);
}

bool noRoom(const QString&, quint64& bytes)
{
    bytes = 1000;
    return true;
}

TEST(FileManagerSaveTest, TooLittleFreeSpaceRefusesTheSaveBeforeAnythingIsWritten)
{
    EditedStore s;
    ASSERT_TRUE(s.opened);
    ASSERT_TRUE(apply(s, del(documentRate, 2 * documentRate), -1));
    const QByteArray before = readFileBytes(s.documentPath);
    LogCapture log;
    setFreeDiskSpaceQueryForTesting(&noRoom);
    const bool inPlace = s.store->saveFile(QString(), nullptr, nullptr, nullptr);
    const bool asNew = s.store->saveFile(s.file(QStringLiteral("new.wav")), nullptr, nullptr, nullptr);
    setFreeDiskSpaceQueryForTesting(nullptr);
    EXPECT_FALSE(inPlace);
    EXPECT_FALSE(asNew);
    EXPECT_TRUE(log.containsStart(QStringLiteral("Could not save: ")));
    // The reason the user reads names the folder and both figures.
    const QString reason = s.store->getSaveFailureReason();
    EXPECT_TRUE(reason.startsWith(QStringLiteral("There is not enough free space in ") + s.dir.path() +
                                  QStringLiteral(": ")))
        << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("(1000 bytes) are free"))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QString::number(2 * documentRate * 2 + 1024 * 1024) + QStringLiteral(" bytes) are needed")))
        << reason.toStdString();
    EXPECT_EQ(readFileBytes(s.documentPath), before);
    EXPECT_FALSE(QFile::exists(s.file(QStringLiteral("new.wav"))));
    EXPECT_EQ(s.store->getFilePath(), s.documentPath);
    ASSERT_TRUE(s.history.undo());
    EXPECT_EQ(s.timeLine(), s.signal);
}

QString fullFolderOfTest;

// Only the folder of the test is full.
bool onlyOneFolderFull(const QString& folder, quint64& bytes)
{
    bytes = normalizePath(folder).startsWith(normalizePath(fullFolderOfTest)) ? 1000 : (1ull << 40);
    return true;
}

TEST(FileManagerSaveTest, OnlyTheTargetFolderNeedsRoomForTheWholeFile)
{
    struct Case
    {
        const char* name;
        bool fullTempFolder;  // else the target's folder is full
        bool saved;
    };
    const Case cases[] = {{"the store's folder is full", true, true}, {"the target's folder is full", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditedStore s;
        ASSERT_TRUE(s.opened);
        ASSERT_TRUE(apply(s, del(documentRate, 2 * documentRate), -1));
        const QString target = s.file(QStringLiteral("elsewhere/saved.wav"));
        ASSERT_TRUE(QDir().mkpath(s.file(QStringLiteral("elsewhere"))));
        fullFolderOfTest = c.fullTempFolder ? s.store->getTempFolderPath() : s.file(QStringLiteral("elsewhere"));
        setFreeDiskSpaceQueryForTesting(&onlyOneFolderFull);
        const bool saved = s.store->saveFile(target, nullptr, nullptr, nullptr);
        setFreeDiskSpaceQueryForTesting(nullptr);
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(QFile::exists(target), c.saved);
        EXPECT_EQ(s.store->getSaveFailureReason().contains(s.file(QStringLiteral("elsewhere"))), !c.saved);
        ASSERT_TRUE(s.history.undo());
        EXPECT_EQ(s.timeLine(), s.signal);
    }
}

namespace {

// Inserts an unknown chunk before the data, so the library reports it and
// the document must not be written in place.
bool addUnknownChunk(const QString& path)
{
    QByteArray bytes = readFileBytes(path);
    const int data = bytes.indexOf("data", 12);
    if (data < 0)
        return false;
    bytes.insert(data, QByteArray("zzzz\x04\0\0\0abcd", 12));
    qToLittleEndian<quint32>(static_cast<quint32>(bytes.size() - 8), bytes.data() + 4);
    return writeFileBytes(path, bytes);
}

// Replaces the document's file by a folder while the rewrite runs, so that
// moving the rewritten file over it fails.
class BlockingSink : public AudioTestSupport::RecordingSink
{
public:
    bool reportProgress(double percent) override
    {
        if (!blocked && !path.isEmpty()) {
            blocked = QFile::remove(path) && QDir().mkpath(path + QStringLiteral("/inside"));
        }
        return RecordingSink::reportProgress(percent);
    }
    QString path;
    bool blocked = false;
};

}  // namespace

TEST(FileManagerSaveTest, AFileWithAChunkTheLibraryDoesNotKnowIsRewrittenAndKeepsItsUndo)
{
    EditedStore s;
    ASSERT_TRUE(addUnknownChunk(s.documentPath));
    ASSERT_TRUE(s.store->openFile(s.documentPath, false, nullptr, nullptr, nullptr));
    ASSERT_FALSE(s.store->isWritable());
    ASSERT_TRUE(apply(s, del(0, documentRate), -1));
    ASSERT_TRUE(s.store->saveFile(QString(), nullptr, nullptr, nullptr));
    EXPECT_EQ(AudioTestSupport::readSoundFile(s.documentPath), withoutRange(s.signal, 0, documentRate));
    EXPECT_EQ(s.timeLine(), withoutRange(s.signal, 0, documentRate));
    EXPECT_TRUE(s.store->isWritable());
    // Only the document's file is left beside it: the temp file was moved.
    EXPECT_EQ(QDir(s.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("take.wav")});
    // The document was not reopened: its undo history still works.
    ASSERT_TRUE(s.history.undo());
    EXPECT_EQ(s.timeLine(), s.signal);
}

TEST(FileManagerSaveTest, AFailedMoveOfTheRewrittenFileKeepsTheDocumentAndItsUndo)
{
    EditedStore s;
    ASSERT_TRUE(addUnknownChunk(s.documentPath));
    ASSERT_TRUE(s.store->openFile(s.documentPath, false, nullptr, nullptr, nullptr));
    ASSERT_TRUE(apply(s, del(0, documentRate), -1));
    BlockingSink sink;
    sink.path = s.documentPath;
    LogCapture log;
    EXPECT_FALSE(s.store->saveFile(QString(), nullptr, &sink, nullptr));
    ASSERT_TRUE(sink.blocked);
    EXPECT_TRUE(log.containsStart(QStringLiteral("Could not move the rewritten file over")));
    EXPECT_TRUE(QFileInfo(s.documentPath + QStringLiteral("/inside")).isDir());
    EXPECT_EQ(s.timeLine(), withoutRange(s.signal, 0, documentRate));
    ASSERT_TRUE(s.history.undo());
    EXPECT_EQ(s.timeLine(), s.signal);
}

TEST(FileManagerSaveTest, SavingInPlaceWritesTheMarkersOrKeepsTheCommentTheFileHas)
{
    const QByteArray longComment = markerLikeComment(3000);
    struct Case
    {
        const char* name;
        QByteArray fileComment;
        bool unknownChunk;  // the file is rewritten through a temp file
        int markers;        // none: the save has no marker document
    };
    const Case cases[] = {
        {"short comment, no markers", "short", false, 0},
        {"long comment, no markers", longComment, false, 0},
        {"long comment, markers", longComment, false, 200},
        {"rewritten, no markers", longComment, true, 0},
        {"rewritten, markers", longComment, true, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditedStore s;
        const QString path = s.file(QStringLiteral("commented.wav"));
        ASSERT_TRUE(writeWavWithComment(path, c.fileComment, 4000, false));
        if (c.unknownChunk) {
            ASSERT_TRUE(addUnknownChunk(path));
        }
        ASSERT_TRUE(s.store->openFile(path, false, nullptr, nullptr, nullptr));
        ASSERT_EQ(s.store->isWritable(), !c.unknownChunk);
        ASSERT_TRUE(apply(s, del(0, 1000), -1));
        Profile document;
        MarkerList markers;
        document.registerRecord(&markers);
        for (int i = 0; i < c.markers; ++i)
            markers.ids.push_back(i);
        ASSERT_TRUE(s.store->saveFile(QString(), nullptr, nullptr, c.markers > 0 ? &document : nullptr));
        const std::string expected = c.markers > 0 ? markerTextOf(document) : c.fileComment.toStdString();
        s.history.clear();
        s.store->closeAll();
        EXPECT_EQ(readWaveComment(path), expected);
        EXPECT_EQ(framesOnDisk(path), 3000);
        if (c.markers > 0) {
            EXPECT_EQ(markersReadBack(s, path), markers.ids);
        }
    }
}

TEST(FileManagerSaveTest, NothingOpenIsNothingToSaveAndUnknownTypesAreRefused)
{
    EditedStore s;
    FileManager empty(&s.devices, nullptr);
    EXPECT_TRUE(empty.saveFile(s.file(QStringLiteral("x.wav")), nullptr, nullptr, nullptr));
    EXPECT_FALSE(QFile::exists(s.file(QStringLiteral("x.wav"))));

    ASSERT_TRUE(s.opened);
    for (const char* name : {"x.xyz", "x.mp3", "x.ogg"}) {
        // Without a cache no compressed type can be written either.
        EXPECT_FALSE(s.store->saveFile(s.file(QString::fromLatin1(name)), nullptr, nullptr, nullptr)) << name;
        EXPECT_EQ(s.store->getFilePath(), s.documentPath);
        EXPECT_EQ(s.timeLine(), s.signal);
    }
}

TEST(FileManagerSaveTest, EachCompressedExportGetsACacheCopyOfItsOwn)
{
    EditedStore a;
    EditedStore b;
    ASSERT_TRUE(a.opened);
    ASSERT_TRUE(b.opened);
    FileConverterCache cache(nullptr, a.file(QStringLiteral("Cache.xml")));
    cache.setBaseFolder(a.file(QStringLiteral("cachebase/")));
    const QString target = a.file(QStringLiteral("out.flac"));
    ASSERT_TRUE(apply(a, del(0, documentRate), -1));
    ASSERT_TRUE(a.store->saveFile(target, &cache, nullptr, nullptr));
    ASSERT_TRUE(b.store->saveFile(target, &cache, nullptr, nullptr));
    const QString copyA = a.store->findSource(a.store->getLoadedSourceId()).path;
    const QString copyB = b.store->findSource(b.store->getLoadedSourceId()).path;
    EXPECT_NE(copyA, copyB);
    EXPECT_EQ(AudioTestSupport::readSoundFile(copyA), withoutRange(a.signal, 0, documentRate));
    EXPECT_EQ(AudioTestSupport::readSoundFile(target), b.signal);
    // A second export of the first document leaves the second's copy alone.
    ASSERT_TRUE(a.store->saveFile(QString(), &cache, nullptr, nullptr));
    EXPECT_EQ(AudioTestSupport::readSoundFile(copyB), b.signal);
    EXPECT_EQ(b.timeLine(), b.signal);
    EXPECT_EQ(AudioTestSupport::readSoundFile(target), withoutRange(a.signal, 0, documentRate));
    ASSERT_TRUE(a.history.undo());
    EXPECT_EQ(a.timeLine(), a.signal);
}

TEST(FileManagerSaveTest, FreeSpaceTextUsesTheHoursFormFromTwoHoursOn)
{
    Texts texts;
    const quint64 perMinute = 176400ull * 60;
    struct Case
    {
        quint64 bytes;
        int64_t bytesPerSecond;
        const char* expected;
    };
    const Case cases[] = {
        {1610612736ull, 176400, "1.5 GB remaining (2 hours and 32 minutes)"},
        {120 * perMinute, 176400, "1.2 GB remaining (2 hours and 0 minutes)"},
        {120 * perMinute - 1, 176400, "1.2 GB remaining (1 hour and 59 minutes)"},
        {61 * perMinute, 176400, "615.7 MB remaining (1 hour and 1 minutes)"},
        {60 * perMinute, 176400, "605.6 MB remaining (60 minutes)"},
        {1048576ull, 176400, "1.0 MB remaining (0 minutes)"},
        {1048576ull, 0, "1.0 MB remaining (0 minutes)"},  // no rate chosen: no division
    };
    // The number follows the user's locale like every text of the window;
    // the cases are written for the C locale.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    for (const Case& c : cases) {
        QString out;
        FileManager::formatFreeSpaceText(&texts, c.bytes, c.bytesPerSecond, out);
        EXPECT_EQ(out.toStdString(), c.expected);
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    QString out = QStringLiteral("old");
    FileManager::getFreeSpaceText(&texts, QDir::tempPath(), 176400, out);
    EXPECT_TRUE(out.contains(QStringLiteral(" remaining ("))) << out.toStdString();
}

TEST(FileManagerSaveTest, FileInfoTextFillsTheTemplateInOrder)
{
    Texts texts;
    EditedStore s;
    QString out;
    FileManager empty(&s.devices, nullptr);
    EXPECT_FALSE(empty.getFileInfo(16, nullptr, &texts, out));
    EXPECT_EQ(out, QStringLiteral("File is empty."));

    // 3 minutes of 8 kHz 16-bit stereo: 5,760,044 bytes.
    const QString path = s.file(QStringLiteral("long.wav"));
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, documentRate,
                                                 std::vector<float>(180 * documentRate * 2, 0.25f)));
    ASSERT_TRUE(s.store->openFile(path, false, nullptr, nullptr, nullptr));
    FrameNumberFormatter formatter(180.0, true);
    ASSERT_TRUE(s.store->getFileInfo(16, &formatter, &texts, out));
    QString length;
    formatter.getType()->formatWhole(length, 100, 180, false);
    const QString unit = formatter.getTypeIndex() == 0 ? "Seconds" : formatter.getTypeIndex() == 1 ? "Minutes"
                                                                                                  : "Hours";
    EXPECT_EQ(out, (s.dir.path() + QLatin1Char('/')) + QStringLiteral("|long.wav|8000|16 Bit|Stereo|") + length +
                       QLatin1Char(' ') + unit + QStringLiteral("|1440000|5.0 MB"));
}

namespace {

// What a save replaces and how: the document's file with new markers (the
// same audio written anew), another existing file under the document's
// audio, the document's file with edited audio, and a settings file.
enum class Replaced { InPlace, SaveAsOverExisting, Consolidation, TextFile };

struct StopPoint
{
    const char* name;
    bool stops;
    ReplaceStage stage;
};

ReplaceStage stopStageOfTest = ReplaceStage::AfterFirstBlock;

bool stopAtTheStageOfTest(ReplaceStage stage)
{
    return stage == stopStageOfTest;
}

QByteArray sha1Of(const QString& path)
{
    return QCryptographicHash::hash(readFileBytes(path), QCryptographicHash::Sha1).toHex();
}

QStringList replacementTemporariesIn(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (isReplacementFileName(name))
            found << name;
    return found;
}

// One save of the kind in a fresh fixture; the target's path and the bytes
// before the save come back, and the audio the document should have.
struct ReplacementRun
{
    explicit ReplacementRun(Replaced kind) : kind(kind), data(s.file(QStringLiteral("userdata")))
    {
        markers.ids = {7, 8, 9};
        document.registerRecord(&markers);
        expected = s.signal;
        switch (kind) {
        case Replaced::InPlace:
            target = s.documentPath;
            break;
        case Replaced::SaveAsOverExisting:
            target = s.file(QStringLiteral("other.wav"));
            AudioTestSupport::writeSoundFile(target, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, documentRate,
                                             AudioTestSupport::makeSignal(documentRate, 1, 3));
            break;
        case Replaced::Consolidation: {
            target = s.documentPath;
            const int32_t extra = s.addSource(5000, 5);
            apply(s, del(1000, 9000), extra);
            apply(s, ins(-1, 0, 5000, 2000), extra);
            std::vector<float> inserted = AudioTestSupport::readSoundFile(s.store->findSource(extra).path);
            expected = withoutRange(s.signal, 1000, 9000);
            expected.insert(expected.begin() + 2000, inserted.begin(), inserted.end());
            break;
        }
        case Replaced::TextFile:
            target = s.file(QStringLiteral("UserSettings.tn"));
            writeTextFile(target, QStringLiteral("old settings"));
            break;
        }
        before = sha1Of(target);
    }
    // False when the save failed.
    bool save()
    {
        if (kind != Replaced::TextFile)
            return s.store->saveFile(kind == Replaced::SaveAsOverExisting ? target : QString(), nullptr, nullptr,
                                     &document);
        try {
            // Beyond one block of the writer.
            writeTextFile(target, QString(5000, QLatin1Char('s')));
        } catch (const IOException&) {
            return false;
        }
        return true;
    }

    Replaced kind;
    EditedStore s;
    UserDataFolder data;
    Profile document;
    MarkerList markers;
    QString target;
    QByteArray before;
    std::vector<float> expected;
};

}  // namespace

TEST(FileManagerSaveTest, ASaveStoppedAnywhereLeavesTheOldFileAndTheCleanUpRemovesItsTemporary)
{
    const struct
    {
        const char* name;
        Replaced kind;
    } kinds[] = {{"in place", Replaced::InPlace},
                 {"save as over an existing file", Replaced::SaveAsOverExisting},
                 {"edited document", Replaced::Consolidation},
                 {"settings file", Replaced::TextFile}};
    const StopPoint stops[] = {{"after the first block", true, ReplaceStage::AfterFirstBlock},
                               {"after the data", true, ReplaceStage::AfterData},
                               {"before the rename", true, ReplaceStage::BeforeRename},
                               {"not stopped", false, ReplaceStage::AfterFirstBlock}};
    for (const auto& kind : kinds) {
        // The bytes a save that is not stopped writes.
        QByteArray saved;
        {
            ReplacementRun reference(kind.kind);
            ASSERT_TRUE(reference.s.opened);
            ASSERT_TRUE(reference.save());
            saved = sha1Of(reference.target);
            ASSERT_NE(saved, reference.before);
        }
        for (const StopPoint& stop : stops) {
            SCOPED_TRACE(std::string(kind.name) + ", " + stop.name);
            ReplacementRun run(kind.kind);
            ASSERT_TRUE(run.s.opened);
            stopStageOfTest = stop.stage;
            setReplaceStopForTesting(stop.stops ? &stopAtTheStageOfTest : nullptr);
            const bool done = run.save();
            setReplaceStopForTesting(nullptr);
            EXPECT_EQ(done, !stop.stops);
            // What a kill at this point leaves: the old file or the new one.
            EXPECT_EQ(sha1Of(run.target), stop.stops ? run.before : saved);
            EXPECT_EQ(replacementTemporariesIn(run.s.dir.path()).size(), stop.stops ? 1 : 0);

            // The next start removes what the stopped save left.
            EXPECT_EQ(removeLeftoverReplacementFiles(), stop.stops ? 1 : 0);
            EXPECT_EQ(replacementTemporariesIn(run.s.dir.path()), QStringList());
            EXPECT_EQ(sha1Of(run.target), stop.stops ? run.before : saved);
            if (kind.kind == Replaced::TextFile)
                continue;

            // The document still reads its audio, a save now completes, and
            // undo still brings the audio of every step back.
            EXPECT_EQ(run.s.timeLine(), run.expected);
            ASSERT_TRUE(run.save());
            EXPECT_EQ(sha1Of(run.target), saved);
            EXPECT_EQ(AudioTestSupport::readSoundFile(run.target), run.expected);
            EXPECT_EQ(run.s.timeLine(), run.expected);
            while (run.s.history.undo()) {
            }
            EXPECT_EQ(run.s.timeLine(), run.s.signal);
            EXPECT_EQ(replacementTemporariesIn(run.s.dir.path()), QStringList());
        }
    }
}

TEST(FileManagerSaveTest, AnExportOverAnExistingFileReplacesItOnlyWhenTheEncodedFileIsComplete)
{
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped before the rename" : "not stopped");
        EditedStore s;
        ASSERT_TRUE(s.opened);
        UserDataFolder data(s.file(QStringLiteral("userdata")));
        // The cache's index stays in memory: written, it would be a text
        // file replaced the same way, stopped by the first stop.
        FileConverterCache cache(nullptr, QString());
        cache.setBaseFolder(s.file(QStringLiteral("cachebase/")));
        const QString target = s.file(QStringLiteral("out.flac"));
        AudioTestSupport::writeSoundFile(target, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, documentRate,
                                         AudioTestSupport::makeSignal(documentRate, 1, 3));
        const QByteArray before = sha1Of(target);
        ASSERT_TRUE(apply(s, del(0, documentRate), -1));

        stopStageOfTest = ReplaceStage::BeforeRename;
        setReplaceStopForTesting(stopped ? &stopAtTheStageOfTest : nullptr);
        const bool done = s.store->saveFile(target, &cache, nullptr, nullptr);
        setReplaceStopForTesting(nullptr);
        EXPECT_EQ(done, !stopped);
        if (stopped) {
            EXPECT_EQ(sha1Of(target), before);
            EXPECT_EQ(replacementTemporariesIn(s.dir.path()).size(), 1);
            EXPECT_EQ(removeLeftoverReplacementFiles(), 1);
        } else {
            EXPECT_EQ(AudioTestSupport::readSoundFile(target), withoutRange(s.signal, 0, documentRate));
        }
        EXPECT_EQ(replacementTemporariesIn(s.dir.path()), QStringList());
    }
}

// A save told to stop halfway through copying a long file stops there: it
// answers false, the target is not made and nothing stays beside it, and
// the document still reads as before.
TEST(FileManagerSaveTest, ACancelStopsTheCopyAndLeavesNothingAtTheTarget)
{
    EditedStore s;
    const std::vector<float> longSignal = AudioTestSupport::makeSignal(10 * documentFrames, 1, 5);
    const QString longPath = s.file(QStringLiteral("long.wav"));
    ASSERT_TRUE(AudioTestSupport::writeSoundFile(longPath, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, documentRate,
                                                 longSignal));
    ASSERT_TRUE(s.store->openFile(longPath, false, nullptr, nullptr, nullptr));
    ASSERT_TRUE(apply(s, del(0, documentRate), -1));
    const std::vector<float> edited = s.timeLine();
    AudioTestSupport::RecordingSink sink;
    sink.cancelAtCall = 1;
    const QString target = s.file(QStringLiteral("copy.wav"));
    EXPECT_FALSE(s.store->saveFile(target, nullptr, &sink, nullptr));
    ASSERT_FALSE(sink.progress.empty());
    EXPECT_LT(sink.progress.back(), 100.0) << "the copy went on after the cancel";
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(QDir(s.dir.path()).entryList({QStringLiteral("*copy.wav*")}, QDir::Files | QDir::Hidden),
              QStringList());
    EXPECT_EQ(s.timeLine(), edited);
}
