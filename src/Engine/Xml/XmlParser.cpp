/*
 * Turns UTF-16 text into a document tree by recursive descent, with one routine per kind of
 * markup, all reading through a single cursor. A parse takes the declaration, the comments and
 * processing instructions before the root, the root's start tag, its content by recursion, and
 * whatever trails the root. A routine that finds another kind of markup returns false or nullptr
 * having used up no character, so the next one can be tried; once it has recognised its own
 * opening it either finishes or throws through fail. Nodes are attached to the tree while it
 * grows, and an exception gives up the whole tree.
 */
#include "Xml/XmlParser.h"
#include <algorithm>
#include <memory>

namespace AdvXMLParser {

namespace {

// Texts by error code. Codes 14 and 26 to 42 and 44 are never raised (the
// parser reads no document type declarations; data after the root reports
// 43), but stored texts and translations refer to them by number.
const char* const errorTexts[] = {
    "No error",                                                                           // 0
    "Unexpected end of document",                                                         // 1
    "Unlegal character",                                                                  // 2
    "There is no equal sign",                                                             // 3
    "Invalid value of the attribute",                                                     // 4
    "Unexpected tag",                                                                     // 5
    "Invalid reference",                                                                  // 6
    "Invalid hexadecimal number",                                                         // 7
    "Invalid decimal number",                                                             // 8
    "Unknown entity reference",                                                           // 9
    "Invalid name of tag",                                                                // 10
    "Invalid empty tag",                                                                  // 11
    "Invalid end tag",                                                                    // 12
    "The end tag has not the same name as the start tag",                                 // 13
    "Invalid or unknown markup",                                                          // 14
    "']]>' is not allowed here",                                                          // 15
    "The document has no root (element)",                                                 // 16
    "Invalid XML declaration (version)",                                                  // 17
    "Invalid end of XML declaration",                                                     // 18
    "Invalid encoding declaration",                                                       // 19
    "Invalid name of encoding",                                                           // 20
    "Invalid standalone declaration",                                                     // 21
    "Invalid standalone value. Must be 'yes' or 'no'",                                    // 22
    "'--' is not allowed in the content of a comment",                                    // 23
    "Invalid Processing instruction target name",                                         // 24
    "Processing instruction target names may not be 'XML' in any combination of cases",   // 25
    "Error in DOCTYPE declaration",                                                       // 26
    "Invalid parameter entity",                                                           // 27
    "Invalid character in PUBLIC literal",                                                // 28
    "Invalid ELEMENT declaration",                                                        // 29
    "'|' is expected here",                                                               // 30
    "',' is expected here",                                                               // 31
    "Invalid content particle",                                                           // 32
    "Invalid ATTLIST declaration",                                                        // 33
    "Invalid definition of attribute",                                                    // 34
    "Invalid NOTATION type",                                                              // 35
    "Invalid enumeration",                                                                // 36
    "Invalid #FIXED declaration",                                                         // 37
    "Invalid ENTITY declatation",                                                         // 38
    "Invalid NDATA declaration",                                                          // 39
    "Invalid NOTATION declaration",                                                       // 40
    "Invalid SYSTEM literal",                                                             // 41
    "Invalid PUBLIC literal",                                                             // 42
    "Invalid UTF-8",                                                                      // 43
    "Unexpected data after the root element",                                             // 44
    "Elements are nested too deeply",                                                     // 45
};

// Taken from the table itself, so a text appended at the end widens the range accepted by
// errorText and what. With the 46 entries here the highest code is 45.
const int32_t errorTextTableSize = static_cast<int32_t>(sizeof errorTexts / sizeof errorTexts[0]);

// A character reference beyond the last Unicode code point is refused; the
// digits are accumulated up to just above it, so no digit run can overflow.
const uint32_t maxCodePoint = 0x10FFFF;
// One above the limit marks "too large". Even 0x110000 * 16 + 15 is only 17825807, far inside
// uint32_t, so the next digit can be added before std::min clamps the value again.
const uint32_t saturatedCodePoint = maxCodePoint + 1;

inline bool isAsciiLetter(ushort u)
{
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

inline bool isXmlDigit(ushort u)
{
    return u >= '0' && u <= '9';
}

// Either letter case counts: 'b' and 'B' both give 11. The -1 also ends the digit loop in
// parseReference at the end of the text, which reads as 0.
inline int hexDigitValue(ushort u)
{
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

inline bool isNameStart(ushort u)
{
    return isAsciiLetter(u) || u == '_' || u == ':';
}

// Wider than isNameStart: digits, '-', '.' and some characters up to 255 may continue a name but
// not begin one. Neither 0 nor anything above 255 is accepted, so the loop in readName stops at
// the end of the text.
inline bool isNameChar(ushort u)
{
    return isAsciiLetter(u) || isXmlDigit(u) || u == '-' || u == '.' || u == ':' || u == '_' || u == 183
        || (u >= 192 && u <= 246 && u != 215) || (u >= 248 && u <= 255);
}

// 0 is not white space, so skipWhiteSpace stops at the end of the text instead of looping there.
inline bool isWhiteSpace(ushort u)
{
    return u == ' ' || u == '\t' || u == '\n' || u == '\r';
}

// Control characters other than tab, line feed and carriage return.
inline bool isForbiddenControl(ushort u)
{
    // 0 is forbidden here as well, so a caller that reports the end of the text with its own code
    // has to test for 0 first.
    return u < 32 && u != '\t' && u != '\n' && u != '\r';
}

// Neither quote character is in this set or in isEncodingChar, which is what stops the scanning
// loops of parseDeclaration at the closing quote.
inline bool isVersionChar(ushort u)
{
    return isAsciiLetter(u) || isXmlDigit(u) || u == '.' || u == '_' || u == ':' || u == '-';
}

inline bool isEncodingChar(ushort u)
{
    return isAsciiLetter(u) || isXmlDigit(u) || u == '.' || u == '_' || u == '-';
}

} // namespace

// -------------------------------------------------------- ParsingException

const int32_t ParsingException::errorTextCount = errorTextTableSize;

QString ParsingException::errorText(int32_t code)
{
    // The constructor stores any code unchecked, so both ends of the range are tested before the
    // table is indexed.
    if (code < 0 || code >= errorTextTableSize)
        return QString();
    return QString::fromLatin1(errorTexts[code]);
}

QString ParsingException::getErrorText() const
{
    return errorText(code);
}

// Unlike errorText, a code outside the table gives a fixed text, not an empty one. Both results
// are string literals, so the pointer stays valid after the exception is gone.
const char* ParsingException::what() const noexcept
{
    if (code < 0 || code >= errorTextTableSize)
        return "XML parsing error";
    return errorTexts[code];
}

// ------------------------------------------------------------------ Parser

Parser::Parser() = default;
Parser::~Parser() = default;

Document* Parser::parse(const QString& text)
{
    return parse(text.constData(), text.size());
}

Document* Parser::parse(const QChar* text, int32_t textLength)
{
    // Between calls the parser holds no text.
    struct Idle
    {
        Parser& parser;
        // Runs on a normal return and on a thrown exception alike, so no pointer to the caller's
        // text is kept. The tree does not need that text either, because source copies what it
        // cuts.
        ~Idle()
        {
            parser.begin = nullptr;
            parser.length = 0;
            parser.current = 0;
        }
    } idle{*this};

    begin = text;
    // A null text or a negative length counts as an empty text, which then fails with NoRoot.
    length = text ? std::max(textLength, 0) : 0;
    current = 0;
    line = 1;
    column = 1;
    previousColumn = 1;

    // Held here until release, so a fail at any depth of the recursion frees the document on the
    // way out.
    std::unique_ptr<Document> document(new Document());
    parseDeclaration(*document);
    parseMisc(*document);

    bool isEmptyTag = false;
    // Plain text in this place gives nullptr and so NoRoot. A '<' with no name after it, as in a
    // document type declaration, throws InvalidTagName from inside the call.
    Element* root = parseStartTag(*document, 1, isEmptyTag);
    if (!root)
        fail(ParsingException::NoRoot);
    document->setRoot(root);
    // An empty tag has no end tag to look for; reading content for it would swallow whatever
    // follows the root.
    if (!isEmptyTag)
        parseContent(*root, 1);

    parseMisc(*document);
    if (read().unicode() != 0)
        fail(ParsingException::DataAfterRoot);
    return document.release();
}

// Reading moves over one character; a carriage return with or without a
// line feed after it reads as one line feed. The end of the text reads as 0
// and leaves the cursor one past the end, for good.
QChar Parser::read()
{
    previousColumn = column;
    if (current >= length) {
        // With current equal to length the end has not been read yet; length + 1 records that it
        // has. atEnd tests for this, and further reads leave it unchanged.
        current = length + 1;
        return QChar(0);
    }
    ushort u = begin[current].unicode();
    ++current;
    if (u == '\r') {
        // A CR LF pair moves the cursor by two but the line by one, and stepBack has to undo it
        // the same way.
        if (current < length && begin[current].unicode() == '\n')
            ++current;
        u = '\n';
    }
    if (u == '\n') {
        ++line;
        column = 0;
    } else {
        ++column;
    }
    return QChar(u);
}

// Gives back the last character read. The column comes back from
// previousColumn, so only one character can be given back this way; longer
// look-aheads save and restore the whole position.
void Parser::stepBack()
{
    // The end is not a character that can be given back. After a scan that ran into it, current is
    // still length + 1, so callers clamp it to length before using it as an index for cutting.
    if (atEnd())
        return;
    if (current == 0) {
        line = column = previousColumn = 1;
        return;
    }
    --current;
    const ushort u = begin[current].unicode();
    if (u == '\n' || u == '\r') {
        // The carriage return of a pair was taken by the same read as its line feed, so both go
        // back together. Otherwise the next read would start in the middle of the pair and count
        // the line again.
        if (u == '\n' && current > 0 && begin[current - 1].unicode() == '\r')
            --current;
        --line;
    }
    column = previousColumn;
    if (current == 0)
        line = column = previousColumn = 1;
}

// Undoes any number of reads, including one that hit the end, since the end mark is just a value
// of current.
void Parser::restore(const Position& p)
{
    current = p.pos;
    line = p.line;
    column = p.column;
    previousColumn = p.previousColumn;
}

// Reads the ASCII literal; on a mismatch nothing has been read.
bool Parser::match(const char* literal)
{
    const Position start = save();
    for (const char* c = literal; *c; ++c) {
        if (read().unicode() != static_cast<ushort>(static_cast<unsigned char>(*c))) {
            restore(start);
            return false;
        }
    }
    return true;
}

// The result matters as much as the skipping: attributes and the later parts of the declaration
// are accepted only after white space.
bool Parser::skipWhiteSpace()
{
    bool skipped = false;
    for (;;) {
        const ushort u = read().unicode();
        if (!isWhiteSpace(u)) {
            stepBack();
            return skipped;
        }
        skipped = true;
    }
}

// A name, or an empty text when none starts here (nothing is then read).
QString Parser::readName()
{
    const int32_t start = current;
    if (!isNameStart(read().unicode())) {
        stepBack();
        return QString();
    }
    while (isNameChar(read().unicode())) {
    }
    // The character that ended the name, such as '=' or '>', is left for the caller.
    stepBack();
    // A name never holds line ends, so the cursor moved one index per
    // character; after the end of the text it stands one past the end.
    return source(start, std::min(current, length));
}

void Parser::readEqualSign()
{
    skipWhiteSpace();
    if (read() != QLatin1Char('='))
        fail(ParsingException::NoEqualSign);
    skipWhiteSpace();
}

// Reports the cursor as it stands now, so a caller that wants the error placed before a character
// steps back or restores first.
void Parser::fail(int32_t code) const
{
    throw ParsingException(code, line, column, current);
}

// Copies the half-open range from the raw text, so line ends stay as written even though read
// turns them into line feeds. An empty or reversed range gives an empty text.
QString Parser::source(int32_t from, int32_t to) const
{
    if (to <= from)
        return QString();
    return QString(begin + from, to - from);
}

// The XML declaration, only at the very start of the text.
void Parser::parseDeclaration(Document& document)
{
    // After even one leading blank this does not match. The declaration then reaches parsePi by
    // way of parseMisc and fails there with ReservedPiTarget.
    if (!match("<?xml"))
        return;
    if (!skipWhiteSpace() || !match("version"))
        fail(ParsingException::InvalidDeclarationVersion);
    readEqualSign();
    const QChar quote = read();
    if (quote != QLatin1Char('"') && quote != QLatin1Char('\''))
        fail(ParsingException::InvalidDeclarationVersion);
    const int32_t versionStart = current;
    while (isVersionChar(read().unicode())) {
    }
    stepBack();
    // If the text ends right after the opening quote, versionStart is length and current is length
    // + 1. The clamp makes the two equal, so the version counts as empty.
    const int32_t versionEnd = std::min(current, length);
    if (versionEnd == versionStart || read() != quote)
        fail(ParsingException::InvalidDeclarationVersion);
    document.setVersion(source(versionStart, versionEnd));

    // White space must precede each further part. When encoding is absent nothing has been read
    // since, so the same blank still serves for standalone.
    bool blank = skipWhiteSpace();
    if (blank && match("encoding")) {
        readEqualSign();
        const QChar encodingQuote = read();
        if (encodingQuote != QLatin1Char('"') && encodingQuote != QLatin1Char('\''))
            fail(ParsingException::InvalidEncodingDeclaration);
        const int32_t encodingStart = current;
        if (!isAsciiLetter(read().unicode()))
            fail(ParsingException::InvalidEncodingName);
        while (isEncodingChar(read().unicode())) {
        }
        stepBack();
        const int32_t encodingEnd = std::min(current, length);
        if (read() != encodingQuote)
            fail(ParsingException::InvalidEncodingName);
        // The name is only recorded; the text is UTF-16 already and reading goes on unchanged.
        document.setEncoding(source(encodingStart, encodingEnd));
        blank = skipWhiteSpace();
    }
    if (blank && match("standalone")) {
        readEqualSign();
        const QChar standaloneQuote = read();
        if (standaloneQuote != QLatin1Char('"') && standaloneQuote != QLatin1Char('\''))
            fail(ParsingException::InvalidStandaloneDeclaration);
        bool standalone = true;
        if (match("yes"))
            standalone = true;
        else if (match("no"))
            standalone = false;
        else
            fail(ParsingException::InvalidStandaloneValue);
        if (read() != standaloneQuote)
            fail(ParsingException::InvalidStandaloneValue);
        document.setStandalone(standalone);
        skipWhiteSpace();
    }
    // Parts that are unknown or out of order also end here: encoding after standalone, for
    // instance, is matched by no test above.
    if (!match("?>"))
        fail(ParsingException::InvalidDeclarationEnd);
}

// Comments, processing instructions and white space before or after the
// root; the white space is dropped.
void Parser::parseMisc(NodeContainer& container)
{
    for (;;) {
        // Each attempt that returns true has read at least one character, so the loop ends. All
        // three fail at the end of the text and at a start tag.
        if (parseComment(container) || parsePi(container) || skipWhiteSpace())
            continue;
        return;
    }
}

// A start tag with its attributes; nullptr when no "<" stands here. The
// element is appended to the parent at once, so that the tree owns it.
Element* Parser::parseStartTag(NodeContainer& parent, int depth, bool& isEmptyTag)
{
    // Saved before the '<' is read, so the element's position is that of its tag, not of the end
    // of its name.
    const Position before = save();
    if (read() != QLatin1Char('<')) {
        stepBack();
        return nullptr;
    }
    const QString name = readName();
    if (name.isEmpty())
        fail(ParsingException::InvalidTagName);
    // Level 256 is still built; level 257 throws before an element is created for it.
    if (depth > maxNestingDepth)
        fail(ParsingException::NestedTooDeeply);

    Element* element = parent.addElement(name);
    element->setPosition(before.pos, before.line, before.column);

    // Two attributes with no white space between them end the loop, and the second one's first
    // letter then fails as InvalidEndTag. Blanks before the closing '>' or '/' give an empty name
    // and leave by the break.
    while (skipWhiteSpace()) {
        const QString attributeName = readName();
        if (attributeName.isEmpty())
            break;
        readEqualSign();
        Attribute* attribute = new Attribute(attributeName, element);
        // Attached before its value is read, because parseAttributeValue may throw and adds its
        // children to this attribute.
        element->appendAttribute(attribute);
        parseAttributeValue(*attribute);
        // Any value other than "preserve" clears the flag. Parsing does not consult it: white
        // space in content is kept either way.
        if (attributeName == QLatin1String("xml:space"))
            element->setPreserve(attribute->getValue() == QLatin1String("preserve"));
    }

    const QChar c = read();
    if (c == QLatin1Char('/')) {
        if (read() != QLatin1Char('>'))
            fail(ParsingException::InvalidEmptyTag);
        isEmptyTag = true;
    } else if (c == QLatin1Char('>')) {
        isEmptyTag = false;
    } else {
        fail(ParsingException::InvalidEndTag);
    }
    return element;
}

// The quoted value; the text between references is cut straight from the
// source, one text child per gap (also an empty one).
void Parser::parseAttributeValue(Attribute& attribute)
{
    const QChar quote = read();
    if (quote != QLatin1Char('"') && quote != QLatin1Char('\''))
        fail(ParsingException::InvalidAttributeValue);
    int32_t runStart = current;
    for (;;) {
        const QChar c = read();
        const ushort u = c.unicode();
        if (c == quote) {
            // current is one past the closing quote, so current - 1 leaves the quote out. The
            // other kind of quote is ordinary text inside the value.
            attribute.addText(source(runStart, current - 1));
            return;
        }
        // Has to come before the control character test, which would match 0 too and report
        // IllegalCharacter.
        if (u == 0)
            fail(ParsingException::UnexpectedEnd);
        if (u == '<')
            fail(ParsingException::UnexpectedTag);
        if (isForbiddenControl(u))
            fail(ParsingException::IllegalCharacter);
        if (u == '&') {
            stepBack();
            // The value a&lt;b becomes the text a, a reference to lt and the text b. A value that
            // is one reference alone gets an empty text on either side.
            attribute.addText(source(runStart, current));
            parseReference(attribute);
            runStart = current;
        }
    }
}

// The content of an element up to and including its end tag. Every gap
// between two pieces of markup becomes a text node, empty ones included.
void Parser::parseContent(Element& element, int depth)
{
    int32_t runStart = current;
    for (;;) {
        const ushort u = read().unicode();
        if (u == '&') {
            stepBack();
            element.addText(source(runStart, current));
            parseReference(element);
            runStart = current;
        } else if (u == '<') {
            stepBack();
            // Added before the kind of markup is known, so an end tag is preceded by a text as
            // well. An element closed directly after its start tag thus holds one empty text,
            // while an empty tag holds none.
            element.addText(source(runStart, current));
            if (parseEndTag(element))
                return;
            // parseStartTag must come last: it takes any '<' and throws InvalidTagName when no
            // name follows, while the others return false with nothing read.
            if (!parseComment(element) && !parseCData(element) && !parsePi(element)) {
                bool isEmptyTag = false;
                Element* child = parseStartTag(element, depth + 1, isEmptyTag);
                if (child && !isEmptyTag)
                    parseContent(*child, depth + 1);
            }
            // By now a nested element has been read up to and including its end tag, so the next
            // run begins right behind the markup.
            runStart = current;
        } else if (u == ']') {
            // Looks two characters ahead and returns to just after this bracket. In "]]]>" the
            // first bracket passes, since the third character is not '>', and the second one
            // fails; the error is placed right after that bracket.
            const Position afterBracket = save();
            const bool closesCData = read() == QLatin1Char(']') && read() == QLatin1Char('>');
            restore(afterBracket);
            if (closesCData)
                fail(ParsingException::CDataEndInContent);
        } else if (u == 0) {
            fail(ParsingException::UnexpectedEnd);
        } else if (isForbiddenControl(u)) {
            fail(ParsingException::IllegalCharacter);
        }
    }
}

bool Parser::parseEndTag(const Element& element)
{
    if (!match("</"))
        return false;
    const QString name = readName();
    if (name.isEmpty())
        fail(ParsingException::InvalidTagName);
    // Compared exactly, so letter case counts. Each parseContent call passes its own element, so
    // the innermost open element has to be closed first.
    if (name != element.getName())
        fail(ParsingException::EndTagMismatch);
    skipWhiteSpace();
    if (read() != QLatin1Char('>')) {
        // Puts the error position in front of the unexpected character.
        stepBack();
        fail(ParsingException::InvalidEndTag);
    }
    return true;
}

// A character or entity reference; the cursor stands on its "&".
void Parser::parseReference(NodeContainer& container)
{
    if (read() != QLatin1Char('&'))
        fail(ParsingException::InvalidReference);
    if (read() == QLatin1Char('#')) {
        // Digits are accumulated up to just above the last code point, so a
        // run of any length neither overflows nor wraps into a valid value.
        uint32_t value = 0;
        int digits = 0;
        // Only a small 'x' selects hexadecimal. The digits 41 then give 4 and 4 * 16 + 1 = 65, the
        // same as decimal 65. A capital 'X' goes to the decimal branch, finds no digit and fails
        // as InvalidDecimalNumber.
        if (read() == QLatin1Char('x')) {
            for (;;) {
                const int d = hexDigitValue(read().unicode());
                if (d < 0)
                    break;
                value = std::min<uint32_t>(value * 16 + static_cast<uint32_t>(d), saturatedCodePoint);
                ++digits;
            }
            // The character that ended the digits has been read already; it goes back so that the
            // shared test for ';' below sees it.
            stepBack();
            if (digits == 0)
                fail(ParsingException::InvalidHexNumber);
        } else {
            stepBack();
            for (;;) {
                const ushort u = read().unicode();
                if (!isXmlDigit(u))
                    break;
                value = std::min<uint32_t>(value * 10 + (u - '0'), saturatedCodePoint);
                ++digits;
            }
            stepBack();
            if (digits == 0)
                fail(ParsingException::InvalidDecimalNumber);
        }
        if (read() != QLatin1Char(';'))
            fail(ParsingException::InvalidReference);
        // The node holds one UTF-16 code unit: a code point above U+FFFF
        // keeps its low 16 bits; beyond U+10FFFF there is no character.
        const uint16_t code = static_cast<uint16_t>(value & 0xFFFF);
        // The range is tested on value, since code has lost the high bits. References to 0 or 1
        // are refused, while 9, 10 and 13 pass as tab, line feed and carriage return.
        if (value > maxCodePoint || isForbiddenControl(code))
            fail(ParsingException::IllegalCharacter);
        container.appendChild(new CharRef(code, &container));
        return;
    }
    // Gives back the character that was tested for '#', as it may be the first letter of the
    // entity name.
    stepBack();
    const QString name = readName();
    if (name.isEmpty())
        fail(ParsingException::InvalidReference);
    // Tested before the lookup, so an unknown name without its ';' is an InvalidReference and only
    // a complete one is an UnknownEntity.
    if (read() != QLatin1Char(';'))
        fail(ParsingException::InvalidReference);
    if (!predefinedEntities().contains(name))
        fail(ParsingException::UnknownEntity);
    container.appendChild(new EntityRef(name, &container));
}

// One character inside a comment, CDATA section or processing instruction:
// the end of the text or a control character there is an error.
ushort Parser::readMarkupChar()
{
    const ushort u = read().unicode();
    // The end of the text is reported as IllegalCharacter here, not as UnexpectedEnd as in element
    // content. Throwing on it also keeps the loops of the three callers from running on for ever.
    if (u == 0 || isForbiddenControl(u))
        fail(ParsingException::IllegalCharacter);
    return u;
}

bool Parser::parseComment(NodeContainer& container)
{
    if (!match("<!--"))
        return false;
    const int32_t start = current;
    // Stops after the first "--". A single hyphen is content, because match reads nothing when it
    // fails.
    while (readMarkupChar() != '-' || !match("-")) {
    }
    if (read() != QLatin1Char('>'))
        fail(ParsingException::DoubleHyphenInComment);
    // The cursor is behind the three closing characters. With the one-letter content a, start is 4
    // and current ends at 8, so the cut runs from 4 to 5 when the comment opens the text.
    container.appendChild(new Comment(source(start, current - 3), &container));
    return true;
}

bool Parser::parseCData(NodeContainer& container)
{
    if (!match("<![CDATA["))
        return false;
    const int32_t start = current;
    // A failed match leaves the second bracket unread, so in "]]]>" the first bracket is kept as
    // content and the other two close the section.
    while (readMarkupChar() != ']' || !match("]>")) {
    }
    container.appendChild(new CData(source(start, current - 3), &container));
    return true;
}

bool Parser::parsePi(NodeContainer& container)
{
    if (!match("<?"))
        return false;
    const QString target = readName();
    if (target.isEmpty())
        fail(ParsingException::InvalidPiTarget);
    // Setting bit 0x20 turns an ASCII capital into its small letter, 'X' (0x58) into 'x' (0x78),
    // so every mix of cases is caught. Longer targets that merely begin with these letters are
    // allowed.
    if (target.size() == 3 && (target.at(0).unicode() | 0x20) == 'x' && (target.at(1).unicode() | 0x20) == 'm'
        && (target.at(2).unicode() | 0x20) == 'l')
        fail(ParsingException::ReservedPiTarget);
    skipWhiteSpace();
    const int32_t start = std::min(current, length);
    while (readMarkupChar() != '?' || !match(">")) {
    }
    // The closing mark has two characters, hence current - 2. When it directly follows the target
    // the range is empty and source returns an empty text.
    container.appendChild(new Pi(target, source(start, current - 2), &container));
    return true;
}

} // namespace AdvXMLParser
