#pragma once
#include "Settings/LoadableFromXML.h"
#include <cstdint>

// Remembers the channel format of the file a slider layout was stored with
// (child element "FileFormat" of the slider data); 7 = none stored.
class FileFormatData : public LoadableFromXML
{
public:
    FileFormatData();
    ~FileFormatData() override;
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;

    int32_t channelType = 7;
};
