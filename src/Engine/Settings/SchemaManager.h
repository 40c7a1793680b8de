#pragma once
#include "Settings/LoadableFromXML.h"
#include "Text/StringTable.h"
#include "Xml/AdvXMLParser.h"
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <type_traits>
#include <utility>

// Policies of SchemaManager. Categorised managers keep a category and a
// description per preset and their editors group the presets by category;
// flat managers list presets by name only.
struct IsCategorized
{
};
struct IsNotCategorized
{
};
// Names read with the overlay flag clear (the shipped defaults) are shown
// through the string table's translation of user content; the stored names
// stay as the files give them.
struct TranslateNames
{
};

namespace SchemaManagerDetail {

// What the manager can use of a preset record, found out at compile time.
template <typename T, typename = void>
struct HasFlags : std::false_type
{
};
template <typename T>
struct HasFlags<T, std::void_t<decltype(std::declval<T&>().readOnly = true),
                               decltype(std::declval<T&>().isDefault = true)>> : std::true_type
{
};

template <typename T, typename = void>
struct HasCategory : std::false_type
{
};
template <typename T>
struct HasCategory<T, std::void_t<decltype(QString(std::declval<const T&>().category))>> : std::true_type
{
};

// A record with a description and a category text that the user edits
// (the save-preset dialog asks for both).
template <typename T, typename = void>
struct HasDescriptionAndCategory : std::false_type
{
};
template <typename T>
struct HasDescriptionAndCategory<T, std::void_t<decltype(std::declval<T&>().description = QString()),
                                                decltype(std::declval<T&>().category = QString())>>
    : std::true_type
{
};

// A record whose category text can be completed from its content.
template <typename T, typename = void>
struct HasCategoryOrSections : std::false_type
{
};
template <typename T>
struct HasCategoryOrSections<T, std::void_t<decltype(QString(std::declval<const T&>().getCategoryOrSections()))>>
    : std::true_type
{
};

// Records that want to drop content before they read a preset element.
template <typename T, typename = void>
struct HasClearContent : std::false_type
{
};
template <typename T>
struct HasClearContent<T, std::void_t<decltype(std::declval<T&>().clearContent())>> : std::true_type
{
};
// Records with a built-in content of their own (the built-in colour map),
// which the default preset holds when reading leaves no preset.
template <typename T, typename = void>
struct HasLoadDefault : std::false_type
{
};
template <typename T>
struct HasLoadDefault<T, std::void_t<decltype(std::declval<T&>().loadDefault())>> : std::true_type
{
};
template <typename T, typename = void>
struct HasClearToolbars : std::false_type
{
};
template <typename T>
struct HasClearToolbars<T, std::void_t<decltype(std::declval<T&>().clearToolbars())>> : std::true_type
{
};

} // namespace SchemaManagerDetail

// The named presets ("schemas") of one record type T: every preset by name,
// the current one, the default name, the names editors may hide, the order
// in which categories are listed, and the translated display names. The
// manager reads and writes itself as one element of a settings document.
//
// What the manager needs of T: a LoadableFromXML with its own element name,
// default construction and copy assignment. Public bool members `readOnly`
// and `isDefault` are used when present; a record without them counts as not
// read-only and as a default preset (it can then be neither renamed nor
// deleted, and is written only with writeDefaultPresets set). Categorised
// records provide a `category` text (or getCategoryOrSections()). A record
// with a `loadDefault()` gets its built-in content that way when reading
// leaves no preset and the default preset is made; others keep their
// default-constructed values.
//
// The preset map's order is QString's operator<: UTF-16 code units, no case
// folding, no locale.
template <typename T, typename CategoryPolicy, typename NamePolicy>
class SchemaManager : public LoadableFromXML
{
public:
    using Schema = T;
    using SchemaMap = std::map<QString, T>;
    using NameMap = std::map<QString, QString>;
    using NameSet = std::set<QString>;

    static constexpr bool isCategorized = std::is_same<CategoryPolicy, IsCategorized>::value;
    static constexpr bool translatesNames = std::is_same<NamePolicy, TranslateNames>::value;
    static constexpr bool hasFlags = SchemaManagerDetail::HasFlags<T>::value;

    // elementName is the manager element's name (for example
    // "ToolbarSchemaTable"); when empty, the preset element's name followed
    // by "Table" is used.
    explicit SchemaManager(const QString& elementName = QString()) : elementName(elementName) {}
    // Copies as the assignment does.
    SchemaManager(const SchemaManager& other) : LoadableFromXML(other) { assignFrom(other); }
    // Copies the presets, display names, hidden and unhidden names, category
    // order, current and default name (and the element name); not
    // fallbackCategory nor writeDefaultPresets. The copy's current preset is
    // its own record of the current name.
    SchemaManager& operator=(const SchemaManager& other)
    {
        if (this != &other) assignFrom(other);
        return *this;
    }
    ~SchemaManager() override = default;

    // --- LoadableFromXML ------------------------------------------------------

    // Reads the presets of the element. Without the overlay flag the
    // manager is rebuilt from the element (the defaults); with it the
    // element's presets are laid over the ones held (the user's settings).
    // Defaults that leave no preset give one read-only preset under the
    // default name, when that is set.
    void read(AdvXMLParser::Element& element) override;
    // Writes the presets that are not default presets (all with
    // writeDefaultPresets), each with its "name" attribute, the "current"
    // attribute and the "Hidden" and "Unhidden" lists. The category order is
    // never written.
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;
    bool isNotDefault() const override { return true; }
    QString getValueDescription() const override { return QString(); }

    // --- Presets --------------------------------------------------------------

    // Makes the named preset current when it is held. True when the current
    // name or record changed; false for an unknown name (nothing changes)
    // or the current preset itself.
    bool setCurrentSchema(const QString& name);
    // The display name of the stored name, or the name itself.
    QString getDisplayName(const QString& name) const;
    bool isNotHidden(const QString& name) const { return hiddenNames.find(name) == hiddenNames.end(); }
    // The record's category text, or the translated "uncategorized" when it
    // is empty (or the record has no category).
    QString getCategoryOrUncategorized(const T& record) const;
    // Stores a copy of the record under the name (a unique variant of it
    // unless allowOverwrite is set and the preset of that name, if any, is
    // neither read-only nor default), makes it current and clears its
    // readOnly and isDefault flags. False for an empty name.
    bool addSchema(const QString& name, const T& record, bool allowOverwrite);
    // The name when no preset has it; otherwise the trailing decimal number
    // of the name (0 when it has none) counted up until base + number is
    // free: "Standard" -> "Standard1", "Take 010" -> "Take 11".
    QString makeUniqueName(const QString& name) const;
    // Deletes the current preset and makes its neighbour current (the one
    // before it, or after it when it was the first). Refused for a missing,
    // read-only or default preset and, unless forced, for the only preset.
    bool deleteCurrentSchema(bool force);
    // Moves the current preset to the new name (made unique when another
    // preset has it). Refused for a missing, read-only or default preset and
    // for an empty name.
    bool renameCurrentSchema(const QString& newName);
    void setDefaultSchemaName(const QString& name) { defaultName = name; }

    // Whether a record is protected; records without the flags count as
    // not read-only but default.
    static bool isReadOnly(const T& record);
    static bool isDefaultSchema(const T& record);

    // --- Steps of read and write ----------------------------------------------

    // Each is given the child element ("Hidden", "Unhidden",
    // "CategoryOrder"); the attribute values are taken, whatever the
    // attribute names.
    void loadHiddenNames(const AdvXMLParser::Element& hidden);
    void loadUnhiddenNames(const AdvXMLParser::Element& unhidden);
    void loadCategoryOrder(const AdvXMLParser::Element& order);
    // Each is given the manager element and adds its child (only when the
    // set is not empty) with attributes "h0", "h1", ...
    void saveHiddenNames(AdvXMLParser::Element& element) const;
    void saveUnhiddenNames(AdvXMLParser::Element& element) const;

    // --- State (editors and dialogs read these directly) ----------------------

    SchemaMap schemas;
    NameMap displayNames;
    NameSet hiddenNames;
    NameSet unhiddenNames;
    QStringList categoryOrder;
    T* currentSchema = nullptr;  // the record under currentName, or null; never owns
    QString currentName;
    QString defaultName;
    QString fallbackCategory;    // what editors show for an empty category
    bool writeDefaultPresets = false;

private:
    void assignFrom(const SchemaManager& other);
    QString presetElementName() const;
    static QString translate(const QString& text);
    static void saveNames(AdvXMLParser::Element& element, const QString& childName, const NameSet& names);
    template <typename Insert>
    static void forEachAttributeValue(const AdvXMLParser::Element& element, Insert insert);

    QString elementName;
    mutable QString cachedPresetElementName;
};

// ============================================================================
// Implementation
// ============================================================================

template <typename T, typename C, typename N>
void SchemaManager<T, C, N>::assignFrom(const SchemaManager& other)
{
    schemas = other.schemas;
    displayNames = other.displayNames;
    hiddenNames = other.hiddenNames;
    unhiddenNames = other.unhiddenNames;
    categoryOrder = other.categoryOrder;
    currentName = other.currentName;
    defaultName = other.defaultName;
    if (!other.elementName.isEmpty()) elementName = other.elementName;
    currentSchema = nullptr;
    setCurrentSchema(currentName);
}

template <typename T, typename C, typename N>
QString SchemaManager<T, C, N>::presetElementName() const
{
    if (cachedPresetElementName.isEmpty()) {
        T probe;
        cachedPresetElementName = probe.getElementName();
    }
    return cachedPresetElementName;
}

template <typename T, typename C, typename N>
QString SchemaManager<T, C, N>::getElementName() const
{
    if (!elementName.isEmpty()) return elementName;
    return presetElementName() + QStringLiteral("Table");
}

template <typename T, typename C, typename N>
QString SchemaManager<T, C, N>::translate(const QString& text)
{
    if (!translatesNames || LoadableFromXML::isOverlayMode()) return text;
    StringTable* table = StringTable::getInstance();
    return table ? table->translateUserContent(text) : text;
}

template <typename T, typename C, typename N>
bool SchemaManager<T, C, N>::isReadOnly(const T& record)
{
    if constexpr (SchemaManagerDetail::HasFlags<T>::value)
        return record.readOnly;
    else {
        (void)record;
        return false;
    }
}

template <typename T, typename C, typename N>
bool SchemaManager<T, C, N>::isDefaultSchema(const T& record)
{
    if constexpr (SchemaManagerDetail::HasFlags<T>::value)
        return record.isDefault;
    else {
        (void)record;
        return true;
    }
}

template <typename T, typename C, typename N>
bool SchemaManager<T, C, N>::setCurrentSchema(const QString& name)
{
    auto it = schemas.find(name);
    if (it == schemas.end()) return false;
    const bool changed = currentName != name || currentSchema != &it->second;
    currentName = name;
    currentSchema = &it->second;
    return changed;
}

template <typename T, typename C, typename N>
QString SchemaManager<T, C, N>::getDisplayName(const QString& name) const
{
    auto it = displayNames.find(name);
    return it != displayNames.end() ? it->second : name;
}

template <typename T, typename C, typename N>
QString SchemaManager<T, C, N>::getCategoryOrUncategorized(const T& record) const
{
    QString category;
    if constexpr (SchemaManagerDetail::HasCategoryOrSections<T>::value)
        category = record.getCategoryOrSections();
    else if constexpr (SchemaManagerDetail::HasCategory<T>::value)
        category = record.category;
    else
        (void)record;
    if (category.isEmpty()) return QCoreApplication::translate("QObject", "uncategorized");
    return category;
}

template <typename T, typename C, typename N>
QString SchemaManager<T, C, N>::makeUniqueName(const QString& name) const
{
    if (schemas.find(name) == schemas.end()) return name;

    int digitsStart = name.size();
    while (digitsStart > 0 && name.at(digitsStart - 1) >= QLatin1Char('0') && name.at(digitsStart - 1) <= QLatin1Char('9'))
        --digitsStart;

    // The trailing number is decimal, leading zeros and all. A number too
    // large to count on is kept as part of the base.
    constexpr int64_t limit = INT32_MAX / 2;
    int64_t number = 0;
    for (int i = digitsStart; i < name.size(); ++i) {
        number = number * 10 + (name.at(i).unicode() - '0');
        if (number > limit) {
            digitsStart = name.size();
            number = 0;
            break;
        }
    }
    const QString base = name.left(digitsStart);
    QString candidate;
    do {
        ++number;
        candidate = base + QString::number(number);
    } while (schemas.find(candidate) != schemas.end());
    return candidate;
}

template <typename T, typename C, typename N>
bool SchemaManager<T, C, N>::addSchema(const QString& name, const T& record, bool allowOverwrite)
{
    if (name.isEmpty()) return false;

    QString storedName = name;
    auto existing = schemas.find(name);
    const bool keepName = allowOverwrite
                          && (existing == schemas.end()
                              || (!isReadOnly(existing->second) && !isDefaultSchema(existing->second)));
    if (!keepName) storedName = makeUniqueName(name);

    // Inserting into the map leaves the other records where they are, so a
    // record of this very map stays valid while it is copied.
    T& slot = schemas[storedName];
    if (&slot != &record) slot = record;
    if constexpr (SchemaManagerDetail::HasFlags<T>::value) {
        slot.readOnly = false;
        slot.isDefault = false;
    }
    currentName = storedName;
    currentSchema = &slot;
    return true;
}

template <typename T, typename C, typename N>
bool SchemaManager<T, C, N>::deleteCurrentSchema(bool force)
{
    auto it = schemas.find(currentName);
    if (it == schemas.end()) return false;
    if (isReadOnly(it->second) || isDefaultSchema(it->second)) return false;
    if (schemas.size() <= 1 && !force) return false;

    QString successor;
    bool hasSuccessor = false;
    if (it != schemas.begin()) {
        successor = std::prev(it)->first;
        hasSuccessor = true;
    } else if (std::next(it) != schemas.end()) {
        successor = std::next(it)->first;
        hasSuccessor = true;
    }

    currentSchema = nullptr;
    schemas.erase(it);
    if (!hasSuccessor) {
        currentName.clear();
        return true;
    }
    setCurrentSchema(successor);
    return true;
}

template <typename T, typename C, typename N>
bool SchemaManager<T, C, N>::renameCurrentSchema(const QString& newName)
{
    auto it = schemas.find(currentName);
    if (currentSchema == nullptr || it == schemas.end()) return false;
    if (isReadOnly(it->second) || isDefaultSchema(it->second)) return false;

    const QString oldName = currentName;
    const bool same = newName == oldName;
    const bool ok = addSchema(newName, it->second, same);
    if (ok && currentName != oldName) schemas.erase(oldName);
    return ok;
}

template <typename T, typename C, typename N>
template <typename Insert>
void SchemaManager<T, C, N>::forEachAttributeValue(const AdvXMLParser::Element& element, Insert insert)
{
    for (const AdvXMLParser::Attribute* attribute : element.getAttributes())
        insert(translate(attribute->getValue()));
}

template <typename T, typename C, typename N>
void SchemaManager<T, C, N>::loadHiddenNames(const AdvXMLParser::Element& hidden)
{
    forEachAttributeValue(hidden, [this](const QString& name) { hiddenNames.insert(name); });
}

template <typename T, typename C, typename N>
void SchemaManager<T, C, N>::loadUnhiddenNames(const AdvXMLParser::Element& unhidden)
{
    forEachAttributeValue(unhidden, [this](const QString& name) { unhiddenNames.insert(name); });
    for (const QString& name : unhiddenNames) hiddenNames.erase(name);
}

template <typename T, typename C, typename N>
void SchemaManager<T, C, N>::loadCategoryOrder(const AdvXMLParser::Element& order)
{
    forEachAttributeValue(order, [this](const QString& name) { categoryOrder.append(name); });
}

template <typename T, typename C, typename N>
void SchemaManager<T, C, N>::saveNames(AdvXMLParser::Element& element, const QString& childName, const NameSet& names)
{
    if (names.empty()) return;
    AdvXMLParser::Element* child = element.addElement(childName);
    int index = 0;
    for (const QString& name : names) {
        child->getOrAddAttribute(QStringLiteral("h") + QString::number(index))->setText(name);
        ++index;
    }
}

template <typename T, typename C, typename N>
void SchemaManager<T, C, N>::saveHiddenNames(AdvXMLParser::Element& element) const
{
    saveNames(element, QStringLiteral("Hidden"), hiddenNames);
}

template <typename T, typename C, typename N>
void SchemaManager<T, C, N>::saveUnhiddenNames(AdvXMLParser::Element& element) const
{
    saveNames(element, QStringLiteral("Unhidden"), unhiddenNames);
}

template <typename T, typename C, typename N>
void SchemaManager<T, C, N>::read(AdvXMLParser::Element& element)
{
    using AdvXMLParser::Element;
    using AdvXMLParser::XMLNode;

    const bool overlay = LoadableFromXML::isOverlayMode();
    if (!overlay) {
        currentSchema = nullptr;
        schemas.clear();
        displayNames.clear();
        hiddenNames.clear();
        categoryOrder.clear();
    }

    auto childElement = [&element](const QString& name) -> const Element* {
        const XMLNode* node = element.findChild(name, 0, AdvXMLParser::ElementNode);
        return AdvXMLParser::isNull(node) ? nullptr : static_cast<const Element*>(node);
    };
    if (const Element* hidden = childElement(QStringLiteral("Hidden"))) loadHiddenNames(*hidden);
    if (const Element* unhidden = childElement(QStringLiteral("Unhidden"))) loadUnhiddenNames(*unhidden);
    if (const Element* order = childElement(QStringLiteral("CategoryOrder"))) loadCategoryOrder(*order);

    const QString presetName = presetElementName();
    const int releaseVersion = LoadableFromXML::currentReleaseVersion;
    for (XMLNode* node : element.getChildren()) {
        if (!node->isType(AdvXMLParser::ElementNode) || node->getName() != presetName) continue;
        auto* presetElement = static_cast<Element*>(node);
        const QString name = presetElement->findAttribute(QStringLiteral("name"))->getValue();
        const QString displayName = overlay ? name : translate(name);

        bool take = true;
        if (overlay) {
            if (releaseVersion < 2)
                take = schemas.find(name) == schemas.end();
            else
                take = presetElement->findAttribute(QStringLiteral("isDefault"))->getValue() != QLatin1String("true");
        }
        if (!take) continue;

        T record;
        if constexpr (SchemaManagerDetail::HasClearContent<T>::value) record.clearContent();
        if constexpr (SchemaManagerDetail::HasClearToolbars<T>::value) record.clearToolbars();
        record.read(*presetElement);
        // Replacing the record keeps its address, so currentSchema stays valid.
        schemas[name] = std::move(record);
        displayNames[name] = displayName;
    }

    const QString current = element.findAttribute(QStringLiteral("current"))->getValue();
    if (isNotHidden(current)) setCurrentSchema(current);

    if (!overlay && schemas.empty() && !defaultName.isEmpty()) {
        T& record = schemas[defaultName];
        if constexpr (SchemaManagerDetail::HasLoadDefault<T>::value) record.loadDefault();
        if constexpr (SchemaManagerDetail::HasFlags<T>::value) record.readOnly = true;
        (void)record;
    }

    // The records may have been rebuilt: find the current one again by name,
    // or take the first preset when the name is not held.
    auto it = schemas.find(currentName);
    if (it != schemas.end()) {
        currentSchema = &it->second;
    } else if (!schemas.empty()) {
        currentName = schemas.begin()->first;
        currentSchema = &schemas.begin()->second;
    } else {
        currentSchema = nullptr;
    }
}

template <typename T, typename C, typename N>
void SchemaManager<T, C, N>::write(AdvXMLParser::Element& element)
{
    for (auto& entry : schemas) {
        if (!writeDefaultPresets && isDefaultSchema(entry.second)) continue;
        AdvXMLParser::Element* child = element.addElement(entry.second.getElementName());
        child->getOrAddAttribute(QStringLiteral("name"))->setText(entry.first);
        entry.second.write(*child);
    }
    element.getOrAddAttribute(QStringLiteral("current"))->setText(currentName);
    saveHiddenNames(element);
    saveUnhiddenNames(element);
}
