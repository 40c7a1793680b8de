#pragma once
#include "Settings/LoadableFromXML.h"
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace Options {

// Where and how the data export writes its files (element "DataExport").
class ExportDataOptions : public LoadableFromXML
{
public:
    // exportPath starts as the user's documents folder.
    ExportDataOptions();
    ~ExportDataOptions() override;

    // Missing or empty attributes keep their fields, except "longTermRange":
    // outside 0..2 it is 1, and missing (or empty) it is 1 too unless the
    // user settings are being read over the defaults.
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    QString exportPath;
    QString baseName;
    bool makeNamesUnique = false;
    bool appendToExisting = true;
    bool useRecordingFilename = true;
    bool useRecordingFolder = false;
    bool useLongTermContent = true;
    int32_t longTermContent = 0;
    int32_t shortTermContent = 0;
    int32_t longTermRange = 1;  // 0..2
};

} // namespace Options
