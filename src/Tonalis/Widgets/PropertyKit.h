#pragma once
#include <QColor>
#include <QFont>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QVariant>
#include <QWidget>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class QScrollBar;

// A small kit of typed, editable properties shown in a two-column tree
// (caption, value), on which the settings trees are built.
//
// - VariantPropertyManager creates and owns the properties, holds their
//   values and attributes, and announces every change of a value through
//   valueChanged(property, value).
// - TreePropertyBrowser shows properties (and, below each, its
//   sub-properties) as rows of a QTreeWidget; one property may be shown by
//   several rows (BrowserItem), one per place it appears.
// - VariantEditorFactory makes the in-place editors the browser's delegate
//   opens on a row while the user edits it; no row carries a widget of its
//   own otherwise.
//
// Value types (QVariant type numbers): Bool, Int (attributes "minimum",
// "maximum"), Double (attributes "minimum", "maximum", "decimals"), String,
// Color, Font, KeySequence, the enum type (attribute "enumNames", the value
// is the index of the chosen name) and the group type (a caption without
// a value). Colour and font properties get sub-properties that the kit
// makes and owns itself: red, green, blue and alpha of a colour; family,
// point size, bold, italic, underline and strikeout of a font. They are
// parts of their parent's value: editing one sets the parent's value, and
// valueChanged is emitted for the parent only.
//
// Re-entrancy: valueChanged is emitted after the new value is stored, and a
// handler may set any property (itself included) again. An editor's commit
// reaches the manager from the event loop, never from inside the editor's
// own signal, so a handler may open a modal box while the editor closes or
// the tree is rebuilt under it; the colour and font dialogs likewise run
// outside their editor.
//
// Everything here lives in the GUI thread.
namespace PropertyKit {

class VariantPropertyManager;
class TreePropertyBrowser;

// One property: a caption, its sub-properties, and the enabled and
// modified flags. Its value is kept by its manager (see VariantProperty).
// Created only by a manager, which owns it; deleting it (or clearing the
// manager) removes it from every parent and browser.
class Property
{
public:
    virtual ~Property();

    VariantPropertyManager* propertyManager() const { return m_manager; }

    QString propertyName() const { return m_name; }
    void setPropertyName(const QString& name);

    // Disabled properties are shown greyed and cannot be edited.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // A modified property's caption is shown bold.
    bool isModified() const { return m_modified; }
    void setModified(bool modified);

    // Appends property at the end of the sub-properties (nothing when it
    // is this property, already one of them, or from another manager).
    void addSubProperty(Property* property);
    // Puts property among the sub-properties directly after after (first
    // when after is null or not one of them); refused as addSubProperty
    // refuses.
    void insertSubProperty(Property* property, Property* after);
    // Removes property from the sub-properties; the property lives on.
    void removeSubProperty(Property* property);
    QList<Property*> subProperties() const { return m_subProperties; }

    // The value as the browser shows it.
    QString valueText() const;

protected:
    explicit Property(VariantPropertyManager* manager);

private:
    friend class VariantPropertyManager;
    VariantPropertyManager* m_manager;
    QString m_name;
    bool m_enabled = true;
    bool m_modified = false;
    QList<Property*> m_subProperties;
    QList<Property*> m_parents;
};

// A property whose value and attributes are those its manager holds.
class VariantProperty : public Property
{
public:
    QVariant value() const;
    void setValue(const QVariant& value);
    QVariant attributeValue(const QString& attribute) const;
    void setAttribute(const QString& attribute, const QVariant& value);
    // The QVariant type number (or the enum or group type) it was made with.
    int propertyType() const;

private:
    friend class VariantPropertyManager;
    explicit VariantProperty(VariantPropertyManager* manager) : Property(manager) {}
};

// Creates, owns and holds the values of properties.
class VariantPropertyManager : public QObject
{
    Q_OBJECT
public:
    explicit VariantPropertyManager(QObject* parent = nullptr);
    ~VariantPropertyManager() override;

    // Meta-type ids of the enum and group property types.
    static int enumTypeId();
    static int groupTypeId();
    static bool isPropertyTypeSupported(int propertyType);

    // A new property of that type, captioned name, with the type's default
    // value (false, 0, 0.0, empty text, black, the application font, an
    // empty key sequence, enum index -1); null for an unsupported type.
    VariantProperty* addProperty(int propertyType, const QString& name = QString());

    // Every property this manager holds, the kit's own sub-properties
    // included.
    QSet<Property*> properties() const;
    bool contains(const Property* property) const;
    // Deletes every property.
    void clear();

    // The type the property was made with; 0 for none of ours.
    int propertyType(const Property* property) const;
    // The QVariant type of the type's values (Int for enums, none for
    // groups).
    static int valueType(int propertyType);

    QVariant value(const Property* property) const;
    // Converts value to the property's value type, clamps it to its range
    // (an enum index outside its names is refused), stores it and emits
    // valueChanged once; a value that cannot be converted, or equals the
    // current one, changes nothing and emits nothing. Setting a part of a
    // colour or font sets its parent instead.
    void setValue(Property* property, const QVariant& value);

    QVariant attributeValue(const Property* property, const QString& attribute) const;
    // Known attributes only ("minimum" and "maximum" of Int and Double,
    // "decimals" of Double, "enumNames" of enums). A new range pushes the
    // other bound along when they cross and clamps the value, emitting
    // valueChanged when that changes it; new enum names keep the index
    // when it is still one of them, else it becomes 0 (-1 without names).
    void setAttribute(Property* property, const QString& attribute, const QVariant& value);

    // The kit-made part property of a colour or font that part stands
    // for, or null: whether property is one of the kit's own sub-rows.
    Property* partOwner(const Property* property) const;

signals:
    void valueChanged(PropertyKit::Property* property, const QVariant& value);
    void attributeChanged(PropertyKit::Property* property, const QString& attribute, const QVariant& value);
    // Anything the browser shows of the property changed (caption, flags,
    // value, attributes).
    void propertyChanged(PropertyKit::Property* property);
    void propertyInserted(PropertyKit::Property* property, PropertyKit::Property* parent);
    void propertyRemoved(PropertyKit::Property* property, PropertyKit::Property* parent);
    // Sent from the property's destruction; property must not be used but
    // to look it up.
    void propertyDestroyed(PropertyKit::Property* property);

private:
    friend class Property;
    friend class VariantProperty;
    struct Data
    {
        int type = 0;
        QVariant value;
        QMap<QString, QVariant> attributes;
        Property* partOwner = nullptr;  // the colour or font this is a part of
        int part = -1;
        QList<Property*> parts;
    };

    VariantProperty* createProperty(int propertyType, const QString& name);
    void makeParts(VariantProperty* property);
    void updateParts(Property* property);
    void setPartValue(Property* part, const QVariant& value);
    QVariant clamped(const Data& data, const QVariant& value) const;
    void storeValue(Property* property, const QVariant& value);
    void forget(Property* property);

    friend class TreePropertyBrowser;
    void attachBrowser(TreePropertyBrowser* browser);
    void detachBrowser(TreePropertyBrowser* browser);
    template <typename F> void tellBrowsers(F f);

    QHash<const Property*, Data> m_data;
    // The browsers showing properties of this manager; told directly, so
    // that they follow even while a caller blocks the manager's signals.
    QList<QPointer<TreePropertyBrowser>> m_browsers;
};

// One row of a browser showing a property.
class BrowserItem
{
public:
    Property* property() const { return m_property; }
    BrowserItem* parent() const { return m_parent; }
    QList<BrowserItem*> children() const { return m_children; }
    TreePropertyBrowser* browser() const { return m_browser; }

private:
    friend class TreePropertyBrowser;
    BrowserItem(TreePropertyBrowser* browser, Property* property, BrowserItem* parent)
        : m_browser(browser), m_property(property), m_parent(parent)
    {
    }
    TreePropertyBrowser* m_browser;
    Property* m_property;
    BrowserItem* m_parent;
    QList<BrowserItem*> m_children;
    QTreeWidgetItem* m_row = nullptr;
};

// Makes the in-place editors of the properties of the managers it is
// given to, and runs the colour and font dialogs.
class VariantEditorFactory : public QObject
{
    Q_OBJECT
public:
    // Ask the user for a colour or font starting at value; true with value
    // set when one was chosen, false when cancelled. parent is the browser.
    using ColorDialog = std::function<bool(QColor& value, QWidget* parent)>;
    using FontDialog = std::function<bool(QFont& value, QWidget* parent)>;

    explicit VariantEditorFactory(QObject* parent = nullptr);
    ~VariantEditorFactory() override;

    // What an editor calls back: changed when the user changed its value
    // (read it with editorValue), dialog when its button asks for the
    // colour or font dialog.
    struct EditorHooks
    {
        std::function<void(QWidget* editor)> changed;
        std::function<void()> dialog;
    };

    // An editor for the property under parent, showing its value; null for
    // groups and for properties that are disabled.
    QWidget* createEditor(VariantProperty* property, QWidget* parent, const EditorHooks& hooks) const;
    // Shows the property's value in an editor this factory made for it
    // (the editor's own signals blocked).
    void setEditorValue(QWidget* editor, const VariantProperty* property) const;
    // The value the editor holds now.
    QVariant editorValue(QWidget* editor, const VariantProperty* property) const;

    // Empty functions bring QColorDialog and QFontDialog back.
    void setColorDialog(ColorDialog dialog);
    void setFontDialog(FontDialog dialog);
    bool runColorDialog(QColor& value, QWidget* parent) const { return m_colorDialog(value, parent); }
    bool runFontDialog(QFont& value, QWidget* parent) const { return m_fontDialog(value, parent); }

private:
    ColorDialog m_colorDialog;
    FontDialog m_fontDialog;
};

// A two-column tree of properties (caption, value). Group rows are drawn
// as headers across both columns when propertiesWithoutValueMarked is set.
// Rows follow their properties: sub-properties added or removed later, new
// captions, flags and values show at once.
class TreePropertyBrowser : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool propertiesWithoutValueMarked READ propertiesWithoutValueMarked WRITE
                   setPropertiesWithoutValueMarked)
    Q_PROPERTY(bool rootIsDecorated READ rootIsDecorated WRITE setRootIsDecorated)
public:
    explicit TreePropertyBrowser(QWidget* parent = nullptr);
    ~TreePropertyBrowser() override;

    // The properties of manager are edited with factory's editors (null:
    // not editable). Neither is owned.
    void setFactoryForManager(VariantPropertyManager* manager, VariantEditorFactory* factory);

    // Adds property as the last top-level property (or after after);
    // null when it is shown at the top level already.
    BrowserItem* addProperty(Property* property);
    BrowserItem* insertProperty(Property* property, Property* after);
    void removeProperty(Property* property);
    // Removes every top-level property (the properties live on).
    void clear();
    QList<Property*> properties() const;
    QList<BrowserItem*> topLevelItems() const;
    // Every row showing the property, in no particular order.
    QList<BrowserItem*> items(Property* property) const;

    bool isExpanded(BrowserItem* item) const;
    void setExpanded(BrowserItem* item, bool expanded);
    BrowserItem* currentItem() const;
    void setCurrentItem(BrowserItem* item);
    // Opens the value editor on the item's row, as a double-click does.
    void editItem(BrowserItem* item);

    bool propertiesWithoutValueMarked() const { return m_markGroups; }
    void setPropertiesWithoutValueMarked(bool mark);
    bool rootIsDecorated() const;
    void setRootIsDecorated(bool decorated);

    QTreeWidget* treeWidget() const { return m_tree; }
    QScrollBar* verticalScrollBar() const;
    QTreeWidgetItem* treeItem(const BrowserItem* item) const { return item ? item->m_row : nullptr; }
    BrowserItem* browserItem(const QTreeWidgetItem* row) const { return m_itemOfRow.value(row); }

signals:
    void currentItemChanged(PropertyKit::BrowserItem* item);
    void expanded(PropertyKit::BrowserItem* item);
    void collapsed(PropertyKit::BrowserItem* item);

private:
    friend class PropertyDelegate;
    friend class Property;
    friend class VariantPropertyManager;
    void attachManager(VariantPropertyManager* manager);
    void forgetManager(VariantPropertyManager* manager);
    BrowserItem* createItem(Property* property, BrowserItem* parent, int position);
    void deleteItem(BrowserItem* item);
    void showItem(BrowserItem* item);
    void onInserted(Property* property, Property* parent);
    void onRemoved(Property* property, Property* parent);
    void onDestroyed(Property* property);
    void onChanged(Property* property);
    void runDialog(Property* property);
    // The manager of ours holding property (which may be gone: it is only
    // looked up), or null.
    VariantPropertyManager* managerOf(const Property* property) const;
    bool holds(const Property* property) const;
    VariantEditorFactory* factoryFor(const Property* property) const;
    void commitLater(Property* property, const QVariant& value);

    QTreeWidget* m_tree;
    QList<BrowserItem*> m_topLevel;
    QHash<const Property*, QList<BrowserItem*>> m_itemsOf;
    QHash<const QTreeWidgetItem*, BrowserItem*> m_itemOfRow;
    QHash<const VariantPropertyManager*, QPointer<VariantEditorFactory>> m_factories;
    QList<QPointer<VariantPropertyManager>> m_managers;
    QHash<Property*, QVariant> m_pendingCommits;
    bool m_markGroups = false;
};

// The names the settings trees are written against.
using QtProperty = Property;
using QtVariantProperty = VariantProperty;
using QtVariantPropertyManager = VariantPropertyManager;
using QtBrowserItem = BrowserItem;
using QtTreePropertyBrowser = TreePropertyBrowser;
using QtVariantEditorFactory = VariantEditorFactory;

} // namespace PropertyKit

Q_DECLARE_METATYPE(PropertyKit::Property*)
Q_DECLARE_METATYPE(PropertyKit::BrowserItem*)
