/*
 * Pins the inputs the parser accepts, the tree it builds from them and the code and position of
 * its failures, then what the writer and clone make of parsed documents. parseText runs a new
 * parser and takes ownership of the result. Refused inputs stand in tables of ErrorCase rows that
 * expectParsingError checks one by one. The expected positions follow from how the reader counts
 * characters and line ends, so a change there shifts rows in several tables. The round trips at
 * the end tie parser and writer together: compact output has to parse back to the same text.
 */
#include "Xml/XmlParser.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>

using namespace AdvXMLParser;

namespace {

std::unique_ptr<Document> parseText(const QString& text)
{
    Parser parser;
    // The parser hands over a document that the caller must delete. A failure leaves as an
    // exception, which passes through here to the test.
    return std::unique_ptr<Document>(parser.parse(text));
}

QString writtenXml(const Document& document, int flags)
{
    QString out;
    XmlWriter writer(out, flags);
    document.write(writer);
    return out;
}

// Without a line break, so that compact output equals this line followed by the root.
const QString xmlDeclarationLine = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

QString nestedText(int depth, bool emptyInnermost)
{
    // Depth counts the innermost element too: depth 3 with an empty one gives <a><a><a/></a></a>.
    QString text;
    for (int i = 0; i < depth - 1; ++i)
        text += QStringLiteral("<a>");
    text += emptyInnermost ? QStringLiteral("<a/>") : QStringLiteral("<a>x</a>");
    for (int i = 0; i < depth - 1; ++i)
        text += QStringLiteral("</a>");
    return text;
}

// An input the parser has to refuse, and where. On the first line the column is the offset plus 1:
// <a></b> fails at column 7, offset 6. Where the text ran out, the offset is the length plus 1 and
// equals the column.
struct ErrorCase
{
    const char* text;
    int code;
    int line;
    int column;
    int offset;
};

// The case's text must fail to parse with the case's code and position.
void expectParsingError(const ErrorCase& testCase)
{
    // Adds the input to failure messages, as the tables run through one loop.
    SCOPED_TRACE(testCase.text);
    try {
        parseText(QString::fromLatin1(testCase.text));
        // Records the failure without leaving the test, so that the remaining rows still run.
        ADD_FAILURE() << "parsed without error";
    } catch (const ParsingException& e) {
        EXPECT_EQ(e.getCode(), testCase.code);
        EXPECT_EQ(e.getLine(), testCase.line);
        EXPECT_EQ(e.getColumn(), testCase.column);
        EXPECT_EQ(e.getOffset(), testCase.offset);
    }
}

} // namespace

TEST(XmlParserTest, ErrorCodesAndPositions)
{
    // The position is where the parser noticed the fault, not where it began. In <a></b> the name
    // b has been read and the reader stands on '>', offset 6. An illegal character is reported one
    // place behind itself: in <a>x\x01 it is at offset 4 and the row says 5. The code depends on
    // the place as well: a missing quote is 4 in an attribute, but 17, 19 or 21 in the
    // declaration's version, encoding and standalone.
    const ErrorCase cases[] = {
        // no root
        {"", 16, 1, 1, 1},
        {"   ", 16, 1, 4, 4},
        {"abc", 16, 1, 1, 0},
        {"<?xml version=\"1.0\"?>", 16, 1, 22, 22},
        // the end inside content or a value: offset is the length + 1
        {"<a>", 1, 1, 4, 4},
        {"<a b=\"x", 1, 1, 8, 8},
        {"<a><b>text</b>", 1, 1, 15, 15},
        // tags
        {"<a></b>", 13, 1, 7, 6},
        {"<a></ab>", 13, 1, 8, 7},
        {"<a b=\"1\"c=\"2\"/>", 12, 1, 10, 9},
        {"<a", 12, 1, 3, 3},
        {"<a></a", 12, 1, 7, 7},
        {"<a></a x>", 12, 1, 8, 7},
        {"<a/ >", 11, 1, 5, 4},
        {"<!DOCTYPE a><a/>", 10, 1, 2, 1},
        {"< a/>", 10, 1, 2, 1},
        {"<a></ a>", 10, 1, 6, 5},
        {"<a><!-x/></a>", 10, 1, 5, 4},
        // attributes
        {"<a b=1/>", 4, 1, 7, 6},
        {"<a b/>", 3, 1, 6, 5},
        {"<a b=\"x<y\"/>", 5, 1, 9, 8},
        {"<a b=\"\x01\"/>", 2, 1, 8, 7},
        {"<a b=\"&x\"/>", 6, 1, 10, 9},
        // references
        {"<a>&foo;</a>", 9, 1, 9, 8},
        {"<a>&#65</a>", 6, 1, 9, 8},
        {"<a>&#x;</a>", 7, 1, 7, 6},
        {"<a>&#;</a>", 8, 1, 6, 5},
        {"<a>&#X41;</a>", 8, 1, 6, 5},
        {"<a>&#0;</a>", 2, 1, 8, 7},
        {"<a>&#x1F;</a>", 2, 1, 10, 9},
        {"<a>& x;</a>", 6, 1, 5, 4},
        {"<a>&amp</a>", 6, 1, 9, 8},
        // content
        {"<a>]]></a>", 15, 1, 5, 4},
        {"<a>x\x01</a>", 2, 1, 6, 5},
        // comments, CDATA, processing instructions
        {"<a><!-- a -- b --></a>", 23, 1, 14, 13},
        {"<a><!-- x", 2, 1, 10, 10},
        {"<a><!-- x -", 2, 1, 12, 12},
        {"<a><!-- x --", 23, 1, 13, 13},
        {"<a><![CDATA[x", 2, 1, 14, 14},
        {"<a><![CDATA[\x02]]></a>", 2, 1, 14, 13},
        {"<a><? x?></a>", 24, 1, 6, 5},
        {"<a><?pi x", 2, 1, 10, 10},
        {"<a><?XmL x?></a>", 25, 1, 9, 8},
        // the declaration
        {" <?xml version='1.0'?><a/>", 25, 1, 7, 6},
        {"<!--c--><?xml version='1.0'?><a/>", 25, 1, 14, 13},
        {"<?xml-stylesheet href=\"a\"?><a/>", 17, 1, 6, 5},
        {"<?xml version=\"\"?><a/>", 17, 1, 16, 15},
        {"<?xml version=\"1.0'?><a/>", 17, 1, 20, 19},
        {"<?xml version=1.0?><a/>", 17, 1, 16, 15},
        {"<?xml encoding=\"UTF-8\"?><a/>", 17, 1, 7, 6},
        {"<?xml version \"1.0\"?><a/>", 3, 1, 16, 15},
        {"<?xml version=\"1.0\" ?<a/>", 18, 1, 21, 20},
        {"<?xml version=\"1.0\" encoding=UTF-8?><a/>", 19, 1, 31, 30},
        {"<?xml version=\"1.0\" encoding=\"8bit\"?><a/>", 20, 1, 32, 31},
        {"<?xml version=\"1.0\" encoding=\"UTF-8'?><a/>", 20, 1, 37, 36},
        {"<?xml version=\"1.0\" encoding \"UTF-8\"?><a/>", 3, 1, 31, 30},
        {"<?xml version=\"1.0\" standalone=yes?><a/>", 21, 1, 33, 32},
        {"<?xml version=\"1.0\" standalone=\"maybe\"?><a/>", 22, 1, 33, 32},
        {"<?xml version=\"1.0\" standalone=\"yes'?><a/>", 22, 1, 37, 36},
        {"<?xml version=\"1.0\" standalone=\"no\" encoding=\"UTF-8\"?><a/>", 18, 1, 37, 36},
        // after the root: 43, not 44
        {"<a/><b/>", 43, 1, 6, 5},
        {"<a/>abc", 43, 1, 6, 5},
        {"<a/>]]>", 43, 1, 6, 5},
        {"<a/><?xml version='1.0'?>", 25, 1, 10, 9},
    };
    for (const ErrorCase& testCase : cases)
        expectParsingError(testCase);
}

TEST(XmlParserTest, LineEndsOfEveryKindCountOnce)
{
    // The column is 0 after a line end; CR LF is two characters of offset.
    const ErrorCase cases[] = {
        {"<a>\n<b>\n</c></a>", 13, 3, 3, 11},
        {"<a>\r\n<b>\r\n</c></a>", 13, 3, 3, 13},
        {"<a>\r<b>\r</c></a>", 13, 3, 3, 11},
        {"<a>\r\n\r\n\n\r<b/>\x01</a>", 2, 5, 5, 14},
        // Stepping back over CR LF after a name, then reading it again.
        {"<a\r\n&>", 12, 2, 1, 5},
        {"<a></a\r\nx>", 12, 2, 0, 8},
        // A failed literal ("</", "<!--") that read a line end restores the line.
        {"<a><\n</a>", 10, 1, 5, 4},
        {"<a>\r\n<\r\n</a>", 10, 2, 1, 6},
    };
    for (const ErrorCase& testCase : cases)
        expectParsingError(testCase);
}

TEST(XmlParserTest, ElementsRecordWhereTheyStart)
{
    auto document = parseText(QStringLiteral("<?xml version=\"1.0\"?>\r\n<r>\r\n  <a/><b\n/>\r<c/></r>"));
    Element* root = document->getRoot();
    ASSERT_NE(root, nullptr);
    // An element's position is that of its '<'. The declaration takes offsets 0 to 20 and CR LF 21
    // and 22, so the root starts at 23, in column 0 of the second line.
    EXPECT_EQ(root->getLine(), 2);
    EXPECT_EQ(root->getColumn(), 0);
    EXPECT_EQ(root->getOffset(), 23);
    const Element* a = static_cast<Element*>(root->findChild(QStringLiteral("a")));
    const Element* b = static_cast<Element*>(root->findChild(QStringLiteral("b")));
    const Element* c = static_cast<Element*>(root->findChild(QStringLiteral("c")));
    EXPECT_EQ(a->getLine(), 3);
    EXPECT_EQ(a->getColumn(), 2);
    EXPECT_EQ(a->getOffset(), 30);
    EXPECT_EQ(b->getLine(), 3);
    EXPECT_EQ(b->getColumn(), 6);
    EXPECT_EQ(b->getOffset(), 34);
    // The line end inside the tag of b counts, and so does the single CR behind it: c is two lines
    // below b.
    EXPECT_EQ(c->getLine(), 5);
    EXPECT_EQ(c->getColumn(), 0);
    EXPECT_EQ(c->getOffset(), 40);
    // Text nodes keep the source's line ends.
    EXPECT_EQ(root->getChildren()[0]->getText(), QStringLiteral("\r\n  "));
    // The children alternate between texts and elements: text, a, empty text, b, text. The CR
    // between b and c is therefore number 4.
    EXPECT_EQ(root->getChildren()[4]->getText(), QStringLiteral("\r"));

    // The first line's columns are one higher than later lines'.
    auto single = parseText(QStringLiteral("<r><a/></r>"));
    const Element* first = static_cast<Element*>(single->getRoot()->findChild(QStringLiteral("a")));
    EXPECT_EQ(single->getRoot()->getColumn(), 1);
    EXPECT_EQ(first->getColumn(), 4);
    EXPECT_EQ(first->getOffset(), 3);
}

TEST(XmlParserTest, DeclarationFieldsAreStored)
{
    // Single quotes are accepted, and fields that are not given keep the defaults.
    auto minimal = parseText(QStringLiteral("<?xml version='1.0'?><a/>"));
    EXPECT_EQ(minimal->getVersion(), QStringLiteral("1.0"));
    EXPECT_EQ(minimal->getEncoding(), QStringLiteral("UTF-8"));
    EXPECT_TRUE(minimal->isStandalone());
    ASSERT_NE(minimal->getRoot(), nullptr);
    EXPECT_EQ(minimal->getRoot()->getName(), QStringLiteral("a"));

    // Extra blanks, a tab between the fields, blanks around '=' and one before the closing mark
    // are accepted. The input is a QString and thus decoded already, so the encoding is just
    // stored as a name.
    auto full = parseText(QStringLiteral("<?xml  version = \"1.1\"\tencoding='ISO-8859-1' standalone = \"no\" ?>\n<a/>"));
    EXPECT_EQ(full->getVersion(), QStringLiteral("1.1"));
    EXPECT_EQ(full->getEncoding(), QStringLiteral("ISO-8859-1"));
    EXPECT_FALSE(full->isStandalone());

    auto noDeclaration = parseText(QStringLiteral("<a/>"));
    EXPECT_EQ(noDeclaration->getVersion(), QStringLiteral("1.0"));
    // The root alone: at document level no empty text nodes are added around it, as happens inside
    // elements.
    EXPECT_EQ(noDeclaration->getChildren().size(), 1u);
}

TEST(XmlParserTest, PrologAndEpilogKeepCommentsAndInstructions)
{
    auto document = parseText(QStringLiteral(" <!--c1-->\n<?xml-stylesheet href=\"s\"?> <r/>\n<!--last-->\n"));
    const auto& children = document->getChildren();
    // Two comments, the instruction and the root. The blanks and line ends between them leave no
    // nodes.
    ASSERT_EQ(children.size(), 4u);
    EXPECT_TRUE(children[0]->isType(CommentNode));
    EXPECT_EQ(children[0]->getText(), QStringLiteral("c1"));
    ASSERT_TRUE(children[1]->isType(PiNode));
    // The target merely begins with xml, which is allowed behind the start of the text. The bare
    // name xml in any mix of cases is refused with code 25.
    EXPECT_EQ(static_cast<Pi*>(children[1])->getTarget(), QStringLiteral("xml-stylesheet"));
    // The blank that separates target and data belongs to neither.
    EXPECT_EQ(static_cast<Pi*>(children[1])->getData(), QStringLiteral("href=\"s\""));
    EXPECT_EQ(children[2], document->getRoot());
    EXPECT_TRUE(children[3]->isType(CommentNode));
    EXPECT_EQ(children[3]->getText(), QStringLiteral("last"));
}

TEST(XmlParserTest, ContentGapsBecomeTextNodes)
{
    auto document = parseText(QStringLiteral("<a><b/></a>"));
    const auto& children = document->getRoot()->getChildren();
    // Inside an element a text node stands before, between and after the other nodes, even where
    // nothing was written. Code that picks children by position has to count these.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_TRUE(children[0]->isType(TextNode));
    EXPECT_EQ(children[0]->getText(), QString());
    EXPECT_TRUE(children[1]->isType(ElementNode));
    EXPECT_EQ(children[2]->getText(), QString());

    auto empty = parseText(QStringLiteral("<a></a>"));
    // <a></a> has one empty text and <a/> has no children. This difference lets the writer give
    // back the form that was read.
    ASSERT_EQ(empty->getRoot()->getChildren().size(), 1u);
    EXPECT_FALSE(empty->getRoot()->isEmpty());
    auto selfClosed = parseText(QStringLiteral("<a/>"));
    EXPECT_TRUE(selfClosed->getRoot()->isEmpty());

    auto mixed = parseText(QStringLiteral("<a>x&amp;<!--c--><![CDATA[<]]]]><?p d ?>y&#x41;</a>"));
    const auto& parts = mixed->getRoot()->getChildren();
    // Five nodes that are not text, with six texts around them.
    ASSERT_EQ(parts.size(), 11u);
    const int types[] = {TextNode, ReferenceNode, TextNode, CommentNode, TextNode, CDataNode,
                         TextNode, PiNode, TextNode, ReferenceNode, TextNode};
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_TRUE(parts[i]->isType(types[i])) << i;
    // The section ends at the first "]]>". Of the four brackets in front of '>' the first two
    // still belong to the content.
    EXPECT_EQ(parts[5]->getText(), QStringLiteral("<]]"));
    // The blank in front of the closing mark stays in the data.
    EXPECT_EQ(static_cast<Pi*>(parts[7])->getData(), QStringLiteral("d "));
    EXPECT_EQ(mixed->getRoot()->getValue(), QStringLiteral("x&c<]]d yA"));
    // "]" and "]]" without ">" are ordinary text.
    EXPECT_EQ(parseText(QStringLiteral("<a>]]x]</a>"))->getRoot()->getValue(), QStringLiteral("]]x]"));
}

TEST(XmlParserTest, AttributeValuesAreCutBetweenReferences)
{
    auto document = parseText(QStringLiteral("<e v=\"a&amp;b\" empty='' q='say \"hi\"' r=\"&lt;&#65;\" w=\"\r\n\t\"/>"));
    Element* e = document->getRoot();
    ASSERT_EQ(e->getAttributes().size(), 5u);

    const auto& v = e->findAttribute(QStringLiteral("v"))->getChildren();
    // One reference cuts the value into a text before it and a text behind it.
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0]->getText(), QStringLiteral("a"));
    EXPECT_TRUE(v[1]->isType(ReferenceNode));
    EXPECT_EQ(v[1]->getName(), QStringLiteral("amp"));
    EXPECT_EQ(v[2]->getText(), QStringLiteral("b"));

    const auto& empty = e->findAttribute(QStringLiteral("empty"))->getChildren();
    // An empty value still has a text node, unlike an attribute made with getOrAddAttribute, which
    // has no children until a text is set.
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0]->getText(), QString());

    EXPECT_EQ(e->findAttribute(QStringLiteral("q"))->getValue(), QStringLiteral("say \"hi\""));
    // Text, reference, text, reference, text: every gap, also the empty ones.
    EXPECT_EQ(e->findAttribute(QStringLiteral("r"))->getChildren().size(), 5u);
    EXPECT_EQ(e->findAttribute(QStringLiteral("r"))->getValue(), QStringLiteral("<A"));
    // Line ends and tabs in a value are kept as they are and not turned into blanks. getValue then
    // trims them all away.
    EXPECT_EQ(e->findAttribute(QStringLiteral("w"))->getText(), QStringLiteral("\r\n\t"));
    EXPECT_EQ(e->findAttribute(QStringLiteral("w"))->getValue(), QString());
}

TEST(XmlParserTest, DuplicateAttributesAreKeptInOrder)
{
    auto document = parseText(QStringLiteral("<e a=\"1\" a=\"2\"/>"));
    const auto& attributes = document->getRoot()->getAttributes();
    // XML forbids two attributes of one name, but the parser keeps both. A lookup gives the first,
    // while a clone folds them into one with the last value, so the two can disagree about a.
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0]->getValue(), QStringLiteral("1"));
    EXPECT_EQ(attributes[1]->getValue(), QStringLiteral("2"));
    EXPECT_EQ(document->getRoot()->findAttribute(QStringLiteral("a")), attributes[0]);
}

TEST(XmlParserTest, XmlSpacePreserve)
{
    // The blanks around the word do not matter, but its case does, as the last input shows.
    auto preserved = parseText(QStringLiteral("<e xml:space=\" preserve \"> x </e>"));
    EXPECT_TRUE(preserved->getRoot()->isPreserve());
    EXPECT_EQ(preserved->getRoot()->getValue(), QStringLiteral(" x "));

    auto plain = parseText(QStringLiteral("<e xml:space=\"default\"> x </e>"));
    EXPECT_FALSE(plain->getRoot()->isPreserve());
    EXPECT_EQ(plain->getRoot()->getValue(), QStringLiteral("x"));

    // The last xml:space decides, although findAttribute would return the first.
    auto overridden = parseText(QStringLiteral("<e xml:space=\"preserve\" xml:space=\"default\"> x </e>"));
    EXPECT_FALSE(overridden->getRoot()->isPreserve());
    auto other = parseText(QStringLiteral("<e xml:space=\"PRESERVE\"> x </e>"));
    EXPECT_FALSE(other->getRoot()->isPreserve());
}

TEST(XmlParserTest, CharacterReferences)
{
    struct Case
    {
        const char* reference;
        // For accepted references the value the node keeps, which is not always the number
        // written.
        int code;   // -1: refused with code 2
    };
    const Case cases[] = {
        {"&#x41;", 0x41},
        {"&#65;", 65},
        {"&#x00000000041;", 0x41},
        {"&#xe9;", 0xE9},
        {"&#9;", 9},
        {"&#xFFFF;", 0xFFFF},
        {"&#xD800;", 0xD800},
        // Above U+FFFF the node keeps the low 16 bits of the code point.
        {"&#x10041;", 0x41},
        {"&#x10FFFF;", 0xFFFF},
        {"&#x1000A;", 0x0A},
        {"&#x10001;", -1},   // low 16 bits: a control character
        {"&#65536;", -1},    // low 16 bits: 0
        {"&#x110000;", -1},  // beyond the last code point
        {"&#x110041;", -1},  // would wrap to 0x41 if cut to 16 bits first
        {"&#99999999999999999999999999999;", -1},
        {"&#xFFFFFFFFFFFFFFFFFFFFFFFF00000041;", -1},
        {"&#4294967361;", -1},   // 2^32 + 65: no 32-bit wrap either
    };
    for (const Case& testCase : cases) {
        // The reference stands alone in the root, so it begins at offset 3.
        const QString text = QStringLiteral("<a>") + QString::fromLatin1(testCase.reference) + QStringLiteral("</a>");
        SCOPED_TRACE(testCase.reference);
        if (testCase.code < 0) {
            try {
                parseText(text);
                ADD_FAILURE() << "accepted";
            } catch (const ParsingException& e) {
                // The position lies behind the semicolon: 3 for the start tag plus the reference's
                // length. The nine characters of &#x10001; give offset 12.
                EXPECT_EQ(e.getCode(), 2);
                // Found once the reference is complete.
                EXPECT_EQ(e.getOffset(), 3 + static_cast<int>(strlen(testCase.reference)));
            }
            // A refused text has no document to look at.
            continue;
        }
        auto document = parseText(text);
        const auto& children = document->getRoot()->getChildren();
        // The reference and an empty text on either side of it.
        ASSERT_EQ(children.size(), 3u);
        auto* ref = dynamic_cast<CharRef*>(children[1]);
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(ref->getCode(), testCase.code);
        EXPECT_EQ(ref->getText(), QString(QChar(static_cast<ushort>(testCase.code))));
    }
}

TEST(XmlParserTest, NamesAllowLatin1LettersAfterTheFirst)
{
    // Letters from Latin-1, the middle dot, digits and some punctuation, all behind a plain first
    // letter.
    const QString accented = QStringLiteral("caf") + QChar(0x00E9) + QChar(0x00B7) + QChar(0x00FF) + QStringLiteral("-._:9");
    auto document = parseText(QStringLiteral("<") + accented + QStringLiteral("/>"));
    EXPECT_EQ(document->getRoot()->getName(), accented);
    EXPECT_EQ(parseText(QStringLiteral("<_a:b/>"))->getRoot()->getName(), QStringLiteral("_a:b"));

    // The same accented letter is refused as the first character of a name.
    const QString badFirst = QStringLiteral("<") + QChar(0x00E9) + QStringLiteral("/>");
    EXPECT_THROW(parseText(badFirst), ParsingException);
    // The multiplication sign ends a name.
    try {
        // U+00D7 lies among the Latin-1 letters but is none. The name ends in front of it, and a
        // character that is no blank, '/' or '>' then fails with code 12.
        parseText(QStringLiteral("<a") + QChar(0x00D7) + QStringLiteral("/>"));
        ADD_FAILURE() << "accepted";
    } catch (const ParsingException& e) {
        EXPECT_EQ(e.getCode(), 12);
    }
    try {
        // U+0100 is the first character beyond Latin-1 and ends the name in the same way.
        parseText(QStringLiteral("<a") + QChar(0x0100) + QStringLiteral("/>"));
        ADD_FAILURE() << "accepted";
    } catch (const ParsingException& e) {
        EXPECT_EQ(e.getCode(), 12);
    }
}

TEST(XmlParserTest, ACharacterZeroReadsAsTheEnd)
{
    const QChar withZero[] = {QLatin1Char('<'), QLatin1Char('a'), QLatin1Char('/'), QLatin1Char('>'),
                              QChar(0), QLatin1Char('x')};
    Parser parser;
    // The length covers the zero and the x behind it. Had the reader gone past the zero, the x
    // would have been refused as data after the root.
    std::unique_ptr<Document> document(parser.parse(withZero, 6));
    EXPECT_EQ(document->getRoot()->getName(), QStringLiteral("a"));

    const QChar inContent[] = {QLatin1Char('<'), QLatin1Char('a'), QLatin1Char('>'), QChar(0),
                               QLatin1Char('<'), QLatin1Char('/'), QLatin1Char('a'), QLatin1Char('>')};
    try {
        std::unique_ptr<Document> never(parser.parse(inContent, 8));
        ADD_FAILURE() << "accepted";
    } catch (const ParsingException& e) {
        // The same code and offset as for the text <a> on its own, although the end tag follows
        // behind the zero.
        EXPECT_EQ(e.getCode(), 1);
        EXPECT_EQ(e.getOffset(), 4);
    }
}

TEST(XmlParserTest, OneParserParsesManyTexts)
{
    Parser parser;
    // Fails on the second line with two elements open, so leftovers of position or depth would
    // show in the next calls. The unique_ptr frees the document should the parse succeed against
    // expectation.
    EXPECT_THROW(std::unique_ptr<Document>(parser.parse(QStringLiteral("<a>\n<b>"))), ParsingException);
    std::unique_ptr<Document> second(parser.parse(QStringLiteral("<x/>")));
    EXPECT_EQ(second->getRoot()->getName(), QStringLiteral("x"));
    try {
        std::unique_ptr<Document> third(parser.parse(QStringLiteral("abc")));
        ADD_FAILURE() << "accepted";
    } catch (const ParsingException& e) {
        EXPECT_EQ(e.getLine(), 1);   // every call starts afresh
        EXPECT_EQ(e.getColumn(), 1);
    }
    // A length shorter than the buffer is respected; no text is no root.
    const QString longer = QStringLiteral("<a/><b/>");
    // Just the first four characters count. The whole text would fail because of its second root.
    std::unique_ptr<Document> prefix(parser.parse(longer.constData(), 4));
    EXPECT_EQ(prefix->getRoot()->getName(), QStringLiteral("a"));
    // The length given with a null pointer must not lead to a read. The call ends in an exception
    // like other texts without a root.
    EXPECT_THROW(std::unique_ptr<Document>(parser.parse(nullptr, 5)), ParsingException);
}

TEST(XmlParserTest, ErrorTexts)
{
    // Codes run from 0 to 45. The numbers just outside, 46 and -1, give an empty text further down
    // instead of reading beyond the table.
    EXPECT_EQ(ParsingException::errorTextCount, 46);
    EXPECT_EQ(ParsingException::errorText(0), QStringLiteral("No error"));
    // The texts are compared letter by letter, spelling included, so correcting one means changing
    // it here too.
    EXPECT_EQ(ParsingException::errorText(2), QStringLiteral("Unlegal character"));
    EXPECT_EQ(ParsingException::errorText(13), QStringLiteral("The end tag has not the same name as the start tag"));
    EXPECT_EQ(ParsingException::errorText(14), QStringLiteral("Invalid or unknown markup"));
    EXPECT_EQ(ParsingException::errorText(16), QStringLiteral("The document has no root (element)"));
    EXPECT_EQ(ParsingException::errorText(22), QStringLiteral("Invalid standalone value. Must be 'yes' or 'no'"));
    EXPECT_EQ(ParsingException::errorText(25),
              QStringLiteral("Processing instruction target names may not be 'XML' in any combination of cases"));
    EXPECT_EQ(ParsingException::errorText(38), QStringLiteral("Invalid ENTITY declatation"));
    EXPECT_EQ(ParsingException::errorText(42), QStringLiteral("Invalid PUBLIC literal"));
    EXPECT_EQ(ParsingException::errorText(43), QStringLiteral("Invalid UTF-8"));
    EXPECT_EQ(ParsingException::errorText(44), QStringLiteral("Unexpected data after the root element"));
    EXPECT_EQ(ParsingException::errorText(45), QStringLiteral("Elements are nested too deeply"));
    EXPECT_EQ(ParsingException::errorText(46), QString());
    EXPECT_EQ(ParsingException::errorText(-1), QString());
    // A gap in the table would give an empty message for its code.
    for (int code = 0; code < ParsingException::errorTextCount; ++code)
        EXPECT_FALSE(ParsingException::errorText(code).isEmpty()) << code;

    const ParsingException e(43, 1, 2, 3);
    EXPECT_EQ(e.getErrorText(), QStringLiteral("Invalid UTF-8"));
    // what() carries the same message as getErrorText, as a narrow string.
    EXPECT_STREQ(e.what(), "Invalid UTF-8");
    try {
        parseText(QStringLiteral("<a></b>"));
    } catch (const Exception& base) {   // caught through the common base
        EXPECT_STREQ(base.what(), "The end tag has not the same name as the start tag");
    }
}

// ----------------------------------------------------------------- nesting

TEST(XmlParserTest, NestingUpToTheLimitIsAccepted)
{
    // The depths in this test and the offsets in the next are written for this limit and have to
    // change with it.
    ASSERT_EQ(Parser::maxNestingDepth, 256);
    for (int depth : {255, 256}) {
        // The innermost element may have a start tag or be self-closing. The depth has to be
        // counted alike for both.
        for (bool emptyInnermost : {false, true}) {
            SCOPED_TRACE(depth);
            auto document = parseText(nestedText(depth, emptyInnermost));
            int levels = 0;
            const XMLNode* node = document->getRoot();
            // At the bottom findChild returns the null element, not nullptr, so isNull ends the
            // walk.
            while (!isNull(node)) {
                ++levels;
                // The cast is valid because findChild looks for elements here, and an element is a
                // container.
                node = static_cast<const NodeContainer*>(node)->findChild(QStringLiteral("a"));
            }
            EXPECT_EQ(levels, depth);

            // Everything that walks the tree copes with the deepest one.
            const QString compact = writtenXml(*document, XmlWriter::Compact);
            // The empty texts between the tags write nothing, and <a/> stays self-closing, so the
            // input comes back unchanged behind the declaration.
            EXPECT_EQ(compact, xmlDeclarationLine + nestedText(depth, emptyInnermost));
            EXPECT_FALSE(writtenXml(*document, XmlWriter::Indented).isEmpty());
            EXPECT_EQ(document->getValue(), emptyInnermost ? QString() : QStringLiteral("x"));
            std::unique_ptr<XMLNode> copy(document->clone(&nullElement));
            EXPECT_EQ(writtenXml(static_cast<Document&>(*copy), XmlWriter::Compact), compact);
            auto again = parseText(compact);
            // Parsing the output and writing it again must change nothing more.
            EXPECT_EQ(writtenXml(*again, XmlWriter::Compact), compact);
        }
    }
}

TEST(XmlParserTest, DeeperNestingIsRefused)
{
    // One and two levels above the limit, and a depth at which a parser that went on recursing
    // would need 100000 nested calls.
    for (int depth : {257, 258, 100000}) {
        for (bool emptyInnermost : {false, true}) {
            SCOPED_TRACE(depth);
            try {
                parseText(nestedText(depth, emptyInnermost));
                ADD_FAILURE() << "accepted";
            } catch (const ParsingException& e) {
                // The place of the failure does not depend on how much deeper the text goes. 256
                // start tags of three characters take 768, and two more for '<' and the name lead
                // to offset 770, column 771.
                EXPECT_EQ(e.getCode(), ParsingException::NestedTooDeeply);
                EXPECT_EQ(e.getErrorText(), QStringLiteral("Elements are nested too deeply"));
                // Found at the name of the 257th level's start tag.
                EXPECT_EQ(e.getOffset(), 256 * 3 + 2);
                EXPECT_EQ(e.getColumn(), 256 * 3 + 3);
                EXPECT_EQ(e.getLine(), 1);
            }
        }
    }
    // Siblings do not add up: many elements side by side at a small depth.
    QString wide = QStringLiteral("<r>");
    for (int i = 0; i < 1000; ++i)
        wide += QStringLiteral("<a><b/></a>");
    wide += QStringLiteral("</r>");
    // 1000 elements with a text node before, between and behind them make 2 x 1000 + 1 children. A
    // depth that was not counted down at each end tag would have hit the limit long before.
    EXPECT_EQ(parseText(wide)->getRoot()->getChildren().size(), 2001u);
}

// --------------------------------------------------------------- round trips

TEST(XmlRoundTripTest, CompactWriteKeepsEverythingParsed)
{
    const QString source = QStringLiteral(
        "<Settings releaseVersion=\"7\">\n"
        "  <Unknown x=\"1\" y='a&amp;b'>\n"
        "    <Deeper/>\n"
        "  </Unknown>\n"
        "  <Text>  spaced  </Text>\r\n"
        "  <!-- a comment -->\n"
        "</Settings>");
    auto document = parseText(source);
    // Compact adds no white space, so the blanks, line ends and the CR LF come back from the text
    // nodes exactly as they were read.
    const QString compact = writtenXml(*document, XmlWriter::Compact);
    QString expected = xmlDeclarationLine + source;
    // The one difference: values are written in double quotes, whatever the source used.
    expected.replace(QStringLiteral("'a&amp;b'"), QStringLiteral("\"a&amp;b\""));
    EXPECT_EQ(compact, expected);

    auto again = parseText(compact);
    EXPECT_EQ(writtenXml(*again, XmlWriter::Compact), compact);
    EXPECT_EQ(again->getRoot()->findChild(QStringLiteral("Text"))->getValue(), QStringLiteral("spaced"));
}

TEST(XmlRoundTripTest, IndentedWriteAddsItsOwnWhiteSpace)
{
    // The blanks that were parsed are text nodes and are written too, next to the writer's own. In
    // front of b the text gives a line break and two blanks, and the writer adds the same again.
    // Indented output of a parsed document thus grows with each round; use Compact to keep its
    // layout.
    auto document = parseText(QStringLiteral("<a>\n  <b/>\n</a>"));
    EXPECT_EQ(writtenXml(*document, XmlWriter::Indented),
              xmlDeclarationLine + QStringLiteral("\n<a>\n  \n  <b/>\n\n</a>"));
}

TEST(XmlRoundTripTest, ReferencesAreWrittenAsReferences)
{
    // References stay references but change their form: &#65; comes back in hex, and &#x10041; as
    // &#x41;, since the node kept just the low 16 bits. Quotes that stood as plain characters come
    // back as entity references.
    auto document = parseText(QStringLiteral("<a b=\"&lt;&#65;\" c='&apos;\"'>x&amp;y&#233;&#x10041;&gt;'</a>"));
    EXPECT_EQ(writtenXml(*document, XmlWriter::Compact),
              xmlDeclarationLine + QStringLiteral("<a b=\"&lt;&#x41;\" c=\"&apos;&quot;\">x&amp;y&#xE9;&#x41;&gt;&apos;</a>"));
}

TEST(XmlRoundTripTest, UncheckedTextFailsWhenReadBack)
{
    Document withControl(QStringLiteral("r"));
    withControl.getRoot()->setText(QStringLiteral("a\x01"));
    try {
        // Writing raises no error. It is the parser that refuses the control character.
        parseText(writtenXml(withControl, XmlWriter::Compact));
        ADD_FAILURE() << "accepted";
    } catch (const ParsingException& e) {
        EXPECT_EQ(e.getCode(), 2);
    }

    Document withHyphens(QStringLiteral("r"));
    // The double hyphen may not stand inside a comment, so the written text is refused with code
    // 23.
    withHyphens.getRoot()->appendChild(new Comment(QStringLiteral("a--b"), withHyphens.getRoot()));
    try {
        parseText(writtenXml(withHyphens, XmlWriter::Indented));
        ADD_FAILURE() << "accepted";
    } catch (const ParsingException& e) {
        EXPECT_EQ(e.getCode(), 23);
    }
}

TEST(XmlRoundTripTest, CloneOfAParsedDocument)
{
    auto document = parseText(QStringLiteral(
        "<?xml version=\"1.1\" encoding=\"ISO-8859-1\"?><!--c--><r a=\" x&amp;y \"><k>v</k></r>"));
    std::unique_ptr<XMLNode> copy(document->clone(&nullElement));
    // Cloning a document gives a document, so the cast holds.
    auto& clone = static_cast<Document&>(*copy);
    ASSERT_NE(clone.getRoot(), nullptr);
    EXPECT_EQ(clone.getRoot()->getName(), QStringLiteral("r"));
    // The blanks at both ends are gone and the reference has become a plain '&' within one text.
    EXPECT_EQ(clone.getRoot()->findAttribute(QStringLiteral("a"))->getText(), QStringLiteral("x&y"));
    // The declaration is the default one, not the version 1.1 and ISO-8859-1 of the source. The
    // '&' in the value is escaped anew, so the text looks as if the reference had been kept.
    EXPECT_EQ(writtenXml(clone, XmlWriter::Compact),
              xmlDeclarationLine + QStringLiteral("<!--c--><r a=\"x&amp;y\"><k>v</k></r>"));
}
