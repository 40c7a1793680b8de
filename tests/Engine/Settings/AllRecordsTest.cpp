// The application's settings document with every option record and table
// registered: an empty document fills in every record's defaults, and what is
// saved reads back into the same text.
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Settings/Profile.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

using AdvXMLParser::Element;

void registerAll(Profile& profile, Options::QuillonOptions& options)
{
    profile.registerRecord(&options);
    profile.registerRecord(&options.analyzerData);
    profile.registerRecord(&options.windowLayout);
    profile.registerRecord(&options.getDisplayType());
    profile.registerRecord(&options.getColorGradient());
    profile.registerRecord(&options.getExpansionState());
    profile.registerRecord(&options.getSearchHistory());
    profile.registerRecord(&options.getAuxWindowLayout());
    profile.registerRecord(&FontTable::getInstance());
    profile.registerRecord(&ColorTable::getInstance());
}

QString applyAndSave(const QString& text)
{
    Options::QuillonOptions options(false);
    Profile profile;
    registerAll(profile, options);
    profile.loadFromText(text);
    profile.readRegisteredRecords(true);
    profile.writeRegisteredRecords(true, false);
    QString out;
    profile.writeToText(out, true);
    return out;
}

int countChildren(const Element& parent, const QString& name)
{
    int n = 0;
    while (!AdvXMLParser::isNull(parent.findChild(name, n)))
        ++n;
    return n;
}

const Element& firstChild(const Element& parent, const QString& name)
{
    return *static_cast<const Element*>(parent.findChild(name, 0));
}

QString recordAttribute(const Element& element, const QString& name)
{
    return element.findAttribute(name)->getValue();
}

} // namespace

TEST(AllRecordsTest, EmptyDocumentGetsEveryDefaultAndSavesStably)
{
    ThreadLocaleScope cLocale;
    FontTable::getInstance().setDefaults();
    ColorTable::getInstance().setDefaults(true);

    const QString first = applyAndSave(QStringLiteral("<Tonalis/>"));
    AdvXMLParser::Parser parser;
    std::unique_ptr<AdvXMLParser::Document> doc(parser.parse(first));
    const Element& root = *doc->getRoot();
    EXPECT_EQ(root.getName(), "Tonalis");
    EXPECT_EQ(recordAttribute(root, "releaseVersion"), "7");

    // Options: its attributes as the record writes them by default.
    Options::QuillonOptions defaults(false);
    QString optionsAlone;
    defaults.writeToText(optionsAlone, false);
    std::unique_ptr<AdvXMLParser::Document> alone(parser.parse(optionsAlone));
    const Element& options = firstChild(root, "Options");
    ASSERT_FALSE(AdvXMLParser::isNull(&options));
    ASSERT_EQ(options.getAttributes().size(), alone->getRoot()->getAttributes().size());
    for (size_t i = 0; i < options.getAttributes().size(); ++i) {
        EXPECT_EQ(options.getAttributes()[i]->getName(), alone->getRoot()->getAttributes()[i]->getName());
        EXPECT_EQ(options.getAttributes()[i]->getValue(), alone->getRoot()->getAttributes()[i]->getValue());
    }

    const Element& analyzer = firstChild(root, "AnalyzerData");
    EXPECT_EQ(recordAttribute(analyzer, "numPointsPerTransform"), "8192");
    EXPECT_EQ(countChildren(analyzer, "EggOptions"), 1);

    EXPECT_EQ(recordAttribute(firstChild(root, "WindowLayout"), "windowVisibility"), "1443151");
    EXPECT_EQ(countChildren(firstChild(root, "FontTable"), "Font"), 10);

    int headings = 0;
    for (int i = 0; i < ColorTable::numEntries; ++i)
        headings += ColorTable::getInstance().isHeading(i) ? 1 : 0;
    EXPECT_GT(headings, 0);
    EXPECT_EQ(countChildren(firstChild(root, "ColorTable"), "Color"), ColorTable::numEntries - headings);

    // The built-in gradient is a default preset, so a save leaves it out;
    // written on its own it carries its seven sliders.
    EXPECT_EQ(countChildren(root, "ColorGradient"), 0);
    QString gradientText;
    Options::QuillonOptions(false).getColorGradient().writeToText(gradientText, false);
    std::unique_ptr<AdvXMLParser::Document> gradient(parser.parse(gradientText));
    EXPECT_EQ(countChildren(firstChild(*gradient->getRoot(), "Sliders"), "Slider"), 7);

    // Reading the saved text back and saving again gives the same text. The
    // first save of a new document appends "ContentDescription" after the
    // sections; from then on it is a kept child and leads, and the text stays.
    const QString second = applyAndSave(first);
    EXPECT_EQ(applyAndSave(second), second);
}
