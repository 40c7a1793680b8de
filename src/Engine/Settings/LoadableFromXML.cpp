#include "Settings/LoadableFromXML.h"
#include "Platform/FileUtils.h"
#include "Platform/LogFile.h"
#include "Text/Conversions.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlParser.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <memory>
#include <utility>

int LoadableFromXML::currentReleaseVersion = 2;
bool LoadableFromXML::overlayMode = false;

bool LoadableFromXML::isOverlayMode()
{
    return overlayMode;
}

LoadableFromXML::OverlayScope::OverlayScope()
{
    overlayMode = true;
}

LoadableFromXML::OverlayScope::~OverlayScope()
{
    overlayMode = false;
}

// --- LocaleGuard ---------------------------------------------------------------

namespace {

thread_local int guardCount = 0;

// One "C" locale object for the whole run; uselocale only installs it.
locale_t numericLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

LocaleGuard::LocaleGuard()
{
    acquire();
}

LocaleGuard::~LocaleGuard()
{
    release();
}

int LocaleGuard::getCount()
{
    return guardCount;
}

void LocaleGuard::acquire()
{
    if (guardCount == 0) {
        const locale_t locale = numericLocale();
        if (locale != static_cast<locale_t>(nullptr))
            uselocale(locale);
    }
    ++guardCount;
}

void LocaleGuard::release()
{
    --guardCount;
    if (guardCount <= 0) {
        uselocale(LC_GLOBAL_LOCALE);
        guardCount = 0;
    }
}

// --- InvalidXMLException -------------------------------------------------------

namespace {

const char* const messageTable[] = {
    "<%e> is unexpected in this context%s",
    "Invalid Reference: The element <%e> referred to %s which does not exist",
    "The element <%e> is inconsistent with the previous element %s found in this context",
    "Element <%e> can only occur once in this context",
    "The %e type '%s' is unknown",
    "The name '%s' for the element '%e' can only occur once in this context",
    "<%e> cannot be a child of <%s> in this context.",
    "XML Validation Error: The element <%s> is not defined in the XML schema.",
    "XML Validation Error: The attribute with the name \"%s\" is not defined as a child of <%e>.",
    "Repeated <Character> element. If one of your characters is the background, rename the <Character> tag of that one into <Background>!",
    "The file you are trying to load was created with a version of the program that is more recent than yours.",
};

constexpr int messageCount = static_cast<int>(sizeof messageTable / sizeof messageTable[0]);

// Fills the template's first "%e" with the name and its first "%s" with the
// text. Both places are found in the template itself, so a name that happens
// to contain "%s" is not filled in a second time.
QString fillTemplate(const QString& pattern, const QString& name, const QString& text)
{
    struct Slot { int position; const QString* value; };
    Slot places[2] = {{pattern.indexOf(QLatin1String("%e")), &name}, {pattern.indexOf(QLatin1String("%s")), &text}};
    if (places[0].position > places[1].position) std::swap(places[0], places[1]);
    QString out;
    int from = 0;
    for (const Slot& slot : places) {
        if (slot.position < 0) continue;
        out += pattern.mid(from, slot.position - from);
        out += *slot.value;
        from = slot.position + 2;
    }
    out += pattern.mid(from);
    return out;
}

// The line of the settings text that holds the place: from the start of its
// line (offset - column, at least 0) up to the next line feed. When there is
// none, or the text's very first character is that line feed, the excerpt
// runs to the end of the text; a start beyond the end gives an empty excerpt.
QString lineExcerpt(const QString& text, int32_t offset, int32_t column)
{
    int64_t start = static_cast<int64_t>(offset) - column;
    if (start < 0) start = 0;
    if (start >= text.size()) return QString();
    const int from = static_cast<int>(start);
    const int end = text.indexOf(QLatin1Char('\n'), from);
    if (end <= 0) return text.mid(from);
    return text.mid(from, end - from);
}

QString positionText(const QString& fileName, int32_t line, int32_t column)
{
    return QStringLiteral("in file '") + fileName + QStringLiteral("' at line ") + QString::number(line)
           + QStringLiteral(", position ") + QString::number(column) + QStringLiteral(":");
}

// "Line L, position C: " and the text, the one-line form of a problem.
QString placedReason(int32_t line, int32_t column, const QString& text)
{
    return QStringLiteral("Line ") + QString::number(line) + QStringLiteral(", position ") + QString::number(column)
           + QStringLiteral(": ") + text;
}

} // namespace

QString InvalidXMLException::getMessageTemplate(int code)
{
    if (code < 0 || code >= messageCount) return QString();
    return QString::fromLatin1(messageTable[code]);
}

InvalidXMLException::InvalidXMLException(const AdvXMLParser::XMLNode* node, int code, const QString& text)
    : NMException(fillTemplate(getMessageTemplate(code), node ? node->getName() : QString(), text), std::string()),
      code(code),
      reason(message)
{
    if (node && node->isType(AdvXMLParser::ElementNode)) {
        const auto* element = static_cast<const AdvXMLParser::Element*>(node);
        line = element->getLine();
        column = element->getColumn();
        offset = element->getOffset();
    }
}

InvalidXMLException::InvalidXMLException(const AdvXMLParser::ParsingException& error, const QString& fileName,
                                         const QString& settingsText)
    : NMException(QStringLiteral("XML Parsing Error ") + positionText(fileName, error.getLine(), error.getColumn())
                      + QLatin1Char('\n') + lineExcerpt(settingsText, error.getOffset(), error.getColumn())
                      + QLatin1Char('\n') + error.getErrorText(),
                  std::string()),
      reason(placedReason(error.getLine(), error.getColumn(), error.getErrorText()))
{
}

InvalidXMLException::InvalidXMLException(const QString& fileName, const QString& settingsText, int32_t offset)
    : NMException(QString(), std::string()), offset(offset)
{
    const int at = std::max(0, std::min(static_cast<int>(offset), static_cast<int>(settingsText.size())));
    const QStringRef before = settingsText.leftRef(at);
    line = static_cast<int32_t>(before.count(QLatin1Char('\n'))) + 1;
    column = at - static_cast<int32_t>(before.lastIndexOf(QLatin1Char('\n')) + 1) + 1;
    const QString problem =
        QStringLiteral("The text is not valid UTF-16: the character U+")
        + QString::number(at < settingsText.size() ? settingsText.at(at).unicode() : 0, 16).toUpper()
        + QStringLiteral(" is half of a surrogate pair without its other half.");
    message = QStringLiteral("Invalid text ") + positionText(fileName, line, column) + QLatin1Char('\n') + problem;
    reason = placedReason(line, column, problem);
}

void InvalidXMLException::addFileContext(const QString& fileName, const QString& settingsText)
{
    reason = placedReason(line, column, message);
    message = QStringLiteral("Error ") + positionText(fileName, line, column) + QLatin1Char('\n')
              + lineExcerpt(settingsText, offset, column) + QLatin1Char('\n') + message;
    whatText.clear();
}

// --- Readers -------------------------------------------------------------------

namespace {

// The typed readers convert any node with content; a value of blanks only
// reads as an empty text (0 for the numbers).
bool hasContent(const AdvXMLParser::XMLNode* node)
{
    return !AdvXMLParser::isNull(node) && !node->isEmpty();
}

} // namespace

bool LoadableFromXML::hasValue(const AdvXMLParser::XMLNode* node)
{
    return !AdvXMLParser::isNull(node) && !node->getValue().isEmpty();
}

const AdvXMLParser::XMLNode* LoadableFromXML::valueNode(const AdvXMLParser::XMLNode* node)
{
    return hasValue(node) ? node : nullptr;
}

void LoadableFromXML::readEnumerated(const AdvXMLParser::XMLNode* node, int32_t& out, int32_t count,
                                     int32_t fallback)
{
    if (hasValue(node)) {
        int32_t value = 0;
        readInt(node, value);
        out = static_cast<uint32_t>(value) < static_cast<uint32_t>(count) ? value : fallback;
    } else if (!isOverlayMode()) {
        out = fallback;
    }
}

void LoadableFromXML::readInt(const AdvXMLParser::XMLNode* node, int32_t& out)
{
    readIntValue(node, out);
}

void LoadableFromXML::readUnsigned(const AdvXMLParser::XMLNode* node, uint32_t& out)
{
    if (hasContent(node)) out = parseUnsignedText(node->getValue());
}

void LoadableFromXML::readFloat(const AdvXMLParser::XMLNode* node, float& out)
{
    if (!hasContent(node)) return;
    const double value = parseDoubleText(node->getValue());
    // Narrowing a double beyond the float range is undefined in C++; give
    // the infinity that IEEE rounding would give.
    if (value > static_cast<double>(FLT_MAX))
        out = std::numeric_limits<float>::infinity();
    else if (value < -static_cast<double>(FLT_MAX))
        out = -std::numeric_limits<float>::infinity();
    else
        out = static_cast<float>(value);
}

void LoadableFromXML::readDouble(const AdvXMLParser::XMLNode* node, double& out)
{
    if (hasContent(node)) out = parseDoubleText(node->getValue());
}

void LoadableFromXML::readString(const AdvXMLParser::XMLNode* node, QString& out)
{
    if (!hasContent(node)) return;
    const QString value = node->getValue();
    if (!value.isEmpty()) out = value;
}

// --- LoadableFromXML -----------------------------------------------------------

namespace {

const QString releaseVersionName = QStringLiteral("releaseVersion");

// Where the text breaks UTF-16: the index of its first surrogate that is not
// part of a pair, or -1 when every surrogate is paired.
int firstUnpairedSurrogateIn(const QString& text)
{
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate()) continue;
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

// The text up to its first NUL, or up to length characters when one is given.
int effectiveLength(const QString& text, int length)
{
    if (length > 0) return std::min(length, text.size());
    const int nul = text.indexOf(QChar(0));
    return nul < 0 ? text.size() : nul;
}

// The root's releaseVersion value as an int, when it has a non-empty one.
bool readReleaseVersion(const AdvXMLParser::Element* root, int& version)
{
    if (AdvXMLParser::isNull(root)) return false;
    const AdvXMLParser::Attribute* attribute = root->findAttribute(releaseVersionName);
    if (AdvXMLParser::isNull(attribute)) return false;
    const QString value = attribute->getValue();
    if (value.isEmpty()) return false;
    version = parseIntText(value);
    return true;
}

} // namespace

int LoadableFromXML::getDocumentReleaseVersion(const AdvXMLParser::Document& document)
{
    int version = 0;
    if (!readReleaseVersion(document.getRoot(), version)) return 0;
    return version;
}

bool LoadableFromXML::loadFromText(const QString& text, const QString* childName, int length)
{
    LocaleGuard guard;
    const int textLength = effectiveLength(text, length);
    if (textLength == 0) return false;

    AdvXMLParser::Parser parser;
    std::unique_ptr<AdvXMLParser::Document> document(parser.parse(text.constData(), textLength));
    AdvXMLParser::Element* root = document->getRoot();
    if (!root) root = &AdvXMLParser::nullElement;

    currentReleaseVersion = formatVersion;
    readReleaseVersion(root, currentReleaseVersion);
    if (currentReleaseVersion > formatVersion)
        throw InvalidXMLException(root, InvalidXMLException::NewerVersion, QString::number(currentReleaseVersion));

    if (childName) {
        AdvXMLParser::XMLNode* child = root->findChild(*childName, 0, AdvXMLParser::ElementNode);
        if (!AdvXMLParser::isNull(child)) read(*static_cast<AdvXMLParser::Element*>(child));
    } else {
        read(*root);
    }
    return true;
}

bool LoadableFromXML::loadFromFilePath(const QString& path)
{
    return loadFromFile(path, nullptr);
}

bool LoadableFromXML::loadFromFile(const QString& path, const QString* childName)
{
    QString text;
    readTextFile(path, text);
    const int unpaired = firstUnpairedSurrogateIn(text);
    if (unpaired >= 0) throw InvalidXMLException(path, text, unpaired);
    try {
        return loadFromText(text, childName, 0);
    } catch (const AdvXMLParser::ParsingException& error) {
        throw InvalidXMLException(error, path, text);
    } catch (InvalidXMLException& error) {
        error.addFileContext(path, text);
        throw;
    }
}

LoadableFromXML::LoadOutcome LoadableFromXML::loadFromFileWithFallback(const QString& path,
                                                                       const QString* fallbackPath)
{
    try {
        try {
            loadFromFile(path, nullptr);
            return LoadOutcome::Primary;
        } catch (const IOException&) {
            // A missing primary file is normal (the first run has no user
            // settings); only then is the fallback read.
            if (!fallbackPath) return LoadOutcome::Failed;
        }
        loadFromFile(*fallbackPath, nullptr);
        return LoadOutcome::Fallback;
    } catch (const NMException& error) {
        Logger::logErrorString(error.getMessage());
        return LoadOutcome::Failed;
    }
}

void LoadableFromXML::write(AdvXMLParser::Element&)
{
}

void LoadableFromXML::writeToText(QString& out, bool withVersion, const QString* rootName)
{
    LocaleGuard guard;
    const QString elementName = getElementName();
    AdvXMLParser::Document document(rootName ? *rootName : elementName);
    AdvXMLParser::Element* root = document.getRoot();
    if (rootName)
        write(*root->getOrAddElement(elementName, 0));
    else
        write(*root);
    if (withVersion) root->getOrAddAttribute(releaseVersionName)->setIntValue(formatVersion);

    QString text;
    AdvXMLParser::XmlWriter writer(text, AdvXMLParser::XmlWriter::Indented);
    document.write(writer);
    out = text;
}

void LoadableFromXML::saveToFile(const QString& path, const QString* rootName)
{
    createFolderForFile(path);
    QString text;
    writeToText(text, true, rootName);
    // The file is UTF-16 (writeTextFile): its declaration says so, or a
    // standard XML reader (a profile file passed on to another program)
    // refuses or misreads it. The program's own reader goes by the
    // byte-order mark either way.
    static const QString writtenAs = QStringLiteral(" encoding=\"UTF-8\"");
    const int declarationEnd = text.startsWith(QLatin1String("<?xml")) ? text.indexOf(QLatin1String("?>")) : -1;
    const int at = declarationEnd > 0 ? text.lastIndexOf(writtenAs, declarationEnd) : -1;
    if (at > 0)
        text.replace(at, writtenAs.size(), QStringLiteral(" encoding=\"UTF-16\""));
    writeTextFile(path, text);
}

bool LoadableFromXML::isNotDefault() const
{
    return true;
}

QString LoadableFromXML::getElementName() const
{
    return QStringLiteral("Element");
}

QString LoadableFromXML::getValueDescription() const
{
    return QString();
}

bool LoadableFromXML::tryLoadFromText(const QString& text)
{
    try {
        loadFromText(text, nullptr, 0);
        return true;
    } catch (...) {
        return false;
    }
}
