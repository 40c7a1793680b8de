// Feeds arbitrary UTF-8 text to the marker XML readers, both ways a marker
// list comes from outside: as the settings document embedded in a sound
// file (FileMarkerData::loadFromEmbeddedText) and as a settings document
// read through a Profile with the list registered, as the store does when it
// opens a file.
//
// Promises checked: a refused text leaves the list and its header as they
// were; every range read is ordered, never negative and (embedded) within
// the file; what is read saves, reads back equal, and saves again to the
// same text.
#include "FuzzSupport.h"
#include "Markers/FileMarker.h"
#include "Settings/Profile.h"
#include "Xml/XmlParser.h"
#include <QString>
#include <cstddef>
#include <cstdint>
#include <exception>

using FuzzSupport::finding;

namespace {

constexpr int32_t fileFrames = 48000;

// A list as a session holds it before the file's text is read.
void fillKnownList(FileMarkerData& list, FileMarkerDBXMLContent& header)
{
    list.markers.clear();
    list.markers.push_back(FileMarker(0, 0, FrameRange(0, fileFrames), QString(), FileMarker::wholeFileCode, false));
    list.markers.push_back(FileMarker(0, 0, FrameRange(100, 2000), QStringLiteral("take 1\tfirst"), 0x123456u, false));
    list.markers.push_back(FileMarker(0, 0, FrameRange(3000, 3000), QStringLiteral("point"), 0x05FF0000u, false));
    header.tag = QStringLiteral("{known-tag}");
    header.computer = QStringLiteral("host");
    header.user = QStringLiteral("user");
    header.saveTime = 1234567890;
}

bool sameHeader(const FileMarkerDBXMLContent& a, const FileMarkerDBXMLContent& b)
{
    return a.tag == b.tag && a.computer == b.computer && a.user == b.user && a.saveTime == b.saveTime;
}

void checkRanges(const FileMarkerData& list, int32_t limit)
{
    if (list.size() > static_cast<size_t>(FileMarkerData::maxXmlMarkers))
        finding("more markers than one read takes");
    for (const FileMarker& marker : list.markers) {
        if (marker.range.start < 0 || marker.range.start > marker.range.end)
            finding("a marker range that is reversed or negative");
        if (limit >= 0 && marker.range.end > limit)
            finding("a marker range beyond the end of the file");
        if (marker.description.size() > FileMarker::maxXmlDescriptionLength)
            finding("a description longer than the reader takes");
    }
}

QString embeddedText(FileMarkerData& list)
{
    return FuzzSupport::settingsDocumentText({&list});
}

void fuzzEmbedded(const QString& text)
{
    FileMarkerData list;
    FileMarkerDBXMLContent header(&list);
    fillKnownList(list, header);
    FileMarkerData before(list);
    FileMarkerDBXMLContent beforeHeader;
    fillKnownList(before, beforeHeader);

    if (!list.loadFromEmbeddedText(text, fileFrames)) {
        if (!list.equals(before) || !sameHeader(header, beforeHeader))
            finding("a refused embedded text changed the marker list");
        return;
    }
    checkRanges(list, fileFrames);

    const QString saved = embeddedText(list);
    FileMarkerData again;
    FileMarkerDBXMLContent againHeader(&again);
    if (!again.loadFromEmbeddedText(saved, fileFrames))
        finding("the embedded text a save wrote is refused");
    if (!again.equals(list) || !sameHeader(againHeader, header))
        finding("the markers read back from a save differ from those saved");
    if (embeddedText(again) != saved)
        finding("the second save of the embedded markers differs from the first");
}

// The list's own saved form ("FileMarkers" root).
QString recordText(FileMarkerData& list)
{
    QString text;
    list.writeToText(text, true);
    return text;
}

void fuzzSettingsDocument(const QString& text)
{
    FileMarkerData list;
    FileMarkerDBXMLContent header(&list);
    fillKnownList(list, header);
    Profile document;
    document.registerRecord(&list);
    try {
        document.loadFromText(text);
    } catch (const AdvXMLParser::ParsingException&) {
        return;
    } catch (const NMException&) {
        // Refused before any record reads: the list stays.
        FileMarkerData before;
        FileMarkerDBXMLContent beforeHeader(&before);
        fillKnownList(before, beforeHeader);
        if (!list.equals(before) || !sameHeader(header, beforeHeader) || document.getDocument())
            finding("a refused settings document changed the marker list or the profile");
        return;
    }
    document.readRegisteredRecords(true);
    checkRanges(list, -1);

    const QString saved = recordText(list);
    FileMarkerData again;
    FileMarkerDBXMLContent againHeader(&again);
    try {
        again.loadFromText(saved);
    } catch (const std::exception&) {
        finding("the list's saved text does not read back");
    }
    if (!again.equals(list) || !sameHeader(againHeader, header))
        finding("the markers read back from the list's save differ from those saved");
    if (recordText(again) != saved)
        finding("the second save of the marker list differs from the first");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startTarget("MarkerXmlFuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    fuzzEmbedded(text);
    fuzzSettingsDocument(text);
    return 0;
}
