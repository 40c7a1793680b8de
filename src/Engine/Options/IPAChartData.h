#pragma once
#include "Settings/LoadableFromXML.h"
#include "Settings/SchemaManager.h"
#include <QString>
#include <vector>

namespace AdvXMLParser {
class Element;
}

// One vowel chart (element "IPAChart"): vowel symbols placed at a pair of
// formant frequencies. The record type of the vowel-chart presets; the
// engine holds one more, the chart in use. Values read from a file are kept
// as they are: nothing ties f1 to f2 here (the chart's editing keeps
// F1 <= F2 on its own). Copies are plain values: nobody keeps pointers into
// the vowel list across a change of the chart.
class IPAChartData : public LoadableFromXML
{
public:
    struct Vowel
    {
        QString symbol;  // the IPA symbol drawn for the vowel
        float f1 = 0.0f; // first formant, Hz: the chart's horizontal coordinate
        float f2 = 0.0f; // second formant, Hz: the vertical coordinate
    };

    // Empty texts, no vowels, both flags false.
    IPAChartData() = default;
    IPAChartData(const IPAChartData& other) = default;
    IPAChartData& operator=(const IPAChartData& other) = default;
    ~IPAChartData() override = default;

    // "description" and "category" (absent: empty) through the string
    // table's user-content translation; "readOnly" and "isDefault" exactly
    // "true" sets, any other text clears, absence keeps. The vowel list is
    // replaced: every child element, whatever its name, is one vowel.
    void read(AdvXMLParser::Element& element) override;
    // The attributes in the order description, category, readOnly,
    // isDefault, then one "Vowel" child per vowel. The element itself and
    // its "name" are the preset manager's.
    void write(AdvXMLParser::Element& element) override;
    // Always true: a chart is written whatever it holds.
    bool isNotDefault() const override;
    QString getElementName() const override;

    // Replaces the vowel list by the element's child elements.
    void readVowelList(AdvXMLParser::Element& element);
    // "c" the symbol (absent: empty), "f1" and "f2" (absent: 0, not a
    // number: 0).
    static void readVowel(AdvXMLParser::Element& element, Vowel& vowel);
    // One "Vowel" element's attributes; the frequencies "%.6f" with the
    // trailing zeros cut, one decimal kept (250 -> "250.0").
    static void writeVowel(AdvXMLParser::Element& element, const Vowel& vowel);

    QString description;
    QString category;  // empty: uncategorised
    std::vector<Vowel> vowels;  // in file order
    bool readOnly = false;
    bool isDefault = false;
};

// The named vowel-chart presets (element "IPAChartTable").
using IPAChartSchemaManager = SchemaManager<IPAChartData, IsCategorized, TranslateNames>;

// The process-wide vowel-chart preset store, built on first use.
IPAChartSchemaManager& getIPAChartSchemaManager();
