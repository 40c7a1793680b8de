#pragma once
#include "Settings/CommandNameTable.h"
#include "Settings/LoadableFromXML.h"
#include "Settings/SchemaManager.h"
#include <QString>
#include <cstdint>
#include <vector>

// One element of a toolbar row: a command button or a separator.
class ToolbarElement : public LoadableFromXML
{
public:
    ToolbarElement() = default;
    ~ToolbarElement() override = default;

    // "Separator": a separator with its "width". "Tool": the command named
    // by "id" and "showIcon". Any other element name reads nothing.
    void read(AdvXMLParser::Element& element) override;
    // The attributes of the element's form ("width", or "id" and
    // "showIcon"); the caller names the element by xmlName().
    void write(AdvXMLParser::Element& element) override;
    // "Separator" or "Tool", the name under which the element is written.
    QString xmlName() const;

    bool isSeparator = false;
    bool showIcon = true;
    float width = 0.0f;
    int32_t command = CommandNameTable::noCommand;
};

// The rows of toolbars the main window builds, one toolbar per row.
class ToolbarTable
{
public:
    class ToolbarTableInstance : public LoadableFromXML
    {
    public:
        using Row = std::vector<ToolbarElement>;

        ToolbarTableInstance() = default;
        ~ToolbarTableInstance() override = default;

        // Replaces the rows: every child of every "Toolbar" child whose name
        // starts with "Row" is one row, in document order; every child of a
        // row is one element.
        void read(AdvXMLParser::Element& element) override;
        // One "Toolbar" child per row, holding the row as "Row", so that
        // read gives the same rows back.
        void write(AdvXMLParser::Element& element) override;
        QString getElementName() const override;

        void clear() { rows.clear(); }

        std::vector<Row> rows;
    };

    // The process-wide table the main window builds its toolbars from;
    // empty until a scheme is applied.
    static ToolbarTableInstance& getInstance();
};

// A named toolbar layout (kept by name in the toolbar scheme manager, which
// writes the name).
class ToolbarSchema : public LoadableFromXML
{
public:
    ToolbarSchema() = default;
    ~ToolbarSchema() override = default;

    // The table from the first "Toolbars" child (empty without one), then
    // "readOnly" and "isDefault" (exactly "true" is true; missing leaves
    // the flag).
    void read(AdvXMLParser::Element& element) override;
    // "Toolbars" with the table's rows, then "readOnly" and "isDefault".
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    void clearToolbars() { table.clear(); }

    ToolbarTable::ToolbarTableInstance table;
    bool readOnly = false;
    bool isDefault = false;
};

// The named toolbar layouts (element "ToolbarSchemaTable").
using ToolbarSchemaManager = SchemaManager<ToolbarSchema, IsNotCategorized, TranslateNames>;

// The process-wide toolbar scheme store, built on first use.
ToolbarSchemaManager& getToolbarSchemaManager();
