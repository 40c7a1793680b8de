#include "Options/IPAChartData.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlValues.h"

QString IPAChartData::getElementName() const
{
    return QStringLiteral("IPAChartData");
}

IPAChartSchemaManager& getIPAChartSchemaManager()
{
    static IPAChartSchemaManager manager(QStringLiteral("IPAChartTable"));
    return manager;
}
