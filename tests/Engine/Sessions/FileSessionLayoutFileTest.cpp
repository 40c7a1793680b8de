/*
 * Saves a session's slider set to a layout file and checks it from two sides. One test loads the
 * file into a second session and compares the sets, and also feeds the loader a document without a
 * set. The other reads the written XML through xmllint and checks the names and order of the note
 * attributes. Both start from the same filled set, so a change to it shifts the expected counts in
 * both.
 */
#include "Audio/FileManagerTestSupport.h"
#include "Sessions/FileSession.h"
#include "Sessions/SessionTestSupport.h"
#include "TestSupport.h"
#include "Tones/SliderData.h"
#include "Xml/AdvXMLParser.h"
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace
{

using FileManagerTestSupport::LogCapture;
using SessionTestSupport::Services;

class FileSessionLayoutFileTest : public ::testing::Test
{
public:
    // Slider metrics and slider process state are shared by the whole process, so they are reset
    // before and after each test to keep the tests independent of their order.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SliderData::resetProcessState();
        Slider::resetMetrics();
    }
    void TearDown() override
    {
        SliderData::resetProcessState();
        Slider::resetMetrics();
    }

    std::unique_ptr<FileSession> newSession()
    {
        auto session = std::make_unique<FileSession>(services, nullptr);
        session->initNewFile();
        return session;
    }

    // A fixed set whose sliders use every attribute of a note, with a
    // temporal list, label options and rulers that differ from the defaults.
    static void fillSet(SliderData& set)
    {
        // The sliders get 110, 220 and 330 and the spans 0 to 1, 1 to 2 and 2 to 3, so at first
        // each ends where the next begins.
        set.fixedSliders.assign(3, Slider());
        for (int k = 0; k < 3; ++k) {
            Slider& slider = set.fixedSliders[static_cast<size_t>(k)];
            slider.fundamental = 110.0f * static_cast<float>(k + 1);
            slider.begin = static_cast<float>(k);
            slider.end = static_cast<float>(k + 1);
        }
        // It ends before the next begins, so its end is written too.
        Slider& rich = set.fixedSliders[1];
        rich.end = 1.5f;
        rich.numOvertones = 4;
        rich.numUndertones = 2;
        rich.lockLabelFormat(true, false, true, false, true, false);
        // The lines must be rebuilt after the overtone and undertone counts are set and before
        // findLine(), whose result is dereferenced. Numbers 3 and -2 fit within the 4 and 2 set
        // above.
        rich.rebuildLines(false, false, false, false, true, false);
        rich.setLineSelected(*rich.findLine(3), true);
        rich.setLineSelected(*rich.findLine(-2), true);
        set.count = 3;
        // Goes into sliders, not fixedSliders, and so becomes the fourth note in the file.
        Slider take;
        take.begin = 0.5f;
        take.end = 1.75f;
        set.sliders.push_back(take);
        set.showFrequency = true;
        set.hitTolerancePx = 6;
        set.name = QStringLiteral("Layout");
        set.frequencyRulers.addRuler(440.0f);
    }

    // The set's whole element, timestamp and all.
    static QString setText(SliderData& set)
    {
        QString text;
        set.writeToText(text, false);
        return text;
    }

    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // Must stay declared before services, whose initializer already uses the directory's path.
    QTemporaryDir dir;
    ThreadLocaleScope cLocale;
    LogCapture log;
    Services services{dir.path() + QStringLiteral("/tmp")};
};

}  // namespace

TEST_F(FileSessionLayoutFileTest, ALoadedLayoutFileGivesTheSavedSet)
{
    auto saved = newSession();
    fillSet(saved->getSliderData());
    const QString file = path(QStringLiteral("layout.tn"));
    saved->saveLayoutFile(file);

    auto loaded = newSession();
    loaded->loadLayoutFile(file);
    SliderData& set = loaded->getSliderData();
    // Comparing the written text covers everything the writer puts out. The single checks after it
    // catch a value that is lost in the file but would be missing from both texts alike.
    EXPECT_EQ(setText(set), setText(saved->getSliderData()));
    EXPECT_EQ(set.count, 3);
    ASSERT_EQ(set.fixedSliders.size(), 3u);
    EXPECT_EQ(set.fixedSliders[1].selectedNumbers, (std::vector<int32_t>{-2, 3}));
    EXPECT_EQ(set.sliders.size(), 1u);
    EXPECT_TRUE(set.showFrequency);
    EXPECT_EQ(set.frequencyRulers.lines.size(), 1u);

    // A settings document without a set is refused.
    const QString other = path(QStringLiteral("other.tn"));
    {
        // The inner block closes the file, which flushes its content to disk before the loader
        // opens it.
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?><Tonalis><Other/></Tonalis>");
    }
    EXPECT_THROW(loaded->loadLayoutFile(other), std::runtime_error);
}

TEST_F(FileSessionLayoutFileTest, TheSavedNotesCarryOnlyTheShortAttributesInOrder)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed";

    auto session = newSession();
    fillSet(session->getSliderData());
    const QString file = path(QStringLiteral("layout.tn"));
    session->saveLayoutFile(file);

    QProcess process;
    process.start(xmllint, {QStringLiteral("--format"), QStringLiteral("--encode"), QStringLiteral("UTF-8"), file});
    ASSERT_TRUE(process.waitForFinished(30000));
    // xmllint fails on XML that is not well formed, so this also checks the file's syntax.
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString formatted = QString::fromUtf8(process.readAllStandardOutput());

    const QStringList order = {"f", "o", "u", "b", "e", "r", "l"};
    // The word boundary keeps longer element names that begin with Note from matching.
    const QRegularExpression noteElement(QStringLiteral("<Note\\b([^>]*)/?>"));
    const QRegularExpression attributeName(QStringLiteral("\\s([A-Za-z_][\\w.-]*)="));
    int notes = 0;
    QStringList richest;
    for (auto note = noteElement.globalMatch(formatted); note.hasNext();) {
        const QString attributes = note.next().captured(1);
        QStringList names;
        for (auto name = attributeName.globalMatch(attributes); name.hasNext();)
            names << name.next().captured(1);
        SCOPED_TRACE(attributes.toStdString());
        int last = -1;
        for (const QString& name : names) {
            // An unknown name gives -1 and a repeated one gives the same position again, so the
            // strict comparison refuses both along with a wrong order. For example f, o, e gives
            // 0, 1, 4 and passes, while b after e gives 3 after 4 and fails.
            const int at = static_cast<int>(order.indexOf(name));
            EXPECT_GT(at, last) << name.toStdString();
            last = at;
        }
        if (names.size() > richest.size())
            richest = names;
        ++notes;
    }
    // Three fixed sliders and one temporal one; the second fixed slider
    // uses every attribute.
    EXPECT_EQ(notes, 4);
    // The order check alone would accept notes that leave attributes out, so one note has to carry
    // all seven.
    EXPECT_EQ(richest, order);
}
