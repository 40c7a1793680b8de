#pragma once
#include "Settings/KeptXmlContent.h"
#include "Settings/LoadableFromXML.h"
#include "Settings/SchemaManager.h"
#include <QString>

namespace AdvXMLParser {
class Element;
}

// The vowel chart's settings and one vowel-chart preset (element
// "IPAChartData"). The chart's values are not read into fields yet: the
// record keeps the element's content as read and writes it back unchanged,
// so the settings files keep it. Copies copy the kept content.
class IPAChartData : public KeptContentRecord
{
public:
    IPAChartData() = default;
    IPAChartData(const IPAChartData& other) = default;
    IPAChartData& operator=(const IPAChartData& other) = default;
    ~IPAChartData() override = default;

    QString getElementName() const override;
};

// The named vowel-chart presets (element "IPAChartTable").
using IPAChartSchemaManager = SchemaManager<IPAChartData, IsNotCategorized, TranslateNames>;

// The process-wide vowel-chart preset store, built on first use.
IPAChartSchemaManager& getIPAChartSchemaManager();
