/*
 * Checks how image export jobs, their output instances and the options record that holds a
 * template job and a current job are written to XML and read back. compactText turns a record into
 * text; parse or readFrom then takes that text to a document or a second record, which shows
 * attribute order, left-out values and what a read resets. filledJob supplies a job with many
 * values set, and ImageExportSection plays a settings section inside a job's profile. What an
 * absent value does depends on the field and on whether an OverlayScope is alive during the read,
 * so the tables below vary both.
 */
#include "Options/ImageExportOptions.h"
#include "TestSupport.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include "../Settings/SettingsTestSupport.h"
#include <gtest/gtest.h>
#include <memory>

using AdvXMLParser::Element;
using Options::ImageData;
using Options::ImageExportOptions;
using OutputInstance = Options::ImageData::OutputInstance;

namespace {

// The record's element under its own name (an output instance has none of
// its own: its job names it).
QString compactText(LoadableFromXML& record, const QString& name = QString())
{
    // Has to be in place before the write, because the record formats its values there.
    ThreadLocaleScope locale;
    // An empty name, the default argument, means the record is asked for its own. Output instances
    // are passed with the name "OutputInstance" instead.
    AdvXMLParser::Document document(name.isEmpty() ? record.getElementName() : name);
    record.write(*document.getRoot());
    QString out;
    AdvXMLParser::XmlWriter writer(out, AdvXMLParser::XmlWriter::Compact);
    document.write(writer);
    return out;
}

// The child has to exist, as the result of findChild is dereferenced straight away. If several
// children share the name, the caller gets the first one.
const Element& imageOptionsChild(const Element& element, const char* name)
{
    return *static_cast<const Element*>(element.findChild(QLatin1String(name)));
}

// The default of 50 is also what an instance has when its element names no level, so instance("a")
// writes no compressionLevel, while instance("b", 70) does.
OutputInstance instance(const char* name, int32_t compressionLevel = 50)
{
    OutputInstance result;
    result.name = QLatin1String(name);
    result.compressionLevel = compressionLevel;
    return result;
}

// A settings section with one value.
class ImageExportSection : public LoadableFromXML
{
public:
    // The name is the element name the profile matches on. Two sections built with the same name
    // can therefore pass a value from a written job to a read one.
    explicit ImageExportSection(const char* name) : name(QLatin1String(name)) {}
    void read(Element& element) override { readInt(element.findAttribute(QStringLiteral("v")), value); }
    // Reuses an attribute that is already there, so writing twice into one element leaves a single
    // "v".
    void write(Element& element) override { element.getOrAddAttribute(QStringLiteral("v"))->setIntValue(value); }
    QString getElementName() const override { return name; }

    QString name;
    int32_t value = 0;
};

// A job with every value set.
ImageData filledJob()
{
    ImageData job;
    job.baseName = QStringLiteral("Take");
    // The ampersand must be escaped in XML, so the round trip of this job also covers escaping and
    // its reversal.
    job.description = QStringLiteral("Pitch & spectrum");
    job.sourceMode = 1;
    job.sourceWindows = 6;
    // A negative position is valid and has to keep its sign through the text.
    job.x = -20;
    job.y = 15;
    job.cx = 1280;
    job.cy = 720;
    job.isMaximized = true;
    job.ecx = 640;
    job.ecy = 360;
    job.makeNamesUnique = true;
    job.useRecordingFilename = false;
    job.useRecordingFolder = true;
    job.sendAsEmail = true;
    job.loadedAudioFile = QStringLiteral("/home/u/Voice \u00e4.wav");
    job.imageDataFile = QStringLiteral("/home/u/job.xml");
    job.monitorInfo = QStringLiteral("1920x1080");
    // The two instances complement each other. The first changes only its compression level; the
    // second keeps level 50 but changes size, scaling quality, aspect mode and the active flag.
    // Between them, each attribute that can be left out is written once and left out once.
    job.outputInstances.push_back(instance("small", 70));
    OutputInstance big = instance("big");
    big.cx = 1920;
    big.cy = 1080;
    big.scalingQuality = 3;
    big.aspectMode = 0;
    big.isActive = false;
    job.outputInstances.push_back(big);
    return job;
}

} // namespace

TEST(ImageExportOptionsTest, OutputInstanceWritesOnlyWhatDiffersFromItsStart)
{
    // Size and aspect mode are written even when unchanged. Scaling quality, compression level and
    // the active flag are left out while they hold their starting values.
    OutputInstance plain = instance("a");
    auto document = parse(compactText(plain, QStringLiteral("OutputInstance")));
    EXPECT_EQ(attributeNames(*document->getRoot()), QStringList({"name", "cx", "cy", "aspectMode"}));
    EXPECT_EQ(document->getRoot()->findAttribute(QStringLiteral("aspectMode"))->getValue(), QStringLiteral("2"));

    OutputInstance changed = instance("b", 70);
    changed.scalingQuality = 3;
    changed.isActive = false;
    // The assignment frees the first document, so references into it end here; root is taken from
    // the new one.
    document = parse(compactText(changed, QStringLiteral("OutputInstance")));
    const Element& root = *document->getRoot();
    EXPECT_EQ(attributeNames(root),
              QStringList({"name", "cx", "cy", "scalingQuality", "compressionLevel", "isActive", "aspectMode"}));
    EXPECT_EQ(root.findAttribute(QStringLiteral("isActive"))->getValue(), QStringLiteral("false"));

    OutputInstance read;
    // An absent isActive reads as true, so an inactive instance survives only because "false" is
    // written out.
    readFrom(read, compactText(changed, QStringLiteral("OutputInstance")));
    EXPECT_FALSE(read.isActive);
    EXPECT_EQ(read.compressionLevel, 70);
    EXPECT_EQ(read.scalingQuality, 3);
    OutputInstance active;
    readFrom(active, QStringLiteral("<OutputInstance name=\"x\"/>"));
    EXPECT_TRUE(active.isActive);
    EXPECT_EQ(active.compressionLevel, 50);
}

TEST(ImageExportOptionsTest, OutputInstanceAspectModeFallsBackToTwo)
{
    // Without an overlay, an absent value becomes 2; with one, an absent or empty value keeps the
    // 1 held before. A number out of range, such as 9, becomes 2 in both cases, so an overlay does
    // not protect the old value from a bad one.
    struct Case
    {
        const char* attributes;
        bool overlay;
        int32_t expected;
    };
    // The instance holds aspect mode 1 before each read.
    const Case cases[] = {
        {"aspectMode=\"0\"", false, 0}, {"aspectMode=\"3\"", false, 3}, {"aspectMode=\"9\"", false, 2},
        {"aspectMode=\"-1\"", false, 2}, {"", false, 2},                {"", true, 1},
        {"aspectMode=\"\"", true, 1},    {"aspectMode=\"9\"", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + (c.overlay ? " (overlay)" : ""));
        OutputInstance read;
        // 1 is neither the fallback nor a number in any row's text, so a result of 1 can only mean
        // the old value was kept.
        read.aspectMode = 1;
        std::unique_ptr<LoadableFromXML::OverlayScope> overlay;
        // Held by a pointer so that it can be made on a condition and still live through the read
        // below. A scope declared inside the if would end before readFrom runs.
        if (c.overlay) overlay = std::make_unique<LoadableFromXML::OverlayScope>();
        readFrom(read, QStringLiteral("<OutputInstance %1/>").arg(QLatin1String(c.attributes)));
        EXPECT_EQ(read.aspectMode, c.expected);
    }
}

// An instance read from a file has compression 50 unless the file says
// otherwise; one made by resetOutputInstances has 70.
TEST(ImageExportOptionsTest, CompressionLevelIsFiftyWhenReadAndSeventyAfterReset)
{
    ImageData job;
    readFrom(job, QStringLiteral("<ImageData><OutputInstances><OutputInstance name=\"a\"/>"
                                 "<OutputInstance name=\"b\" compressionLevel=\"90\"/></OutputInstances></ImageData>"));
    ASSERT_EQ(job.outputInstances.size(), 2u);
    EXPECT_EQ(job.outputInstances[0].compressionLevel, 50);
    EXPECT_EQ(job.outputInstances[0].scalingQuality, 7);
    EXPECT_EQ(job.outputInstances[0].aspectMode, 2);
    EXPECT_EQ(job.outputInstances[1].compressionLevel, 90);

    // Makes three instances, so the reset has to replace a whole list and not just add to an empty
    // one.
    job.outputInstances.push_back(instance("c"));
    // The reset's values differ from those of a bare element: aspect mode 3 instead of 2, and
    // compression 70 instead of 50. Were 70 treated as a value to leave out, the read further down
    // would turn it into 50.
    job.resetOutputInstances(QStringLiteral("Default"));
    ASSERT_EQ(job.outputInstances.size(), 1u);
    const OutputInstance& fresh = job.outputInstances[0];
    EXPECT_EQ(fresh.name, QStringLiteral("Default"));
    EXPECT_EQ(fresh.cx, 0);
    EXPECT_EQ(fresh.cy, 0);
    EXPECT_EQ(fresh.scalingQuality, 7);
    EXPECT_EQ(fresh.aspectMode, 3);
    EXPECT_EQ(fresh.compressionLevel, 70);
    EXPECT_TRUE(fresh.isActive);

    // 70 is written, so it comes back as 70.
    ImageData read;
    readFrom(read, compactText(job));
    ASSERT_EQ(read.outputInstances.size(), 1u);
    EXPECT_EQ(read.outputInstances[0].compressionLevel, 70);
    EXPECT_EQ(read.outputInstances[0].aspectMode, 3);
}

TEST(ImageExportOptionsTest, JobWritesAttributesInOrderAndInstancesOnlyWhenThereAreAny)
{
    ImageData job = filledJob();
    auto document = parse(compactText(job));
    const Element& root = *document->getRoot();
    EXPECT_EQ(attributeNames(root),
              QStringList({"sourceMode", "sourceWindows", "isMaximized", "x", "y", "cx", "cy", "ecx", "ecy",
                           "loadedAudioFile", "makeNamesUnique", "useRecordingFilename", "useRecordingFolder",
                           "sendAsEmail", "baseName", "description", "imageDataFile", "monitorInfo"}));
    // In a new element the instance list comes before the profile. After a rewrite into a used
    // element the order is the reverse, as a later test shows.
    EXPECT_EQ(childElementNames(root), QStringList({"OutputInstances", "Profile"}));
    const Element& instances = imageOptionsChild(root, "OutputInstances");
    EXPECT_EQ(childElementNames(instances), QStringList({"OutputInstance", "OutputInstance"}));
    // Two children have this name; getting "small" shows that list order is kept and the first
    // match is returned.
    EXPECT_EQ(imageOptionsChild(instances, "OutputInstance").findAttribute(QStringLiteral("name"))->getValue(),
              QStringLiteral("small"));

    ImageData empty;
    document = parse(compactText(empty));
    // A job without instances writes no empty list, but its profile element is there even with
    // nothing registered.
    EXPECT_EQ(childElementNames(*document->getRoot()), QStringList({"Profile"}));

    // The text has no instance list, and that must empty the two instances held by the job.
    // Otherwise instances removed before saving would survive in a record that is read again.
    readFrom(job, compactText(empty));
    EXPECT_TRUE(job.outputInstances.empty());
}

TEST(ImageExportOptionsTest, JobReadKeepsWhatTheFileLacks)
{
    ImageData job = filledJob();
    // An empty attribute counts as absent: x stays at -20 and the name stays "Take", while cy
    // takes the 99.
    readFrom(job, QStringLiteral("<ImageData x=\"\" cy=\"99\" baseName=\"\"/>"));
    EXPECT_EQ(job.x, -20);
    EXPECT_EQ(job.cy, 99);
    EXPECT_EQ(job.cx, 1280);
    EXPECT_EQ(job.baseName, QStringLiteral("Take"));
    EXPECT_TRUE(job.isMaximized);
    EXPECT_FALSE(job.useRecordingFilename);
    // Only the instance list and the enumerated sourceMode are not kept.
    EXPECT_TRUE(job.outputInstances.empty());
    EXPECT_EQ(job.sourceMode, 0);

    // 2 is out of range and becomes 0 even while overlaying, where one might expect the old 1 to
    // stay. Only an absent mode under an overlay keeps it.
    const struct
    {
        const char* attributes;
        bool overlay;
        int32_t expected;
    } modes[] = {{"sourceMode=\"1\"", false, 1}, {"sourceMode=\"2\"", false, 0}, {"sourceMode=\"2\"", true, 0},
                 {"", true, 1}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.attributes);
        ImageData j;
        j.sourceMode = 1;
        std::unique_ptr<LoadableFromXML::OverlayScope> overlay;
        if (m.overlay) overlay = std::make_unique<LoadableFromXML::OverlayScope>();
        readFrom(j, QStringLiteral("<ImageData %1/>").arg(QLatin1String(m.attributes)));
        EXPECT_EQ(j.sourceMode, m.expected);
    }

    ImageData maximised;
    maximised.isMaximized = true;
    // The flag's text is compared with its case. "TRUE" is present but is not "true", so it clears
    // the flag and is not treated like an absent attribute.
    readFrom(maximised, QStringLiteral("<ImageData isMaximized=\"TRUE\"/>"));
    EXPECT_FALSE(maximised.isMaximized);
}

TEST(ImageExportOptionsTest, EmbeddedSettingsAreWrittenAndApplied)
{
    ImageExportSection zoom("TimeZoom");
    zoom.value = 5;
    ImageData job;
    // The profile is given the section's address, so the section must be alive whenever the job is
    // written or read.
    job.profile.registerRecord(&zoom);
    const QString text = compactText(job);
    auto document = parse(text);
    const Element& profile = imageOptionsChild(*document->getRoot(), "Profile");
    EXPECT_EQ(childElementNames(profile), QStringList({"TimeZoom"}));
    EXPECT_EQ(imageOptionsChild(profile, "TimeZoom").findAttribute(QStringLiteral("v"))->getValue(), QStringLiteral("5"));

    // Starts at 0 under the same element name. The test never reads it directly: the 5 can reach
    // it only through the job's profile.
    ImageExportSection target("TimeZoom");
    ImageData read;
    read.profile.registerRecord(&target);
    readFrom(read, text);
    EXPECT_EQ(target.value, 5);
}

// A job read from a file and saved again keeps the settings it was made
// with, also for sections no record is registered for.
TEST(ImageExportOptionsTest, EmbeddedSettingsOfAReadJobAreKept)
{
    const QString text = QStringLiteral(
        "<ImageData><Profile><TimeZoom v=\"5\"/><Colors><Color name=\"General\" value=\"1\"/></Colors>"
        "</Profile></ImageData>");
    ImageData job;
    // No record is registered here, so the profile itself has to hold on to both sections,
    // including the children of Colors, until the next write.
    readFrom(job, text);
    const QString written = compactText(job);
    auto document = parse(written);
    const Element& profile = imageOptionsChild(*document->getRoot(), "Profile");
    EXPECT_EQ(childElementNames(profile), QStringList({"TimeZoom", "Colors"}));
    EXPECT_EQ(childElementNames(imageOptionsChild(profile, "Colors")), QStringList({"Color"}));

    // A registered record replaces its own section.
    ImageExportSection zoom("TimeZoom");
    zoom.value = 9;
    job.profile.registerRecord(&zoom);
    // Replacing the document also destroys the tree that the profile reference above points into;
    // from here on only replaced may be used.
    document = parse(compactText(job));
    const Element& replaced = imageOptionsChild(*document->getRoot(), "Profile");
    // The order has changed from TimeZoom, Colors. The kept TimeZoom is dropped and the registered
    // record's own section follows the kept ones, so there is one TimeZoom and not two.
    EXPECT_EQ(childElementNames(replaced), QStringList({"Colors", "TimeZoom"}));
    EXPECT_EQ(imageOptionsChild(replaced, "TimeZoom").findAttribute(QStringLiteral("v"))->getValue(), QStringLiteral("9"));
}

// Writing into an element that already holds a job replaces its instance
// list; the reader would otherwise find the old one first.
TEST(ImageExportOptionsTest, WritingOverAnOldJobReplacesItsInstances)
{
    ImageData job = filledJob();
    AdvXMLParser::Document document(QStringLiteral("ImageData"));
    job.write(*document.getRoot());
    // Shrinks the list so that leftovers show: a write that merely added to the element would
    // leave the earlier pair in it.
    job.outputInstances.resize(1);
    job.outputInstances[0].name = QStringLiteral("only");
    job.write(*document.getRoot());
    // The profile now comes first, because the old list was taken out and the new one was added
    // behind what remained.
    EXPECT_EQ(childElementNames(*document.getRoot()), QStringList({"Profile", "OutputInstances"}));

    ImageData read;
    read.read(*document.getRoot());
    ASSERT_EQ(read.outputInstances.size(), 1u);
    EXPECT_EQ(read.outputInstances[0].name, QStringLiteral("only"));

    job.outputInstances.clear();
    // With no instances there is nothing to write, yet the old list must still go. If it stayed,
    // the read below would bring "only" back.
    job.write(*document.getRoot());
    read.read(*document.getRoot());
    EXPECT_TRUE(read.outputInstances.empty());
}

TEST(ImageExportOptionsTest, ExportOptionsWriteAttributesAndChildrenInOrder)
{
    ImageExportOptions options;
    EXPECT_EQ(options.getElementName(), QStringLiteral("ImageExport"));
    EXPECT_EQ(options.jpgCompressLevel, 50);
    EXPECT_TRUE(options.keepAspectRatio);
    options.lastRequestedSize = QSize(800, 600);
    auto document = parse(compactText(options));
    const Element& root = *document->getRoot();
    EXPECT_EQ(attributeNames(root), QStringList({"exportPath", "reExportSourcePath", "reExportOutputPath",
                                                 "jpgCompressLevel", "keepAspectRatio", "overrideProperties",
                                                 "captureCursor"}));
    // The size is a child element with cx and cy, not a pair of attributes on the root. The
    // template job is written before the current one.
    EXPECT_EQ(childElementNames(root), QStringList({"lastRequestedSize", "ImageDataTemplate", "CurrentImageData"}));
    const Element& size = imageOptionsChild(root, "lastRequestedSize");
    EXPECT_EQ(attributeNames(size), QStringList({"cx", "cy"}));
    EXPECT_EQ(size.findAttribute(QStringLiteral("cx"))->getValue(), QStringLiteral("800"));
    EXPECT_EQ(size.findAttribute(QStringLiteral("cy"))->getValue(), QStringLiteral("600"));
}

TEST(ImageExportOptionsTest, ExportOptionsReadKeepsWhatTheFileLacks)
{
    ImageExportOptions options;
    options.exportPath = QStringLiteral("/pictures");
    options.jpgCompressLevel = 80;
    options.lastRequestedSize = QSize(800, 600);
    options.currentData = filledJob();
    // The jobs are absent from this text and the height is empty, so one read covers a replaced
    // value, an empty one and missing children.
    readFrom(options, QStringLiteral("<ImageExport captureCursor=\"true\"><lastRequestedSize cx=\"1024\" cy=\"\"/>"
                                     "</ImageExport>"));
    EXPECT_EQ(options.exportPath, QStringLiteral("/pictures"));
    EXPECT_EQ(options.jpgCompressLevel, 80);
    EXPECT_TRUE(options.captureCursor);
    // Width and height are taken separately: 1024 replaces 800, while the empty cy leaves 600.
    EXPECT_EQ(options.lastRequestedSize, QSize(1024, 600));
    // A missing current job keeps its values but loses its instances.
    EXPECT_EQ(options.currentData.baseName, QStringLiteral("Take"));
    EXPECT_TRUE(options.currentData.outputInstances.empty());
    // The same rule as for a job read from an element without sourceMode: without an overlay the
    // mode goes back to 0.
    EXPECT_EQ(options.currentData.sourceMode, 0);
}

TEST(ImageExportOptionsTest, IsComplete)
{
    EXPECT_FALSE(ImageExportOptions().isComplete());

    // A job that takes the recording's folder or name needs none stored.
    struct Case
    {
        const char* exportPath;
        const char* baseName;
        bool withInstance;
        bool recordingFolder;
        bool recordingName;
        bool expected;
    };
    // Three conditions must hold together: a path or the recording's folder, a base name or the
    // recording's name, and at least one instance. The last row has both substitutes but no
    // instance, and is still incomplete.
    const Case cases[] = {
        {"/pictures", "Take", true, false, false, true},
        {"", "Take", true, false, false, false},
        {"/pictures", "", true, false, false, false},
        {"/pictures", "Take", false, false, false, false},
        {"/pictures", "", true, false, true, true},
        {"", "Take", true, true, false, true},
        {"", "", true, true, true, true},
        {"", "", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.exportPath << "|" << c.baseName << "|" << c.withInstance << "|"
                                        << c.recordingFolder << "|" << c.recordingName);
        ImageExportOptions options;
        options.exportPath = QLatin1String(c.exportPath);
        options.currentData.baseName = QLatin1String(c.baseName);
        options.currentData.useRecordingFolder = c.recordingFolder;
        options.currentData.useRecordingFilename = c.recordingName;
        if (c.withInstance) options.currentData.resetOutputInstances(QStringLiteral("Default"));
        // The template does not count.
        options.templateData.baseName = QStringLiteral("Template");
        // The template gets the opposite flags, a name and an instance, so using it by mistake
        // would show. In the row without an instance, the template together with the stored path
        // would count as complete.
        options.templateData.useRecordingFolder = !c.recordingFolder;
        options.templateData.useRecordingFilename = !c.recordingName;
        options.templateData.resetOutputInstances(QStringLiteral("Default"));
        EXPECT_EQ(options.isComplete(), c.expected);
    }
}

TEST(ImageExportOptionsTest, ReadingTheWrittenTextAndWritingAgainGivesTheSameText)
{
    // Copied out of a temporary job, which is gone after this line. It is the instance with the
    // non-default size, scaling, aspect mode and active flag.
    OutputInstance big = filledJob().outputInstances[1];
    const QString instanceText = compactText(big, QStringLiteral("OutputInstance"));
    OutputInstance readInstance;
    readFrom(readInstance, instanceText);
    EXPECT_EQ(compactText(readInstance, QStringLiteral("OutputInstance")), instanceText);

    ImageData job = filledJob();
    const QString jobText = compactText(job);
    ImageData readJob;
    readFrom(readJob, jobText);
    EXPECT_EQ(compactText(readJob), jobText);

    ImageExportOptions options;
    options.exportPath = QStringLiteral("/pictures/export");
    options.reExportSourcePath = QStringLiteral("/in");
    options.reExportOutputPath = QStringLiteral("/out");
    options.jpgCompressLevel = 85;
    options.overrideProperties = 3;
    options.keepAspectRatio = false;
    options.captureCursor = true;
    options.lastRequestedSize = QSize(320, 240);
    // Only the template gets the reset instance, so the two job elements differ and a swap between
    // them would change the text.
    options.templateData.resetOutputInstances(QStringLiteral("Default"));
    options.currentData = filledJob();
    const QString optionsText = compactText(options);
    ImageExportOptions readOptions;
    readFrom(readOptions, optionsText);
    EXPECT_EQ(compactText(readOptions), optionsText);
    // Equal texts prove nothing about a value that both writes drop, so the instance count and the
    // non-ASCII path are checked on the record itself.
    EXPECT_EQ(readOptions.currentData.outputInstances.size(), 2u);
    EXPECT_EQ(readOptions.currentData.loadedAudioFile, QStringLiteral("/home/u/Voice \u00e4.wav"));

    // Through the settings text as well, with its indentation.
    QString settingsText;
    options.writeToText(settingsText, true);
    ImageExportOptions fromSettings;
    // The result of the load is not looked at. If it failed, the second text would show a new
    // record's values and differ from the first.
    fromSettings.loadFromText(settingsText);
    QString again;
    fromSettings.writeToText(again, true);
    EXPECT_EQ(again, settingsText);
}
