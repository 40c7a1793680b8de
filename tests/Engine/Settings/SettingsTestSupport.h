#pragma once
// Pieces the settings tests share.
#include "Settings/LoadableFromXML.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

// Loading a settings text changes LoadableFromXML::currentReleaseVersion;
// the fixture gives it back as the test found it, and gives each test an
// empty folder for its files.
class SettingsFileFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedVersion = LoadableFromXML::currentReleaseVersion;
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { LoadableFromXML::currentReleaseVersion = savedVersion; }

    // A file (or folder) name inside the test's folder.
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    int savedVersion = 0;
    QTemporaryDir dir;
};

// The first line of every settings text the records write.
inline const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
// The first line of every settings file they save: the file is UTF-16, and
// its declaration says so.
inline const QString fileDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n");

inline std::unique_ptr<AdvXMLParser::Document> parse(const QString& text)
{
    AdvXMLParser::Parser parser;
    return std::unique_ptr<AdvXMLParser::Document>(parser.parse(text));
}

// The names of the element's child elements, in order.
inline QStringList childElementNames(const AdvXMLParser::Element& element)
{
    QStringList names;
    for (const AdvXMLParser::XMLNode* node : element.getChildren())
        if (node->isType(AdvXMLParser::ElementNode)) names << node->getName();
    return names;
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The names of the element's attributes, in order.
inline QStringList attributeNames(const AdvXMLParser::Element& element)
{
    QStringList names;
    for (const AdvXMLParser::Attribute* a : element.getAttributes()) names << a->getName();
    return names;
}

// The element's attributes as (name, value), in order.
using AttributeList = std::vector<std::pair<QString, QString>>;

inline AttributeList attributesOf(const AdvXMLParser::Element& element)
{
    AttributeList list;
    for (const AdvXMLParser::Attribute* attribute : element.getAttributes())
        list.emplace_back(attribute->getName(), attribute->getValue());
    return list;
}

// The record's settings text: its own root element, no version.
inline QString writeText(LoadableFromXML& record)
{
    QString out;
    record.writeToText(out, false);
    return out;
}

// The attributes the record writes into an element of its own name.
inline AttributeList writtenAttributes(LoadableFromXML& record)
{
    LocaleGuard guard;
    AdvXMLParser::Document document(record.getElementName());
    record.write(*document.getRoot());
    return attributesOf(*document.getRoot());
}

// Reads the record from the root of the text, the way a settings document
// hands it its element.
inline void readFrom(LoadableFromXML& record, const QString& text)
{
    LocaleGuard guard;
    std::unique_ptr<AdvXMLParser::Document> document = parse(text);
    record.read(*document->getRoot());
}
