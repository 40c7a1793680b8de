// Feeds arbitrary bytes to the XML parser, as UTF-16 (pairs of bytes) and
// as UTF-8 text. Whatever parses is written back, parsed again, cloned and
// freed. Only ParsingException is an accepted outcome; anything else (a
// crash, a sanitizer report, another exception, a broken round trip) is a
// finding.
#include "Xml/XmlParser.h"
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace AdvXMLParser;

namespace {

[[noreturn]] void finding(const char* what)
{
    std::fprintf(stderr, "XmlParserFuzz: %s\n", what);
    std::abort();
}

QString writeDocument(const Document& document, int flags)
{
    QString out;
    XmlWriter writer(out, flags);
    document.write(writer);
    return out;
}

// The parser gets a buffer of exactly the text's length (a QString would
// hide reads past the end behind its terminating zero).
std::unique_ptr<Document> parseExact(const QString& text)
{
    const int length = text.size();
    std::unique_ptr<QChar[]> exact(new QChar[static_cast<size_t>(length > 0 ? length : 1)]);
    if (length > 0)
        std::memcpy(static_cast<void*>(exact.get()), text.constData(), static_cast<size_t>(length) * sizeof(QChar));
    Parser parser;
    return std::unique_ptr<Document>(parser.parse(exact.get(), length));
}

void exercise(const QString& text)
{
    std::unique_ptr<Document> document;
    try {
        document = parseExact(text);
    } catch (const ParsingException& e) {
        if (e.getErrorText().isEmpty())
            finding("an error code without a text");
        return;
    }
    if (!document || !document->getRoot())
        finding("a parsed document without a root");

    const QString indented = writeDocument(*document, XmlWriter::Indented);
    const QString compact = writeDocument(*document, XmlWriter::Compact);
    (void)document->getValue();
    (void)document->getRoot()->getValue();

    // A parsed tree holds nothing the writer leaves unchecked (no control
    // characters, no "--" in comments, no "]]>" or "?>" inside sections), so
    // both forms must parse again, and the compact form is stable from the
    // first rewrite on.
    try {
        std::unique_ptr<Document> again = parseExact(compact);
        if (writeDocument(*again, XmlWriter::Compact) != compact)
            finding("compact output changed when parsed and written again");
        std::unique_ptr<Document> fromIndented = parseExact(indented);
        (void)fromIndented;
    } catch (const ParsingException& e) {
        std::fprintf(stderr, "XmlParserFuzz: error %d at line %d, column %d\n", e.getCode(), e.getLine(), e.getColumn());
        finding("written output does not parse");
    }

    std::unique_ptr<XMLNode> copy(document->clone(&nullElement));
    auto* clone = dynamic_cast<Document*>(copy.get());
    if (!clone || !clone->getRoot())
        finding("a clone without a root");
    (void)writeDocument(*clone, XmlWriter::Indented);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    QString utf16(static_cast<int>(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2)
        utf16[static_cast<int>(i / 2)] = QChar(static_cast<ushort>(data[i] | (data[i + 1] << 8)));
    exercise(utf16);

    exercise(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    return 0;
}
