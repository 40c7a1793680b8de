#pragma once
#include "Settings/LoadableFromXML.h"
#include "Settings/Profile.h"
#include "Settings/SchemaManager.h"
#include <QString>
#include <QStringList>
#include <cstdint>

// One settings profile as the user manages it: a chosen set of settings
// sections (SettingsSections) stored in an embedded settings document, with
// a category, a description and flags. Kept by name in the settings-profile
// manager, which writes the name.
//
// The application decides which live record stands for a section: updating
// a profile binds the records with registerSection and lets them write
// (refreshFromSettings); applying it binds them to a copy of the embedded
// document with registerSectionInto and lets them read.
class SettingsSchema : public LoadableFromXML
{
public:
    // Nothing included, visible, sixteen empty section descriptions, an
    // empty embedded document.
    SettingsSchema();
    // A profile imported from a settings document: its category,
    // description, included set, section descriptions and tag, and a copy
    // of the document; flags clear, visible.
    explicit SettingsSchema(const Profile& source);
    SettingsSchema(const SettingsSchema& other) = default;
    // Copies every field, the embedded document included.
    SettingsSchema& operator=(const SettingsSchema& other) = default;
    ~SettingsSchema() override;

    void read(AdvXMLParser::Element& element) override;
    void write(AdvXMLParser::Element& element) override;
    QString getElementName() const override;

    // The display texts of the sections whose bits are set, in section
    // order, joined by "+" (one to three sections); "many components" for
    // four or more; an empty text for none.
    static QString describeSections(int64_t bits);
    // The display texts of the sections whose bits are set, one each, in
    // section order.
    static QStringList sectionTitles(int64_t bits);
    // The category, or the sections' description when it is empty.
    QString getCategoryOrSections() const;
    // The stored value description of section i while it is included;
    // otherwise (or for an index outside 0 to 15) an empty text.
    QString getSectionDescription(int index) const;
    // The description up to its first carriage return, line feed or tab.
    QString getDescriptionFirstLine() const;
    bool includes(int index) const;

    // Binds the record for section i in the schema's own document and takes
    // its value description as the section's description. False (nothing
    // changes) when the section is not included or the record is null.
    bool registerSection(int index, LoadableFromXML* record);
    // Binds the record for section i in the target. False when there is no
    // target, no record or the section is not included.
    bool registerSectionInto(int index, LoadableFromXML* record, Profile* target);
    // The target when given, else the schema's own document.
    Profile& profileOrOwn(Profile* target);
    // Drops the embedded document with its bindings and header texts.
    void resetProfile();
    // Nothing included and no section descriptions (before a read).
    void clearContent();
    // Rebuilds the embedded document from the bound records. The tag is
    // renewed unless previousText is given and equals the schema's text
    // afterwards, so the tag changes exactly when the content does.
    void refreshFromSettings(const QString* previousText);
    // Copies name, description, category, included set, section
    // descriptions and tag into the embedded document's header before it is
    // saved as a file of its own.
    void syncProfileHeader(const QString& name);
    // Writes the profile as a file of its own ("releaseVersion", "build"
    // and the header of syncProfileHeader with the given name on the
    // root, UTF-16 with a byte-order mark), creating missing folders. A
    // profile that never held settings is written with an empty document.
    // IOException when the file cannot be written.
    void exportToFile(const QString& name, const QString& path);

    bool readOnly = false;
    bool isDefault = false;
    bool isVisible = true;
    int64_t included = 0;    // bit i = section i of SettingsSections
    QString category;        // translated when read
    QString description;     // translated when read
    QString tag;             // a new UUID text whenever the content changes
    QStringList contentDescription;  // per section, the bound value's summary
    Profile profile;
};

// The named settings profiles (element "SettingsSchemaTable").
using SettingsSchemaManager = SchemaManager<SettingsSchema, IsCategorized, TranslateNames>;

// The process-wide settings-profile store, built on first use. The
// application registers it as HotkeyTable::profileManager, through which the
// profile hotkeys find their profiles.
SettingsSchemaManager& getSettingsSchemaManager();

// The name of the manager's profile whose tag is tag, or null; an empty tag
// matches none. Valid until the manager's profiles change.
const QString* findSettingsSchemaByTag(const SettingsSchemaManager& manager, const QString& tag);

// Takes the document of a loaded profile file into the manager and makes
// the profile current; returns its name in the manager. The profile is
// read-only, not default, visible, named by the document's "name" (or
// "New profile"). When a profile of the manager has the document's tag,
// that one becomes current and nothing is added (added false). Otherwise
// it is stored under a unique variant of the name (added true). A document
// without a tag gets a new one: an empty tag never matches, so two
// untagged files are two profiles.
//
// The file comes from outside: values that name a file, folder or program
// (attributes whose names end in "path", "folder", "file", "filename",
// "dir", "directory", "program" or "command", in any case, and whose value
// is not "true" or "false") are emptied in the stored document, so applying
// the profile keeps the user's own locations.
QString importSettingsSchema(SettingsSchemaManager& manager, const Profile& document, bool* added = nullptr);
