/*
 * Builds and runs a two-column property tree whose rows are kept in step with bound fields,
 * creation numbers, tags and expansion state. The add functions create a property in the manager,
 * then pass it through placeProperty, which attaches it and gives it the next number. Value
 * changes and row changes arrive as signals from the manager and the browser and go on to the
 * client, unless m_updating is raised. Saving and restoring the expansion state walk the manager's
 * properties and use those numbers as keys. A rebuild therefore has to clear the numbers and
 * create its properties in the same order, or remembered flags land on other rows.
 */
#include "Widgets/CustomizeUIPropertyCtrl.h"
#include "Text/StringTable.h"
#include <QColor>
#include <QScrollBar>
#include <QTimer>

using PropertyKit::VariantPropertyManager;

// ----------------------------------------------------------------- Bindings

void CustomizeUIPropertyCtrl::BoolPropertyDataBinding::readProperty() { *m_field = m_property->value().toBool(); }

// Setting a value runs the manager's valueChanged path, so a refresh from the fields belongs
// inside a raised m_updating; otherwise the client takes it for a user's edit.
void CustomizeUIPropertyCtrl::BoolPropertyDataBinding::writeProperty() { m_property->setValue(QVariant(*m_field)); }

void CustomizeUIPropertyCtrl::IntPropertyDataBinding::readProperty() { *m_field = m_property->value().toInt(); }

void CustomizeUIPropertyCtrl::IntPropertyDataBinding::writeProperty() { m_property->setValue(QVariant(*m_field)); }

void CustomizeUIPropertyCtrl::DoublePropertyDataBinding::readProperty() { *m_field = m_property->value().toDouble(); }

void CustomizeUIPropertyCtrl::DoublePropertyDataBinding::writeProperty()
{
    m_property->setValue(QVariant(*m_field));
}

void CustomizeUIPropertyCtrl::StringPropertyDataBinding::readProperty()
{
    *m_field = m_property->value().toString().toStdWString();
}

void CustomizeUIPropertyCtrl::StringPropertyDataBinding::writeProperty()
{
    m_property->setValue(QString::fromStdWString(*m_field));
}

// Packs the channels with red lowest: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
void CustomizeUIPropertyCtrl::ColorPropertyDataBinding::readProperty()
{
    const QVariant value = m_property->value();
    QColor color = value.value<QColor>();
    if (!color.isValid())
        color = Qt::black;
    *m_field = color.red() | (color.green() << 8) | (color.blue() << 16);
}

void CustomizeUIPropertyCtrl::ColorPropertyDataBinding::writeProperty()
{
    // Masking after each shift keeps a set top byte out of the channels: 33023 gives red 255,
    // green 128, blue 0.
    const int packed = *m_field;
    m_property->setValue(QColor(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF, 255));
}

void CustomizeUIPropertyCtrl::KeySequencePropertyDataBinding::readProperty()
{
    // value() alone would also yield an empty sequence on failure; the test makes that case
    // explicit.
    const QVariant value = m_property->value();
    *m_field = value.canConvert<QKeySequence>() ? value.value<QKeySequence>() : QKeySequence();
}

void CustomizeUIPropertyCtrl::KeySequencePropertyDataBinding::writeProperty()
{
    m_property->setValue(QVariant::fromValue(*m_field));
}

// ------------------------------------------------------------------ Control

CustomizeUIPropertyCtrl::CustomizeUIPropertyCtrl(QWidget* parent)
    : PropertyKit::TreePropertyBrowser(parent), m_propertyManager(new QtVariantPropertyManager(this)),
      m_editorFactory(nullptr)
{
    // Both slots are virtual, so an override in a subclass is what these connections reach.
    connect(m_propertyManager, &QtVariantPropertyManager::valueChanged, this,
            &CustomizeUIPropertyCtrl::OnPropertyChanged);
    connect(this, &PropertyKit::TreePropertyBrowser::currentItemChanged, this,
            &CustomizeUIPropertyCtrl::OnSelectionChanged);
    // A property that goes takes its number and tag with it, so that a
    // later one at the same address starts without them.
    connect(m_propertyManager, &QtVariantPropertyManager::propertyDestroyed, this, [this](QtProperty* property) {
        // The tables are keyed by address, and the allocator may hand a freed address to a new
        // property.
        m_propertyNumbers.remove(property);
        m_propertyIds.remove(property);
    });
    m_editorFactory = new QtVariantEditorFactory(this);
    // Without a factory for its manager a property would be shown but could not be edited in
    // place.
    setFactoryForManager(m_propertyManager, m_editorFactory);
    setPropertiesWithoutValueMarked(true);
    setRootIsDecorated(true);
}

CustomizeUIPropertyCtrl::~CustomizeUIPropertyCtrl()
{
    // The rows and properties go now, while this part of the control still
    // exists: neither the current row changing nor a value changing on the
    // way out may reach it or the client.
    disconnect(this, &PropertyKit::TreePropertyBrowser::currentItemChanged, this, nullptr);
    // This also cuts the propertyDestroyed handler, so the number and tag tables no longer empty
    // themselves and are cleared by hand below.
    disconnect(m_propertyManager, nullptr, this, nullptr);
    // The rows go before the manager, because they refer to properties that it owns.
    clear();
    delete m_propertyManager;
    m_propertyManager = nullptr;
    m_propertyIds.clear();
    m_propertyNumbers.clear();
    // The bindings still hold pointers to properties that are gone by now; deleting a binding does
    // not follow them.
    clearBindings();
}

CustomizeUIPropertyCtrl::QtVariantProperty*
CustomizeUIPropertyCtrl::addValueProperty(QtProperty* parent, const QString& caption, const QVariant& value)
{
    QtVariantProperty* property = m_propertyManager->addProperty(value.userType(), caption);
    // Leaving before placeProperty means a failed creation uses up no number, so the rows after it
    // follow on without a gap.
    if (!property)
        return nullptr;
    placeProperty(parent, property);
    // The value is set once the property is placed and numbered, so a slot that hears of the
    // change can already look up its number.
    property->setValue(value);
    return property;
}

CustomizeUIPropertyCtrl::QtVariantProperty* CustomizeUIPropertyCtrl::addValueProperty(QtProperty* parent,
                                                                                      int stringId,
                                                                                      const QVariant& value)
{
    return addValueProperty(parent, StringTable::textOf(stringId), value);
}

CustomizeUIPropertyCtrl::QtVariantProperty* CustomizeUIPropertyCtrl::addGroupProperty(QtProperty* parent,
                                                                                      const QString& caption)
{
    QtVariantProperty* property = m_propertyManager->addProperty(VariantPropertyManager::groupTypeId(), caption);
    placeProperty(parent, property);
    return property;
}

CustomizeUIPropertyCtrl::QtVariantProperty* CustomizeUIPropertyCtrl::addEnumProperty(QtProperty* parent,
                                                                                     const QString& caption,
                                                                                     const QStringList& names,
                                                                                     int index)
{
    QtVariantProperty* property = m_propertyManager->addProperty(VariantPropertyManager::enumTypeId(), caption);
    placeProperty(parent, property);
    // The names go in before the index, so that the index is set against a list that already has
    // its entries.
    property->setAttribute(QStringLiteral("enumNames"), names);
    property->setValue(index);
    return property;
}

void CustomizeUIPropertyCtrl::placeProperty(QtProperty* parent, QtProperty* property)
{
    if (parent)
        parent->addSubProperty(property);
    else
        addProperty(property);
    // Numbering follows placing at every level through one shared counter: a group, its two rows
    // and the next group get 0, 1, 2 and 3.
    numberProperty(property);
}

void CustomizeUIPropertyCtrl::numberProperty(QtProperty* property)
{
    // Numbering a property a second time replaces its old number and still advances the counter,
    // which shifts the numbers of all later properties.
    if (property)
        m_propertyNumbers.insert(property, m_nextPropertyNumber++);
}

int CustomizeUIPropertyCtrl::getPropertyNumber(const QtProperty* property) const
{
    return m_propertyNumbers.value(property, -1);
}

void CustomizeUIPropertyCtrl::clearPropertyNumbers()
{
    m_propertyNumbers.clear();
    // Counter and table are reset together; a counter left running would give a rebuilt tree
    // numbers that no remembered flag matches.
    m_nextPropertyNumber = 0;
}

void CustomizeUIPropertyCtrl::setPropertyId(QtProperty* property, PropertyId id)
{
    if (property)
        m_propertyIds.insert(property, id);
}

void CustomizeUIPropertyCtrl::getPropertyId(const QtProperty* property, PropertyId& id) const
{
    // A caller that needs to tell "no tag" from a real one must preset id or ask hasPropertyId, as
    // nothing is reported here.
    const auto it = m_propertyIds.constFind(property);
    if (it != m_propertyIds.constEnd())
        id = it.value();
}

bool CustomizeUIPropertyCtrl::hasPropertyId(const QtProperty* property) const
{
    return m_propertyIds.contains(property);
}

void CustomizeUIPropertyCtrl::clearPropertyIds() { m_propertyIds.clear(); }

CustomizeUIPropertyCtrl::QtProperty* CustomizeUIPropertyCtrl::findParentProperty(const QtProperty* child) const
{
    if (!child)
        return nullptr;
    // Searches every property's direct children, so the cost grows with the whole tree. The
    // const_cast only satisfies the list's element type; child is not modified.
    for (QtProperty* property : m_propertyManager->properties())
        if (property->subProperties().contains(const_cast<QtProperty*>(child)))
            return property;
    return nullptr;
}

bool CustomizeUIPropertyCtrl::isGroupProperty(const QtProperty* property) const
{
    return property && m_propertyManager->propertyType(property) == VariantPropertyManager::groupTypeId();
}

void CustomizeUIPropertyCtrl::clearProperties()
{
    // Rows first, then the properties they show, then the tables. Bindings are not touched: a
    // subclass that has some must also call clearBindings, or they keep pointers to destroyed
    // properties.
    clear();
    m_propertyManager->clear();
    clearPropertyIds();
    clearPropertyNumbers();
}

void CustomizeUIPropertyCtrl::clearBindings()
{
    // The vector holds plain owning pointers, so emptying it without this loop would leak the
    // bindings.
    for (IAbstractPropertyDataBinding* binding : m_bindings)
        delete binding;
    m_bindings.clear();
}

void CustomizeUIPropertyCtrl::restoreExpansionState(Options::ExpansionState::Node& node)
{
    for (QtProperty* property : m_propertyManager->properties()) {
        const QList<QtBrowserItem*> browserItems = items(property);
        const int number = getPropertyNumber(property);
        // Skips properties that have no row in the browser and those without a number, which have
        // no key in the node.
        if (browserItems.isEmpty() || number < 0)
            continue;
        const int32_t state = node.getState(number);
        // A negative state means nothing is remembered. So 1 expands, 0 collapses even a group,
        // and -1 expands a group but collapses an ordinary row.
        setExpanded(browserItems.first(), state >= 0 ? state != 0 : isGroupProperty(property));
    }
    m_scrollPos = node.scrollPos;
    // This first attempt is limited to the present scroll range; m_scrollPos keeps the wanted
    // position for the second one.
    verticalScrollBar()->setValue(m_scrollPos);
    // The scroll range follows the rows just expanded only once the tree
    // has laid them out, which it does from the event loop.
    QTimer::singleShot(0, this, &CustomizeUIPropertyCtrl::OnUpdateScrollPos);
}

void CustomizeUIPropertyCtrl::saveExpansionState(Options::ExpansionState::Node& node)
{
    for (QtProperty* property : m_propertyManager->properties()) {
        // A property may have several rows; the first stands for it here and in
        // restoreExpansionState, so the two agree.
        const QList<QtBrowserItem*> browserItems = items(property);
        const int number = getPropertyNumber(property);
        if (!browserItems.isEmpty() && number >= 0)
            node.setState(number, isExpanded(browserItems.first()) ? 1 : 0);
    }
    node.scrollPos = verticalScrollBar()->value();
}

void CustomizeUIPropertyCtrl::OnPropertyChanged(QtProperty* property, const QVariant& value)
{
    // The client gets its own copy of the value, which stays valid through the call even if
    // handling it changes the property.
    if (!m_updating && m_client)
        m_client->OnPropertyChanged(property, QVariant(value));
}

void CustomizeUIPropertyCtrl::OnSelectionChanged(QtBrowserItem* item)
{
    // The item is turned into its property here, so clients never deal with browser rows.
    if (!m_updating && m_client)
        m_client->OnSelectionChanged(item ? item->property() : nullptr);
}

// Runs from the timer started by the last restore; the timer is tied to this object, so it does
// not fire after the control is destroyed.
void CustomizeUIPropertyCtrl::OnUpdateScrollPos() { verticalScrollBar()->setValue(m_scrollPos); }
