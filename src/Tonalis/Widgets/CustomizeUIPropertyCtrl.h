#pragma once
#include "Options/AuxWindowLayout.h"
#include "Widgets/PropertyKit.h"
#include <QHash>
#include <QKeySequence>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

// The two-column property tree (caption, editable value) on which a
// settings page shows its settings; subclasses build the trees. It owns
// its property manager (which owns every property of the tree) and an
// editor factory, so every value is edited in place.
//
// Every property a builder creates through addValueProperty,
// addGroupProperty or addEnumProperty (or numbers with numberProperty) gets
// a number in creation order, from 0 after clearPropertyNumbers. A tree of
// the same shape built again gives each property the same number again,
// which is what the remembered expansion state is keyed by. The rows the
// kit makes by itself (the parts of a colour or a font) have no number and
// are never saved or restored.
//
// The owner hears of the user's changes and of the current row through its
// Client. While m_updating is raised no Client call is made, so a build, a
// value refresh or the kit's own clamping never looks like an edit. Users
// raise it by saving the old value and putting it back
// (QScopedValueRollback), never by plainly setting and clearing it, so
// nested use is safe; the control itself never touches it.
//
// Bindings tie one property to one field of a record a subclass holds:
// writeProperty shows the field, readProperty collects the user's edit.
// The control owns the bindings in m_bindings and deletes them with itself
// (or when a subclass calls clearBindings before a rebuild); a binding
// never deletes its property or its field.
//
// GUI thread only.
class CustomizeUIPropertyCtrl : public PropertyKit::TreePropertyBrowser
{
    Q_OBJECT
public:
    using QtProperty = PropertyKit::Property;
    using QtVariantProperty = PropertyKit::VariantProperty;
    using QtBrowserItem = PropertyKit::BrowserItem;
    using QtVariantPropertyManager = PropertyKit::VariantPropertyManager;
    using QtVariantEditorFactory = PropertyKit::VariantEditorFactory;

    // A tag a subclass records per property: two 16-bit halves (the low
    // half a kind, the high half an index) or one number; only stored here.
    using PropertyId = int32_t;

    // The tree's owner; not owned by the control.
    class Client
    {
    public:
        // The user changed the property's value to value.
        virtual void OnPropertyChanged(QtProperty* property, const QVariant& value) = 0;
        // The tree was rebuilt.
        virtual void OnRebuildPropertyControl() {}
        // The current row changed; null when there is none.
        virtual void OnSelectionChanged(QtProperty* property) { Q_UNUSED(property); }

    protected:
        ~Client() = default;
    };

    class IAbstractPropertyDataBinding
    {
    public:
        virtual ~IAbstractPropertyDataBinding() = default;
        // Copies the property's value into the bound field.
        virtual void readProperty() = 0;
        // Sets the property's value from the bound field.
        virtual void writeProperty() = 0;
    };

    template <typename T> class AbstractPropertyDataBinding : public IAbstractPropertyDataBinding
    {
    public:
        AbstractPropertyDataBinding(T* field, QtVariantProperty* property) : m_field(field), m_property(property) {}
        AbstractPropertyDataBinding(const AbstractPropertyDataBinding&) = delete;
        AbstractPropertyDataBinding& operator=(const AbstractPropertyDataBinding&) = delete;

    protected:
        T* m_field;                     // not owned
        QtVariantProperty* m_property;  // owned by the manager
    };

    class BoolPropertyDataBinding : public AbstractPropertyDataBinding<bool>
    {
    public:
        using AbstractPropertyDataBinding::AbstractPropertyDataBinding;
        void readProperty() override;
        void writeProperty() override;
    };
    // Also the index of an enum property.
    class IntPropertyDataBinding : public AbstractPropertyDataBinding<int>
    {
    public:
        using AbstractPropertyDataBinding::AbstractPropertyDataBinding;
        void readProperty() override;
        void writeProperty() override;
    };
    class DoublePropertyDataBinding : public AbstractPropertyDataBinding<double>
    {
    public:
        using AbstractPropertyDataBinding::AbstractPropertyDataBinding;
        void readProperty() override;
        void writeProperty() override;
    };
    class StringPropertyDataBinding : public AbstractPropertyDataBinding<std::wstring>
    {
    public:
        using AbstractPropertyDataBinding::AbstractPropertyDataBinding;
        void readProperty() override;
        void writeProperty() override;
    };
    // A packed colour: red in bits 0-7, green 8-15, blue 16-23, the top
    // byte zero. Read back from anything that is no colour as 0 (black);
    // alpha is dropped, and written opaque.
    class ColorPropertyDataBinding : public AbstractPropertyDataBinding<int>
    {
    public:
        using AbstractPropertyDataBinding::AbstractPropertyDataBinding;
        void readProperty() override;
        void writeProperty() override;
    };
    // Read back from anything that is no key sequence as an empty one.
    class KeySequencePropertyDataBinding : public AbstractPropertyDataBinding<QKeySequence>
    {
    public:
        using AbstractPropertyDataBinding::AbstractPropertyDataBinding;
        void readProperty() override;
        void writeProperty() override;
    };

    explicit CustomizeUIPropertyCtrl(QWidget* parent = nullptr);
    ~CustomizeUIPropertyCtrl() override;

    // client may be null (nobody is told).
    void setClient(Client* client) { m_client = client; }
    Client* getClient() const { return m_client; }

    // Set once by the owner (or a subclass's first build) after the first
    // tree is built and its expansion restored; never cleared. Owners save
    // the expansion state before building another tree only when it is set.
    bool isInitialized() const { return m_initialized; }
    void setInitialized() { m_initialized = true; }

    QtVariantPropertyManager* propertyManager() const { return m_propertyManager; }
    QtVariantEditorFactory* editorFactory() const { return m_editorFactory; }

    // Building. parent is a property of this tree or null (top level); the
    // new property goes last under it and is numbered.
    // A property of the value's type (null for a type the kit lacks, and
    // then nothing is numbered), captioned caption, holding value.
    QtVariantProperty* addValueProperty(QtProperty* parent, const QString& caption, const QVariant& value);
    // The same, captioned with the string table's text of stringId.
    QtVariantProperty* addValueProperty(QtProperty* parent, int stringId, const QVariant& value);
    QtVariantProperty* addGroupProperty(QtProperty* parent, const QString& caption);
    // An enum property choosing among names, at index.
    QtVariantProperty* addEnumProperty(QtProperty* parent, const QString& caption, const QStringList& names,
                                       int index);
    // Gives property the next number.
    void numberProperty(QtProperty* property);
    // The property's number; -1 for one that has none.
    int getPropertyNumber(const QtProperty* property) const;
    void clearPropertyNumbers();
    void setPropertyId(QtProperty* property, PropertyId id);
    // id := the property's tag; id is left as it was when none is recorded.
    void getPropertyId(const QtProperty* property, PropertyId& id) const;
    bool hasPropertyId(const QtProperty* property) const;
    void clearPropertyIds();
    // The property of the manager holding child among its sub-properties;
    // null when none.
    QtProperty* findParentProperty(const QtProperty* child) const;
    bool isGroupProperty(const QtProperty* property) const;

    // Removes the tree: the browser's rows, every property, numbers and
    // tags. Raise m_updating around it: the current row goes.
    void clearProperties();
    // Deletes every binding and empties m_bindings.
    void clearBindings();

    // Expands each numbered property as the node remembers it (one the node
    // holds nothing for: groups expanded, other rows collapsed) and scrolls
    // to the node's scrollPos, at once and again from a zero-delay timer,
    // after the tree has laid out the rows just expanded.
    void restoreExpansionState(Options::ExpansionState::Node& node);
    // Stores each numbered property's expanded flag (1 or 0) by its number
    // and the vertical scroll position; flags of numbers the tree does not
    // have stay as they are.
    void saveExpansionState(Options::ExpansionState::Node& node);

    // Raised by users around their own changes (saved and put back).
    bool m_updating = false;
    bool m_initialized = false;

public slots:
    // From the manager: tells the client, unless m_updating is raised or
    // there is no client. A subclass may act first, then call this.
    virtual void OnPropertyChanged(QtProperty* property, const QVariant& value);
    // From the browser: tells the client the item's property (null for no
    // item), unless m_updating is raised or there is no client.
    virtual void OnSelectionChanged(QtBrowserItem* item);
    // Sets the vertical scroll bar to the position of the last restore.
    void OnUpdateScrollPos();

protected:
    // Puts the property under parent (or at the top level) and numbers it.
    void placeProperty(QtProperty* parent, QtProperty* property);

    QtVariantPropertyManager* m_propertyManager;
    std::vector<IAbstractPropertyDataBinding*> m_bindings;
    Client* m_client = nullptr;
    QHash<const QtProperty*, PropertyId> m_propertyIds;
    QHash<const QtProperty*, int32_t> m_propertyNumbers;
    int32_t m_nextPropertyNumber = 0;
    int32_t m_scrollPos = 0;

private:
    QtVariantEditorFactory* m_editorFactory;
};
