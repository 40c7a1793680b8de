/*
 * Stores the settings of a data export as attributes of a single XML element, without child
 * elements. Reading and writing address each field by the same attribute name, so a name changed
 * on one side only would lose that setting on reloading.
 */
#include "Options/DataExportOptions.h"
#include "Platform/FileUtils.h"
#include "Xml/AdvXMLParser.h"

using AdvXMLParser::Element;
using AdvXMLParser::XMLNode;

namespace Options {

// The documents folder is only the starting value; read can replace it with a stored path.
ExportDataOptions::ExportDataOptions() : exportPath(getDocumentsFolder()) {}

ExportDataOptions::~ExportDataOptions() = default;

QString ExportDataOptions::getElementName() const
{
    return QStringLiteral("DataExport");
}

void ExportDataOptions::read(Element& element)
{
    // Fetches an attribute's value node by name for the calls below; longTermRange bypasses it and
    // hands the attribute itself to readEnumerated.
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
    // Finds or creates the attribute, so writing twice to the same element updates the values
    // instead of adding duplicates.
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

