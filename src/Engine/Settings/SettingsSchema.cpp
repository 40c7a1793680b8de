/*
 * Keeps named sets of user settings and moves them between bound records, XML and profile files.
 * Bit i of the included set selects section i, and the same index picks its title, attribute name
 * and description, so these must stay in step. To capture settings, a caller binds records with
 * registerSection and then calls refreshFromSettings, which rewrites the embedded document and
 * decides whether the tag changes. The tag identifies the content: an import whose tag is already
 * in the manager selects that entry instead of adding a twin. Export copies the schema's fields
 * into the document header, from which the importing constructor takes them.
 */
#include "Settings/SettingsSchema.h"
#include "Platform/FileUtils.h"
#include "Settings/SettingsSections.h"
#include "Text/StringTable.h"
#include "Xml/AdvXMLParser.h"
#include <QCoreApplication>
#include <algorithm>
#include <vector>

using AdvXMLParser::Attribute;
using AdvXMLParser::Element;
using AdvXMLParser::XMLNode;

namespace {

const QString profileElementName = QStringLiteral("Profile");
const QString schemaContentDescriptionName = QStringLiteral("ContentDescription");

// The English texts of the section names (ids 65 to 81), for when no string
// table is loaded.
const char* const englishTexts[] = {
    "many components",     // 65
    "Frequency Scale",     // 66
    "Time Zoom",           // 67
    "Analyzer View",       // 68
    "Inner Window Layout", // 69
    "Toolbars",            // 70
    "All user settings",   // 71
    "Spectrum Colormap",   // 72
    "Fonts and Colors",    // 73
    "Keyboard Shortcuts",  // 74
    "Slider Settings",     // 75
    "Slider Layout",       // 76
    "Rulers and Filters",  // 77
    "Analyzer Settings",   // 78
    "Fundamental Ranges",  // 79
    "Analysis View",       // 80
    "Aux Window Layout",   // 81
};
// Id of the first entry in englishTexts, so an id becomes a slot by subtraction: 67 - 65 = 2 gives
// "Time Zoom". Inserting or reordering texts would shift the titles of other ids.
constexpr int firstEnglishId = SettingsSections::manyComponentsTextId;

QString sectionText(int id)
{
    if (StringTable* table = StringTable::getInstance()) {
        QString text;
        table->getText(id, text);
        return text;
    }
    const int index = id - firstEnglishId;
    // An id outside the array yields an empty text instead of a read beyond its end: 64 gives
    // index -1, and 82 gives 17, one past the last slot.
    if (index < 0 || index >= static_cast<int>(sizeof englishTexts / sizeof englishTexts[0])) return QString();
    return QString::fromLatin1(englishTexts[index]);
}

QString translateSchemaContent(const QString& text)
{
    StringTable* table = StringTable::getInstance();
    return table ? table->translateUserContent(text) : text;
}

QStringList emptyDescriptions()
{
    QStringList list;
    for (int i = 0; i < SettingsSections::count; ++i) list.append(QString());
    return list;
}

// Exactly "true" is true; a present attribute with any other value (an empty
// one too) is false; a missing one leaves the flag.
void readSchemaFlag(const Element& element, const QString& name, bool& flag)
{
    const Attribute* attribute = element.findAttribute(name);
    if (!AdvXMLParser::isNull(attribute)) flag = attribute->getValue() == QLatin1String("true");
}

// Whether an attribute of an imported document names a location.
bool namesLocation(const QString& attributeName)
{
    // Compared with the end of the name, so "LastFolder" matches "folder". "filename" and
    // "directory" need entries of their own because they do not end in "file" or "dir".
    static const char* const endings[] = {"path", "folder", "file", "filename", "dir", "directory", "program",
                                          "command"};
    for (const char* ending : endings)
        if (attributeName.endsWith(QLatin1String(ending), Qt::CaseInsensitive)) return true;
    return false;
}

// Empties every location-naming attribute below the root (the root's own
// header attributes included). Walks with its own stack: the document's
// depth is whatever the file gave.
void clearImportedLocations(Element* root)
{
    std::vector<Element*> pending;
    if (!AdvXMLParser::isNull(root)) pending.push_back(root);
    while (!pending.empty()) {
        Element* element = pending.back();
        pending.pop_back();
        for (Attribute* attribute : element->getAttributes()) {
            // Switches named after files ("loopEntireFile") name no location.
            const QString value = attribute->getValue();
            if (value == QLatin1String("true") || value == QLatin1String("false")) continue;
            if (namesLocation(attribute->getName())) attribute->setText(QString());
        }
        // The type check has to come before the cast, since a child node need not be an Element.
        for (XMLNode* child : element->getChildren())
            if (child->isType(AdvXMLParser::ElementNode)) pending.push_back(static_cast<Element*>(child));
    }
}

} // namespace

SettingsSchema::SettingsSchema() : contentDescription(emptyDescriptions()) {}

// Takes the texts as they stand, without the translation that read applies, and leaves the three
// flags at their declared defaults. The list is padded because the source may carry fewer
// descriptions than there are sections.
SettingsSchema::SettingsSchema(const Profile& source)
    : included(source.included),
      category(source.category),
      description(source.description),
      tag(source.tag),
      contentDescription(source.contentDescription),
      profile(source)
{
    while (contentDescription.size() < SettingsSections::count) contentDescription.append(QString());
}

SettingsSchema::~SettingsSchema() = default;

QString SettingsSchema::getElementName() const
{
    return QStringLiteral("SettingsSchema");
}

// When their attributes are missing, the flags, included and tag keep what the object held before,
// while the section descriptions start afresh. Calling clearContent first makes a missing included
// set count as zero.
void SettingsSchema::read(Element& element)
{
    readSchemaFlag(element, QStringLiteral("readOnly"), readOnly);
    readSchemaFlag(element, QStringLiteral("isDefault"), isDefault);
    readSchemaFlag(element, QStringLiteral("isVisible"), isVisible);

    const Attribute* includedAttribute = element.findAttribute(QStringLiteral("included"));
    if (!AdvXMLParser::isNull(includedAttribute)) {
        const QString value = includedAttribute->getValue();
        if (!value.isEmpty()) included = parseInt64Text(value);
    }

    category = translateSchemaContent(element.findAttribute(QStringLiteral("category"))->getValue());
    description = translateSchemaContent(element.findAttribute(QStringLiteral("description"))->getValue());
    const Attribute* tagAttribute = element.findAttribute(QStringLiteral("tag"));
    if (!AdvXMLParser::isNull(tagAttribute)) tag = tagAttribute->getValue();

    XMLNode* profileNode = element.findChild(profileElementName, 0, AdvXMLParser::ElementNode);
    // Without a Profile child, readDocument still runs, on the shared nullElement.
    Element& profileElement =
        AdvXMLParser::isNull(profileNode) ? AdvXMLParser::nullElement : *static_cast<Element*>(profileNode);
    profile.readDocument(profileElement, false);

    // Emptied first because write leaves out empty descriptions: a missing attribute must mean an
    // empty text, not the one from an earlier read.
    contentDescription = emptyDescriptions();
    const XMLNode* descriptionNode = element.findChild(schemaContentDescriptionName, 0, AdvXMLParser::ElementNode);
    if (!AdvXMLParser::isNull(descriptionNode)) {
        const auto* descriptions = static_cast<const Element*>(descriptionNode);
        for (int i = 0; i < SettingsSections::count; ++i) {
            const Attribute* attribute = descriptions->findAttribute(SettingsSections::attributeName(i));
            if (!AdvXMLParser::isNull(attribute)) contentDescription[i] = attribute->getValue();
        }
    }
}

void SettingsSchema::write(Element& element)
{
    element.getOrAddAttribute(QStringLiteral("readOnly"))->setBoolValue(readOnly);
    element.getOrAddAttribute(QStringLiteral("isDefault"))->setBoolValue(isDefault);
    element.getOrAddAttribute(QStringLiteral("isVisible"))->setBoolValue(isVisible);
    element.getOrAddAttribute(QStringLiteral("included"))->setInt64Value(included);
    element.getOrAddAttribute(QStringLiteral("category"))->setText(category);
    element.getOrAddAttribute(QStringLiteral("description"))->setText(description);
    element.getOrAddAttribute(QStringLiteral("tag"))->setText(tag);

    profile.write(*element.getOrAddElement(profileElementName));

    Element* descriptions = element.getOrAddElement(schemaContentDescriptionName);
    // The list can be shorter than the section count, for instance empty after clearContent, so
    // the smaller bound keeps the index inside it.
    const int entries = std::min(static_cast<int>(contentDescription.size()), SettingsSections::count);
    for (int i = 0; i < entries; ++i) {
        if (contentDescription[i].isEmpty()) continue;
        descriptions->getOrAddAttribute(SettingsSections::attributeName(i))->setText(contentDescription[i]);
    }
}

// A value of 5 (binary 101) yields the titles of sections 0 and 2. Bits at or above the section
// count are ignored.
QStringList SettingsSchema::sectionTitles(int64_t bits)
{
    QStringList texts;
    for (int i = 0; i < SettingsSections::count; ++i)
        if (bits & (int64_t(1) << i)) texts.append(sectionText(SettingsSections::textId(i)));
    return texts;
}

QString SettingsSchema::describeSections(int64_t bits)
{
    const QStringList texts = sectionTitles(bits);
    // Titles are counted after unknown bits have dropped out: 7 joins three titles with "+", while
    // 15 reaches four and gives the general text.
    if (texts.size() >= 4) return sectionText(SettingsSections::manyComponentsTextId);
    return texts.join(QLatin1Char('+'));
}

QString SettingsSchema::getCategoryOrSections() const
{
    return category.isEmpty() ? describeSections(included) : category;
}

// The range is tested before the shift, because shifting by a negative or too large amount is
// undefined.
bool SettingsSchema::includes(int index) const
{
    return index >= 0 && index < SettingsSections::count && (included & (int64_t(1) << index)) != 0;
}

QString SettingsSchema::getSectionDescription(int index) const
{
    // An included section may still have no entry, as included can be set while the list is short.
    if (!includes(index) || index >= contentDescription.size()) return QString();
    return contentDescription[index];
}

QString SettingsSchema::getDescriptionFirstLine() const
{
    // A break at position 0 gives an empty text; "Mix\tnotes" gives "Mix".
    for (int i = 0; i < description.size(); ++i) {
        const QChar c = description.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t')) return description.left(i);
    }
    return description;
}

bool SettingsSchema::registerSection(int index, LoadableFromXML* record)
{
    if (!record || !includes(index)) return false;
    while (contentDescription.size() < SettingsSections::count) contentDescription.append(QString());
    // Assigning by index relies on the padding just above, since clearContent leaves the list with
    // no entries.
    contentDescription[index] = record->getValueDescription();
    profile.registerRecord(record);
    return true;
}

// Checks against this schema's included set but binds in the target, leaving the schema's own
// document and descriptions untouched.
bool SettingsSchema::registerSectionInto(int index, LoadableFromXML* record, Profile* target)
{
    if (!target || !record || !includes(index)) return false;
    target->registerRecord(record);
    return true;
}

Profile& SettingsSchema::profileOrOwn(Profile* target)
{
    return target ? *target : profile;
}

void SettingsSchema::resetProfile()
{
    profile = Profile();
}

// The flags, texts, tag and embedded document stay as they are; resetProfile handles the document.
void SettingsSchema::clearContent()
{
    included = 0;
    contentDescription.clear();
}

// Bind the records first, as only registered ones are written. For the comparison to work,
// previousText must come from writeToText with the same arguments as used here.
void SettingsSchema::refreshFromSettings(const QString* previousText)
{
    profile.writeRegisteredRecords(true, true);
    if (previousText) {
        QString text;
        writeToText(text, false, nullptr);
        if (text == *previousText) return;
    }
    // Renewed only after the comparison: the tag is part of the written text, so an earlier change
    // would make the two texts differ every time.
    tag = createUuidText();
}

void SettingsSchema::syncProfileHeader(const QString& name)
{
    profile.name = name;
    profile.description = description;
    profile.category = category;
    profile.included = included;
    profile.contentDescription = contentDescription;
    profile.tag = tag;
}

void SettingsSchema::exportToFile(const QString& name, const QString& path)
{
    if (!profile.getDocument() || !profile.getDocument()->getRoot()) {
        // Without a document the file would come out empty and could not be
        // imported again.
        AdvXMLParser::Document empty(QStringLiteral("Tonalis"));
        profile.readDocument(*empty.getRoot(), false);
    }
    // Done right before saving, so the file carries the current fields and not those of an earlier
    // sync.
    syncProfileHeader(name);
    profile.saveToFile(path);
}

const QString* findSettingsSchemaByTag(const SettingsSchemaManager& manager, const QString& tag)
{
    if (tag.isEmpty()) return nullptr;
    // Searches entry by entry and returns the address of the key inside the manager, not a copy.
    for (const auto& entry : manager.schemas)
        if (entry.second.tag == tag) return &entry.first;
    return nullptr;
}

QString importSettingsSchema(SettingsSchemaManager& manager, const Profile& document, bool* added)
{
    SettingsSchema imported(document);
    imported.readOnly = true;
    imported.isDefault = false;
    imported.isVisible = true;
    // Must precede the lookup below, and gives the stored entry an identity by which a later
    // import can find it.
    if (imported.tag.isEmpty()) imported.tag = createUuidText();
    // Works on the imported copy, so the caller's document keeps its locations.
    if (AdvXMLParser::Document* copy = imported.profile.getDocument()) clearImportedLocations(copy->getRoot());

    QString name = document.name;
    if (name.isEmpty()) name = QCoreApplication::translate("SettingsSchema", "New profile");

    if (const QString* known = findSettingsSchemaByTag(manager, imported.tag)) {
        // Copied because known points into the manager, which the next call may change.
        const QString knownName = *known;
        manager.setCurrentSchema(knownName);
        if (added) *added = false;
        return knownName;
    }
    name = manager.makeUniqueName(name);
    // The entry is stored before it is made current, so the name already exists when
    // setCurrentSchema looks for it.
    manager.schemas[name] = imported;
    manager.setCurrentSchema(name);
    if (added) *added = true;
    return name;
}

SettingsSchemaManager& getSettingsSchemaManager()
{
    // A local static is constructed once, on the first call, even if several threads arrive
    // together; later calls return the same object.
    static SettingsSchemaManager manager(QStringLiteral("SettingsSchemaTable"));
    return manager;
}
