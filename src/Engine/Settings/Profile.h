#pragma once
#include "Settings/LoadableFromXML.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>

namespace AdvXMLParser {
class Document;
class Element;
}

// One settings document: an XML document whose root carries a few
// descriptive attributes and whose child elements are the saved forms of
// independent settings records, one child per record, named by the record's
// element name. Loading only parses the text and notes which sections it
// holds; readRegisteredRecords lets every registered record read its child;
// writeRegisteredRecords lets every registered record replace its child.
// Children that no record is registered for are carried through unchanged.
class Profile : public LoadableFromXML
{
public:
    struct RegistryEntry
    {
        LoadableFromXML* record = nullptr;  // not owned; may be null
        bool found = false;                 // the current document has a child of this name
    };
    // Ordered by UTF-16 code units (QString's operator<), a shorter text before
    // a longer one that starts with it; every pass over the registry runs in
    // this order.
    using Registry = std::map<QString, RegistryEntry>;

    Profile();
    // Copies the descriptive texts, included, contentDescription and the
    // registry with its found flags; the document only when cloneDocument is
    // set. displayName is not copied.
    Profile(const Profile& other, bool cloneDocument = true);
    // The same copies; the document becomes a clone of the other's (or none).
    Profile& operator=(const Profile& other);
    ~Profile() override;

    // Binds the record under its element name (an empty name binds nothing).
    // A name already present keeps its found flag; only the record changes.
    void registerRecord(LoadableFromXML* record);
    // The registry holds the name and the current document has that child.
    bool isSectionFound(const QString& elementName) const;

    // Lets the records read their children: all bound records, or with all
    // clear only those whose section was found. Sets currentReleaseVersion to
    // the document's releaseVersion (0 when it has none) first.
    void readRegisteredRecords(bool all);
    // Lets the records (all, or only found ones) that answer isNotDefault
    // replace their children; they then stand after the kept children, in
    // registry order. Without a document, or with recreate, starts from an
    // empty "Tonalis" root. The found flags then follow the new document.
    void writeRegisteredRecords(bool all, bool recreate);
    // The same loop, writing into the element; the document is not touched.
    void writeRegisteredRecordsInto(AdvXMLParser::Element& element, bool all);
    // Takes a copy of the element as the new document (the document's own
    // root stays as it is), reads the descriptive attributes and notes the
    // sections; with apply the bound records read their children at once.
    void readDocument(AdvXMLParser::Element& element, bool apply);

    void read(AdvXMLParser::Element& element) override;
    // Parses the text and takes it as the new document when its
    // releaseVersion is at most 7 and its root is "Tonalis" or "Profile".
    // A refused text leaves the stored document and the found flags as they
    // were. childName is ignored. Throws what the parser throws and
    // InvalidXMLException (codes 10 and 0).
    bool loadFromText(const QString& text, const QString* childName = nullptr, int length = 0) override;
    // Copies the document into an element that has no children yet.
    void write(AdvXMLParser::Element& element) override;
    // Serialises the document with the descriptive attributes (and with
    // withVersion releaseVersion and build); nothing without a document.
    // rootName is ignored.
    void writeToText(QString& out, bool withVersion, const QString* rootName = nullptr) override;
    QString getElementName() const override;

    // For every attribute of source, in order, the attribute of that name on
    // target (added when missing) gets the source's value.
    static void copyElementAttributes(const AdvXMLParser::Element& source, AdvXMLParser::Element& target);
    // Copies attributes and children of source into target (with addSelf into
    // a new child of target named like source). Child elements are copied
    // the same way; every other node becomes a text of its trimmed value.
    static void copyElementContent(const AdvXMLParser::Element& source, AdvXMLParser::Element& target,
                                   bool addSelf);

    const AdvXMLParser::Document* getDocument() const { return document.get(); }
    AdvXMLParser::Document* getDocument() { return document.get(); }
    const Registry& getRegistry() const { return registry; }

    QString name;
    QString displayName;   // name through the string table's user-text translation
    QString category;      // translated when read
    QString description;   // translated when read
    QString tag;
    int64_t included = 0;  // bit i = section i of SettingsSections
    QStringList contentDescription;  // one text per section, 16 after a read

private:
    void copyFieldsFrom(const Profile& other);
    void writeRecordsInto(AdvXMLParser::Element& element, bool all);

    std::unique_ptr<AdvXMLParser::Document> document;
    Registry registry;
};
