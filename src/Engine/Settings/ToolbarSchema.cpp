/*
 * Converts toolbar layouts between XML and memory. A ToolbarSchema hands its "Toolbars" element to
 * a ToolbarTableInstance, which builds rows and lets a ToolbarElement read or write each item.
 * Besides the table inside each schema there is one shared table, returned by
 * ToolbarTable::getInstance; reading a schema fills only the schema's own table.
 */
#include "Settings/ToolbarSchema.h"
#include "Xml/AdvXMLParser.h"
#include "Xml/XmlElements.h"

using AdvXMLParser::Element;
using AdvXMLParser::XMLNode;

namespace {

const QString separatorName = QStringLiteral("Separator");
const QString toolName = QStringLiteral("Tool");
const QString toolbarName = QStringLiteral("Toolbar");
const QString rowName = QStringLiteral("Row");
const QString toolbarsName = QStringLiteral("Toolbars");

} // namespace

// --- ToolbarElement ------------------------------------------------------------

void ToolbarElement::read(Element& element)
{
    const QString& name = element.getName();
    // An element of any other name keeps the defaults, and the table's read still adds it to its
    // row, as a non-separator without a command.
    if (name == separatorName) {
        isSeparator = true;
        readFloat(element.findAttribute(QStringLiteral("width")), width);
    } else if (name == toolName) {
        command = CommandNameTable::getId(element.findAttribute(QStringLiteral("id"))->getValue());
        readBoolValue(element.findAttribute(QStringLiteral("showIcon")), showIcon);
    }
}

void ToolbarElement::write(Element& element)
{
    if (isSeparator) {
        element.getOrAddAttribute(QStringLiteral("width"))->setFloatValue(width);
    } else {
        element.getOrAddAttribute(QStringLiteral("id"))->setText(CommandNameTable::getName(command));
        element.getOrAddAttribute(QStringLiteral("showIcon"))->setBoolValue(showIcon);
    }
}

QString ToolbarElement::xmlName() const
{
    return isSeparator ? separatorName : toolName;
}

// --- ToolbarTable ---------------------------------------------------------------

void ToolbarTable::ToolbarTableInstance::read(Element& element)
{
    // Without this, reading into a filled table would append to its old rows.
    rows.clear();
    forEachChildElement(element, [this](Element& toolbar) {
        if (toolbar.getName() != toolbarName) return;
        forEachChildElement(toolbar, [this](Element& rowElement) {
            // The prefix test accepts numbered names such as "Row1" as well as plain "Row".
            if (!rowElement.getName().startsWith(rowName)) return;
            // The row is added before its items are read, so an element without children still
            // yields an empty row.
            rows.emplace_back();
            Row& row = rows.back();
            forEachChildElement(rowElement, [&row](Element& item) {
                // Each item needs a new object, because ToolbarElement::read sets isSeparator but
                // never resets it.
                ToolbarElement toolbarElement;
                toolbarElement.read(item);
                row.push_back(toolbarElement);
            });
        });
    });
}

void ToolbarTable::ToolbarTableInstance::write(Element& element)
{
    // The main window makes one toolbar of each row, so each row gets a
    // toolbar of its own.
    for (Row& row : rows) {
        // The grouping of the source is not kept: one "Toolbar" with two rows is written as two
        // "Toolbar" elements with one "Row" each, which read turns into the same two rows.
        Element* rowElement = element.addElement(toolbarName)->addElement(rowName);
        for (ToolbarElement& item : row) item.write(*rowElement->addElement(item.xmlName()));
    }
}

QString ToolbarTable::ToolbarTableInstance::getElementName() const
{
    return QStringLiteral("ToolbarTable");
}

ToolbarTable::ToolbarTableInstance& ToolbarTable::getInstance()
{
    static ToolbarTableInstance instance;
    return instance;
}

// --- ToolbarSchema --------------------------------------------------------------

void ToolbarSchema::read(Element& element)
{
    XMLNode* toolbars = element.findChild(toolbarsName, 0, AdvXMLParser::ElementNode);
    // A schema object that is read again must not keep the rows of its earlier content when the
    // new element has no "Toolbars".
    if (AdvXMLParser::isNull(toolbars))
        table.clear();
    else
        table.read(*static_cast<Element*>(toolbars));
    readBoolValue(element.findAttribute(QStringLiteral("readOnly")), readOnly);
    readBoolValue(element.findAttribute(QStringLiteral("isDefault")), isDefault);
}

void ToolbarSchema::write(Element& element)
{
    table.write(*element.getOrAddElement(toolbarsName));
    element.getOrAddAttribute(QStringLiteral("readOnly"))->setBoolValue(readOnly);
    element.getOrAddAttribute(QStringLiteral("isDefault"))->setBoolValue(isDefault);
}

QString ToolbarSchema::getElementName() const
{
    return QStringLiteral("ToolbarSchema");
}

ToolbarSchemaManager& getToolbarSchemaManager()
{
    // Constructed on the first call, so callers do not depend on the initialization order of other
    // static objects.
    static ToolbarSchemaManager manager(QStringLiteral("ToolbarSchemaTable"));
    return manager;
}
