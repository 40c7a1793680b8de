#include "Tones/SliderData.h"

SliderData::SliderData() = default;
SliderData::SliderData(const SliderData& other) = default;
SliderData& SliderData::operator=(const SliderData& other) = default;
SliderData::~SliderData() = default;

void SliderData::read(AdvXMLParser::Element&)
{
}

void SliderData::write(AdvXMLParser::Element&)
{
}

QString SliderData::getElementName() const
{
    return QStringLiteral("SliderData");
}
