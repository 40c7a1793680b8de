// The slider set's XML form: the element "SliderData" with its label
// options, the two slider lists of "Note" elements and the companion records.
#include "Tones/SliderData.h"
#include "Xml/AdvXMLParser.h"

void SliderData::read(AdvXMLParser::Element&) {}
void SliderData::write(AdvXMLParser::Element&) {}
void SliderData::loadParts(AdvXMLParser::Element&, bool, bool, bool) {}
void SliderData::loadLabelOptions(const AdvXMLParser::Element&, bool, bool&) {}
int32_t SliderData::readSliderList(const AdvXMLParser::Element*, std::vector<Slider>& list, int32_t)
{
    list.clear();
    return 0;
}
void SliderData::writeParts(AdvXMLParser::Element&, bool, bool, bool) {}
void SliderData::writeLabelOptions(AdvXMLParser::Element&, bool) {}
void SliderData::writeSliderList(AdvXMLParser::Element&, const QString&, const std::vector<Slider>&) {}

void SliderData::LoadSettingsProxy::read(AdvXMLParser::Element& element)
{
    bool storedTemporal = false;
    target.loadLabelOptions(element, true, storedTemporal);
    target.setTemporal(storedTemporal);
    if (!storedTemporal && withParts)
        target.loadParts(element, false, true, true);
}

void Slider::load(const AdvXMLParser::Element&, int32_t) {}
void Slider::save(AdvXMLParser::Element&, bool) const {}
