#pragma once
#include "Settings/LoadableFromXML.h"
#include <QString>
#include <QStringList>
#include <memory>

namespace AdvXMLParser {
class Element;
}

// The content of a settings element that its record does not interpret yet:
// the attributes and children, held as read so that writing the record gives
// them back. Copies hold their own copy of the content.
class KeptXmlContent
{
public:
    KeptXmlContent();
    KeptXmlContent(const KeptXmlContent& other);
    KeptXmlContent& operator=(const KeptXmlContent& other);
    ~KeptXmlContent();

    // Takes the element's attributes and children, except the attributes
    // named in skipped (the ones the record reads itself). With overlay the
    // content is laid over what is held: attributes replace those of the same
    // name, and the element's children replace the held ones when it has
    // any. Without it, the held content is replaced. Text children of white
    // space alone (indentation) are not kept.
    void take(const AdvXMLParser::Element& element, const QStringList& skipped, bool overlay);
    // Adds the held attributes the element does not have yet (an attribute
    // already written, such as a preset's "name", is left alone) and a copy
    // of every held child.
    void giveBack(AdvXMLParser::Element& element) const;
    void clear();
    bool isEmpty() const;

private:
    std::unique_ptr<AdvXMLParser::Element> content;
};

// A preset record whose values are not read into fields yet: it reads its
// "readOnly" and "isDefault" flags (exactly "true" is true; a missing one
// leaves the flag) and keeps the rest of the element. Without the overlay
// flag the kept content is replaced; with it, it is laid over. Writing gives
// the kept content back, then the two flags. The derived record names its
// element.
class KeptContentRecord : public LoadableFromXML
{
public:
    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;

    // Drops the kept content (before a preset is read).
    void clearContent() { keptContent.clear(); }

    bool readOnly = false;
    bool isDefault = false;

private:
    KeptXmlContent keptContent;
};
