#pragma once
#include <QChar>
#include <QHash>
#include <QString>
#include <cstdint>
#include <exception>
#include <vector>

// The in-memory XML tree shared by every settings record and document.
//
// Three rules hold throughout:
//  - A lookup that finds nothing returns one of the static null nodes
//    (nullElement, nullAttribute, ...), never a null pointer, so lookups and
//    setters can be chained. Null nodes are never changed: every operation
//    that would add to or change one does nothing.
//  - An attribute is a container: its value is made of its children (text
//    and reference nodes), exactly like an element's content.
//  - Values are read with getValue, which trims white space at both ends
//    (for an element unless it carries xml:space="preserve").
//
// Every node lives on the heap and is owned by its container; removing a
// node deletes it. A tree is used by one thread at a time.
namespace AdvXMLParser {

class NodeContainer;
class Element;
class Attribute;
class XmlWriter;

// Node type codes, those of the W3C DOM (6 is not used).
enum NodeType : int {
    ElementNode = 1,
    AttributeNode = 2,
    TextNode = 3,
    CDataNode = 4,
    ReferenceNode = 5,
    PiNode = 7,
    CommentNode = 8,
    DocumentNode = 9
};

// Base of the tree's and the parser's exceptions.
class Exception : public std::exception
{
public:
    ~Exception() override = default;
    const char* what() const noexcept override;
};

// An entity reference whose name is none of the five predefined entities
// could not be resolved while it was copied.
class InvalidRefException : public Exception
{
public:
    explicit InvalidRefException(const QString& name) : name(name) {}
    const QString& getName() const { return name; }
    const char* what() const noexcept override;

private:
    QString name;
};

class XMLNode
{
public:
    XMLNode(const QString& name, NodeContainer* parent);
    virtual ~XMLNode();
    XMLNode(const XMLNode&) = delete;
    XMLNode& operator=(const XMLNode&) = delete;

    // For a container: true when it has no children. For any other node:
    // true only for a null node.
    virtual bool isEmpty() const;
    // The raw text of the node (for containers: the children's texts).
    virtual QString getText() const = 0;
    // The value as readers see it (for containers: trimmed).
    virtual QString getValue() const = 0;
    virtual bool isType(int typeCode) const = 0;
    // A deep copy whose parent is newParent; the caller appends it.
    virtual XMLNode* clone(NodeContainer* newParent) const = 0;
    // Appends the node's text form to the writer's output.
    virtual void write(XmlWriter& writer) const = 0;

    const QString& getName() const { return name; }
    NodeContainer* getParent() const { return parent; }

    // Deletes this node when it is one of its parent's children (so `this`
    // must not be used afterwards); a node that is not (a null node, an
    // attribute) is left alone.
    void removeFromParent();

protected:
    // Hands every node this one owns to `out` and forgets it, so that a
    // tree can be freed without recursion, whatever its depth.
    virtual void releaseOwnedNodes(std::vector<XMLNode*>& out);
    // Deletes the nodes and everything below them.
    static void deleteTree(std::vector<XMLNode*>&& nodes);

    QString name;
    NodeContainer* parent;

    friend class NodeContainer;
    friend class Element;
};

class NodeContainer : public XMLNode
{
public:
    NodeContainer(const QString& name, NodeContainer* parent);
    ~NodeContainer() override;

    bool isEmpty() const override;

    const std::vector<XMLNode*>& getChildren() const { return children; }

    // Appends the node and takes ownership of it, also when appending fails
    // (the node is then deleted) and on a null container (the node is
    // deleted at once). Appending a null node does nothing.
    void appendChild(XMLNode* node);
    // A new child element of that name; nullElement on a null container.
    Element* addElement(const QString& name);
    // Always a new text child (adjacent texts are not merged).
    void addText(const QString& text);
    // Among the children with that name that answer isType(typeCode), the
    // one at the 0-based position index; nullElement when there are fewer.
    XMLNode* findChild(const QString& name, int index = 0, int typeCode = ElementNode) const;
    // The index-th child element of that name, appending empty ones until it
    // exists. nullElement on a null container or for a negative index.
    Element* getOrAddElement(const QString& name, int index = 0);
    void deleteChildren();
    // Appends a copy of every child, in order, to the container.
    void cloneChildrenInto(NodeContainer* container) const;

    // The container's value becomes exactly the given text: the children are
    // replaced by one text node. The number setters format with the calling
    // thread's C locale (callers bracket settings work with a "C" locale).
    void setText(const QString& text);
    void setIntValue(int32_t value);
    void setUnsignedValue(uint32_t value);
    void setLongValue(int32_t value);
    void setInt64Value(int64_t value);
    void setUInt64Value(uint64_t value);
    void setFloatValue(float value);
    void setDoubleValue(double value);
    void setBoolValue(bool value);

protected:
    void releaseOwnedNodes(std::vector<XMLNode*>& out) override;
    // Told when a child (or, with nullptr, every child) was taken away.
    virtual void childrenRemoved(const XMLNode* child);

    QString concatenatedTexts() const;
    QString concatenatedValues() const;

    std::vector<XMLNode*> children;

    friend class XMLNode;
};

class Element : public NodeContainer
{
public:
    Element(const QString& name, NodeContainer* parent);
    ~Element() override;

    QString getText() const override;
    QString getValue() const override;
    bool isType(int typeCode) const override;
    XMLNode* clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;

    const std::vector<Attribute*>& getAttributes() const { return attributes; }
    // The first attribute of that name, or nullAttribute. Never creates.
    Attribute* findAttribute(const QString& name) const;
    // The first attribute of that name; a new empty one, appended, when
    // there is none. nullAttribute on the null element.
    Attribute* getOrAddAttribute(const QString& name);
    // Appends the attribute (duplicates included) and takes ownership as
    // appendChild does.
    void appendAttribute(Attribute* attribute);

    // xml:space="preserve" was seen by the parser: getValue does not trim.
    bool isPreserve() const { return preserve; }
    void setPreserve(bool value);

    // Where the parser found the element's "<"; 0 for elements built in
    // memory. Offset counts characters from the start of the text.
    int32_t getOffset() const { return offset; }
    int32_t getLine() const { return line; }
    int32_t getColumn() const { return column; }
    void setPosition(int32_t offset, int32_t line, int32_t column);

protected:
    void releaseOwnedNodes(std::vector<XMLNode*>& out) override;

private:
    std::vector<Attribute*> attributes;
    bool preserve = false;
    int32_t offset = 0;
    int32_t line = 0;
    int32_t column = 0;
};

class Attribute : public NodeContainer
{
public:
    Attribute(const QString& name, NodeContainer* parent);

    QString getText() const override;
    QString getValue() const override;
    bool isType(int typeCode) const override;
    XMLNode* clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;
};

class Text : public XMLNode
{
public:
    Text(const QString& text, NodeContainer* parent);

    QString getText() const override { return text; }
    QString getValue() const override { return text; }
    void setText(const QString& value) { text = value; }
    bool isType(int typeCode) const override { return typeCode == TextNode; }
    XMLNode* clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;

private:
    QString text;
};

class CData : public XMLNode
{
public:
    CData(const QString& content, NodeContainer* parent);

    const QString& getContent() const { return content; }
    QString getText() const override { return content; }
    QString getValue() const override { return content; }
    bool isType(int typeCode) const override { return typeCode == CDataNode; }
    XMLNode* clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;

private:
    QString content;
};

class Reference : public XMLNode
{
public:
    Reference(const QString& name, NodeContainer* parent) : XMLNode(name, parent) {}
    bool isType(int typeCode) const override { return typeCode == ReferenceNode; }
};

// A character reference: one UTF-16 code unit.
class CharRef : public Reference
{
public:
    CharRef(uint16_t code, NodeContainer* parent);

    uint16_t getCode() const { return code; }
    QString getText() const override { return QString(QChar(code)); }
    QString getValue() const override { return QString(QChar(code)); }
    XMLNode* clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;

private:
    uint16_t code;
};

// A reference to one of the five predefined entities. The replacement is
// looked up when the node is made (empty for an unknown name).
class EntityRef : public Reference
{
public:
    EntityRef(const QString& name, NodeContainer* parent);

    const QString& getReplacement() const { return replacement; }
    QString getText() const override { return replacement; }
    QString getValue() const override { return replacement; }
    // Throws InvalidRefException when the name is not a predefined entity.
    XMLNode* clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;

private:
    QString replacement;
};

// A processing instruction; its name is the target.
class Pi : public XMLNode
{
public:
    Pi(const QString& target, const QString& data, NodeContainer* parent);

    const QString& getTarget() const { return name; }
    const QString& getData() const { return data; }
    QString getText() const override { return data; }
    QString getValue() const override { return data; }
    bool isType(int typeCode) const override { return typeCode == PiNode; }
    XMLNode* clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;

private:
    QString data;
};

class Comment : public XMLNode
{
public:
    Comment(const QString& content, NodeContainer* parent);

    const QString& getContent() const { return content; }
    QString getText() const override { return content; }
    QString getValue() const override { return content; }
    bool isType(int typeCode) const override { return typeCode == CommentNode; }
    XMLNode* clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;

private:
    QString content;
};

// The whole document. Its parent is the null element; it is owned by whoever
// made it, and deleting it deletes the whole tree.
class Document : public NodeContainer
{
public:
    // An empty document: version "1.0", encoding "UTF-8", standalone, no root.
    Document();
    // The same with a new root element of that name.
    explicit Document(const QString& rootName);

    QString getText() const override { return QString(); }
    // The children's values with every run of white space made one space,
    // then trimmed.
    QString getValue() const override;
    bool isType(int typeCode) const override { return typeCode == DocumentNode; }
    // Version, encoding and standalone are reset to the defaults in the copy;
    // newParent is ignored (a document's parent is the null element).
    XMLNode* clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;

    // The document's element child, not owned separately; nullptr when none.
    Element* getRoot() const { return root; }
    // The element must be one of the document's children.
    void setRoot(Element* element) { root = element; }

    const QString& getVersion() const { return version; }
    void setVersion(const QString& value) { version = value; }
    const QString& getEncoding() const { return encoding; }
    void setEncoding(const QString& value) { encoding = value; }
    bool isStandalone() const { return standalone; }
    void setStandalone(bool value) { standalone = value; }

protected:
    void childrenRemoved(const XMLNode* child) override;

private:
    QString version;
    QString encoding;
    bool standalone = true;
    Element* root = nullptr;
};

// The shared null nodes (one instance each, alive for the whole run).
extern Element nullElement;
extern Attribute nullAttribute;
extern Comment nullComment;
extern Pi nullPi;
extern CData nullCData;

// True for the five null nodes (and, defensively, for a null pointer).
bool isNull(const XMLNode* node);
inline bool isNull(const XMLNode& node) { return isNull(&node); }

// "lt", "gt", "amp", "apos", "quot" to their characters.
const QHash<QString, QString>& predefinedEntities();
// The five characters the writer escapes in text, to their entities.
const QHash<QChar, QString>& escapeTable();

// The state of one serialisation. Output is appended to the given string.
class XmlWriter
{
public:
    enum Flags { Indented = 0, Compact = 1 };

    explicit XmlWriter(QString& output, int flags = Indented, const QString& indent = QStringLiteral("  "));

    bool isCompact() const { return (flags & Compact) != 0; }

    void append(const QString& text);
    void append(QChar c);
    // Text with the five characters of the escape table replaced.
    void appendEscaped(const QString& text);
    // A line feed (indented mode only).
    void lineBreak();
    // The indentation of the current depth.
    void indent();
    // A line feed unless the writer just wrote one, then the indentation.
    void newLineAndIndent();

    int depth = 0;
    bool blockClosed = false;
    bool atLineStart = false;

private:
    int flags;
    QString indentText;
    QString& output;
};

} // namespace AdvXMLParser
