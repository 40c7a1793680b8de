/*
 * Builds, searches, copies, frees and serialises an in-memory XML tree. Children and attributes
 * are added through appendChild and appendAttribute, which take ownership and set the parent; a
 * container's value setters end in setText. Freeing goes through deleteTree, which empties a node
 * before deleting it, so a deep tree costs heap rather than call stack, whereas clone and write
 * recurse. Writing passes one XmlWriter down the tree, and its depth, blockClosed and atLineStart
 * are shared state that decides where line breaks and indentation go. Before removed children are
 * freed, the container is told through childrenRemoved, which lets a document drop its root
 * pointer.
 */
#include "Xml/AdvXMLParser.h"
#include "Text/Format.h"
#include "Text/TextUtils.h"
#include <algorithm>
#include <memory>

namespace AdvXMLParser {

// The null nodes. The null element is its own parent; the others hang below
// it. They are never changed, so they can be shared by every tree.
Element nullElement(QString(), &nullElement);
Attribute nullAttribute(QString(), &nullElement);
Comment nullComment(QString(), &nullElement);
Pi nullPi(QString(), QString(), &nullElement);
CData nullCData(QString(), &nullElement);

// Compares addresses, not contents: an ordinary element with an empty name and no children is not
// null. The mutating methods below use this test to leave the shared nodes untouched.
bool isNull(const XMLNode* node)
{
    return node == nullptr || node == &nullElement || node == &nullAttribute || node == &nullComment
        || node == &nullPi || node == &nullCData;
}

// Both tables are built once, on first use, by thread-safe statics.
const QHash<QString, QString>& predefinedEntities()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
    };
    return table;
}

// The keys must stay the same five characters that XmlWriter::appendEscaped tests for. A character
// tested there but absent here would be written as an empty string.
const QHash<QChar, QString>& escapeTable()
{
    static const QHash<QChar, QString> table = {
        {QLatin1Char('<'), QStringLiteral("&lt;")},
        {QLatin1Char('>'), QStringLiteral("&gt;")},
        {QLatin1Char('&'), QStringLiteral("&amp;")},
        {QLatin1Char('\''), QStringLiteral("&apos;")},
        {QLatin1Char('"'), QStringLiteral("&quot;")},
    };
    return table;
}

namespace {

const QString& textNodeName()
{
    static const QString name = QStringLiteral("#text");
    return name;
}

const QString& cdataNodeName()
{
    static const QString name = QStringLiteral("#cdata-section");
    return name;
}

// A function-local static, because nullComment near the top asks for this name during static
// initialisation. A plain global defined here would not be constructed yet at that point. The
// CDATA name has the same need through nullCData.
const QString& commentNodeName()
{
    static const QString name = QStringLiteral("#comment");
    return name;
}

const QString& documentNodeName()
{
    static const QString name = QStringLiteral("#document");
    return name;
}

inline bool isBlank(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\n';
}

// Each run of blanks becomes one space.
QString collapseBlanks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Tells the first blank of a run, which writes the space, from the later ones, which write
    // nothing: "a", tab, line feed, "b" gives "a b". A run at either end still leaves one space,
    // which Document::getValue trims.
    bool inRun = false;
    for (QChar c : text) {
        if (isBlank(c)) {
            if (!inRun)
                out += QLatin1Char(' ');
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    return out;
}

// Cuts the zeros after the decimal point of a "%.Nf" result, keeping one
// digit after the point. The point is whatever non-digit stands before the
// last run of digits, so a comma locale is cut the same way.
QString cutTrailingZeros(QString text)
{
    // For "1.500000" the scan stops at index 1, the point. For "inf" it stops at the last
    // character and for "100" it runs down to -1; both are returned unchanged.
    int point = text.size() - 1;
    while (point >= 0 && text.at(point).unicode() >= '0' && text.at(point).unicode() <= '9')
        --point;
    if (point < 1 || point == text.size() - 1)
        return text;   // no fraction (inf, nan, or no digits before it)
    const ushort before = text.at(point - 1).unicode();
    if (before < '0' || before > '9')
        return text;
    int end = text.size();
    // The shortest result ends one digit after the point: "1.500000" becomes "1.5" and "2.000000"
    // becomes "2.0".
    while (end > point + 2 && text.at(end - 1) == QLatin1Char('0'))
        --end;
    text.truncate(end);
    return text;
}

} // namespace

// ---------------------------------------------------------------- exceptions

const char* Exception::what() const noexcept
{
    return "XML error";
}

const char* InvalidRefException::what() const noexcept
{
    return "Invalid entity reference";
}

// ------------------------------------------------------------------ XMLNode

XMLNode::XMLNode(const QString& name, NodeContainer* parent)
    : name(name), parent(parent)
{
}

XMLNode::~XMLNode() = default;

// A leaf owns nothing. A node type that holds other nodes must override this, or deleteTree will
// leave them to its destructor.
void XMLNode::releaseOwnedNodes(std::vector<XMLNode*>&)
{
}

// The vector serves as a stack. For an element with one attribute holding a text, the element is
// popped, hands over the attribute and is deleted; then the attribute hands over its text and is
// deleted; then the text goes. The nodes passed in must already be out of their container's lists,
// or the container would delete them a second time.
void XMLNode::deleteTree(std::vector<XMLNode*>&& nodes)
{
    std::vector<XMLNode*> pending(std::move(nodes));
    while (!pending.empty()) {
        XMLNode* node = pending.back();
        pending.pop_back();
        // Take what the node owns first, so that its destructor finds
        // nothing to recurse into.
        node->releaseOwnedNodes(pending);
        delete node;
    }
}

bool XMLNode::isEmpty() const
{
    return isNull(this);
}

void XMLNode::removeFromParent()
{
    // A document stops here because its parent is the null element; whoever made it deletes it. An
    // attribute passes this test but is not found among the parent's children, so it stops at the
    // search below.
    if (isNull(this) || parent == nullptr || isNull(parent))
        return;
    std::vector<XMLNode*>& siblings = parent->children;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end())
        return;
    siblings.erase(it);
    // Told after the erase but before the delete, so that a document can compare this pointer with
    // its root and clear it while the node still exists.
    parent->childrenRemoved(this);
    std::vector<XMLNode*> self{this};
    deleteTree(std::move(self));
}

// ------------------------------------------------------------ NodeContainer

NodeContainer::NodeContainer(const QString& name, NodeContainer* parent)
    : XMLNode(name, parent)
{
}

NodeContainer::~NodeContainer()
{
    deleteTree(std::move(children));
}

bool NodeContainer::isEmpty() const
{
    return children.empty();
}

void NodeContainer::releaseOwnedNodes(std::vector<XMLNode*>& out)
{
    out.insert(out.end(), children.begin(), children.end());
    children.clear();
}

void NodeContainer::childrenRemoved(const XMLNode*)
{
}

// The node must not still be in another container: it is not taken out there, and both would then
// delete it.
void NodeContainer::appendChild(XMLNode* node)
{
    if (isNull(node))
        return;
    if (isNull(this)) {
        delete node;
        return;
    }
    try {
        children.push_back(node);
    } catch (...) {
        delete node;
        throw;
    }
    // Overrides whatever parent the node was constructed with, so the parent link always matches
    // the list that holds the node.
    node->parent = this;
}

Element* NodeContainer::addElement(const QString& name)
{
    if (isNull(this))
        return &nullElement;
    Element* element = new Element(name, this);
    appendChild(element);
    return element;
}

void NodeContainer::addText(const QString& text)
{
    if (isNull(this))
        return;
    appendChild(new Text(text, this));
}

// Counts only children that match both name and type: among "a", "b", "a", index 1 gives the third
// child. A miss gives nullElement whatever type was asked for, so test with isNull before casting
// to another node type.
XMLNode* NodeContainer::findChild(const QString& name, int index, int typeCode) const
{
    if (index < 0)
        return &nullElement;
    for (XMLNode* child : children) {
        if (child->name == name && child->isType(typeCode)) {
            if (index == 0)
                return child;
            --index;
        }
    }
    return &nullElement;
}

Element* NodeContainer::getOrAddElement(const QString& name, int index)
{
    if (isNull(this) || index < 0)
        return &nullElement;
    int found = 0;
    for (XMLNode* child : children) {
        if (child->name == name && child->isType(ElementNode)) {
            if (found == index)
                return static_cast<Element*>(child);
            ++found;
        }
    }
    // At this point found is the number of existing matches. With one match and index 2, the loop
    // appends two elements and returns the second; the one between stays in the tree as an empty
    // element.
    Element* last = &nullElement;
    for (; found <= index; ++found)
        last = addElement(name);
    return last;
}

void NodeContainer::deleteChildren()
{
    if (children.empty())
        return;
    // The list is emptied before the notification and the deletes, so the container never holds
    // pointers to freed nodes and a document has already dropped its root.
    std::vector<XMLNode*> old;
    old.swap(children);
    childrenRemoved(nullptr);
    deleteTree(std::move(old));
}

// The target must be a different container: appending to this one would grow the list while the
// loop walks it. An exception from a child's clone passes through and leaves the copies made so
// far in the target.
void NodeContainer::cloneChildrenInto(NodeContainer* container) const
{
    if (isNull(container))
        return;
    for (const XMLNode* child : children)
        container->appendChild(child->clone(container));
}

QString NodeContainer::concatenatedTexts() const
{
    if (children.size() == 1)
        return children.front()->getText();
    QString out;
    for (const XMLNode* child : children)
        out += child->getText();
    return out;
}

// Child elements contribute values they have already trimmed, while texts contribute theirs
// untouched. Texts " x " and an element holding " y " join to " x y", which the caller then trims
// or not.
QString NodeContainer::concatenatedValues() const
{
    if (children.size() == 1)
        return children.front()->getValue();
    QString out;
    for (const XMLNode* child : children)
        out += child->getValue();
    return out;
}

// An empty text still adds a text node, so the container is no longer empty in the sense of
// isEmpty, and an element is written as a start and an end tag instead of "/>".
void NodeContainer::setText(const QString& text)
{
    if (isNull(this))
        return;
    deleteChildren();
    addText(text);
}

void NodeContainer::setIntValue(int32_t value)
{
    setText(formatW(QStringLiteral("%i"), value));
}

void NodeContainer::setUnsignedValue(uint32_t value)
{
    setText(formatW(QStringLiteral("%u"), value));
}

void NodeContainer::setLongValue(int32_t value)
{
    setText(formatW(QStringLiteral("%ld"), value));
}

void NodeContainer::setInt64Value(int64_t value)
{
    setText(formatW(QStringLiteral("%I64i"), value));
}

void NodeContainer::setUInt64Value(uint64_t value)
{
    setText(formatW(QStringLiteral("%I64u"), value));
}

// Six decimals at most are kept: 0.25 is stored as "0.25", and 0.0000001 as "0.0".
void NodeContainer::setFloatValue(float value)
{
    setText(cutTrailingZeros(formatW(QStringLiteral("%.6f"), value)));
}

void NodeContainer::setDoubleValue(double value)
{
    setText(cutTrailingZeros(formatW(QStringLiteral("%.15f"), value)));
}

void NodeContainer::setBoolValue(bool value)
{
    setText(value ? QStringLiteral("true") : QStringLiteral("false"));
}

// ------------------------------------------------------------------ Element

Element::Element(const QString& name, NodeContainer* parent)
    : NodeContainer(name, parent)
{
}

// Deletes attributes only when the element is destroyed directly; after releaseOwnedNodes the list
// is empty. The children are freed afterwards by the NodeContainer destructor.
Element::~Element()
{
    for (Attribute* attribute : attributes)
        delete attribute;
}

// Attributes live in a list apart from the children, so they have to be handed over as well.
void Element::releaseOwnedNodes(std::vector<XMLNode*>& out)
{
    NodeContainer::releaseOwnedNodes(out);
    out.insert(out.end(), attributes.begin(), attributes.end());
    attributes.clear();
}

QString Element::getText() const
{
    return concatenatedTexts();
}

QString Element::getValue() const
{
    const QString value = concatenatedValues();
    return preserve ? value : trimWhitespace(value);
}

bool Element::isType(int typeCode) const
{
    return typeCode == ElementNode;
}

XMLNode* Element::clone(NodeContainer* newParent) const
{
    // Held by a unique_ptr because copying a child can throw, for instance on an entity reference
    // with an unknown name; the half-built copy is then freed with its children.
    std::unique_ptr<Element> copy(new Element(name, newParent));
    cloneChildrenInto(copy.get());
    // Attribute values are flattened to their resolved, trimmed text.
    for (const Attribute* attribute : attributes)
        copy->getOrAddAttribute(attribute->getName())->setText(attribute->getValue());
    return copy.release();
}

void Element::write(XmlWriter& writer) const
{
    // Depth is raised before indenting, so a root element has depth 1 and gets no indentation. It
    // must be lowered again on both ways out, or all later siblings would shift to the right.
    ++writer.depth;
    if (!writer.isCompact()) {
        writer.newLineAndIndent();
        writer.blockClosed = false;
    }
    writer.append(QLatin1Char('<'));
    writer.append(name);
    for (const Attribute* attribute : attributes) {
        writer.append(QLatin1Char(' '));
        attribute->write(writer);
    }
    if (children.empty()) {
        writer.append(QStringLiteral("/>"));
        --writer.depth;
        writer.blockClosed = true;
        return;
    }
    writer.append(QLatin1Char('>'));
    for (const XMLNode* child : children)
        child->write(writer);
    // blockClosed was cleared at the start tag and is true now only if a child wrote a block of
    // its own. An element with just text therefore stays on one line, as in <a>x</a>, while one
    // with child elements gets its end tag on a new line at its own indentation.
    if (!writer.isCompact() && writer.blockClosed)
        writer.newLineAndIndent();
    --writer.depth;
    writer.blockClosed = true;
    writer.append(QStringLiteral("</"));
    writer.append(name);
    writer.append(QLatin1Char('>'));
}

Attribute* Element::findAttribute(const QString& name) const
{
    for (Attribute* attribute : attributes) {
        if (attribute->getName() == name)
            return attribute;
    }
    return &nullAttribute;
}

// Attributes found by name are reused, so setting one twice changes it instead of adding a
// duplicate. The null element yields nullAttribute, on which setText does nothing, so chained
// calls need no test.
Attribute* Element::getOrAddAttribute(const QString& name)
{
    if (isNull(this))
        return &nullAttribute;
    Attribute* found = findAttribute(name);
    if (!isNull(found))
        return found;
    Attribute* attribute = new Attribute(name, this);
    appendAttribute(attribute);
    return attribute;
}

void Element::appendAttribute(Attribute* attribute)
{
    if (isNull(attribute))
        return;
    if (isNull(this)) {
        delete attribute;
        return;
    }
    try {
        attributes.push_back(attribute);
    } catch (...) {
        delete attribute;
        throw;
    }
    attribute->parent = this;
}

void Element::setPreserve(bool value)
{
    if (!isNull(this))
        preserve = value;
}

void Element::setPosition(int32_t offset, int32_t line, int32_t column)
{
    if (isNull(this))
        return;
    this->offset = offset;
    this->line = line;
    this->column = column;
}

// ---------------------------------------------------------------- Attribute

Attribute::Attribute(const QString& name, NodeContainer* parent)
    : NodeContainer(name, parent)
{
}

QString Attribute::getText() const
{
    return concatenatedTexts();
}

QString Attribute::getValue() const
{
    return trimWhitespace(concatenatedValues());
}

bool Attribute::isType(int typeCode) const
{
    return typeCode == AttributeNode;
}

XMLNode* Attribute::clone(NodeContainer* newParent) const
{
    std::unique_ptr<Attribute> copy(new Attribute(name, newParent));
    cloneChildrenInto(copy.get());
    return copy.release();
}

// Text children are written escaped, double quotes included, so a quote in the value cannot end
// the attribute early. References are written in their own form, not as the characters they stand
// for.
void Attribute::write(XmlWriter& writer) const
{
    writer.append(name);
    writer.append(QStringLiteral("=\""));
    for (const XMLNode* child : children)
        child->write(writer);
    writer.append(QLatin1Char('"'));
}

// ----------------------------------------------------------- leaf node types

Text::Text(const QString& text, NodeContainer* parent)
    : XMLNode(textNodeName(), parent), text(text)
{
}

XMLNode* Text::clone(NodeContainer* newParent) const
{
    return new Text(text, newParent);
}

void Text::write(XmlWriter& writer) const
{
    writer.appendEscaped(text);
}

CData::CData(const QString& content, NodeContainer* parent)
    : XMLNode(cdataNodeName(), parent), content(content)
{
}

XMLNode* CData::clone(NodeContainer* newParent) const
{
    return new CData(content, newParent);
}

namespace {

// Comments, CDATA sections and processing instructions stand on lines of
// their own in indented mode.
template <typename WriteBody>
void writeBlock(XmlWriter& writer, WriteBody body)
{
    // Follows the same depth and blockClosed protocol as Element::write, so an enclosing element
    // puts its end tag on a new line. The line break after the body sets atLineStart, which keeps
    // the next block from adding a blank line.
    ++writer.depth;
    if (!writer.isCompact()) {
        writer.newLineAndIndent();
        writer.blockClosed = false;
    }
    body();
    if (!writer.isCompact())
        writer.lineBreak();
    --writer.depth;
    writer.blockClosed = true;
}

} // namespace

void CData::write(XmlWriter& writer) const
{
    writeBlock(writer, [&] {
        writer.append(QStringLiteral("<![CDATA["));
        writer.append(content);
        writer.append(QStringLiteral("]]>"));
    });
}

CharRef::CharRef(uint16_t code, NodeContainer* parent)
    : Reference(QString(), parent), code(code)
{
}

XMLNode* CharRef::clone(NodeContainer* newParent) const
{
    return new CharRef(code, newParent);
}

void CharRef::write(XmlWriter& writer) const
{
    writer.append(QStringLiteral("&#x"));
    // Upper-case hexadecimal without leading zeros: code 10 gives "&#xA;". Only the digits are
    // raised, since XML requires the "x" in lower case.
    writer.append(QString::number(code, 16).toUpper());
    writer.append(QLatin1Char(';'));
}

EntityRef::EntityRef(const QString& name, NodeContainer* parent)
    : Reference(name, parent), replacement(predefinedEntities().value(name))
{
}

XMLNode* EntityRef::clone(NodeContainer* newParent) const
{
    // The constructor accepts an unknown name and leaves the replacement empty, so the check has
    // to be made here. Because clone calls run down the tree, one such reference in the content
    // makes the copy of a whole element or document fail.
    if (!predefinedEntities().contains(name))
        throw InvalidRefException(name);
    return new EntityRef(name, newParent);
}

void EntityRef::write(XmlWriter& writer) const
{
    writer.append(QLatin1Char('&'));
    writer.append(name);
    writer.append(QLatin1Char(';'));
}

Pi::Pi(const QString& target, const QString& data, NodeContainer* parent)
    : XMLNode(target, parent), data(data)
{
}

XMLNode* Pi::clone(NodeContainer* newParent) const
{
    return new Pi(name, data, newParent);
}

void Pi::write(XmlWriter& writer) const
{
    writeBlock(writer, [&] {
        writer.append(QStringLiteral("<?"));
        writer.append(name);
        // The separating space is written only when there is data, so a bare target gives
        // "<?name?>".
        if (!data.isEmpty()) {
            writer.append(QLatin1Char(' '));
            writer.append(data);
        }
        writer.append(QStringLiteral("?>"));
    });
}

Comment::Comment(const QString& content, NodeContainer* parent)
    : XMLNode(commentNodeName(), parent), content(content)
{
}

XMLNode* Comment::clone(NodeContainer* newParent) const
{
    return new Comment(content, newParent);
}

void Comment::write(XmlWriter& writer) const
{
    writeBlock(writer, [&] {
        writer.append(QStringLiteral("<!--"));
        writer.append(content);
        writer.append(QStringLiteral("-->"));
    });
}

// ----------------------------------------------------------------- Document

Document::Document()
    : NodeContainer(documentNodeName(), &nullElement),
      version(QStringLiteral("1.0")),
      encoding(QStringLiteral("UTF-8"))
{
}

Document::Document(const QString& rootName)
    : Document()
{
    // The new element is an ordinary child, owned through the children list; root only points to
    // it.
    root = addElement(rootName);
}

QString Document::getValue() const
{
    return trimWhitespace(collapseBlanks(concatenatedValues()));
}

// The root is recognised by identity, not by name or position, so the copy's root is the
// counterpart of the original's. When the original has no root, neither has the copy.
XMLNode* Document::clone(NodeContainer*) const
{
    std::unique_ptr<Document> copy(new Document());
    for (const XMLNode* child : children) {
        XMLNode* childCopy = child->clone(copy.get());
        copy->appendChild(childCopy);
        if (child == root)
            copy->root = static_cast<Element*>(childCopy);
    }
    return copy.release();
}

void Document::write(XmlWriter& writer) const
{
    writer.append(QStringLiteral("<?xml version=\""));
    writer.append(version);
    writer.append(QStringLiteral("\" encoding=\""));
    writer.append(encoding);
    writer.append(QStringLiteral("\"?>"));
    // Ends the declaration's line here, so the first child's newLineAndIndent finds atLineStart
    // set and adds no second line feed.
    if (!writer.isCompact() && !writer.atLineStart)
        writer.lineBreak();
    for (const XMLNode* child : children)
        child->write(writer);
}

void Document::childrenRemoved(const XMLNode* child)
{
    // The root is an alias of a child: never leave it dangling.
    if (child == nullptr || child == root)
        root = nullptr;
}

// ---------------------------------------------------------------- XmlWriter

XmlWriter::XmlWriter(QString& output, int flags, const QString& indent)
    : flags(flags), indentText(indent), output(output)
{
}

void XmlWriter::append(const QString& text)
{
    output += text;
    atLineStart = false;
}

void XmlWriter::append(QChar c)
{
    output += c;
    atLineStart = false;
}

// Copies the stretches between special characters in one piece. For "a<b", the match at index 1
// appends "a" and "&lt;" and moves runStart to 2; the append after the loop adds the remaining
// "b". Without that last append, text after the final special character would be lost.
void XmlWriter::appendEscaped(const QString& text)
{
    const QHash<QChar, QString>& escapes = escapeTable();
    const QChar* data = text.constData();
    const int size = text.size();
    int runStart = 0;
    for (int i = 0; i < size; ++i) {
        const ushort u = data[i].unicode();
        if (u != '<' && u != '>' && u != '&' && u != '\'' && u != '"')
            continue;
        output.append(data + runStart, i - runStart);
        output += escapes.value(data[i]);
        runStart = i + 1;
    }
    output.append(data + runStart, size - runStart);
    atLineStart = false;
}

void XmlWriter::lineBreak()
{
    if (isCompact())
        return;
    output += QLatin1Char('\n');
    atLineStart = true;
}

// Writes the indent text depth - 1 times: at depth 3 with two spaces, four spaces. Clearing
// atLineStart first matters at depth 1, where nothing is written but the line counts as begun.
void XmlWriter::indent()
{
    atLineStart = false;
    for (int i = 1; i < depth; ++i)
        output += indentText;
}

// For indented mode: in compact mode lineBreak does nothing but indent would still write, so the
// callers test isCompact first.
void XmlWriter::newLineAndIndent()
{
    if (!atLineStart)
        lineBreak();
    indent();
}

} // namespace AdvXMLParser
