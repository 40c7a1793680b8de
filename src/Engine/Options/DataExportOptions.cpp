#include "Options/DataExportOptions.h"
#include "Platform/FileUtils.h"
#include "Tones/SliderData.h"
#include "Xml/AdvXMLParser.h"

using AdvXMLParser::Element;
using AdvXMLParser::XMLNode;

namespace Options {

ExportDataOptions::ExportDataOptions() : exportPath(getDocumentsFolder()) {}

ExportDataOptions::~ExportDataOptions() = default;

QString ExportDataOptions::getElementName() const
{
    return QStringLiteral("DataExport");
}

void ExportDataOptions::read(Element& element)
{
    auto attribute = [&element](const char* name) {
        return valueNode(element.findAttribute(QLatin1String(name)));
    };
    readString(attribute("exportPath"), exportPath);
    readString(attribute("baseName"), baseName);
    readBoolValue(attribute("makeNamesUnique"), makeNamesUnique);
    readBoolValue(attribute("appendToExisting"), appendToExisting);
    readBoolValue(attribute("useRecordingFilename"), useRecordingFilename);
    readBoolValue(attribute("useRecordingFolder"), useRecordingFolder);
    readBoolValue(attribute("useLongTermContent"), useLongTermContent);
    readInt(attribute("longTermContent"), longTermContent);
    readInt(attribute("shortTermContent"), shortTermContent);
    // An empty value counts as a missing one.
    readEnumerated(element.findAttribute(QStringLiteral("longTermRange")), longTermRange, 3, 1);
}

void ExportDataOptions::write(Element& element)
{
    auto attribute = [&element](const char* name) { return element.getOrAddAttribute(QLatin1String(name)); };
    attribute("exportPath")->setText(exportPath);
    attribute("baseName")->setText(baseName);
    attribute("makeNamesUnique")->setBoolValue(makeNamesUnique);
    attribute("appendToExisting")->setBoolValue(appendToExisting);
    attribute("useRecordingFilename")->setBoolValue(useRecordingFilename);
    attribute("useRecordingFolder")->setBoolValue(useRecordingFolder);
    attribute("useLongTermContent")->setBoolValue(useLongTermContent);
    attribute("longTermContent")->setIntValue(longTermContent);
    attribute("shortTermContent")->setIntValue(shortTermContent);
    attribute("longTermRange")->setIntValue(longTermRange);
}

} // namespace Options

namespace {
const QString sliderDataName = QStringLiteral("SliderData");
}

SliderDataCache::SliderDataCache() = default;

SliderDataCache::~SliderDataCache() = default;

QString SliderDataCache::getElementName() const
{
    return QStringLiteral("SliderDataCache");
}

void SliderDataCache::read(Element& element)
{
    for (XMLNode* child : element.getChildren()) {
        if (!child->isType(AdvXMLParser::ElementNode) || child->getName() != sliderDataName)
            continue;
        auto entry = std::make_unique<SliderData>();
        entry->read(*static_cast<Element*>(child));
        entries.push_back(std::move(entry));
    }
}

void SliderDataCache::write(Element& element)
{
    // Sets written before would come back in addition to these on the next
    // read.
    for (;;) {
        XMLNode* old = element.findChild(sliderDataName, 0, AdvXMLParser::ElementNode);
        if (AdvXMLParser::isNull(old))
            break;
        old->removeFromParent();
    }
    for (const std::unique_ptr<SliderData>& entry : entries)
        entry->write(*element.addElement(sliderDataName));
}
