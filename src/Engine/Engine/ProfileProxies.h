#pragma once
#include "Settings/ColorGradientModel.h"
#include "Settings/ColorTable.h"
#include "Settings/LoadableFromXML.h"
#include "Settings/SettingsSections.h"
#include "Settings/ToolbarSchema.h"
#include "Text/StringTable.h"
#include "Xml/AdvXMLParser.h"
#include <QString>

class AppEngine;

namespace Options {
class QuillonOptions;
}

// Settings sections that own no settings of their own: each stands in a
// settings document for a piece of live application state. Reading a
// section pushes the stored values into that state, writing takes them from
// it. A section only points at what it reaches into and owns none of it.
namespace ProfileProxies {

// The visible time span of the active file session (element "TimeZoom").
class TimeZoom : public LoadableFromXML
{
public:
    explicit TimeZoom(AppEngine* engine);
    ~TimeZoom() override;

    // Zooms the active session to "desiredTimeRange" seconds around its
    // cursor; the views are updated in every case.
    void read(AdvXMLParser::Element& element) override;
    // "desiredTimeRange": the active session's visible span, 1 second
    // without an active session.
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;
    // The span as "%.1fs".
    QString getValueDescription() const override;

    // Zooms to the span as reading does; nothing but the view update for a
    // span that is not positive or without an active session.
    void applyTimeSpan(double seconds);

private:
    double visibleSpan() const;

    AppEngine* engine;
};

// The inner window layout of the main options with the analyzer display
// mode, the visible marker types and the cursor flags (element
// "InnerWindowLayout").
class InnerWindowLayout : public LoadableFromXML
{
public:
    explicit InnerWindowLayout(Options::QuillonOptions* options);
    ~InnerWindowLayout() override;

    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

private:
    Options::QuillonOptions* options;
};

// The rulers, filters and file format of the current slider set (element
// "RulerLayout").
class RulerLayout : public LoadableFromXML
{
public:
    explicit RulerLayout(AppEngine* engine);
    ~RulerLayout() override;

    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

private:
    AppEngine* engine;
};

// The sliders of the current slider set (element "SliderLayout").
class SliderLayout : public LoadableFromXML
{
public:
    explicit SliderLayout(AppEngine* engine);
    ~SliderLayout() override;

    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

private:
    AppEngine* engine;
};

// The slider label and display options of the current slider set (element
// "SliderSettings").
class SliderSettings : public LoadableFromXML
{
public:
    explicit SliderSettings(AppEngine* engine);
    ~SliderSettings() override;

    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

private:
    AppEngine* engine;
};

// The dock windows of the main window (element "AuxWindowLayout" holding an
// "AuxWindowLayout" child with the docks).
class AuxWindowLayoutProxy : public LoadableFromXML
{
public:
    explicit AuxWindowLayoutProxy(AppEngine* engine);
    ~AuxWindowLayoutProxy() override;

    // Restores the docks through the application; nothing without it.
    void read(AdvXMLParser::Element& element) override;
    // Nothing without the application.
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

private:
    AppEngine* engine;
};

// The current scheme of a scheme manager: the section holds the scheme's
// name ("current") and, for a scheme that is not built in, the whole scheme
// as a child, which reading imports into the manager. The section keeps a
// private copy of the last scheme read or made current. Instances apply the
// scheme read to the live tables in their own read.
template <typename Manager, typename Scheme>
class SchemaManagerProxy : public LoadableFromXML
{
public:
    explicit SchemaManagerProxy(Manager* manager) : manager(manager) {}
    ~SchemaManagerProxy() override = default;

    // Makes the named scheme current, or imports the scheme child.
    void read(AdvXMLParser::Element& element) override { readScheme(element); }
    // "current", and the scheme child unless the scheme is built in.
    void write(AdvXMLParser::Element& element) override;
    // The manager's element name.
    QString getElementName() const override { return manager->getElementName(); }
    // The manager's current scheme name.
    QString getValueDescription() const override { return manager->currentName; }

    const Scheme& getScheme() const { return scheme; }

    // The name under which an embedded scheme is stored.
    static QString importName();

protected:
    // Steps of read before the scheme is applied: the manager's current
    // scheme and the private copy are brought up to date.
    void readScheme(AdvXMLParser::Element& element);

    Manager* manager;
    Scheme scheme;
};

// The current font-and-colour scheme (element "FontAndColorTable").
class FontAndColorSchemeProxy : public SchemaManagerProxy<FontAndColorSchemaManager, FontAndColorSchema>
{
public:
    FontAndColorSchemeProxy(FontAndColorSchemaManager* manager, Options::QuillonOptions* options);
    ~FontAndColorSchemeProxy() override;

    // Also makes the scheme's colours (with the colour gradient's linked
    // colours over them) the current colour table and its fonts the font
    // table.
    void read(AdvXMLParser::Element& element) override;

private:
    Options::QuillonOptions* options;
};

// The current toolbar scheme (element "ToolbarSchemaTable").
class ToolbarSchemeProxy : public SchemaManagerProxy<ToolbarSchemaManager, ToolbarSchema>
{
public:
    explicit ToolbarSchemeProxy(ToolbarSchemaManager* manager);
    ~ToolbarSchemeProxy() override;

    // Also gives the scheme's rows to the process-wide toolbar table.
    void read(AdvXMLParser::Element& element) override;
};

// The current colour map (element "ColorGradientTable"): the scheme read
// becomes the target gradient (the options' current one). Writing takes the
// manager's current gradient, or the target when the manager has none.
class ColorGradientSchemeProxy : public SchemaManagerProxy<ColorGradientManager, ColorGradientModel>
{
public:
    ColorGradientSchemeProxy(ColorGradientManager* manager, ColorGradientModel* target);
    ~ColorGradientSchemeProxy() override;

    // Makes the named gradient current, or imports the embedded one under
    // "Imported Profile" (a numbered name beside a read-only preset of that
    // name); either way the target becomes a copy of it.
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;

private:
    ColorGradientModel* target;
};

// ============================================================================
// Implementation
// ============================================================================

template <typename Manager, typename Scheme>
QString SchemaManagerProxy<Manager, Scheme>::importName()
{
    QString name;
    if (StringTable* table = StringTable::getInstance())
        table->getTextW(SettingsSections::importedProfileTextId, name);
    // An empty preset name could be neither stored nor shown.
    if (name.isEmpty()) name = QStringLiteral("Imported Profile");
    return name;
}

template <typename Manager, typename Scheme>
void SchemaManagerProxy<Manager, Scheme>::readScheme(AdvXMLParser::Element& element)
{
    QString name = importName();
    const QString current = element.findAttribute(QStringLiteral("current"))->getValue();
    const QString childName = scheme.getElementName();
    AdvXMLParser::XMLNode* node = element.findChild(childName, 0, AdvXMLParser::ElementNode);

    if (AdvXMLParser::isNull(node)) {
        manager->setCurrentSchema(current);
        if (manager->currentSchema) scheme = *manager->currentSchema;
        return;
    }

    // A fresh record, so that flags the child does not state do not come
    // from the scheme held before.
    scheme = Scheme();
    scheme.read(*static_cast<AdvXMLParser::Element*>(node));

    auto existing = manager->schemas.find(name);
    if (existing != manager->schemas.end() && Manager::isReadOnly(existing->second))
        name = manager->makeUniqueName(name);
    // Replacing a record in the map keeps its address, so the manager's
    // current pointer stays valid.
    manager->schemas[name] = scheme;
    manager->setCurrentSchema(name);
}

template <typename Manager, typename Scheme>
void SchemaManagerProxy<Manager, Scheme>::write(AdvXMLParser::Element& element)
{
    element.getOrAddAttribute(QStringLiteral("current"))->setText(manager->currentName);
    Scheme* written = manager->currentSchema ? manager->currentSchema : &scheme;
    if (Manager::isDefaultSchema(*written)) return;
    AdvXMLParser::Element* child = element.getOrAddElement(written->getElementName());
    // The section is replaced, not added to.
    child->deleteChildren();
    written->write(*child);
}

} // namespace ProfileProxies
