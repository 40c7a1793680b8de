/*
 * Pins the behaviour of XML trees that are built by hand, without the parser: the shared null
 * nodes, lookups, ownership, values, typed setters, the writer and cloning. Nodes made with new
 * and appended belong to the tree from then on, while loose nodes on the stack name the null
 * element as their parent. A failed lookup yields a null node instead of nullptr, and these null
 * nodes are shared by the tests, so one that could be changed would carry its change into others.
 * Expected XML text is compared through writeNode.
 */
#include "Xml/AdvXMLParser.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

using namespace AdvXMLParser;

namespace {

QString writeNode(const XMLNode& node, int flags = XmlWriter::Indented)
{
    // The writer appends to the string it is given, so a fresh one holds this node's output and
    // nothing else.
    QString out;
    XmlWriter writer(out, flags);
    node.write(writer);
    return out;
}

} // namespace

// ---------------------------------------------------------------- null nodes

TEST(XmlModelTest, MissingAttributeIsTheUnchangeableNullAttribute)
{
    Element element(QStringLiteral("e"), &nullElement);
    // A failed lookup returns the address of the shared null attribute, so callers can go on
    // without a check for nullptr.
    Attribute* missing = element.findAttribute(QStringLiteral("value"));
    EXPECT_EQ(missing, &nullAttribute);
    EXPECT_TRUE(isNull(missing));
    EXPECT_TRUE(missing->isEmpty());

    // These writes have to vanish. The null attribute is one shared object, and a value that stuck
    // to it would turn up as the value of other missing attributes.
    missing->setIntValue(5);
    missing->setText(QStringLiteral("x"));
    missing->addText(QStringLiteral("y"));
    missing->appendChild(new Text(QStringLiteral("z"), missing));   // deleted at once, nothing leaks
    EXPECT_TRUE(element.findAttribute(QStringLiteral("value"))->isEmpty());
    EXPECT_TRUE(nullAttribute.getChildren().empty());
    EXPECT_EQ(nullAttribute.getValue(), QString());
    EXPECT_TRUE(element.getAttributes().empty());
}

TEST(XmlModelTest, NullElementAddsNothing)
{
    // Element calls on the null element return the null element and attribute calls the null
    // attribute, so a chain of calls that starts at a missing element runs to its end without
    // adding anything.
    EXPECT_EQ(nullElement.addElement(QStringLiteral("a")), &nullElement);
    EXPECT_EQ(nullElement.getOrAddElement(QStringLiteral("a"), 3), &nullElement);
    EXPECT_EQ(nullElement.getOrAddAttribute(QStringLiteral("a")), &nullAttribute);
    nullElement.setText(QStringLiteral("x"));
    nullElement.setBoolValue(true);
    nullElement.setPreserve(true);
    nullElement.setPosition(1, 2, 3);
    // Removal deletes an ordinary node. The null nodes have to outlive it, as the checks below
    // still read them.
    nullElement.removeFromParent();
    nullAttribute.removeFromParent();
    nullComment.removeFromParent();
    EXPECT_TRUE(nullElement.getChildren().empty());
    EXPECT_TRUE(nullElement.getAttributes().empty());
    // The flag and the position set above have left no trace.
    EXPECT_FALSE(nullElement.isPreserve());
    EXPECT_EQ(nullElement.getLine(), 0);
    // The null element is its own parent. A loop up the parents has to stop at isNull; waiting for
    // nullptr it would run forever.
    EXPECT_EQ(nullElement.getParent(), &nullElement);
    EXPECT_EQ(nullAttribute.getParent(), &nullElement);
    EXPECT_TRUE(nullElement.findChild(QStringLiteral("a"))->isEmpty());
}

TEST(XmlModelTest, IsNullIsTrueForExactlyTheNullNodes)
{
    for (const XMLNode* node : std::initializer_list<const XMLNode*>{&nullElement, &nullAttribute, &nullComment, &nullPi, &nullCData}) {
        EXPECT_TRUE(isNull(node));
        EXPECT_TRUE(node->isEmpty());
        // QString compares a null string equal to an empty one, so this does not tell the two
        // apart.
        EXPECT_EQ(node->getValue(), QString());
    }
    // No name, no children and the null element as parent: this element looks like the null
    // element in all of that and still is not null, so isNull must not be replaced by a test of
    // the content.
    Element element(QString(), &nullElement);
    Comment comment(QString(), &nullElement);
    EXPECT_FALSE(isNull(&element));
    EXPECT_FALSE(isNull(comment));
    EXPECT_TRUE(element.isEmpty());    // a container without children
    EXPECT_FALSE(comment.isEmpty());   // a leaf is empty only when null
}

TEST(XmlModelTest, AppendingANullNodeIsIgnored)
{
    Document document(QStringLiteral("r"));
    // A tree deletes what is in its lists. A shared null node that got in would be deleted along
    // with the document.
    document.getRoot()->appendChild(&nullElement);
    document.getRoot()->appendAttribute(&nullAttribute);
    EXPECT_TRUE(document.getRoot()->getChildren().empty());
    EXPECT_TRUE(document.getRoot()->getAttributes().empty());
}

// ------------------------------------------------------------------ lookups

TEST(XmlModelTest, GetOrAddElementFillsUpToTheIndex)
{
    Document document(QStringLiteral("Settings"));
    Element* root = document.getRoot();
    root->addElement(QStringLiteral("Other"));
    root->addText(QStringLiteral("Item"));   // a text is no element, whatever it holds

    // Index 2 asks for a third Item and there is none yet, so three are added. The children are
    // then Other, the text and Item 0, 1 and 2, which puts the returned one at position 4 of five.
    Element* third = root->getOrAddElement(QStringLiteral("Item"), 2);
    ASSERT_FALSE(isNull(third));
    EXPECT_EQ(third->getName(), QStringLiteral("Item"));
    ASSERT_EQ(root->getChildren().size(), 5u);
    EXPECT_EQ(root->getChildren()[4], third);
    EXPECT_EQ(root->findChild(QStringLiteral("Item"), 2), third);
    EXPECT_EQ(third->getParent(), root);

    // The same request again finds the element and adds nothing.
    EXPECT_EQ(root->getOrAddElement(QStringLiteral("Item"), 2), third);
    EXPECT_EQ(root->getChildren().size(), 5u);
    // The index counts matching elements, not positions: Item 0 is child number 2.
    EXPECT_EQ(root->getOrAddElement(QStringLiteral("Item"), 0), root->getChildren()[2]);
    // A negative index can't be filled up to. It gives the null element and leaves the children
    // alone.
    EXPECT_EQ(root->getOrAddElement(QStringLiteral("Item"), -1), &nullElement);
    EXPECT_EQ(root->getChildren().size(), 5u);
}

TEST(XmlModelTest, FindChildFiltersByNameAndTypeAndCounts)
{
    Element root(QStringLiteral("r"), &nullElement);
    Element* a0 = root.addElement(QStringLiteral("a"));
    root.appendChild(new Comment(QStringLiteral("c"), &root));
    root.appendChild(new Pi(QStringLiteral("a"), QStringLiteral("d"), &root));   // named a, but no element
    Element* a1 = root.addElement(QStringLiteral("a"));

    // Without a type argument the search is for elements. The instruction named a lies between a0
    // and a1 but is not counted, so index 1 is a1, although that is child number 3.
    EXPECT_EQ(root.findChild(QStringLiteral("a")), a0);
    EXPECT_EQ(root.findChild(QStringLiteral("a"), 1), a1);
    EXPECT_EQ(root.findChild(QStringLiteral("a"), 2), &nullElement);
    // Names are compared with regard to case.
    EXPECT_EQ(root.findChild(QStringLiteral("A")), &nullElement);
    EXPECT_EQ(root.findChild(QStringLiteral("a"), 0, PiNode), root.getChildren()[2]);
    // A comment has no name of its own and is found under the fixed name #comment.
    EXPECT_EQ(root.findChild(QStringLiteral("#comment"), 0, CommentNode), root.getChildren()[1]);
    EXPECT_EQ(root.findChild(QStringLiteral("a"), -1), &nullElement);
}

TEST(XmlModelTest, AttributesAreFoundInListOrder)
{
    Element element(QStringLiteral("e"), &nullElement);
    Attribute* first = element.getOrAddAttribute(QStringLiteral("x"));
    // A new attribute has no children and is therefore empty, just like the null attribute. Use
    // isNull, not isEmpty, to learn whether an attribute exists.
    EXPECT_TRUE(first->isEmpty());
    EXPECT_EQ(first->getParent(), &element);
    EXPECT_EQ(element.getOrAddAttribute(QStringLiteral("x")), first);
    auto* second = new Attribute(QStringLiteral("x"), &element);
    // appendAttribute does not look for an attribute of the same name. Both stay in the list, and
    // the lookup below returns the earlier one.
    element.appendAttribute(second);
    second->setText(QStringLiteral("2"));
    EXPECT_EQ(element.getAttributes().size(), 2u);
    EXPECT_EQ(element.findAttribute(QStringLiteral("x")), first);
}

// --------------------------------------------------------------- ownership

TEST(XmlModelTest, RemoveFromParentDeletesAndClosesTheGap)
{
    Document document(QStringLiteral("r"));
    Element* root = document.getRoot();
    root->addElement(QStringLiteral("a"));
    Element* b = root->addElement(QStringLiteral("b"));
    b->addElement(QStringLiteral("inner"))->setText(QStringLiteral("x"));
    root->addElement(QStringLiteral("c"));

    // The removed node is deleted with its subtree, so b must not be used after this call. The
    // child behind it moves up: c goes from position 2 to 1.
    b->removeFromParent();
    ASSERT_EQ(root->getChildren().size(), 2u);
    EXPECT_EQ(root->getChildren()[0]->getName(), QStringLiteral("a"));
    EXPECT_EQ(root->getChildren()[1]->getName(), QStringLiteral("c"));

    // An attribute is not among its element's children: it stays.
    Attribute* attribute = root->getOrAddAttribute(QStringLiteral("k"));
    attribute->removeFromParent();
    EXPECT_EQ(root->findAttribute(QStringLiteral("k")), attribute);
}

TEST(XmlModelTest, RemovingTheRootClearsTheDocumentsRoot)
{
    Document document(QStringLiteral("r"));
    document.getRoot()->removeFromParent();
    // The document holds its root both as a child and as a separate pointer, and removal has to
    // clear the pointer too, or it would dangle. Here the result is nullptr and not the null
    // element, so callers must test for it before they use the root.
    EXPECT_EQ(document.getRoot(), nullptr);
    EXPECT_TRUE(document.isEmpty());

    Document other(QStringLiteral("r"));
    // Deleting the children in one go has to clear the root pointer as well.
    other.deleteChildren();
    EXPECT_EQ(other.getRoot(), nullptr);
}

TEST(XmlModelTest, ADeepTreeIsFreedWithoutRecursion)
{
    // Far deeper than any parsed tree may be: freeing must not use the stack
    // per level.
    auto document = std::make_unique<Document>(QStringLiteral("r"));
    NodeContainer* node = document->getRoot();
    // A chain of 100000 elements, each with an attribute. A destructor that called itself for each
    // child would need as many nested calls to free it.
    for (int i = 0; i < 100000; ++i) {
        Element* child = node->addElement(QStringLiteral("e"));
        child->getOrAddAttribute(QStringLiteral("a"))->setText(QStringLiteral("v"));
        node = child;
    }
    // The tree is freed here and not at the end of the scope, so that SUCCEED is reached only
    // after the freeing has worked.
    document.reset();
    SUCCEED();
}

// --------------------------------------------------------------- values

TEST(XmlModelTest, GetValueTrimsUnlessPreserved)
{
    Element element(QStringLiteral("e"), &nullElement);
    element.setText(QStringLiteral("  7 \n"));
    // getValue cuts the blanks at both ends and getText returns the stored text. With the preserve
    // flag set both give the same.
    EXPECT_EQ(element.getValue(), QStringLiteral("7"));
    EXPECT_EQ(element.getText(), QStringLiteral("  7 \n"));
    element.setPreserve(true);
    EXPECT_EQ(element.getValue(), QStringLiteral("  7 \n"));

    // Only the four XML blanks are trimmed.
    Element other(QStringLiteral("e"), &nullElement);
    // The no-break space counts as white space for QString::trimmed, but not here. It stops the
    // trimming at the front, so the tab and the blank behind it stay, and just the CR at the end
    // goes.
    other.setText(QString(QChar(0x00A0)) + QStringLiteral("\t x\r"));
    EXPECT_EQ(other.getValue(), QString(QChar(0x00A0)) + QStringLiteral("\t x"));
}

TEST(XmlModelTest, ValuesConcatenateChildrenOfEveryKind)
{
    Element element(QStringLiteral("e"), &nullElement);
    element.addText(QStringLiteral("5"));
    element.appendChild(new Comment(QStringLiteral(" x "), &element));
    // The pieces join to "5 x ", comment included, and trimming then takes the last blank. A
    // number next to a comment therefore does not read back as a plain number.
    EXPECT_EQ(element.getValue(), QStringLiteral("5 x"));

    Element outer(QStringLiteral("o"), &nullElement);
    outer.addText(QStringLiteral(" a"));
    outer.addElement(QStringLiteral("i"))->setText(QStringLiteral("b"));
    outer.appendChild(new CData(QStringLiteral("<c>"), &outer));
    outer.appendChild(new Pi(QStringLiteral("t"), QStringLiteral("d"), &outer));
    outer.appendChild(new EntityRef(QStringLiteral("amp"), &outer));
    outer.appendChild(new CharRef(0x41, &outer));
    outer.getOrAddAttribute(QStringLiteral("ignored"))->setText(QStringLiteral("!"));
    // In order: the text, the inner element's text, the CDATA content, the instruction's data
    // without its target, and the characters the two references stand for. Attributes do not
    // count.
    EXPECT_EQ(outer.getValue(), QStringLiteral("ab<c>d&A"));
    EXPECT_EQ(outer.getText(), QStringLiteral(" ab<c>d&A"));

    Attribute attribute(QStringLiteral("a"), &nullElement);
    attribute.addText(QStringLiteral(" x"));
    attribute.appendChild(new EntityRef(QStringLiteral("lt"), &attribute));
    attribute.addText(QStringLiteral("y "));
    // Trimming works on the joined text, so blanks inside the value would stay wherever the pieces
    // meet.
    EXPECT_EQ(attribute.getValue(), QStringLiteral("x<y"));
    EXPECT_EQ(attribute.getText(), QStringLiteral(" x<y "));
}

TEST(XmlModelTest, DocumentValueCollapsesWhiteSpace)
{
    Document document(QStringLiteral("r"));
    document.getRoot()->addText(QStringLiteral("a  b"));
    document.getRoot()->addText(QStringLiteral("\tc\n"));
    // The pieces join to "a  b\tc\n". For a document each run of blanks also becomes a single
    // space, which an element's getValue does not do.
    EXPECT_EQ(document.getValue(), QStringLiteral("a b c"));
    // Unlike an element, a document gives no text of its own children here.
    EXPECT_EQ(document.getText(), QString());
}

TEST(XmlModelTest, UnknownEntityReferenceHasAnEmptyReplacement)
{
    EntityRef known(QStringLiteral("quot"), &nullElement);
    EntityRef unknown(QStringLiteral("nbsp"), &nullElement);
    EXPECT_EQ(known.getValue(), QStringLiteral("\""));
    // Reading the value of an unknown reference gives an empty string without an error, while
    // cloning such a node throws.
    EXPECT_EQ(unknown.getValue(), QString());
    EXPECT_EQ(predefinedEntities().size(), 5);
    EXPECT_EQ(escapeTable().size(), 5);
    // The table maps a character to the complete reference, with & and semicolon.
    EXPECT_EQ(escapeTable().value(QLatin1Char('\'')), QStringLiteral("&apos;"));
}

// ------------------------------------------------------------- typed setters

struct SetterCase
{
    // Names the row in failure messages.
    const char* what;
    // Takes the common base class, so that one row can be run on an element and on an attribute.
    std::function<void(NodeContainer&)> set;
    const char* expected;
};

TEST(XmlModelTest, TypedSettersFormatWithADecimalPoint)
{
    // The setters format in the thread's locale. Without this the expected decimal points would
    // depend on the locale the test happens to run in.
    ThreadLocaleScope c("C");
    // Trailing zeros are cut, but one decimal stays: 2 becomes "2.0" and 100 becomes "100.0".
    // 1e-7f is too small for the decimals a float gets and ends as "0.0". Doubles get 15 decimals,
    // enough to show that 1234.5678 has no exact binary form.
    const SetterCase cases[] = {
        {"int", [](NodeContainer& n) { n.setIntValue(-42); }, "-42"},
        {"int min", [](NodeContainer& n) { n.setIntValue(std::numeric_limits<int32_t>::min()); }, "-2147483648"},
        {"unsigned", [](NodeContainer& n) { n.setUnsignedValue(4294967295u); }, "4294967295"},
        {"long", [](NodeContainer& n) { n.setLongValue(-7); }, "-7"},
        {"int64", [](NodeContainer& n) { n.setInt64Value(-5000000000LL); }, "-5000000000"},
        {"uint64", [](NodeContainer& n) { n.setUInt64Value(18446744073709551615ULL); }, "18446744073709551615"},
        {"float 2", [](NodeContainer& n) { n.setFloatValue(2.0f); }, "2.0"},
        {"float 1.5", [](NodeContainer& n) { n.setFloatValue(1.5f); }, "1.5"},
        {"float 0.1", [](NodeContainer& n) { n.setFloatValue(0.1f); }, "0.1"},
        {"float 1e-7", [](NodeContainer& n) { n.setFloatValue(1e-7f); }, "0.0"},
        {"float negative", [](NodeContainer& n) { n.setFloatValue(-12.25f); }, "-12.25"},
        {"float 100", [](NodeContainer& n) { n.setFloatValue(100.0f); }, "100.0"},
        {"double 0.5", [](NodeContainer& n) { n.setDoubleValue(0.5); }, "0.5"},
        {"double 100.25", [](NodeContainer& n) { n.setDoubleValue(100.25); }, "100.25"},
        {"double inexact", [](NodeContainer& n) { n.setDoubleValue(1234.5678); }, "1234.567800000000034"},
        {"double zero", [](NodeContainer& n) { n.setDoubleValue(0.0); }, "0.0"},
        {"bool true", [](NodeContainer& n) { n.setBoolValue(true); }, "true"},
        {"bool false", [](NodeContainer& n) { n.setBoolValue(false); }, "false"},
    };
    for (const SetterCase& testCase : cases) {
        // The element starts with a text and a child element, because a setter has to replace the
        // whole content and not append to it. One text node must be left.
        Element element(QStringLiteral("e"), &nullElement);
        element.addText(QStringLiteral("old"));
        element.addElement(QStringLiteral("child"));
        testCase.set(element);
        ASSERT_EQ(element.getChildren().size(), 1u) << testCase.what;
        EXPECT_TRUE(element.getChildren()[0]->isType(TextNode)) << testCase.what;
        EXPECT_EQ(element.getText(), QString::fromLatin1(testCase.expected)) << testCase.what;

        // The attribute starts without children, so here the setter has to create the text node.
        Attribute attribute(QStringLiteral("a"), &nullElement);
        testCase.set(attribute);
        EXPECT_EQ(attribute.getValue(), QString::fromLatin1(testCase.expected)) << testCase.what;
    }
}

TEST(XmlModelTest, FloatSettersFollowTheThreadLocale)
{
    // The settings layer brackets its work with a "C" locale; the setters
    // themselves take the thread's, and still cut zeros after a comma.
    ThreadLocaleScope comma("de_DE.UTF-8");
    // A system without this locale can't run the check, which is no failure.
    if (!comma.isValid())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    Element element(QStringLiteral("e"), &nullElement);
    element.setFloatValue(2.0f);
    // Cutting zeros has to stop behind the comma just as it does behind a point. A search for '.'
    // would miss the place.
    EXPECT_EQ(element.getValue(), QStringLiteral("2,0"));
    element.setDoubleValue(100.25);
    EXPECT_EQ(element.getValue(), QStringLiteral("100,25"));
}

// ------------------------------------------------------------------ writer

TEST(XmlModelTest, IndentedWriterExample)
{
    Document document(QStringLiteral("root"));
    Element* root = document.getRoot();
    root->getOrAddAttribute(QStringLiteral("a"))->setText(QStringLiteral("1"));
    root->getOrAddAttribute(QStringLiteral("b"))->setText(QStringLiteral("x<y"));
    root->addElement(QStringLiteral("empty"))->getOrAddAttribute(QStringLiteral("k"))->setText(QStringLiteral("v"));
    root->addElement(QStringLiteral("text"))->setText(QStringLiteral("a & b"));
    root->appendChild(new Comment(QStringLiteral(" note "), root));
    Element* list = root->addElement(QStringLiteral("list"));
    list->addElement(QStringLiteral("i"));
    list->addElement(QStringLiteral("i"));

    // Children go on lines of their own, two blanks further in per level. An element that holds
    // just a text stays on one line, since a line break inside it would become part of its value.
    // Nothing follows the root's end tag.
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<root a=\"1\" b=\"x&lt;y\">\n"
        "  <empty k=\"v\"/>\n"
        "  <text>a &amp; b</text>\n"
        "  <!-- note -->\n"
        "  <list>\n"
        "    <i/>\n"
        "    <i/>\n"
        "  </list>\n"
        "</root>");
    EXPECT_EQ(writeNode(document), expected);

    // Compact leaves out the line breaks and the indentation, also the one behind the declaration.
    // Escaping stays the same.
    EXPECT_EQ(writeNode(document, XmlWriter::Compact),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                             "<root a=\"1\" b=\"x&lt;y\"><empty k=\"v\"/><text>a &amp; b</text>"
                             "<!-- note --><list><i/><i/></list></root>"));

    // Another indent text, and output appended to what the string held.
    QString out = QStringLiteral("#");
    XmlWriter tabs(out, XmlWriter::Indented, QStringLiteral("\t"));
    // An element writes its line break in front of itself, even at the outermost level, hence the
    // break between # and the list.
    list->write(tabs);
    EXPECT_EQ(out, QStringLiteral("#\n<list>\n\t<i/>\n\t<i/>\n</list>"));
}

TEST(XmlModelTest, WriterLineBreakRules)
{
    struct Case
    {
        const char* what;
        std::function<void(Element&)> build;
        const char* expected;   // the root element as written, indented
    };
    // An empty text is still a child and forces a separate end tag. A text gets no break or
    // indentation of its own, and the end tag moves to a new line once there is a child of another
    // kind. A comment is followed by a break but an empty element is not: "t" starts a line, while
    // "tail" stays right behind the a element.
    const Case cases[] = {
        {"no children", [](Element&) {}, "<r/>"},
        {"one empty text", [](Element& r) { r.addText(QString()); }, "<r></r>"},
        {"text only", [](Element& r) { r.setText(QStringLiteral("7")); }, "<r>7</r>"},
        {"comment before text", [](Element& r) {
             r.appendChild(new Comment(QStringLiteral("c"), &r));
             r.addText(QStringLiteral("t"));
         }, "<r>\n  <!--c-->\nt\n</r>"},
        {"pi with and without data", [](Element& r) {
             // The data is written as it is, so its question mark stands next to the closing one.
             // The expected string is split at that place because two question marks and > in a
             // single literal form a trigraph.
             r.appendChild(new Pi(QStringLiteral("p"), QStringLiteral("d ?"), &r));
             // Without data there is no blank behind the target.
             r.appendChild(new Pi(QStringLiteral("q"), QString(), &r));
         }, "<r>\n  <?p d ?" "?>\n  <?q?>\n</r>"},
        {"cdata", [](Element& r) { r.appendChild(new CData(QStringLiteral("<&>"), &r)); },
         "<r>\n  <![CDATA[<&>]]>\n</r>"},
        {"nested text element", [](Element& r) { r.addElement(QStringLiteral("a"))->setText(QStringLiteral("x")); },
         "<r>\n  <a>x</a>\n</r>"},
        {"text after child", [](Element& r) {
             r.addElement(QStringLiteral("a"));
             r.addText(QStringLiteral("tail"));
         }, "<r>\n  <a/>tail\n</r>"},
    };
    for (const Case& testCase : cases) {
        Document document(QStringLiteral("r"));
        testCase.build(*document.getRoot());
        EXPECT_EQ(writeNode(document),
                  QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + QString::fromLatin1(testCase.expected))
            << testCase.what;
    }
}

TEST(XmlModelTest, DocumentEndsAfterItsLastChild)
{
    Document empty;
    // A document without a root still writes its declaration, with the line break behind it.
    EXPECT_EQ(writeNode(empty), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));

    Document document(QStringLiteral("r"));
    document.setStandalone(false);   // never written
    // Appended to the document and not to the root, so it is written behind the root's end.
    document.appendChild(new Comment(QStringLiteral("after"), &document));
    EXPECT_EQ(writeNode(document),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r/>\n<!--after-->\n"));
    EXPECT_EQ(writeNode(document, XmlWriter::Compact),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/><!--after-->"));
}

TEST(XmlModelTest, TextIsEscapedNamesAndReferencesAreNot)
{
    // Not a valid XML name. It is written unchanged into both tags, because escaping applies to
    // text and attribute values.
    Element element(QStringLiteral("n&m"), &nullElement);
    element.getOrAddAttribute(QStringLiteral("q"))->setText(QStringLiteral("\"it's\" <&>"));
    // Tab, CR, LF and characters beyond ASCII go out as themselves, not as references. Both kinds
    // of quotes are escaped in element text too, where XML would not require it.
    element.addText(QStringLiteral("\t\r\n") + QChar(0x00E9) + QChar(0x4E2D) + QStringLiteral("'\""));
    // Character references are written in upper-case hex without leading zeros, code 0 included,
    // which the parser would refuse.
    element.appendChild(new CharRef(0xE9, &element));
    element.appendChild(new CharRef(0x0, &element));
    element.appendChild(new CharRef(0xABCD, &element));
    element.appendChild(new EntityRef(QStringLiteral("lt"), &element));
    EXPECT_EQ(writeNode(element, XmlWriter::Compact),
              QStringLiteral("<n&m q=\"&quot;it&apos;s&quot; &lt;&amp;&gt;\">\t\r\n") + QChar(0x00E9) + QChar(0x4E2D)
                  + QStringLiteral("&apos;&quot;&#xE9;&#x0;&#xABCD;&lt;</n&m>"));
}

TEST(XmlModelTest, NothingIsCheckedWhenWriting)
{
    Element element(QStringLiteral("e"), &nullElement);
    // XML allows neither this control character nor the double hyphen below. The writer passes
    // both on, and the error appears when the output is parsed.
    element.addText(QStringLiteral("\x01"));
    element.appendChild(new Comment(QStringLiteral("a--b"), &element));
    EXPECT_EQ(writeNode(element, XmlWriter::Compact), QStringLiteral("<e>\x01<!--a--b--></e>"));
}

// ------------------------------------------------------------------- clone

TEST(XmlModelTest, CloneResetsTheDeclarationAndKeepsTheRoot)
{
    Document document;
    document.setVersion(QStringLiteral("1.1"));
    document.setEncoding(QStringLiteral("ISO-8859-1"));
    document.setStandalone(false);
    document.appendChild(new Comment(QStringLiteral("first"), &document));
    Element* root = document.addElement(QStringLiteral("r"));
    // The root is named explicitly. It is the second child here, so the copy can't find its root
    // by taking the first.
    document.setRoot(root);
    root->setText(QStringLiteral("v"));

    // The caller owns the copy.
    std::unique_ptr<XMLNode> copyNode(document.clone(&nullElement));
    auto* copy = dynamic_cast<Document*>(copyNode.get());
    ASSERT_NE(copy, nullptr);
    // Version, encoding and standalone are not copied but go back to the defaults of a new
    // document.
    EXPECT_EQ(copy->getVersion(), QStringLiteral("1.0"));
    EXPECT_EQ(copy->getEncoding(), QStringLiteral("UTF-8"));
    EXPECT_TRUE(copy->isStandalone());
    ASSERT_NE(copy->getRoot(), nullptr);
    // The copy's root pointer must lead into the copy's own children. Taken over from the
    // original, it would dangle once the original is gone.
    EXPECT_NE(copy->getRoot(), root);
    EXPECT_EQ(copy->getRoot(), copy->getChildren()[1]);
    EXPECT_EQ(copy->getRoot()->getParent(), copy);
    EXPECT_EQ(writeNode(*copy), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--first-->\n<r>v</r>"));
}

TEST(XmlModelTest, CloneFlattensAttributeValues)
{
    Element element(QStringLiteral("e"), &nullElement);
    element.setPreserve(true);
    element.setPosition(10, 2, 3);
    Attribute* attribute = element.getOrAddAttribute(QStringLiteral("a"));
    attribute->addText(QStringLiteral(" x"));
    attribute->appendChild(new EntityRef(QStringLiteral("amp"), attribute));
    attribute->addText(QStringLiteral("y "));
    // A second attribute of the same name, added past the check in getOrAddAttribute.
    auto* duplicate = new Attribute(QStringLiteral("a"), &element);
    element.appendAttribute(duplicate);
    duplicate->setText(QStringLiteral("second"));
    element.getOrAddAttribute(QStringLiteral("b"))->setText(QStringLiteral("1"));
    element.addElement(QStringLiteral("child"))->appendChild(new CharRef(0x41, nullptr));

    Element holder(QStringLiteral("holder"), &nullElement);
    std::unique_ptr<XMLNode> copyNode(element.clone(&holder));
    auto* copy = dynamic_cast<Element*>(copyNode.get());
    ASSERT_NE(copy, nullptr);
    // clone records the given parent but does not append the copy to it. The unique_ptr is the
    // owner; if the holder had it as a child too, it would be deleted twice.
    EXPECT_EQ(copy->getParent(), &holder);
    // The preserve flag and the source position set above belong to the original and start afresh
    // in the copy.
    EXPECT_FALSE(copy->isPreserve());
    EXPECT_EQ(copy->getOffset(), 0);
    EXPECT_EQ(copy->getLine(), 0);
    // Duplicates fold into the first attribute, which takes the last value.
    ASSERT_EQ(copy->getAttributes().size(), 2u);
    Attribute* a = copy->getAttributes()[0];
    ASSERT_EQ(a->getChildren().size(), 1u);
    EXPECT_EQ(a->getChildren()[0]->getText(), QStringLiteral("second"));
    // Attribute values become plain text, while element content keeps its kinds of nodes: the
    // character reference is still written as a reference.
    EXPECT_EQ(writeNode(*copy, XmlWriter::Compact), QStringLiteral("<e a=\"second\" b=\"1\"><child>&#x41;</child></e>"));

    Element single(QStringLiteral("e"), &nullElement);
    Attribute* value = single.getOrAddAttribute(QStringLiteral("a"));
    value->addText(QStringLiteral(" x"));
    value->appendChild(new EntityRef(QStringLiteral("amp"), value));
    value->addText(QStringLiteral("y "));
    std::unique_ptr<XMLNode> singleCopy(single.clone(&nullElement));
    Attribute* flattened = static_cast<Element*>(singleCopy.get())->findAttribute(QStringLiteral("a"));
    ASSERT_EQ(flattened->getChildren().size(), 1u);
    EXPECT_TRUE(flattened->getChildren()[0]->isType(TextNode));
    // The copy takes the trimmed value with the reference replaced. Three nodes that read " x&y "
    // become one text node "x&y", and the outer blanks are lost.
    EXPECT_EQ(flattened->getText(), QStringLiteral("x&y"));
}

TEST(XmlModelTest, CloningAnUnknownEntityThrowsAndLeaksNothing)
{
    Element element(QStringLiteral("e"), &nullElement);
    element.addElement(QStringLiteral("before"))->setText(QStringLiteral("x"));
    element.appendChild(new EntityRef(QStringLiteral("nbsp"), &element));
    try {
        // When clone throws, the unique_ptr has received nothing, so clone itself has to free the
        // part it had built. A leak would show just under a leak checker.
        std::unique_ptr<XMLNode> copy(element.clone(&nullElement));
        FAIL() << "no exception";
    } catch (const InvalidRefException& e) {
        EXPECT_EQ(e.getName(), QStringLiteral("nbsp"));
    }

    Element holder(QStringLiteral("h"), &nullElement);
    // The copying is not all or nothing: "before" is already in the holder when the reference
    // fails. A caller that needs the old state has to restore it.
    EXPECT_THROW(element.cloneChildrenInto(&holder), InvalidRefException);
    EXPECT_EQ(holder.getChildren().size(), 1u);   // what was copied before the failure stays
}

TEST(XmlModelTest, CloneChildrenIntoAppendsCopiesInOrder)
{
    Element source(QStringLiteral("s"), &nullElement);
    source.addText(QStringLiteral("t"));
    source.appendChild(new CData(QStringLiteral("c"), &source));
    source.appendChild(new Pi(QStringLiteral("p"), QStringLiteral("d"), &source));
    Element target(QStringLiteral("t"), &nullElement);
    target.addText(QStringLiteral("existing"));
    source.cloneChildrenInto(&target);
    source.cloneChildrenInto(&nullElement);   // nothing, nothing leaks
    ASSERT_EQ(target.getChildren().size(), 4u);
    // Copies must point to their new container. A parent still set to the source would break a
    // later removal.
    for (const XMLNode* child : target.getChildren())
        EXPECT_EQ(child->getParent(), &target);
    // The target's own text comes first, then the text, the CDATA content and the instruction's
    // data.
    EXPECT_EQ(target.getText(), QStringLiteral("existingtcd"));
    EXPECT_EQ(static_cast<Pi*>(target.getChildren()[3])->getTarget(), QStringLiteral("p"));
}
