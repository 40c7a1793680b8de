// The XML forms of markers, marker lists and their save header.
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Markers/FileMarker.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include <QDateTime>
#include <QMetaType>
#include <algorithm>
#include <limits>
#include <memory>

namespace {

// Matched by exact name in readMarkers, write and loadFromEmbeddedText, so a change to either name
// stops older texts from being found.
const QString markerElementName = QStringLiteral("Marker");
const QString listElementName = QStringLiteral("FileMarkers");

// The whole value must be a decimal integer (blanks around it and one sign
// allowed); anything else is no number. Files come from outside, so nothing
// is taken from a text that only starts like a number.
bool parseWholeInt64(const QString& text, int64_t& out)
{
    bool ok = false;
    // Base 10 is fixed, so "0x10" fails instead of being taken as hexadecimal. " -3 " gives -3,
    // while "12abc", a blank text and a number beyond 64 bits clear ok.
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return false;
    // Reached only on success: a failed parse leaves out as the caller had it.
    out = static_cast<int64_t>(value);
    return true;
}

// A frame attribute: absent or empty keeps the value; text that is not a
// number reads as 0; numbers beyond the frame axis end at its limits.
void readFrame(const AdvXMLParser::Element& element, const QString& name, int32_t& out, bool& invalid)
{
    const AdvXMLParser::XMLNode* node = LoadableFromXML::valueNode(element.findAttribute(name));
    if (!node)
        return;
    // Parsed in 64 bits, so that a number too big for a frame is still seen as a number and can be
    // limited below instead of wrapping in the cast.
    int64_t value = 0;
    if (!parseWholeInt64(node->getValue(), value)) {
        invalid = true;
        out = 0;
        return;
    }
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        invalid = true;
    // 3000000000 ends at 2147483647 and -3000000000 at -2147483648; both also set invalid above,
    // before the original number is lost.
    value = std::min<int64_t>(std::max<int64_t>(value, std::numeric_limits<int32_t>::min()),
                              std::numeric_limits<int32_t>::max());
    out = static_cast<int32_t>(value);
}

// Tells once per read that a file carried values that had to be mended.
struct ReadProblems
{
    // The flags and the counter gather over a whole list, so a file with thousands of bad markers
    // gives at most three log lines.
    bool invalidNumbers = false;
    bool cutDescriptions = false;
    int droppedMarkers = 0;

    void log() const
    {
        if (invalidNumbers)
            Logger::printMessage(2, "Marker XML: values that are not valid numbers were read as 0.");
        if (cutDescriptions)
            Logger::printMessage(2, "Marker XML: descriptions longer than %i characters were cut.",
                                 FileMarker::maxXmlDescriptionLength);
        if (droppedMarkers > 0)
            Logger::printMessage(2, "Marker XML: %i markers beyond the first %i were left out.", droppedMarkers,
                                 FileMarkerData::maxXmlMarkers);
    }
};

// Points to the ReadProblems on the stack of the readMarkers call running in this thread, and is
// null otherwise. It carries the notes out of readXml, which has no parameter for them; being per
// thread, lists read in parallel do not mix their counts.
thread_local ReadProblems* currentProblems = nullptr;

} // namespace

// ---- FileMarker ----

void FileMarker::readXml(const AdvXMLParser::Element& element)
{
    // The ids and the selection flags are not part of the XML form, so a marker read into a used
    // object must not keep the old ones. Colour and frames differ: they keep their values when the
    // attribute is absent.
    markerId = 0;
    fileId = 0;
    selected = false;
    comparisonSelected = false;

    bool invalid = false;
    if (const AdvXMLParser::XMLNode* node = LoadableFromXML::valueNode(element.findAttribute(QStringLiteral("color")))) {
        int64_t value = 0;
        // Written signed, so the special codes read -2, -3, -4; the unsigned
        // spelling of a word is taken as well.
        if (parseWholeInt64(node->getValue(), value) && value >= std::numeric_limits<int32_t>::min()
            && value <= static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
            // The cast wraps modulo 2^32, so "-2" and "4294967294" both give 0xFFFFFFFE. The range
            // test before it refuses what fits neither spelling, such as 4294967296, which would
            // otherwise wrap to 0.
            color = static_cast<uint32_t>(value);
        } else {
            color = 0;
            invalid = true;
        }
    }
    readFrame(element, QStringLiteral("start"), range.start, invalid);
    readFrame(element, QStringLiteral("end"), range.end, invalid);
    // Has to wait until both ends are read, since it takes them as a pair; either may still be the
    // earlier value if its attribute was absent.
    range = storedMarkerRange(range.start, range.end);

    QString text = element.getText();
    if (text.size() > maxXmlDescriptionLength) {
        // If the last character kept is the first half of a surrogate pair, its second half lies
        // beyond the cut. One more character is dropped then, so the text may end one short of the
        // limit but not with half a character.
        int cut = maxXmlDescriptionLength;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
        if (currentProblems)
            currentProblems->cutDescriptions = true;
    }
    // Without a running readMarkers the values are mended all the same, just not reported.
    if (invalid && currentProblems)
        currentProblems->invalidNumbers = true;
    setDescription(text);
}

void FileMarker::writeXml(AdvXMLParser::Element& element) const
{
    element.setText(description);
    // The signed cast is the counterpart of the reader: 0xFFFFFFFE is written as "-2" and comes
    // back as the same word.
    element.getOrAddAttribute(QStringLiteral("color"))->setText(QString::number(static_cast<int32_t>(color)));
    range.writeToXML(element);
}

// ---- FileMarkerData ----

QString FileMarkerData::getElementName() const
{
    return listElementName;
}

void FileMarkerData::read(AdvXMLParser::Element& element)
{
    // The header is optional and takes its values from attributes of the same element whose
    // children are the markers.
    if (header)
        header->read(element);
    readMarkers(element);
}

void FileMarkerData::readMarkers(AdvXMLParser::Element& element)
{
    // Problems are collected here for the length of one read. The former pointer is kept and put
    // back afterwards, so a read started inside another does not take over the outer one's notes.
    ReadProblems problems;
    ReadProblems* outer = currentProblems;
    currentProblems = &problems;
    markers.clear();
    for (const AdvXMLParser::XMLNode* child : element.getChildren()) {
        if (!child->isType(AdvXMLParser::ElementNode) || child->getName() != markerElementName)
            continue;
        // Surplus markers are still walked through, though not parsed, so that the log can give
        // their exact number.
        if (markers.size() >= static_cast<size_t>(maxXmlMarkers)) {
            ++problems.droppedMarkers;
            continue;
        }
        // A fresh object for each element: an absent attribute then gives the marker's starting
        // value, not that of the marker before.
        FileMarker marker;
        marker.readXml(static_cast<const AdvXMLParser::Element&>(*child));
        markers.push_back(std::move(marker));
    }
    // Must happen before problems goes out of scope, or the thread's pointer would be left aimed
    // at a dead stack object.
    currentProblems = outer;
    currentMarkerId = 0;
    markChanged();
    problems.log();
}

void FileMarkerData::write(AdvXMLParser::Element& element)
{
    if (header)
        header->write(element);
    // Markers written before are replaced, not doubled.
    std::vector<AdvXMLParser::XMLNode*> old;
    // Collected first and removed in a second loop, so that the child list is not changed while it
    // is being walked.
    for (AdvXMLParser::XMLNode* child : element.getChildren())
        if (child->isType(AdvXMLParser::ElementNode) && child->getName() == markerElementName)
            old.push_back(child);
    for (AdvXMLParser::XMLNode* child : old)
        child->removeFromParent();
    for (const FileMarker& marker : markers)
        marker.writeXml(*element.addElement(markerElementName));
}

// Returns true only when the list was replaced. An empty text, a document without a root and one
// without a marker list give false silently; the other failures are logged through fail.
bool FileMarkerData::loadFromEmbeddedText(const QString& text, int32_t frameCount)
{
    if (text.isEmpty())
        return false;
    const auto fail = [](const QString& reason) {
        Logger::printMessageW(1, QStringLiteral("Error parsing embedded markers: %s"), reason);
        return false;
    };
    // Read into a scratch list first, so that a broken text leaves this one
    // as it was. Only the marker list is looked at; whatever else the
    // document carries stays unread.
    FileMarkerData scratch(idCounters);
    // Attached to scratch only if this list has a header itself; scratch.read then fills it along
    // with the markers. Declared after scratch, it is destroyed first and can still unlink itself
    // from its owner.
    FileMarkerDBXMLContent scratchHeader(header ? &scratch : nullptr);
    try {
        LocaleGuard guard;
        AdvXMLParser::Parser parser;
        std::unique_ptr<AdvXMLParser::Document> document(parser.parse(text));
        AdvXMLParser::Element* root = document ? document->getRoot() : nullptr;
        if (!root)
            return false;
        if (root->getName() != QStringLiteral("Tonalis") && root->getName() != QStringLiteral("Profile"))
            return fail(QStringLiteral("the document is no settings document"));
        // Tested before the marker list is looked up, so a document of a newer format is refused
        // as a whole.
        if (getDocumentReleaseVersion(*document) > formatVersion)
            return fail(InvalidXMLException::getMessageTemplate(InvalidXMLException::NewerVersion));
        AdvXMLParser::XMLNode* list = root->findChild(listElementName);
        if (AdvXMLParser::isNull(list))
            return false;
        scratch.read(static_cast<AdvXMLParser::Element&>(*list));
    } catch (const AdvXMLParser::ParsingException& error) {
        return fail(error.getErrorText());
    } catch (const NMException& error) {
        return fail(error.getMessage());
    } catch (const AdvXMLParser::Exception& error) {
        return fail(QString::fromUtf8(error.what()));
    }
    markers = std::move(scratch.markers);
    // A negative frameCount means no limit: the ranges stay as read.
    if (frameCount >= 0)
        clampRanges(frameCount);
    if (header) {
        // Copied field by field, because the header object must keep its own link to this list.
        header->tag = scratchHeader.tag;
        header->computer = scratchHeader.computer;
        header->user = scratchHeader.user;
        header->saveTime = scratchHeader.saveTime;
    }
    currentMarkerId = 0;
    markChanged();
    return true;
}

// ---- FileMarkerDBXMLContent ----

FileMarkerDBXMLContent::FileMarkerDBXMLContent(FileMarkerData* owner, bool fill) : owner(owner)
{
    if (owner) {
        // A list has one header at a time. The displaced one loses its owner, so its destructor
        // later leaves the new link alone.
        if (owner->header)
            owner->header->owner = nullptr;
        owner->header = this;
    }
    if (fill) {
        // The tag and the time, in seconds since 1970, are made only for a new save; a header
        // meant for reading passes no fill.
        tag = createUuidText();
        saveTime = QDateTime::currentSecsSinceEpoch();
    }
}

FileMarkerDBXMLContent::~FileMarkerDBXMLContent()
{
    // Clears the link only if it still points here, so the list is not left with a pointer to a
    // destroyed header.
    if (owner && owner->header == this)
        owner->header = nullptr;
}

QString FileMarkerDBXMLContent::getElementName() const
{
    return listElementName;
}

void FileMarkerDBXMLContent::read(AdvXMLParser::Element& element)
{
    LoadableFromXML::readString(LoadableFromXML::valueNode(element.findAttribute(QStringLiteral("tag"))), tag);
    LoadableFromXML::readString(LoadableFromXML::valueNode(element.findAttribute(QStringLiteral("computer"))),
                                computer);
    LoadableFromXML::readString(LoadableFromXML::valueNode(element.findAttribute(QStringLiteral("user"))), user);
    if (const AdvXMLParser::XMLNode* node = LoadableFromXML::valueNode(element.findAttribute(QStringLiteral("saveTime")))) {
        int64_t value = 0;
        // A bad time keeps the earlier value, unlike a bad frame or colour, which becomes 0.
        if (parseWholeInt64(node->getValue(), value))
            saveTime = value;
        else
            Logger::printMessage(2, "Marker XML: the save time is not a number and was left out.");
    }
}

void FileMarkerDBXMLContent::write(AdvXMLParser::Element& element)
{
    element.getOrAddAttribute(QStringLiteral("tag"))->setText(tag);
    element.getOrAddAttribute(QStringLiteral("computer"))->setText(computer);
    element.getOrAddAttribute(QStringLiteral("user"))->setText(user);
    element.getOrAddAttribute(QStringLiteral("saveTime"))->setText(QString::number(static_cast<qlonglong>(saveTime)));
}

void registerFileMarkerMetaType()
{
    // Lets Qt find the type by name, as queued signals carrying a FileMarker need.
    qRegisterMetaType<FileMarker>("FileMarker");
}
