/*
 * Loads and saves the picture-export settings: the folders and general choices, a template job and
 * the current job. ImageExportOptions hands its two job children to ImageData, which in turn has
 * each OutputInstance read or write its own element and lets its profile handle the embedded
 * settings. Reading an instance relies on starting with a fresh object, since writing leaves out
 * some values equal to the defaults. isComplete decides from the folder, the current job's naming
 * choices and its output list whether the job has what an export needs.
 */
#include "Options/ImageExportOptions.h"
#include "Settings/XmlSize.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlElements.h"
#include <QDir>
#include <QStandardPaths>

using AdvXMLParser::Element;
using AdvXMLParser::XMLNode;

namespace Options {

namespace {

const QString outputInstancesName = QStringLiteral("OutputInstances");
const QString outputInstanceName = QStringLiteral("OutputInstance");
const QString profileName = QStringLiteral("Profile");

// Asks for the first match again after each removal instead of walking the child list, which the
// removal changes.
void removeChildElements(Element& element, const QString& name)
{
    for (;;) {
        XMLNode* child = element.findChild(name, 0, AdvXMLParser::ElementNode);
        if (AdvXMLParser::isNull(child)) return;
        child->removeFromParent();
    }
}

} // namespace

// ------------------------------------------------------------ OutputInstance

ImageData::OutputInstance::~OutputInstance() = default;

void ImageData::OutputInstance::read(Element& element)
{
    // The name is taken whenever the attribute exists, even when its text is empty; the sizes
    // below pass through valueNode first.
    const XMLNode* nameAttribute = element.findAttribute(QStringLiteral("name"));
    if (!AdvXMLParser::isNull(nameAttribute)) name = nameAttribute->getValue();
    readInt(valueNode(element.findAttribute(QStringLiteral("cx"))), cx);
    readInt(valueNode(element.findAttribute(QStringLiteral("cy"))), cy);
    readInt(valueNode(element.findAttribute(QStringLiteral("scalingQuality"))), scalingQuality);
    readInt(valueNode(element.findAttribute(QStringLiteral("compressionLevel"))), compressionLevel);
    readBoolValue(valueNode(element.findAttribute(QStringLiteral("isActive"))), isActive);
    // Valid modes are 0 to 3; a stored 7 becomes 2.
    readEnumerated(element.findAttribute(QStringLiteral("aspectMode")), aspectMode, 4, 2);
}

void ImageData::OutputInstance::write(Element& element)
{
    element.getOrAddAttribute(QStringLiteral("name"))->setText(name);
    element.getOrAddAttribute(QStringLiteral("cx"))->setLongValue(cx);
    element.getOrAddAttribute(QStringLiteral("cy"))->setLongValue(cy);
    // Left out at 7, as compressionLevel is at 50 and isActive at true. These constants must equal
    // the member initialisers in the class: a reader starts from those when the attribute is
    // missing, so changing one side alone would alter the value on the next load.
    if (scalingQuality != 7) element.getOrAddAttribute(QStringLiteral("scalingQuality"))->setIntValue(scalingQuality);
    if (compressionLevel != 50)
        element.getOrAddAttribute(QStringLiteral("compressionLevel"))->setIntValue(compressionLevel);
    if (!isActive) element.getOrAddAttribute(QStringLiteral("isActive"))->setBoolValue(false);
    element.getOrAddAttribute(QStringLiteral("aspectMode"))->setIntValue(aspectMode);
}

// ----------------------------------------------------------------- ImageData

ImageData::ImageData() = default;

ImageData::~ImageData() = default;

QString ImageData::getElementName() const
{
    return QStringLiteral("ImageData");
}

// Compression 70 and aspect mode 3 differ from the values a new instance starts with (50 and 2),
// so write puts both out and they survive a save. With one instance in the list, isComplete no
// longer fails for want of an output.
void ImageData::resetOutputInstances(const QString& instanceName)
{
    outputInstances.clear();
    OutputInstance instance;
    instance.name = instanceName;
    instance.scalingQuality = 7;
    instance.aspectMode = 3;
    instance.compressionLevel = 70;
    instance.isActive = true;
    outputInstances.push_back(instance);
}

void ImageData::read(Element& element)
{
    auto attribute = [&element](const char* attributeName) {
        return valueNode(element.findAttribute(QLatin1String(attributeName)));
    };

    readEnumerated(attribute("sourceMode"), sourceMode, 2, 0);
    readInt(attribute("sourceWindows"), sourceWindows);
    readInt(attribute("x"), x);
    readInt(attribute("y"), y);
    readBoolValue(attribute("isMaximized"), isMaximized);
    readInt(attribute("cx"), cx);
    readInt(attribute("cy"), cy);
    readInt(attribute("ecx"), ecx);
    readInt(attribute("ecy"), ecy);
    readString(attribute("loadedAudioFile"), loadedAudioFile);
    readBoolValue(attribute("makeNamesUnique"), makeNamesUnique);
    readBoolValue(attribute("useRecordingFilename"), useRecordingFilename);
    readBoolValue(attribute("useRecordingFolder"), useRecordingFolder);
    readBoolValue(attribute("sendAsEmail"), sendAsEmail);

    // Cleared before the search, so that a second read does not add to the instances of the first
    // and an element without the list leaves none.
    outputInstances.clear();
    const Element& instances = childElementOrNull(element, outputInstancesName);
    for (XMLNode* child : instances.getChildren()) {
        if (!child->isType(AdvXMLParser::ElementNode) || child->getName() != outputInstanceName) continue;
        // Starts from the defaults, which stand in for the attributes that write left out: no
        // "compressionLevel" means 50.
        OutputInstance instance;
        instance.read(*static_cast<Element*>(child));
        outputInstances.push_back(instance);
    }

    readString(attribute("baseName"), baseName);
    readString(attribute("description"), description);
    readString(attribute("imageDataFile"), imageDataFile);
    readString(attribute("monitorInfo"), monitorInfo);

    // The profile keeps the embedded sections as a document besides passing them to its registered
    // records; write copies that document out again.
    profile.readDocument(childElementOrNull(element, profileName), true);
}

void ImageData::write(Element& element)
{
    auto attribute = [&element](const char* attributeName) {
        return element.getOrAddAttribute(QLatin1String(attributeName));
    };

    attribute("sourceMode")->setIntValue(sourceMode);
    attribute("sourceWindows")->setIntValue(sourceWindows);
    attribute("isMaximized")->setBoolValue(isMaximized);
    attribute("x")->setIntValue(x);
    attribute("y")->setIntValue(y);
    attribute("cx")->setLongValue(cx);
    attribute("cy")->setLongValue(cy);
    attribute("ecx")->setLongValue(ecx);
    attribute("ecy")->setLongValue(ecy);
    attribute("loadedAudioFile")->setText(loadedAudioFile);
    attribute("makeNamesUnique")->setBoolValue(makeNamesUnique);
    attribute("useRecordingFilename")->setBoolValue(useRecordingFilename);
    attribute("useRecordingFolder")->setBoolValue(useRecordingFolder);
    attribute("sendAsEmail")->setBoolValue(sendAsEmail);

    // Earlier instance lists in the element would shadow this one (the
    // reader takes the first), or bring back instances that were removed.
    removeChildElements(element, outputInstancesName);
    // No list element is written for an empty list; read then finds none and arrives at the same
    // empty state.
    if (!outputInstances.empty()) {
        Element* instances = element.addElement(outputInstancesName);
        for (OutputInstance& instance : outputInstances) instance.write(*instances->addElement(outputInstanceName));
    }

    attribute("baseName")->setText(baseName);
    attribute("description")->setText(description);
    attribute("imageDataFile")->setText(imageDataFile);
    attribute("monitorInfo")->setText(monitorInfo);

    // Reuses a "Profile" element already there, which is why the copying below has to check for
    // sections it holds.
    Element* profileElement = element.getOrAddElement(profileName, 0);
    // The sections the job was read with go out again, so that a job saved
    // without every record registered still holds its settings; registered
    // records then replace their own sections.
    if (const AdvXMLParser::Document* document = profile.getDocument()) {
        if (const Element* root = document->getRoot()) {
            for (const XMLNode* child : root->getChildren()) {
                if (!child->isType(AdvXMLParser::ElementNode)) continue;
                // A section already in the target wins over the copy kept from reading. With A and
                // B in the document and A in the target, only B is copied.
                if (!AdvXMLParser::isNull(profileElement->findChild(child->getName(), 0, AdvXMLParser::ElementNode)))
                    continue;
                Profile::copyElementContent(*static_cast<const Element*>(child), *profileElement, true);
            }
        }
    }
    profile.writeRegisteredRecordsInto(*profileElement, true);
}

// -------------------------------------------------------- ImageExportOptions

ImageExportOptions::ImageExportOptions()
{
    // Qt gives an empty string when it finds no such folder, and exportPath then stays empty.
    // toNativeSeparators turns the forward slashes Qt uses into backslashes on Windows.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty()) exportPath = QDir::toNativeSeparators(pictures);
}

ImageExportOptions::~ImageExportOptions() = default;

QString ImageExportOptions::getElementName() const
{
    return QStringLiteral("ImageExport");
}

bool ImageExportOptions::isComplete() const
{
    // A job that takes the folder or the name of the recording needs no
    // stored one: the export dialog stores neither for it, and asking for
    // them would bring the dialog back instead of exporting.
    const bool hasFolder = !exportPath.isEmpty() || currentData.useRecordingFolder;
    // A new ImageExportOptions has useRecordingFilename set, so the name test passes with an empty
    // baseName, but its output list is empty and the result is false until resetOutputInstances or
    // read supplies an instance.
    const bool hasName = !currentData.baseName.isEmpty() || currentData.useRecordingFilename;
    return hasFolder && hasName && !currentData.outputInstances.empty();
}

void ImageExportOptions::read(Element& element)
{
    auto attribute = [&element](const char* attributeName) {
        return valueNode(element.findAttribute(QLatin1String(attributeName)));
    };

    readString(attribute("exportPath"), exportPath);
    readString(attribute("reExportSourcePath"), reExportSourcePath);
    readString(attribute("reExportOutputPath"), reExportOutputPath);
    readInt(attribute("jpgCompressLevel"), jpgCompressLevel);
    readBoolValue(attribute("keepAspectRatio"), keepAspectRatio);
    readInt(attribute("overrideProperties"), overrideProperties);
    readBoolValue(attribute("captureCursor"), captureCursor);

    readXmlSize(lastRequestedSize, childElementOrNull(element, QStringLiteral("lastRequestedSize")));
    // Both jobs are read even when their element is missing, and ImageData::read then still
    // empties the output list.
    templateData.read(childElementOrNull(element, QStringLiteral("ImageDataTemplate")));
    currentData.read(childElementOrNull(element, QStringLiteral("CurrentImageData")));
}

void ImageExportOptions::write(Element& element)
{
    auto attribute = [&element](const char* attributeName) {
        return element.getOrAddAttribute(QLatin1String(attributeName));
    };

    attribute("exportPath")->setText(exportPath);
    attribute("reExportSourcePath")->setText(reExportSourcePath);
    attribute("reExportOutputPath")->setText(reExportOutputPath);
    attribute("jpgCompressLevel")->setIntValue(jpgCompressLevel);
    attribute("keepAspectRatio")->setBoolValue(keepAspectRatio);
    attribute("overrideProperties")->setIntValue(overrideProperties);
    attribute("captureCursor")->setBoolValue(captureCursor);

    // getOrAddElement reuses an element of that name, so saving into the same tree again does not
    // pile up copies.
    writeXmlSize(lastRequestedSize, *element.getOrAddElement(QStringLiteral("lastRequestedSize"), 0));
    templateData.write(*element.getOrAddElement(QStringLiteral("ImageDataTemplate"), 0));
    currentData.write(*element.getOrAddElement(QStringLiteral("CurrentImageData"), 0));
}

} // namespace Options
