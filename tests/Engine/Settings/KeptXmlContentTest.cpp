#include "Settings/KeptXmlContent.h"
#include "SettingsTestSupport.h"
#include <gtest/gtest.h>

namespace {

QString compactKeptXml(const AdvXMLParser::Element& element)
{
    QString text;
    AdvXMLParser::XmlWriter writer(text, AdvXMLParser::XmlWriter::Compact);
    element.write(writer);
    return text;
}

// The element as a record writes it, attributes already there kept.
QString givenBack(const KeptXmlContent& kept, const QString& existing = QString())
{
    AdvXMLParser::Document document(QStringLiteral("R"));
    if (!existing.isEmpty()) document.getRoot()->getOrAddAttribute(QStringLiteral("name"))->setText(existing);
    kept.giveBack(*document.getRoot());
    return compactKeptXml(*document.getRoot());
}

// The record written into an element of its own name.
QString writtenCompact(LoadableFromXML& record)
{
    LocaleGuard guard;
    AdvXMLParser::Document document(record.getElementName());
    record.write(*document.getRoot());
    return compactKeptXml(*document.getRoot());
}

// A record that reads nothing but the two flags and keeps the rest.
class KeptRecord : public KeptContentRecord
{
public:
    QString getElementName() const override { return QStringLiteral("KeptRecord"); }
};

} // namespace

// What a record does not read itself comes back as it was read; laid over
// with the overlay flag, replaced without it.
TEST(KeptXmlContentTest, ContentComesBackReplacedOrOverlaid)
{
    const QString first = QStringLiteral("<R a=\"1\" b=\"2\" skip=\"x\"><C v=\"1\"/>text</R>");
    struct Case
    {
        const char* name;
        const char* second;  // read after first, or null
        bool overlay;
        const char* expected;
    } cases[] = {
        {"as read", nullptr, false, "<R a=\"1\" b=\"2\"><C v=\"1\"/>text</R>"},
        {"replaced", "<R b=\"3\"/>", false, "<R b=\"3\"/>"},
        {"overlaid, no children", "<R b=\"3\" c=\"4\">\n  </R>", true,
         "<R a=\"1\" b=\"3\" c=\"4\"><C v=\"1\"/>text</R>"},
        {"indentation dropped", "<R>\n  <D/>\n</R>", false, "<R><D/></R>"},
        {"overlaid, children", "<R><D/></R>", true, "<R a=\"1\" b=\"2\"><D/></R>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeptXmlContent kept;
        kept.take(*parse(first)->getRoot(), {QStringLiteral("skip")}, false);
        if (c.second) kept.take(*parse(QString::fromLatin1(c.second))->getRoot(), {}, c.overlay);
        EXPECT_EQ(givenBack(kept), QString::fromLatin1(c.expected));
    }
}

// An attribute the record has written already (a preset's name) is not
// overwritten by the kept one, and a copy is independent of its source.
TEST(KeptXmlContentTest, WrittenAttributesWinAndCopiesAreIndependent)
{
    KeptXmlContent kept;
    kept.take(*parse(QStringLiteral("<R name=\"Old\" a=\"1\"/>"))->getRoot(), {}, false);
    EXPECT_EQ(givenBack(kept, QStringLiteral("New")), QStringLiteral("<R name=\"New\" a=\"1\"/>"));

    KeptXmlContent copy = kept;
    kept.clear();
    EXPECT_TRUE(kept.isEmpty());
    EXPECT_EQ(givenBack(copy), QStringLiteral("<R name=\"Old\" a=\"1\"/>"));
    kept = copy;
    copy.take(*parse(QStringLiteral("<R/>"))->getRoot(), {}, false);
    EXPECT_EQ(givenBack(kept), QStringLiteral("<R name=\"Old\" a=\"1\"/>"));
}

// A kept-content record keeps its content: the flags are its own, the
// rest comes back through a copy, and a default record writes the flags
// only.
TEST(KeptXmlContentTest, RecordKeepsItsContent)
{
    KeptRecord record;
    EXPECT_EQ(writtenAttributes(record), (AttributeList{{"readOnly", "false"}, {"isDefault", "false"}}));
    readFrom(record, QStringLiteral("<KeptRecord readOnly=\"true\" scale=\"log\"><Vowel symbol=\"a\"/></KeptRecord>"));
    EXPECT_TRUE(record.readOnly);

    KeptRecord recordCopy(record);
    record.clearContent();
    EXPECT_EQ(writtenCompact(recordCopy),
              QStringLiteral("<KeptRecord scale=\"log\" readOnly=\"true\" isDefault=\"false\">"
                             "<Vowel symbol=\"a\"/></KeptRecord>"));
    EXPECT_EQ(writtenAttributes(record), (AttributeList{{"readOnly", "true"}, {"isDefault", "false"}}));
}
