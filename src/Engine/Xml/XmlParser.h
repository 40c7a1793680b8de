#pragma once
#include "Xml/AdvXMLParser.h"
#include <QChar>
#include <QString>
#include <cstdint>

namespace AdvXMLParser {

// The first error found in a text; there is no recovery and no partial
// result. Line, column and offset tell where reading stood: the column is 1
// at the very start of the text and 0 after each line end, and the offset
// counts the characters read (one more than the text's length once its end
// has been read).
class ParsingException : public Exception
{
public:
    enum Code {
        NoError = 0,
        UnexpectedEnd = 1,
        IllegalCharacter = 2,
        NoEqualSign = 3,
        InvalidAttributeValue = 4,
        UnexpectedTag = 5,
        InvalidReference = 6,
        InvalidHexNumber = 7,
        InvalidDecimalNumber = 8,
        UnknownEntity = 9,
        InvalidTagName = 10,
        InvalidEmptyTag = 11,
        InvalidEndTag = 12,
        EndTagMismatch = 13,
        CDataEndInContent = 15,
        NoRoot = 16,
        InvalidDeclarationVersion = 17,
        InvalidDeclarationEnd = 18,
        InvalidEncodingDeclaration = 19,
        InvalidEncodingName = 20,
        InvalidStandaloneDeclaration = 21,
        InvalidStandaloneValue = 22,
        DoubleHyphenInComment = 23,
        InvalidPiTarget = 24,
        ReservedPiTarget = 25,
        // The text after the root element is reported with this code.
        DataAfterRoot = 43,
        NestedTooDeeply = 45
    };

    ParsingException(int32_t code, int32_t line, int32_t column, int32_t offset)
        : code(code), line(line), column(column), offset(offset) {}

    int32_t getCode() const { return code; }
    int32_t getLine() const { return line; }
    int32_t getColumn() const { return column; }
    int32_t getOffset() const { return offset; }

    // The text of this error's code.
    QString getErrorText() const;
    // The text of any code; empty for a code that has none.
    static QString errorText(int32_t code);
    // Codes 0 to errorTextCount - 1 have a text.
    static const int32_t errorTextCount;

    const char* what() const noexcept override;

private:
    int32_t code;
    int32_t line;
    int32_t column;
    int32_t offset;
};

// Turns a UTF-16 text into a document tree. Accepts elements, attributes,
// text, the five predefined entity references, character references, CDATA
// sections, comments, processing instructions and an XML declaration; there
// are no document type declarations and no namespaces. Text between markup
// is kept exactly as in the source, empty and white-space runs included.
class Parser
{
public:
    // Deeper element nesting is refused (ParsingException::NestedTooDeeply),
    // which bounds the recursion of the parser and of everything that walks
    // the parsed tree. The root is level 1.
    static constexpr int maxNestingDepth = 256;

    Parser();
    virtual ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // A new document owned by the caller, with its root set. Throws
    // ParsingException at the first error (everything built is freed). Each
    // call starts afresh. A character 0 reads as the end of the text.
    Document* parse(const QChar* text, int32_t length);
    Document* parse(const QString& text);

private:
    struct Position
    {
        int32_t pos;
        int32_t line;
        int32_t column;
        int32_t previousColumn;
    };

    QChar read();
    void stepBack();
    Position save() const { return {current, line, column, previousColumn}; }
    void restore(const Position& p);
    bool atEnd() const { return current > length; }
    bool match(const char* literal);
    bool skipWhiteSpace();
    QString readName();
    void readEqualSign();
    ushort readMarkupChar();
    [[noreturn]] void fail(int32_t code) const;
    QString source(int32_t from, int32_t to) const;

    void parseDeclaration(Document& document);
    void parseMisc(NodeContainer& container);
    Element* parseStartTag(NodeContainer& parent, int depth, bool& isEmptyTag);
    void parseAttributeValue(Attribute& attribute);
    void parseContent(Element& element, int depth);
    bool parseEndTag(const Element& element);
    void parseReference(NodeContainer& container);
    bool parseComment(NodeContainer& container);
    bool parseCData(NodeContainer& container);
    bool parsePi(NodeContainer& container);

    const QChar* begin = nullptr;
    int32_t length = 0;
    int32_t current = 0;   // index of the next character; length + 1 after the end
    int32_t line = 1;
    int32_t column = 1;
    int32_t previousColumn = 1;
};

} // namespace AdvXMLParser
