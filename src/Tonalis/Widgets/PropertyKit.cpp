/*
 * Keeps a set of typed, named properties in a manager and shows them in a two-column tree where
 * their values can be edited. The manager holds type, value, attributes and part links in one
 * table keyed by the property's address; the property objects hold the name, the flags and the
 * tree links. A new value is converted and clamped, stored, drawn by the attached browsers and
 * then announced by signals. An edit runs the other way: the factory's widget signals the
 * delegate, the browser queues the value, and the event loop later hands it to the manager's
 * setValue(). A property that is deleted unregisters itself, and the browsers drop its rows before
 * its table entry goes.
 */
#include "Widgets/PropertyKit.h"
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace {

// Meta-types that only name the enum and group property types.
struct KitEnumPropertyTypeTag
{
};
// Two separate structs are needed, because qRegisterMetaType() hands out one id per C++ type: the
// same struct under two names would give enum and group the same id.
struct KitGroupPropertyTypeTag
{
};

// The parts of a colour and of a font, in row order.
enum KitColorPart { kitColorRed, kitColorGreen, kitColorBlue, kitColorAlpha };
// In both enums the enumerator is also the part's index. makeParts() numbers the parts from 0 in
// the order of its spec list, updateParts() lists the values in that order and setPartValue()
// switches on the number, so a reordering has to be made in all of these places at once.
enum KitFontPart { kitFontFamily, kitFontPointSize, kitFontBold, kitFontItalic, kitFontUnderline, kitFontStrikeOut };

// An attribute exists only for the types that createProperty() gives it to: minimum and maximum
// for int and double, decimals for double, enumNames for enums. setAttribute() ignores a name the
// property does not have yet.
const char* const kitMinimumAttribute = "minimum";
const char* const kitMaximumAttribute = "maximum";
const char* const kitDecimalsAttribute = "decimals";
const char* const kitEnumNamesAttribute = "enumNames";

// Alpha is written only when the colour is not opaque: full red reads "[255, 0, 0]", and the same
// red with alpha 128 reads "[255, 0, 0, 128]".
QString kitColorText(const QColor& color)
{
    if (color.alpha() == 255)
        return QStringLiteral("[%1, %2, %3]").arg(color.red()).arg(color.green()).arg(color.blue());
    return QStringLiteral("[%1, %2, %3, %4]").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QString kitFontText(const QFont& font)
{
    // The text shows the fractional size in the default locale's notation, so 10.5 points can read
    // "10,5", while the Point Size part of the same property shows a rounded whole number.
    return QStringLiteral("[%1, %2]").arg(font.family()).arg(QLocale().toString(font.pointSizeF()));
}

// A swatch of the colour in a dark frame.
QPixmap kitColorSwatch(const QColor& color, int side)
{
    QPixmap swatch(side, side);
    swatch.fill(color);
    QPainter painter(&swatch);
    painter.setPen(QColor(64, 64, 64));
    // A one-pixel outline reaches one pixel beyond the width and height given to drawRect(). With
    // side 16 the size 15 puts the frame on pixels 0 to 15; the full 16 would push the right and
    // bottom edges out of the pixmap.
    painter.drawRect(0, 0, side - 1, side - 1);
    return swatch;
}

// Blocks in a modal dialog. A cancel comes back from getColor() as an invalid colour; value then
// keeps what it had and the answer is false.
bool kitQColorDialog(QColor& value, QWidget* parent)
{
    const QColor chosen = QColorDialog::getColor(value, parent, QString(), QColorDialog::ShowAlphaChannel);
    if (!chosen.isValid())
        return false;
    value = chosen;
    return true;
}

bool kitQFontDialog(QFont& value, QWidget* parent)
{
    // Unlike a colour, the returned font does not tell of a cancel: getFont() then returns the
    // font it started with, so ok is the only sign.
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, value, parent);
    if (ok)
        value = chosen;
    return ok;
}

} // namespace

namespace PropertyKit {

// ---------------------------------------------------------------- Property

template <typename F> void VariantPropertyManager::tellBrowsers(F f)
{
    // A browser may go while it is told (a handler deleting it).
    const QList<QPointer<TreePropertyBrowser>> browsers = m_browsers;
    // The loop walks the copy because detachBrowser() may change m_browsers from inside f. A
    // browser deleted earlier in the loop reads as null here and is skipped.
    for (const QPointer<TreePropertyBrowser>& browser : browsers)
        if (browser)
            f(browser.data());
}


Property::Property(VariantPropertyManager* manager) : m_manager(manager) {}

// Unregistering here makes a plain delete enough to take a property out of its manager, browsers
// and parents. The derived part of the object is already destroyed at this point, so a slot of
// propertyDestroyed() must not use the pointer as a VariantProperty.
Property::~Property()
{
    if (m_manager)
        m_manager->forget(this);
}

// An unchanged name returns early, without a redraw or a signal. Otherwise the browsers redraw
// first, so a slot of propertyChanged() finds rows that already show the new name. The two setters
// below keep the same order.
void Property::setPropertyName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    m_manager->tellBrowsers([this](TreePropertyBrowser* b) { b->onChanged(this); });
    emit m_manager->propertyChanged(this);
}

// The flag stops the user, not the program: a disabled property gets no editor, no dialog and no
// check box flip, but the manager's setValue() does not look at it.
void Property::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    m_manager->tellBrowsers([this](TreePropertyBrowser* b) { b->onChanged(this); });
    emit m_manager->propertyChanged(this);
}

// The mark only makes the row bold. The manager does not set or clear it when a value changes, so
// whoever uses the property has to keep it up to date.
void Property::setModified(bool modified)
{
    if (modified == m_modified)
        return;
    m_modified = modified;
    m_manager->tellBrowsers([this](TreePropertyBrowser* b) { b->onChanged(this); });
    emit m_manager->propertyChanged(this);
}

void Property::addSubProperty(Property* property)
{
    // An empty list has no last entry; null then means the front, which is the end as well.
    insertSubProperty(property, m_subProperties.isEmpty() ? nullptr : m_subProperties.last());
}

// Quietly refuses null, the property itself, one of another manager, one that is already a child,
// and an ancestor. With children A and B, after = A gives index 0 + 1 = 1, between them; an after
// that is null or no child gives -1 + 1 = 0, the front. A property may sit under several parents.
void Property::insertSubProperty(Property* property, Property* after)
{
    if (!property || property == this || property->m_manager != m_manager || m_subProperties.contains(property))
        return;
    // A property cannot hold one of its own ancestors.
    QList<Property*> ancestors = m_parents;
    // Climbs all parent chains, since a property can have more than one parent. If A holds B,
    // inserting A under B finds A among B's parents and stops. A cycle let in here would make the
    // browser's createItem() recurse without end.
    while (!ancestors.isEmpty()) {
        Property* ancestor = ancestors.takeLast();
        if (ancestor == property)
            return;
        ancestors += ancestor->m_parents;
    }
    // Browsers place the new row by its index here.
    m_subProperties.insert(m_subProperties.indexOf(after) + 1, property);
    // Both directions of the link have to stand before anyone is told: a handler may delete the
    // property, and forget() finds the parents to clean up through m_parents.
    property->m_parents.append(this);
    m_manager->tellBrowsers([this, property](TreePropertyBrowser* b) { b->onInserted(property, this); });
    emit m_manager->propertyInserted(property, this);
}

// Only cuts the link. The property stays registered with its value, and its rows under other
// parents or at the top level stay too.
void Property::removeSubProperty(Property* property)
{
    if (!m_subProperties.removeOne(property))
        return;
    property->m_parents.removeOne(this);
    m_manager->tellBrowsers([this, property](TreePropertyBrowser* b) { b->onRemoved(property, this); });
    emit m_manager->propertyRemoved(property, this);
}

QString Property::valueText() const
{
    // The property type picks the format, not the type inside the variant, because an enum keeps a
    // plain int that would otherwise read as a number.
    const int type = m_manager->propertyType(this);
    const QVariant value = m_manager->value(this);
    if (type == VariantPropertyManager::groupTypeId())
        return QString();
    if (type == VariantPropertyManager::enumTypeId()) {
        const QStringList names = m_manager->attributeValue(this, QString::fromLatin1(kitEnumNamesAttribute)).toStringList();
        const int index = value.toInt();
        // An index without a name gives an empty text. With the names A and B, 1 reads "B", and
        // the initial -1 reads as nothing.
        return index >= 0 && index < names.size() ? names[index] : QString();
    }
    switch (type) {
    case QVariant::Bool:
        return value.toBool() ? QObject::tr("True") : QObject::tr("False");
    case QVariant::Int:
        return QLocale().toString(value.toInt());
    case QVariant::Double:
        // Fixed notation with the property's own decimals: 1.5 reads "1.50" with the default of 2,
        // where the locale uses a decimal point.
        return QLocale().toString(value.toDouble(), 'f',
                                  m_manager->attributeValue(this, QString::fromLatin1(kitDecimalsAttribute)).toInt());
    case QVariant::Color:
        return kitColorText(value.value<QColor>());
    case QVariant::Font:
        return kitFontText(value.value<QFont>());
    case QVariant::KeySequence:
        // Native text follows the platform's key names and symbols, so it suits display rather
        // than storage.
        return value.value<QKeySequence>().toString(QKeySequence::NativeText);
    default:
        return value.toString();
    }
}

QVariant VariantProperty::value() const { return propertyManager()->value(this); }

void VariantProperty::setValue(const QVariant& value) { propertyManager()->setValue(this, value); }

QVariant VariantProperty::attributeValue(const QString& attribute) const
{
    return propertyManager()->attributeValue(this, attribute);
}

void VariantProperty::setAttribute(const QString& attribute, const QVariant& value)
{
    propertyManager()->setAttribute(this, attribute, value);
}

int VariantProperty::propertyType() const { return propertyManager()->propertyType(this); }

// ------------------------------------------------------------------ Manager

VariantPropertyManager::VariantPropertyManager(QObject* parent) : QObject(parent)
{
    // These calls register the two type names with the first manager; the ids are kept in
    // function-local statics, so later managers get the same ones.
    enumTypeId();
    groupTypeId();
    // The signals' arguments, for queued connections and signal spies.
    static const int registered = (qRegisterMetaType<PropertyKit::Property*>("PropertyKit::Property*"),
                                   qRegisterMetaType<PropertyKit::BrowserItem*>("PropertyKit::BrowserItem*"));
    // The variable exists only so that its initialiser runs both registrations once per process.
    Q_UNUSED(registered);
}

VariantPropertyManager::~VariantPropertyManager()
{
    // The properties go first, while the browsers are still attached, so that onDestroyed() can
    // remove their rows. After that the browsers can drop the manager itself.
    clear();
    // forgetManager() does not call back into detachBrowser(), so the list can be walked without a
    // copy.
    for (const QPointer<TreePropertyBrowser>& browser : m_browsers)
        if (browser)
            browser->forgetManager(this);
}

// The id is handed out at run time and cannot be a case label. That is why the switches over
// property types deal with enum and group in an if or in their default branch.
int VariantPropertyManager::enumTypeId()
{
    static const int id = qRegisterMetaType<KitEnumPropertyTypeTag>("QtEnumPropertyType");
    return id;
}

int VariantPropertyManager::groupTypeId()
{
    static const int id = qRegisterMetaType<KitGroupPropertyTypeTag>("QtGroupPropertyType");
    return id;
}

bool VariantPropertyManager::isPropertyTypeSupported(int propertyType)
{
    switch (propertyType) {
    case QVariant::Bool:
    case QVariant::Int:
    case QVariant::Double:
    case QVariant::String:
    case QVariant::Color:
    case QVariant::Font:
    case QVariant::KeySequence:
        return true;
    default:
        return propertyType == enumTypeId() || propertyType == groupTypeId();
    }
}

// Maps a property type to the type its value has in the variant: an enum keeps its index as an
// int, and a group or an unsupported type has no value.
int VariantPropertyManager::valueType(int propertyType)
{
    if (propertyType == enumTypeId())
        return QVariant::Int;
    if (propertyType == groupTypeId() || !isPropertyTypeSupported(propertyType))
        return QVariant::Invalid;
    return propertyType;
}

// Returns null for an unsupported type. The new property has no parent and shows nowhere until it
// is added to another property or to a browser. It may be deleted directly; otherwise clear() or
// the manager's destructor deletes it.
VariantProperty* VariantPropertyManager::addProperty(int propertyType, const QString& name)
{
    if (!isPropertyTypeSupported(propertyType))
        return nullptr;
    VariantProperty* property = createProperty(propertyType, name);
    makeParts(property);
    return property;
}

// Registers a bare property with the defaults of its type. It leaves the parts to makeParts(),
// which itself calls this method for each part, and it sends no signal.
VariantProperty* VariantPropertyManager::createProperty(int propertyType, const QString& name)
{
    auto* property = new VariantProperty(this);
    property->m_name = name;
    Data& data = m_data[property];
    data.type = propertyType;
    switch (propertyType) {
    case QVariant::Bool:
        data.value = false;
        break;
    case QVariant::Int:
        data.value = 0;
        data.attributes[QString::fromLatin1(kitMinimumAttribute)] = std::numeric_limits<int>::min();
        data.attributes[QString::fromLatin1(kitMaximumAttribute)] = std::numeric_limits<int>::max();
        break;
    case QVariant::Double:
        data.value = 0.0;
        // The lowest double is -max(): numeric_limits<double>::min() is the smallest positive
        // number, so using it here would shut out zero and the negative numbers.
        data.attributes[QString::fromLatin1(kitMinimumAttribute)] = -std::numeric_limits<double>::max();
        data.attributes[QString::fromLatin1(kitMaximumAttribute)] = std::numeric_limits<double>::max();
        data.attributes[QString::fromLatin1(kitDecimalsAttribute)] = 2;
        break;
    case QVariant::String:
        data.value = QString();
        break;
    case QVariant::Color:
        data.value = QColor(Qt::black);
        break;
    case QVariant::Font:
        data.value = QApplication::font();
        break;
    case QVariant::KeySequence:
        data.value = QKeySequence();
        break;
    default:
        if (propertyType == enumTypeId()) {
            // -1 means that nothing is chosen, and clamped() accepts it only while there are no
            // names. As soon as setAttribute() brings names, the index moves to 0.
            data.value = -1;
            data.attributes[QString::fromLatin1(kitEnumNamesAttribute)] = QStringList();
        }
        break;
    }
    return property;
}

// Gives a colour four parts and a font six, linked as sub-properties so that browsers show them as
// child rows; for other types the spec list stays empty and nothing is made. The links are written
// directly instead of through insertSubProperty(), so no insertion is announced while the owner is
// still being built.
void VariantPropertyManager::makeParts(VariantProperty* property)
{
    struct PartSpec
    {
        int type;
        const char* caption;
    };
    QList<PartSpec> specs;
    const int type = m_data[property].type;
    if (type == QVariant::Color)
        specs = {{QVariant::Int, QT_TR_NOOP("Red")},
                 {QVariant::Int, QT_TR_NOOP("Green")},
                 {QVariant::Int, QT_TR_NOOP("Blue")},
                 {QVariant::Int, QT_TR_NOOP("Alpha")}};
    else if (type == QVariant::Font)
        specs = {{QVariant::String, QT_TR_NOOP("Family")},     {QVariant::Int, QT_TR_NOOP("Point Size")},
                 {QVariant::Bool, QT_TR_NOOP("Bold")},         {QVariant::Bool, QT_TR_NOOP("Italic")},
                 {QVariant::Bool, QT_TR_NOOP("Underline")},    {QVariant::Bool, QT_TR_NOOP("Strikeout")}};
    for (int i = 0; i < specs.size(); ++i) {
        // QT_TR_NOOP only marked the captions for translation in the list above; the translated
        // text is looked up here.
        VariantProperty* part = createProperty(specs[i].type, tr(specs[i].caption));
        Data& data = m_data[part];
        // partOwner makes setValue() on the part go to setPartValue(), and the index tells that
        // method which channel or font trait to change.
        data.partOwner = property;
        data.part = i;
        if (specs[i].type == QVariant::Int) {
            // Replaces the full int range from createProperty(): a colour channel runs from 0 to
            // 255, a point size from 1 to 999.
            data.attributes[QString::fromLatin1(kitMinimumAttribute)] = type == QVariant::Color ? 0 : 1;
            data.attributes[QString::fromLatin1(kitMaximumAttribute)] = type == QVariant::Color ? 255 : 999;
        }
        // The parts list means ownership, as forget() deletes what is in it. The sub-property
        // links below only place the part in the tree and own nothing.
        m_data[property].parts.append(part);
        property->m_subProperties.append(part);
        part->m_parents.append(property);
    }
    updateParts(property);
}

// The parts show the owner's value; they are set without a signal of
// their own (the owner's valueChanged tells of the change).
void VariantPropertyManager::updateParts(Property* property)
{
    const Data& data = m_data[property];
    if (data.parts.isEmpty())
        return;
    QList<QVariant> values;
    if (data.type == QVariant::Color) {
        const QColor color = data.value.value<QColor>();
        values = {color.red(), color.green(), color.blue(), color.alpha()};
    } else {
        const QFont font = data.value.value<QFont>();
        // The size part holds whole points: 10.5 shows as 11 while the owner keeps 10.5. A font
        // sized in pixels reports -1 here, which clamped() lifts to 1.
        values = {font.family(),      qRound(font.pointSizeF()), font.bold(), font.italic(),
                  font.underline(), font.strikeOut()};
    }
    for (int i = 0; i < data.parts.size() && i < values.size(); ++i) {
        Property* part = data.parts[i];
        Data& partData = m_data[part];
        const QVariant value = clamped(partData, values[i]);
        // Only parts that differ are redrawn: going from opaque black to opaque red touches the
        // Red part and leaves Green, Blue and Alpha alone.
        if (partData.value == value)
            continue;
        partData.value = value;
        tellBrowsers([part](TreePropertyBrowser* b) { b->onChanged(part); });
        emit propertyChanged(part);
    }
}

// Builds a new value for the whole owner from one part and sets that; the part's own entry follows
// through updateParts() once the owner has changed. With the owner at (10, 20, 30), setting Green
// to 300 clamps it to 255 and the owner becomes (10, 255, 30).
void VariantPropertyManager::setPartValue(Property* part, const QVariant& value)
{
    const Data& partData = m_data[part];
    Property* owner = partData.partOwner;
    const QVariant newValue = clamped(partData, value);
    if (!newValue.isValid())
        return;
    // Only colours and fonts get parts in makeParts(), so a value that is not a colour is a font
    // here.
    const QVariant ownerValue = m_data[owner].value;
    QVariant result;
    if (ownerValue.userType() == QVariant::Color) {
        QColor color = ownerValue.value<QColor>();
        const int channel = newValue.toInt();
        switch (partData.part) {
        case kitColorRed: color.setRed(channel); break;
        case kitColorGreen: color.setGreen(channel); break;
        case kitColorBlue: color.setBlue(channel); break;
        default: color.setAlpha(channel); break;
        }
        result = color;
    } else {
        QFont font = ownerValue.value<QFont>();
        switch (partData.part) {
        case kitFontFamily: font.setFamily(newValue.toString()); break;
        // At 10.5 points the part shows 11. Committing that 11 again leaves 10.5 in place, while
        // 12 replaces it.
        case kitFontPointSize:
            // Only a new whole size replaces a fractional one.
            if (newValue.toInt() != qRound(font.pointSizeF()))
                font.setPointSize(newValue.toInt());
            break;
        case kitFontBold: font.setBold(newValue.toBool()); break;
        case kitFontItalic: font.setItalic(newValue.toBool()); break;
        case kitFontUnderline: font.setUnderline(newValue.toBool()); break;
        default: font.setStrikeOut(newValue.toBool()); break;
        }
        result = font;
    }
    // Going through setValue() drops a result equal to the old value and sends valueChanged() for
    // the owner, so listeners hear of the colour or font and not of the part.
    setValue(owner, result);
}

Property* VariantPropertyManager::partOwner(const Property* property) const
{
    return m_data.value(property).partOwner;
}

// The value converted to the type of data and kept in its range; an
// invalid QVariant when it cannot be.
QVariant VariantPropertyManager::clamped(const Data& data, const QVariant& value) const
{
    bool ok = false;
    // An index is checked, not pulled into range, since the nearest entry would be a choice nobody
    // made: with three names 2 is accepted, while 3 and -1 are refused.
    if (data.type == enumTypeId()) {
        // Without names the only index is -1 (none chosen).
        const int index = value.toInt(&ok);
        const int count = data.attributes.value(QString::fromLatin1(kitEnumNamesAttribute)).toStringList().size();
        if (!ok)
            return QVariant();
        if (count == 0)
            return index == -1 ? QVariant(-1) : QVariant();
        return index >= 0 && index < count ? QVariant(index) : QVariant();
    }
    switch (data.type) {
    case QVariant::Bool:
        return value.canConvert<bool>() ? QVariant(value.toBool()) : QVariant();
    case QVariant::Int: {
        const int number = value.toInt(&ok);
        if (!ok)
            return QVariant();
        const int low = data.attributes.value(QString::fromLatin1(kitMinimumAttribute)).toInt();
        const int high = data.attributes.value(QString::fromLatin1(kitMaximumAttribute)).toInt();
        // With the limits 1 and 999, 1200 becomes 999 and -5 becomes 1. This counts on the lower
        // limit not exceeding the upper one, which setAttribute() sees to.
        return std::min(std::max(number, low), high);
    }
    case QVariant::Double: {
        const double number = value.toDouble(&ok);
        // Only NaN differs from itself. It would pass through std::max() and std::min() unchanged,
        // and once stored it would compare unequal to itself, so that each later set would count
        // as a change.
        if (!ok || number != number)
            return QVariant();
        const double low = data.attributes.value(QString::fromLatin1(kitMinimumAttribute)).toDouble();
        const double high = data.attributes.value(QString::fromLatin1(kitMaximumAttribute)).toDouble();
        return std::min(std::max(number, low), high);
    }
    case QVariant::String:
        return value.canConvert<QString>() ? QVariant(value.toString()) : QVariant();
    case QVariant::Color: {
        // A value that cannot be read as a colour comes out as an invalid QColor, so one test
        // covers both a wrong type and an invalid colour.
        const QColor color = value.value<QColor>();
        return color.isValid() ? QVariant(color) : QVariant();
    }
    case QVariant::Font:
        return value.userType() == QVariant::Font || value.canConvert<QFont>() ? QVariant(value.value<QFont>())
                                                                               : QVariant();
    case QVariant::KeySequence:
        return value.canConvert<QKeySequence>() ? QVariant(value.value<QKeySequence>()) : QVariant();
    default:
        return QVariant();
    }
}

QSet<Property*> VariantPropertyManager::properties() const
{
    // The set includes the parts of colours and fonts. The table's keys are const so that const
    // methods can look properties up; createProperty() made the objects non-const, so the cast is
    // allowed.
    QSet<Property*> all;
    for (auto it = m_data.cbegin(); it != m_data.cend(); ++it)
        all.insert(const_cast<Property*>(it.key()));
    return all;
}

bool VariantPropertyManager::contains(const Property* property) const { return m_data.contains(property); }

void VariantPropertyManager::clear()
{
    // Parts go with their owners.
    while (!m_data.isEmpty()) {
        // Each delete changes m_data through forget(), so the loop fetches the first entry anew
        // instead of keeping an iterator. If that entry is a Red part, the inner loop climbs to
        // its colour and deletes that, which takes all four parts along.
        const Property* victim = m_data.cbegin().key();
        while (const Property* owner = m_data.value(victim).partOwner)
            victim = owner;
        delete victim;
    }
}

// The getters use value() rather than the index operator, which would add an entry for an unknown
// property and make contains() true for it.
int VariantPropertyManager::propertyType(const Property* property) const { return m_data.value(property).type; }

QVariant VariantPropertyManager::value(const Property* property) const { return m_data.value(property).value; }

// The way in for values from callers, parts and editors. An unknown property, a group, a value
// that cannot be converted and one equal to the present value are dropped without a signal. The
// last of these also ends the loop between two listeners that pass the same value back and forth.
void VariantPropertyManager::setValue(Property* property, const QVariant& value)
{
    auto it = m_data.find(property);
    if (it == m_data.end() || it->type == groupTypeId())
        return;
    if (it->partOwner) {
        setPartValue(property, value);
        return;
    }
    const QVariant newValue = clamped(*it, value);
    if (!newValue.isValid() || newValue == it->value)
        return;
    storeValue(property, newValue);
}

// Stores and tells: the browsers first (their rows and open editors show
// it), then whoever listens. A listener may set values again, this one
// included; the copy sent is the value as stored now.
void VariantPropertyManager::storeValue(Property* property, const QVariant& value)
{
    // The value has to be in the table before anyone is told, because the browsers and valueText()
    // read it back from the manager.
    m_data[property].value = value;
    updateParts(property);
    tellBrowsers([property](TreePropertyBrowser* b) { b->onChanged(property); });
    emit propertyChanged(property);
    // A slot of propertyChanged() may have deleted the property, so it is looked up by address
    // again before its pointer goes out in another signal.
    if (m_data.contains(property))
        emit valueChanged(property, value);
}

QVariant VariantPropertyManager::attributeValue(const Property* property, const QString& attribute) const
{
    return m_data.value(property).attributes.value(attribute);
}

// Stores one attribute and then brings the value into line with it. The attribute is written first
// because clamped() reads the limits from the table. For an int of 80 in 0 to 100, a maximum of 50
// is stored, the value drops to 50, and valueChanged() goes out before attributeChanged().
void VariantPropertyManager::setAttribute(Property* property, const QString& attribute, const QVariant& value)
{
    auto it = m_data.find(property);
    if (it == m_data.end() || !it->attributes.contains(attribute))
        return;
    const QString minimum = QString::fromLatin1(kitMinimumAttribute);
    const QString maximum = QString::fromLatin1(kitMaximumAttribute);
    QVariant stored;
    if (it->type == QVariant::Int || it->type == QVariant::Double) {
        bool ok = false;
        if (attribute == QLatin1String(kitDecimalsAttribute)) {
            const int decimals = value.toInt(&ok);
            if (!ok)
                return;
            // Keeps the decimals within 0 to 13. They shape the text and the spin box; the number
            // in the table is not rounded to them.
            stored = std::min(std::max(decimals, 0), 13);
        } else if (it->type == QVariant::Int) {
            const int bound = value.toInt(&ok);
            if (!ok)
                return;
            stored = bound;
            // The other bound moves along when they would cross.
            const QString other = attribute == minimum ? maximum : minimum;
            const int otherBound = it->attributes.value(other).toInt();
            // With limits 0 and 100, a new minimum of 150 lifts the maximum to 150 as well, which
            // leaves 150 as the one value allowed. attributeChanged() goes out for the named bound
            // only.
            if (attribute == minimum ? bound > otherBound : bound < otherBound)
                it->attributes[other] = bound;
        } else {
            const double bound = value.toDouble(&ok);
            // A NaN bound is refused, because comparisons with it are false and the two limits
            // could no longer be kept in order.
            if (!ok || bound != bound)
                return;
            stored = bound;
            const QString other = attribute == minimum ? maximum : minimum;
            const double otherBound = it->attributes.value(other).toDouble();
            if (attribute == minimum ? bound > otherBound : bound < otherBound)
                it->attributes[other] = bound;
        }
    } else {
        // Only enums come here: int and double went the other way, and the remaining types have no
        // attributes and left at the top.
        if (!value.canConvert<QStringList>())
            return;
        stored = value.toStringList();
    }
    it->attributes[attribute] = stored;
    QVariant current = it->value;
    if (it->type == enumTypeId()) {
        const int count = stored.toStringList().size();
        const int index = current.toInt();
        // A choice that still fits keeps its index, whatever name stands there now. Index 2 stays
        // 2 with four names, falls back to 0 with two, and becomes -1 with none; the initial -1
        // turns into 0.
        current = count == 0 ? -1 : (index >= 0 && index < count ? index : 0);
    } else if (attribute != QLatin1String(kitDecimalsAttribute)) {
        current = clamped(*it, current);
    }
    // The browsers are told even when the value stays, since a renamed entry or a new number of
    // decimals changes the text in the row.
    if (current != it->value)
        storeValue(property, current);
    else
        tellBrowsers([property](TreePropertyBrowser* b) { b->onChanged(property); });
    // Slots may have run by now and deleted the property, so it is looked up again and the
    // iterator from the top is no longer used.
    if (m_data.contains(property))
        emit attributeChanged(property, attribute, stored);
}

// Takes a dying property out of everything, in a fixed order: the browsers drop their rows and
// listeners are told while entry and links still stand, then the links are cut on both sides, and
// the entry goes before the parts are deleted.
void VariantPropertyManager::forget(Property* property)
{
    auto it = m_data.find(property);
    if (it == m_data.end())
        return;
    // A copy, because the entry that holds the list is removed before the last loop uses it.
    const QList<Property*> parts = it->parts;
    if (Property* owner = it->partOwner)
        m_data[owner].parts.removeOne(property);
    tellBrowsers([property](TreePropertyBrowser* b) { b->onDestroyed(property); });
    emit propertyDestroyed(property);
    // The links are cut directly, without onRemoved() or propertyRemoved(), because onDestroyed()
    // has already taken this property's rows away. Sub-properties that are not parts live on
    // without this parent.
    for (Property* parent : property->m_parents)
        parent->m_subProperties.removeOne(property);
    for (Property* sub : property->m_subProperties)
        sub->m_parents.removeOne(property);
    property->m_parents.clear();
    property->m_subProperties.clear();
    m_data.remove(property);
    // Clearing partOwner keeps the nested forget() away from this property: its lookup through
    // m_data[owner] would create the entry again that was just removed.
    for (Property* part : parts) {
        m_data[part].partOwner = nullptr;
        delete part;
    }
}

void VariantPropertyManager::attachBrowser(TreePropertyBrowser* browser)
{
    // A browser is listed once, so a change reaches it once however often it attaches.
    for (const QPointer<TreePropertyBrowser>& known : m_browsers)
        if (known == browser)
            return;
    m_browsers.append(browser);
}

void VariantPropertyManager::detachBrowser(TreePropertyBrowser* browser)
{
    // Entries of browsers that were deleted in the meantime read as null and are swept out too.
    m_browsers.erase(std::remove_if(m_browsers.begin(), m_browsers.end(),
                                    [browser](const QPointer<TreePropertyBrowser>& known) {
                                        return !known || known == browser;
                                    }),
                     m_browsers.end());
}


// ------------------------------------------------------------------ Editors

namespace {

// The colour and font editors: a swatch or sample and the value's text,
// and a button asking for the dialog.
class KitDialogButtonEditor : public QWidget
{
public:
    explicit KitDialogButtonEditor(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(2, 0, 0, 0);
        layout->setSpacing(4);
        swatch = new QLabel(this);
        text = new QLabel(this);
        button = new QToolButton(this);
        button->setText(QStringLiteral("..."));
        button->setObjectName(QStringLiteral("dialogButton"));
        layout->addWidget(swatch);
        layout->addWidget(text, 1);
        layout->addWidget(button);
        // The view gives the focus to the editor widget; the proxy passes it on to the button, so
        // the keyboard can press it.
        setFocusProxy(button);
        // Without a filled background the cell's own text and swatch would show through behind the
        // editor.
        setAutoFillBackground(true);
    }
    QLabel* swatch;
    QLabel* text;
    QToolButton* button;
};

// The key-sequence editor. Return or Enter after a key ends the entry (the
// view then commits and closes the editor); recorded, it would become the
// sequence's next key. Typed first, it is the key itself.
class KitKeySequenceEdit : public QKeySequenceEdit
{
public:
    using QKeySequenceEdit::QKeySequenceEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // The keypad's Enter carries the keypad modifier, so that one is masked out; Ctrl+Return
        // and the like are still recorded. After Ctrl+K a plain Return ends the entry, but on an
        // empty editor it becomes the sequence.
        if (enter && !(event->modifiers() & ~Qt::KeypadModifier) && !keySequence().isEmpty()) {
            event->accept();
            // Sent at once, without waiting for the base class, which reports the end of an entry
            // only some time after the last key.
            emit editingFinished();
            return;
        }
        QKeySequenceEdit::keyPressEvent(event);
    }
};

} // namespace

VariantEditorFactory::VariantEditorFactory(QObject* parent)
    : QObject(parent), m_colorDialog(kitQColorDialog), m_fontDialog(kitQFontDialog)
{
}

VariantEditorFactory::~VariantEditorFactory() = default;

// An empty function brings Qt's dialog back, so this setter does not leave m_colorDialog without a
// target. The font setter below works the same way.
void VariantEditorFactory::setColorDialog(ColorDialog dialog)
{
    m_colorDialog = dialog ? std::move(dialog) : ColorDialog(kitQColorDialog);
}

void VariantEditorFactory::setFontDialog(FontDialog dialog)
{
    m_fontDialog = dialog ? std::move(dialog) : FontDialog(kitQFontDialog);
}

// Picks the widget by property type, connects its change signal to hooks.changed and loads the
// value last. Null, disabled and group properties get no editor. hooks.changed must be set, as it
// is called without a check; hooks.dialog may be empty.
QWidget* VariantEditorFactory::createEditor(VariantProperty* property, QWidget* parent,
                                            const EditorHooks& hooks) const
{
    if (!property || !property->isEnabled())
        return nullptr;
    const int type = property->propertyType();
    // The hooks arrive by reference and may be gone when the user edits, so the lambdas hold
    // copies.
    const auto changed = hooks.changed;
    QWidget* editor = nullptr;
    if (type == VariantPropertyManager::enumTypeId()) {
        auto* combo = new QComboBox(parent);
        // The names go in before the signal is connected: the first item added to an empty combo
        // moves its index from -1 to 0, which would count as an edit.
        combo->addItems(property->attributeValue(QString::fromLatin1(kitEnumNamesAttribute)).toStringList());
        QObject::connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), combo,
                         [changed, combo](int) { changed(combo); });
        editor = combo;
    } else if (type == QVariant::Bool) {
        auto* check = new QCheckBox(parent);
        check->setAutoFillBackground(true);
        QObject::connect(check, &QCheckBox::toggled, check, [changed, check](bool) { changed(check); });
        editor = check;
    } else if (type == QVariant::Int) {
        auto* spin = new QSpinBox(parent);
        // Without keyboard tracking the box reports a typed number when it is finished, so typing
        // 150 does not commit 1 and 15 on the way.
        spin->setKeyboardTracking(false);
        spin->setRange(property->attributeValue(QString::fromLatin1(kitMinimumAttribute)).toInt(),
                       property->attributeValue(QString::fromLatin1(kitMaximumAttribute)).toInt());
        QObject::connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), spin,
                         [changed, spin](int) { changed(spin); });
        editor = spin;
    } else if (type == QVariant::Double) {
        auto* spin = new QDoubleSpinBox(parent);
        spin->setKeyboardTracking(false);
        spin->setDecimals(property->attributeValue(QString::fromLatin1(kitDecimalsAttribute)).toInt());
        spin->setRange(property->attributeValue(QString::fromLatin1(kitMinimumAttribute)).toDouble(),
                       property->attributeValue(QString::fromLatin1(kitMaximumAttribute)).toDouble());
        QObject::connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), spin,
                         [changed, spin](double) { changed(spin); });
        editor = spin;
    } else if (type == QVariant::String) {
        // editingFinished() comes on Return or when the focus leaves, so the text is committed as
        // a whole and not letter by letter.
        auto* line = new QLineEdit(parent);
        QObject::connect(line, &QLineEdit::editingFinished, line, [changed, line] { changed(line); });
        editor = line;
    } else if (type == QVariant::KeySequence) {
        auto* keys = new KitKeySequenceEdit(parent);
        QObject::connect(keys, &QKeySequenceEdit::editingFinished, keys, [changed, keys] { changed(keys); });
        editor = keys;
    } else if (type == QVariant::Color || type == QVariant::Font) {
        // This editor holds no value of its own. A click only asks for the dialog, and the
        // browser's runDialog() writes the result to the manager.
        auto* button = new KitDialogButtonEditor(parent);
        const auto dialog = hooks.dialog;
        QObject::connect(button->button, &QToolButton::clicked, button, [dialog] {
            if (dialog)
                dialog();
        });
        editor = button;
    }
    if (editor)
        setEditorValue(editor, property);
    return editor;
}

void VariantEditorFactory::setEditorValue(QWidget* editor, const VariantProperty* property) const
{
    if (!editor || !property)
        return;
    // Loading a value must not look like an edit. Without the blocker the widget's change signal
    // would come back through hooks.changed as a commit.
    const QSignalBlocker blocker(editor);
    const QVariant value = property->value();
    const int type = property->propertyType();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QStringList names = property->attributeValue(QString::fromLatin1(kitEnumNamesAttribute)).toStringList();
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        // The items are rebuilt only when the names differ, so a plain refresh leaves the list
        // alone. Without names the value is -1, which clears the combo's choice.
        if (shown != names) {
            combo->clear();
            combo->addItems(names);
        }
        combo->setCurrentIndex(value.toInt());
    } else if (auto* check = qobject_cast<QCheckBox*>(editor)) {
        check->setChecked(value.toBool());
        check->setText(property->valueText());
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        // The range goes in first, because setValue() clamps to whatever range the box has: a new
        // value of 150 against an old maximum of 100 would show 100.
        spin->setRange(property->attributeValue(QString::fromLatin1(kitMinimumAttribute)).toInt(),
                       property->attributeValue(QString::fromLatin1(kitMaximumAttribute)).toInt());
        spin->setValue(value.toInt());
    } else if (auto* real = qobject_cast<QDoubleSpinBox*>(editor)) {
        // The value comes last here as well. QDoubleSpinBox rounds it to its present decimals, so
        // 0.125 set while the box still has 2 would lose its last digit.
        real->setDecimals(property->attributeValue(QString::fromLatin1(kitDecimalsAttribute)).toInt());
        real->setRange(property->attributeValue(QString::fromLatin1(kitMinimumAttribute)).toDouble(),
                       property->attributeValue(QString::fromLatin1(kitMaximumAttribute)).toDouble());
        real->setValue(value.toDouble());
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // setText() moves the cursor to the end and drops selection and undo history, so the line
        // is left alone when the text is already right.
        if (line->text() != value.toString())
            line->setText(value.toString());
    } else if (auto* keys = qobject_cast<QKeySequenceEdit*>(editor)) {
        keys->setKeySequence(value.value<QKeySequence>());
    } else if (auto* button = dynamic_cast<KitDialogButtonEditor*>(editor)) {
        // The branch uses dynamic_cast because the class has no Q_OBJECT macro, which qobject_cast
        // needs. The swatch is at least 8 pixels wide: a font height of 17 gives 15, a height of 9
        // gives 8 instead of 7.
        const int side = std::max(8, button->fontMetrics().height() - 2);
        if (type == QVariant::Color)
            button->swatch->setPixmap(kitColorSwatch(value.value<QColor>(), side));
        button->swatch->setVisible(type == QVariant::Color);
        button->text->setText(property->valueText());
    }
}

// Reads back what setEditorValue() put in, by kind of widget. A dialog editor answers with the
// property's present value, which commitLater() takes as no change.
QVariant VariantEditorFactory::editorValue(QWidget* editor, const VariantProperty* property) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->currentIndex();
    if (auto* check = qobject_cast<QCheckBox*>(editor))
        return check->isChecked();
    if (auto* spin = qobject_cast<QSpinBox*>(editor))
        return spin->value();
    if (auto* real = qobject_cast<QDoubleSpinBox*>(editor))
        return real->value();
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text();
    if (auto* keys = qobject_cast<QKeySequenceEdit*>(editor))
        return QVariant::fromValue(keys->keySequence());
    // The dialog editors change the property themselves.
    return property ? property->value() : QVariant();
}

// ------------------------------------------------------------------ Browser

namespace {

// The tree the browser shows: a caption cell opens the value's editor. A
// check box row has no editor: the check box its value cell shows is the
// control, and a click on the cell, Space or the edit key flips it.
class KitPropertyTreeView : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    using QTreeWidget::indexFromItem;
    using QTreeWidget::itemFromIndex;

    // Flips the value of the check box row at index (when toggle is set)
    // and answers whether it is one that can be flipped.
    std::function<bool(const QModelIndex& index, bool toggle)> checkRow;

protected:
    // Moves an edit of either cell to the value cell. For a check box row false means that no
    // editor opened. A mouse trigger does not flip here, because the press handler has already
    // done so and one click would otherwise flip the value twice.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        const QModelIndex value = index.isValid() ? index.sibling(index.row(), 1) : index;
        if (value.isValid() && isCheckRow(value)) {
            // Mouse clicks flip it as they come in; the edit key does here.
            if (trigger == EditKeyPressed)
                checkRow(value, true);
            return false;
        }
        return QTreeWidget::edit(value.isValid() ? value : index, trigger, event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The base class runs first, so the clicked row is the current one before its value flips.
        QTreeWidget::mousePressEvent(event);
        flipAt(event);
    }
    // The second press of a double click comes as the double click only;
    // it flips the value again, as on a check box.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // On a check box row the base class is left out, so the double click does not go on to
        // start an edit as well.
        if (!flipAt(event))
            QTreeWidget::mouseDoubleClickEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Looks at the value cell of the current row, so Space works from either column. Without a
        // current row the index is invalid and the key goes to the base class.
        const QModelIndex value = currentIndex().sibling(currentIndex().row(), 1);
        if (event->key() == Qt::Key_Space && !event->modifiers() && value.isValid() && isCheckRow(value)) {
            checkRow(value, true);
            event->accept();
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }

private:
    // checkRow is empty until the browser's constructor sets it, and calling an empty
    // std::function throws.
    bool isCheckRow(const QModelIndex& index) const { return checkRow && checkRow(index, false); }
    bool flipAt(QMouseEvent* event)
    {
        const QModelIndex index = indexAt(event->pos());
        // A click below the last row gives an invalid index with column -1, so the column test
        // turns it away along with clicks on the caption.
        if (event->button() != Qt::LeftButton || index.column() != 1 || !isCheckRow(index))
            return false;
        checkRow(index, true);
        event->accept();
        return true;
    }
};

} // namespace

// Opens the factory's editor on a value cell and hands its changes to the
// browser, which commits them from the event loop.
class PropertyDelegate : public QStyledItemDelegate
{
public:
    explicit PropertyDelegate(TreePropertyBrowser* browser) : QStyledItemDelegate(browser), m_browser(browser) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* property = dynamic_cast<VariantProperty*>(propertyAt(index));
        VariantEditorFactory* factory = property ? m_browser->factoryFor(property) : nullptr;
        // No factory for the property's manager means no editor, so its rows can be read but not
        // edited.
        if (!factory || index.column() != 1)
            return nullptr;
        VariantEditorFactory::EditorHooks hooks;
        // Emitting commitData() makes the view call setModelData() for this editor. The signal
        // needs a non-const object while Qt declares createEditor() const, hence the cast.
        auto* self = const_cast<PropertyDelegate*>(this);
        hooks.changed = [self](QWidget* editor) { emit self->commitData(editor); };
        QPointer<TreePropertyBrowser> browser = m_browser;
        // The dialog starts from the event loop, after the button's click has returned. The
        // property may go in between; runDialog() looks it up by address before it uses it, and
        // the captured QPointer covers the browser.
        hooks.dialog = [browser, property] {
            if (browser)
                QTimer::singleShot(0, browser, [browser, property] {
                    if (browser)
                        browser->runDialog(property);
                });
        };
        QWidget* editor = factory->createEditor(property, parent, hooks);
        if (editor)
            m_editorProperty.insert(editor, property);
        return editor;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        // The entry goes before the widget, so a later editor that happens to get the same address
        // does not inherit this property.
        m_editorProperty.remove(editor);
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex&) const override
    {
        // A property that went while its editor was open gives null, and the editor is then left
        // as it is.
        auto* property = dynamic_cast<VariantProperty*>(editorProperty(editor));
        if (VariantEditorFactory* factory = property ? m_browser->factoryFor(property) : nullptr)
            factory->setEditorValue(editor, property);
    }

    // The rows hold display data only; the value goes to the property.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override
    {
        auto* property = dynamic_cast<VariantProperty*>(editorProperty(editor));
        VariantEditorFactory* factory = property ? m_browser->factoryFor(property) : nullptr;
        if (factory)
            m_browser->commitLater(property, factory->editorValue(editor, property));
    }

    // The editor covers the whole value cell: placed beside the swatch or
    // check box the cell draws, it would show a second one.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Rows are at least 8 pixels higher than the font: a font height of 16 gives 24, unless
        // the base class asks for more.
        size.setHeight(std::max(size.height(), option.fontMetrics.height() + 8));
        return size;
    }

private:
    Property* propertyAt(const QModelIndex& index) const
    {
        // The browser's constructor creates m_tree as a KitPropertyTreeView, so the cast holds;
        // that class makes itemFromIndex() callable from here.
        auto* view = static_cast<KitPropertyTreeView*>(m_browser->m_tree);
        BrowserItem* item = m_browser->browserItem(view->itemFromIndex(index));
        return item ? item->property() : nullptr;
    }
    // The property an open editor was made for; null when it went (looked
    // up without touching it).
    Property* editorProperty(QWidget* editor) const
    {
        Property* property = m_editorProperty.value(editor);
        return property && m_browser->holds(property) ? property : nullptr;
    }

    TreePropertyBrowser* m_browser;
    // Ties each open editor to its property, so a commit does not depend on the row it was opened
    // on. It is mutable because createEditor() and destroyEditor() are const.
    mutable QHash<QWidget*, Property*> m_editorProperty;
};

TreePropertyBrowser::TreePropertyBrowser(QWidget* parent) : QWidget(parent), m_tree(new KitPropertyTreeView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({tr("Property"), tr("Value")});
    m_tree->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_tree->header()->setSectionsMovable(false);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed);
    m_tree->setItemDelegate(new PropertyDelegate(this));
    // Tells the tree whether a row can be flipped: an enabled bool property whose manager has a
    // factory. Two quick flips of false first queue true and then ask for false, which equals the
    // stored value, so commitLater() cancels the queued one and nothing is set.
    static_cast<KitPropertyTreeView*>(m_tree)->checkRow = [this](const QModelIndex& index, bool toggle) {
        const BrowserItem* item =
            browserItem(static_cast<KitPropertyTreeView*>(m_tree)->itemFromIndex(index));
        Property* property = item ? item->property() : nullptr;
        VariantPropertyManager* manager = property ? managerOf(property) : nullptr;
        if (!manager || manager->propertyType(property) != QVariant::Bool || !property->isEnabled() ||
            !factoryFor(property))
            return false;
        // Flips that come before the event loop commits build on each other.
        if (toggle)
            commitLater(property, !m_pendingCommits.value(property, manager->value(property)).toBool());
        return true;
    };
    setFocusProxy(m_tree);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { emit currentItemChanged(browserItem(current)); });
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* row) {
        if (BrowserItem* item = browserItem(row))
            emit expanded(item);
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* row) {
        if (BrowserItem* item = browserItem(row))
            emit collapsed(item);
    });
}

TreePropertyBrowser::~TreePropertyBrowser()
{
    // The rows go with the tree; the current row changing on the way out
    // must reach no one.
    disconnect(m_tree, nullptr, this, nullptr);
    m_tree->blockSignals(true);
    // Edits still waiting are dropped here, not written: a commit queued just before the browser
    // goes does not reach the manager.
    m_pendingCommits.clear();
    while (!m_topLevel.isEmpty())
        deleteItem(m_topLevel.last());
    for (const QPointer<VariantPropertyManager>& manager : m_managers)
        if (manager)
            manager->detachBrowser(this);
}

// A null factory makes the manager's rows read-only, as factoryFor() then answers null. A second
// call for the same manager replaces the first factory.
void TreePropertyBrowser::setFactoryForManager(VariantPropertyManager* manager, VariantEditorFactory* factory)
{
    if (!manager)
        return;
    attachManager(manager);
    m_factories[manager] = factory;
}

// Browser and manager list each other: the manager uses its list to report changes, the browser
// uses its own to find the manager of a property.
void TreePropertyBrowser::attachManager(VariantPropertyManager* manager)
{
    for (const QPointer<VariantPropertyManager>& known : m_managers)
        if (known == manager)
            return;
    m_managers.append(manager);
    manager->attachBrowser(this);
}

void TreePropertyBrowser::forgetManager(VariantPropertyManager* manager)
{
    m_factories.remove(manager);
    m_managers.erase(std::remove_if(m_managers.begin(), m_managers.end(),
                                    [manager](const QPointer<VariantPropertyManager>& known) {
                                        return !known || known == manager;
                                    }),
                     m_managers.end());
}

// Asks each manager for the address and does not follow the pointer, so it can be asked about a
// property that may already be deleted. factoryFor() does follow it and needs a live one.
VariantPropertyManager* TreePropertyBrowser::managerOf(const Property* property) const
{
    for (const QPointer<VariantPropertyManager>& known : m_managers)
        if (known && known->contains(property))
            return known.data();
    return nullptr;
}

bool TreePropertyBrowser::holds(const Property* property) const { return managerOf(property) != nullptr; }

VariantEditorFactory* TreePropertyBrowser::factoryFor(const Property* property) const
{
    return property ? m_factories.value(property->propertyManager()).data() : nullptr;
}

BrowserItem* TreePropertyBrowser::addProperty(Property* property)
{
    return insertProperty(property, m_topLevel.isEmpty() ? nullptr : m_topLevel.last()->property());
}

// Adds a top-level row below after, or at the top when after is null or not top-level. A property
// that is top-level already is refused with null, but one that also shows as a child of another is
// accepted. With A and B present, after = A gives position 1.
BrowserItem* TreePropertyBrowser::insertProperty(Property* property, Property* after)
{
    if (!property || !property->propertyManager())
        return nullptr;
    for (BrowserItem* item : m_topLevel)
        if (item->property() == property)
            return nullptr;
    // Attaching comes before the rows are made, so that later changes reach them. It needs no
    // factory: such rows are shown but cannot be edited.
    attachManager(property->propertyManager());
    int position = 0;
    for (int i = 0; i < m_topLevel.size(); ++i)
        if (m_topLevel[i]->property() == after)
            position = i + 1;
    return createItem(property, nullptr, position);
}

void TreePropertyBrowser::removeProperty(Property* property)
{
    for (BrowserItem* item : m_topLevel)
        if (item->property() == property) {
            // The deletion changes the list being walked, so the method returns right after it.
            deleteItem(item);
            return;
        }
}

void TreePropertyBrowser::clear()
{
    // deleteItem() takes the entry off m_topLevel, which is what ends the loop. Only rows go; the
    // properties stay with their manager.
    while (!m_topLevel.isEmpty())
        deleteItem(m_topLevel.last());
}

QList<Property*> TreePropertyBrowser::properties() const
{
    QList<Property*> list;
    for (BrowserItem* item : m_topLevel)
        list.append(item->property());
    return list;
}

QList<BrowserItem*> TreePropertyBrowser::topLevelItems() const { return m_topLevel; }

QList<BrowserItem*> TreePropertyBrowser::items(Property* property) const { return m_itemsOf.value(property); }

bool TreePropertyBrowser::isExpanded(BrowserItem* item) const
{
    QTreeWidgetItem* row = treeItem(item);
    return row && row->isExpanded();
}

void TreePropertyBrowser::setExpanded(BrowserItem* item, bool expanded)
{
    if (QTreeWidgetItem* row = treeItem(item))
        row->setExpanded(expanded);
}

BrowserItem* TreePropertyBrowser::currentItem() const { return browserItem(m_tree->currentItem()); }

void TreePropertyBrowser::setCurrentItem(BrowserItem* item)
{
    m_tree->setCurrentItem(treeItem(item), 1);
}

// Makes the row current and opens its editor. A check box row has none, so for it this only moves
// the current row.
void TreePropertyBrowser::editItem(BrowserItem* item)
{
    if (QTreeWidgetItem* row = treeItem(item)) {
        m_tree->setCurrentItem(row, 1);
        m_tree->editItem(row, 1);
    }
}

void TreePropertyBrowser::setPropertiesWithoutValueMarked(bool mark)
{
    if (mark == m_markGroups)
        return;
    m_markGroups = mark;
    // showItem() neither adds nor removes rows, so the map can be walked while they are redrawn.
    for (auto it = m_itemOfRow.cbegin(); it != m_itemOfRow.cend(); ++it)
        showItem(it.value());
}

bool TreePropertyBrowser::rootIsDecorated() const { return m_tree->rootIsDecorated(); }

void TreePropertyBrowser::setRootIsDecorated(bool decorated) { m_tree->setRootIsDecorated(decorated); }

QScrollBar* TreePropertyBrowser::verticalScrollBar() const { return m_tree->verticalScrollBar(); }

// Makes the row for one property and, by recursion, those of its sub-properties. A property shown
// in several places gets one item per place, and m_itemsOf lists them all.
BrowserItem* TreePropertyBrowser::createItem(Property* property, BrowserItem* parent, int position)
{
    auto* item = new BrowserItem(this, property, parent);
    item->m_row = new QTreeWidgetItem;
    // Both maps know the item before its row enters the tree, so anything the insertion sets off
    // can find it.
    m_itemOfRow.insert(item->m_row, item);
    m_itemsOf[property].append(item);
    if (parent) {
        parent->m_children.insert(position, item);
        parent->m_row->insertChild(position, item->m_row);
    } else {
        m_topLevel.insert(position, item);
        m_tree->insertTopLevelItem(position, item->m_row);
    }
    // Comes after the insertion because a row can be spanned across the columns only once it is in
    // a tree.
    showItem(item);
    const QList<Property*> subs = property->subProperties();
    for (int i = 0; i < subs.size(); ++i)
        createItem(subs[i], item, i);
    return item;
}

// Works from the leaves up. Deleting a QTreeWidgetItem deletes its child rows too, so doing the
// parent first would leave the children's items pointing at rows that are gone.
void TreePropertyBrowser::deleteItem(BrowserItem* item)
{
    while (!item->m_children.isEmpty())
        deleteItem(item->m_children.last());
    m_itemOfRow.remove(item->m_row);
    QList<BrowserItem*>& list = m_itemsOf[item->m_property];
    list.removeOne(item);
    if (list.isEmpty())
        m_itemsOf.remove(item->m_property);
    if (item->m_parent)
        item->m_parent->m_children.removeOne(item);
    else
        m_topLevel.removeOne(item);
    // The maps and lists are finished before the row goes, because its removal can move the
    // current row and send currentItemChanged() to listeners.
    delete item->m_row;
    delete item;
}

// Rewrites the whole row from the property's present state. Roles that do not apply are cleared,
// so it can be called again after any change.
void TreePropertyBrowser::showItem(BrowserItem* item)
{
    QTreeWidgetItem* row = item->m_row;
    Property* property = item->m_property;
    VariantPropertyManager* manager = property->propertyManager();
    const int type = manager->propertyType(property);
    const bool group = type == VariantPropertyManager::groupTypeId();
    // Qt::ItemIsUserCheckable is left out on purpose of control: the delegate then does not toggle
    // the box itself, and a flip goes through checkRow and commitLater() like other edits.
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    if (property->isEnabled())
        flags |= Qt::ItemIsEnabled;
    if (!group && property->isEnabled())
        flags |= Qt::ItemIsEditable;
    if (row->flags() != flags)
        row->setFlags(flags);
    row->setText(0, property->propertyName());
    row->setText(1, property->valueText());
    const QVariant value = manager->value(property);
    // An invalid variant means that no check box is drawn; Qt::Unchecked would put an empty one
    // into rows of other types.
    row->setData(1, Qt::CheckStateRole,
                 type == QVariant::Bool ? QVariant(value.toBool() ? Qt::Checked : Qt::Unchecked) : QVariant());
    if (type == QVariant::Color) {
        const int side = std::max(8, m_tree->fontMetrics().height() - 2);
        row->setData(1, Qt::DecorationRole, kitColorSwatch(value.value<QColor>(), side));
    } else {
        row->setData(1, Qt::DecorationRole, QVariant());
    }
    // A modified row carries a bold copy of the tree's font. An unmodified one gets no font of its
    // own and follows the tree.
    QFont font = m_tree->font();
    font.setBold(property->isModified());
    row->setData(0, Qt::FontRole, property->isModified() ? QVariant(font) : QVariant());
    row->setData(1, Qt::FontRole, property->isModified() ? QVariant(font) : QVariant());
    // Only groups are spanned: the caption then covers the value column, which would hide the
    // value of another row.
    const bool header = group && m_markGroups;
    if (row->isFirstColumnSpanned() != header)
        row->setFirstColumnSpanned(header);
    row->setData(0, Qt::BackgroundRole, header ? QVariant(palette().brush(QPalette::Midlight)) : QVariant());
}

void TreePropertyBrowser::onInserted(Property* property, Property* parent)
{
    // insertSubProperty() has already placed the property in the parent's list, so its index there
    // is the row to use under each item of the parent.
    const int position = parent->subProperties().indexOf(property);
    for (BrowserItem* item : m_itemsOf.value(parent))
        createItem(property, item, std::min(position, item->m_children.size()));
}

void TreePropertyBrowser::onRemoved(Property* property, Property* parent)
{
    for (BrowserItem* item : m_itemsOf.value(parent))
        for (BrowserItem* child : item->m_children)
            if (child->m_property == property) {
                // The deletion changes the list the inner loop walks, hence the break. One match
                // per item is enough, as a parent holds a property once.
                deleteItem(child);
                break;
            }
}

void TreePropertyBrowser::onDestroyed(Property* property)
{
    // The property is being destroyed, so its address serves only as a key here. With the queued
    // value gone, the waiting timer finds nothing and leaves the dead pointer alone.
    m_pendingCommits.remove(property);
    // The list is fetched anew each round, because deleteItem() removes entries from it and in the
    // end the list itself.
    while (!m_itemsOf.value(property).isEmpty())
        deleteItem(m_itemsOf.value(property).last());
}

void TreePropertyBrowser::onChanged(Property* property)
{
    for (BrowserItem* item : m_itemsOf.value(property))
        showItem(item);
}

// The edit reaches the manager once the editor's own signal (and the
// view's handling of it) has returned: a handler that opens a modal box,
// or rebuilds the tree, then never runs with the editor on the stack.
// Several commits of one property before then send its latest value once;
// a commit of the value the property holds already cancels a pending one.
void TreePropertyBrowser::commitLater(Property* property, const QVariant& value)
{
    // An editor commits again when it loses the focus, as it does to a box
    // that its first commit opened: that value is already the property's.
    // Queued, it would land after the box's answer and undo it.
    const VariantPropertyManager* manager = managerOf(property);
    if (manager && manager->value(property) == value) {
        m_pendingCommits.remove(property);
        return;
    }
    // Read before the insert, which would make the answer true in each case. Only the first
    // waiting commit starts a timer; later ones just replace the value.
    const bool queued = m_pendingCommits.contains(property);
    m_pendingCommits.insert(property, value);
    if (queued)
        return;
    QTimer::singleShot(0, this, [this, property] {
        // The entry may be gone: a commit of the stored value cancels it, and onDestroyed()
        // removes it with the property. The test therefore has to come before the pointer is used.
        if (!m_pendingCommits.contains(property))
            return;
        // Taken out before setValue() runs, so a handler that commits the same property again
        // starts a timer of its own.
        const QVariant value = m_pendingCommits.take(property);
        if (property->propertyManager())
            property->propertyManager()->setValue(property, value);
    });
}

// Runs from the event loop some time after the click, so the property is first looked up by
// address. One that has gone, lost its factory or been disabled since then opens no dialog.
void TreePropertyBrowser::runDialog(Property* property)
{
    QPointer<VariantPropertyManager> manager = managerOf(property);
    VariantEditorFactory* factory = manager ? m_factories.value(manager.data()).data() : nullptr;
    if (!factory || !property->isEnabled())
        return;
    const int type = manager->propertyType(property);
    QPointer<TreePropertyBrowser> alive(this);
    // The result goes straight to setValue() at the end, without commitLater(), as no editor
    // signal is on the stack here.
    QVariant chosen;
    if (type == QVariant::Color) {
        QColor color = manager->value(property).value<QColor>();
        // The dialog function can be replaced, so its colour is tested too and not just its
        // answer.
        if (!factory->runColorDialog(color, this) || !color.isValid())
            return;
        chosen = color;
    } else if (type == QVariant::Font) {
        QFont font = manager->value(property).value<QFont>();
        if (!factory->runFontDialog(font, this))
            return;
        chosen = font;
    } else {
        return;
    }
    // The dialog ran its own event loop, in which the property may have gone.
    if (alive && manager && manager->contains(property))
        manager->setValue(property, chosen);
}

} // namespace PropertyKit
