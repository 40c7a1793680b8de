#pragma once
#include "Util/Exceptions.h"
#include "Xml/XmlValues.h"
#include <QString>
#include <cstdint>

namespace AdvXMLParser {
class XMLNode;
class Element;
class Document;
class ParsingException;
}

// Brackets settings work so that numbers are written and read with a decimal
// point: while at least one guard is held by a thread, that thread's C locale
// is "C". The count is per thread and the switch is made with uselocale, so
// other threads (and the process-wide locale) are never touched. Nested
// guards switch once; the end of the outermost one returns the thread to the
// process-wide locale.
class LocaleGuard
{
public:
    LocaleGuard();
    ~LocaleGuard();
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

    // The calling thread's number of held guards.
    static int getCount();

    static void acquire();
    static void release();
};

// A settings text that cannot be used. The message says what is wrong and,
// once a file context is added, where.
class InvalidXMLException : public NMException
{
public:
    // The message is the table text of the code with its "%e" replaced by the
    // node's name and its "%s" by the text; the position is the node's (an
    // element's, 0 for elements built in memory and for other nodes).
    InvalidXMLException(const AdvXMLParser::XMLNode* node, int code, const QString& text);
    // "XML Parsing Error in file '<file>' at line L, position C:", the line of
    // the settings text where parsing stopped and the parser's error text.
    InvalidXMLException(const AdvXMLParser::ParsingException& error, const QString& fileName,
                        const QString& settingsText);

    // "Invalid text in file '<file>' at line L, position C:" and the
    // problem, for a settings text that is not valid UTF-16: the character
    // at offset is a surrogate without its other half. Line and position
    // (of that character, counted from 1) are kept, the offset too.
    InvalidXMLException(const QString& fileName, const QString& settingsText, int32_t offset);

    // Puts "Error in file '<file>' at line L, position C:" and the element's
    // line of the settings text before the message.
    void addFileContext(const QString& fileName, const QString& settingsText);

    // What is wrong in one line, without any of the settings text: "Line L,
    // position C: " and the parser's or the table's text; only that text
    // when no place is known (an element built in memory without file
    // context).
    const QString& getReason() const { return reason; }

    // The table code; -1 for an exception made from a parsing error.
    int getCode() const { return code; }
    int32_t getLine() const { return line; }
    int32_t getColumn() const { return column; }
    int32_t getOffset() const { return offset; }

    // The message table text of the code ("%e" and "%s" not filled in); an
    // empty text for a code outside 0 to 10.
    static QString getMessageTemplate(int code);

    // Codes the settings layer raises.
    enum { UnexpectedElement = 0, NewerVersion = 10 };

private:
    int code = -1;
    int32_t line = 0;
    int32_t column = 0;
    int32_t offset = 0;
    QString reason;
};

// Base of every persistent settings record. A record reads itself from one
// element and writes itself into one element; this class turns that into
// loading and saving texts and files, checks the settings format version and
// holds a LocaleGuard around all of it.
class LoadableFromXML
{
public:
    // The settings format version this program writes (as "releaseVersion")
    // and the newest it reads.
    static constexpr int formatVersion = 7;

    // What loadFromFileWithFallback read.
    enum class LoadOutcome {
        Primary,   // the primary file was read (an empty file reads nothing)
        Fallback,  // the primary file is missing or unreadable; the fallback was read
        Failed     // nothing usable was read; the reason, if any, is in the log
    };

    virtual ~LoadableFromXML() = default;

    // Reads the record's values from the element. A value whose attribute or
    // child is missing keeps its current value, so reading overlays.
    virtual void read(AdvXMLParser::Element& element) = 0;
    // Parses the text (length in characters; 0 = up to the first NUL) and
    // reads the root, or with childName the root's first child of that name
    // (nothing when there is none). False for an empty text. Throws
    // AdvXMLParser::ParsingException and InvalidXMLException (a text newer
    // than formatVersion; the record is then not read).
    virtual bool loadFromText(const QString& text, const QString* childName = nullptr, int length = 0);
    virtual bool loadFromFilePath(const QString& path);
    // As loadFromText on the file's text; parsing errors come as
    // InvalidXMLException with the file's name and the line in question,
    // and so does a text that is not valid UTF-16 (an unpaired surrogate,
    // which the UTF-16 forms of the file let through): nothing is read then.
    // IOException when the file is missing or unreadable.
    virtual bool loadFromFile(const QString& path, const QString* childName = nullptr);
    // Reads the file; when it is missing or unreadable, reads the fallback
    // instead. A broken primary file does not lead to the fallback. Errors
    // are logged, never thrown.
    virtual LoadOutcome loadFromFileWithFallback(const QString& path, const QString* fallbackPath = nullptr);
    // Writes the record's values into the element (attributes and children).
    virtual void write(AdvXMLParser::Element& element);
    // Replaces out by the indented settings text of the record: its own root
    // element, or with rootName a root of that name holding the record's
    // element. withVersion adds releaseVersion to the root.
    virtual void writeToText(QString& out, bool withVersion, const QString* rootName = nullptr);
    // Writes the text with the version as UTF-16LE with a byte-order mark,
    // creating missing folders. IOException when the file cannot be written.
    virtual void saveToFile(const QString& path, const QString* rootName = nullptr);
    // A settings document writes the record only while this is true.
    virtual bool isNotDefault() const;
    virtual QString getElementName() const;
    // A short human-readable summary of the value, or an empty text.
    virtual QString getValueDescription() const;

    // loadFromText without child name: true when it returned, whatever it
    // returned; false when it threw.
    bool tryLoadFromText(const QString& text);

    // The root's releaseVersion, or 0 when there is no root, no such
    // attribute or no value.
    static int getDocumentReleaseVersion(const AdvXMLParser::Document& document);

    // Typed readers. The node is an attribute or an element, usually straight
    // from findAttribute or findChild. Each leaves out unchanged when the node
    // is null or empty (no children); otherwise it converts the node's value.
    // Leading white space, optional sign, decimal digits up to the first
    // other character; no digits give 0; saturates at the int32 limits.
    static void readInt(const AdvXMLParser::XMLNode* node, int32_t& out);
    // Base 10; a leading minus negates modulo 2^32; beyond 32 bits gives
    // 4294967295.
    static void readUnsigned(const AdvXMLParser::XMLNode* node, uint32_t& out);
    // Decimal numbers with the calling thread's C-locale separator ("."
    // inside a LocaleGuard).
    static void readFloat(const AdvXMLParser::XMLNode* node, float& out);
    static void readDouble(const AdvXMLParser::XMLNode* node, double& out);
    // Also unchanged when the value is empty.
    static void readString(const AdvXMLParser::XMLNode* node, QString& out);

    // True when the node is there and its value is not empty: an attribute
    // written as x="" (or only blanks) counts as absent and leaves its field
    // as it is.
    static bool hasValue(const AdvXMLParser::XMLNode* node);
    // The node when hasValue, else null: hands the typed readers only nodes
    // with a value.
    static const AdvXMLParser::XMLNode* valueNode(const AdvXMLParser::XMLNode* node);
    // An enumerated value of 0..count-1 (compared unsigned, so negative
    // values are outside too). A value outside gives the fallback; an absent
    // or empty one gives it only when not overlaying.
    static void readEnumerated(const AdvXMLParser::XMLNode* node, int32_t& out, int32_t count, int32_t fallback);

    // Release version of the settings text being read; 2 until a text is read.
    static int currentReleaseVersion;

    // True while the user settings are read over the defaults: readers then
    // leave absent values alone instead of resetting them.
    static bool isOverlayMode();

    // Sets the overlay flag for its lifetime; cleared on every way out.
    class OverlayScope
    {
    public:
        OverlayScope();
        ~OverlayScope();
        OverlayScope(const OverlayScope&) = delete;
        OverlayScope& operator=(const OverlayScope&) = delete;
    };

private:
    static bool overlayMode;
};
