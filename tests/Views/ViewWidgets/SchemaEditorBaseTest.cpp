/*
 * Drives a preset-list editor template through small hosts: pitch-range presets grouped by
 * category, and colour maps in a flat list. A host hands its widgets to the base, routes the
 * combo's index changes to onSchemaSelected and records the hooks the base calls back. A test
 * builds a manager, gives it to a host, fills the combo, then selects, deletes, renames or
 * commits. Results are read from the host's working copy, the combo rows, the button states and
 * the recorded calls. Saving under another name opens a modal dialog, so its answer has to be
 * queued before the save is triggered.
 */
#include "ModalAnswerTestSupport.h"
#include "Options/AmbitusData.h"
#include "Settings/ColorGradientModel.h"
#include "ViewWidgets/SchemaEditorBase.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Editor = SchemaEditorBase<Options::AmbitusData, FontStyleComboBox, AmbitusSchemaManager>;

// A host as the pitch-range view is one: its own combo, buttons and
// read-only box, the selection handler connected, hooks recorded.
class Host : public Editor
{
public:
    // The base is built first with a fresh combo; the buttons and the box exist by the time the
    // body runs, so their addresses can be handed over here. Connections are made before any fill,
    // so index changes during a fill reach the selection handler too.
    explicit Host(const AmbitusSchemaManager& manager) : Editor(manager, new FontStyleComboBox)
    {
        // The combo was created without a parent, so the host takes it back from the base and
        // deletes it through the unique pointer.
        comboBox.reset(getCombo());
        setDeleteButton(&deleteButton);
        setSaveButton(&saveButton);
        setReadOnlyCheckBox(&readOnlyBox);
        // The overload is named because QComboBox has had a second currentIndexChanged taking
        // text. Passing false means that selecting the preset already applied does not apply it
        // again.
        QObject::connect(comboBox.get(), QOverload<int>::of(&QComboBox::currentIndexChanged),
                         [this](int) { onSchemaSelected(false); });
        // Counting before the call lets a test tell whether the base set the box silently or set
        // off its toggle signal.
        QObject::connect(&readOnlyBox, &QCheckBox::toggled, [this](bool) {
            ++readOnlyToggles;
            readOnlyToggled();
        });
    }
    FontStyleComboBox& box() { return *comboBox; }
    // The base works on its own copy, so tests can pass a temporary manager and must look here,
    // not at the manager they passed in, to see the outcome.
    AmbitusSchemaManager& copy() { return workingCopy; }
    // Like the extra first item below, this flag shows in the combo after the next fillSchemaCombo
    // call.
    void setShowHidden(bool on) { showHiddenSchemas = on; }
    void setExtraFirstItem(const QString& text) { extraFirstItem = text; }
    // The save button's handler, as a host's slot would call it.
    void clickSaveAs() { saveSchemaAs(); }
    // True means the edit went into a newly made preset, false that the current one took it.
    bool commit(const Options::AmbitusData& edited) { return commitEditedSchema(edited); }
    // The match is exact, so a preset in a grouped list needs its two leading spaces: "  Alto" is
    // found, "Alto" is not. An absent text gives -1.
    int rowOf(const QString& text) const { return comboBox->findText(text); }

    // Holds descriptions, which equal the preset names as long as a test has not changed them.
    std::vector<QString> applied;
    int modified = 0;
    int noSelection = 0;
    int decorated = 0;
    int readOnlyToggles = 0;
    QPushButton deleteButton;
    QPushButton saveButton;
    QCheckBox readOnlyBox;

protected:
    void applySchema(Options::AmbitusData* record) override
    {
        // A null record is logged as "(none)" rather than dropped, so an unwanted call without a
        // preset would still show up in the list.
        applied.push_back(record ? record->description : QStringLiteral("(none)"));
    }
    void onSchemaModified() override { ++modified; }
    void onNoSchemaSelected() override { ++noSelection; }
    void decorateItem(int, const QString&, const Options::AmbitusData&) override { ++decorated; }

private:
    // Last member, so it is destroyed before the buttons and the recorded fields its handler could
    // touch.
    std::unique_ptr<FontStyleComboBox> comboBox;
};

void addPreset(AmbitusSchemaManager& manager, const QString& name, const QString& category, bool readOnly,
               bool isDefault)
{
    // Indexing creates the record when the name is new and otherwise overwrites the existing one.
    // Fields not set below keep their defaults.
    Options::AmbitusData& record = manager.schemas[name];
    record.category = category;
    // The description names the preset, so applied records can be told apart.
    record.description = name;
    record.readOnly = readOnly;
    record.isDefault = isDefault;
}

// Male presets listed first by the category order; one preset hidden in
// a category of its own; one without a category; one display name that
// sorts before its stored name's neighbours.
AmbitusSchemaManager makeManager()
{
    AmbitusSchemaManager manager;
    addPreset(manager, "Bass", "Male voices", true, true);
    addPreset(manager, "Tenor", "Male voices", true, false);
    addPreset(manager, "My tenor", "Male voices", false, false);
    addPreset(manager, "Soprano", "Female voices", true, true);
    addPreset(manager, "Alto", "Female voices", false, false);
    addPreset(manager, "Secret", "Hidden stuff", false, false);
    addPreset(manager, "Loose", "", false, false);
    // Hiding a name leaves the record in the map; whether it is listed depends on the host's
    // showHiddenSchemas.
    manager.hiddenNames.insert("Secret");
    // A display name changes the row text and its sorting. The stored name stays the key for
    // lookups and for the SchemaName role.
    manager.displayNames["My tenor"] = "A tenor of mine";
    // Categories missing from this list are still shown, after the ones it names.
    manager.categoryOrder = QStringList{"Male voices"};
    // Done after the presets are added, so that "Alto" is there to become current.
    manager.setCurrentSchema("Alto");
    return manager;
}

// One combo row in comparable form. The text is what the user reads, schemaName the stored key,
// which is empty for a header.
struct Row
{
    QString text;
    bool header;
    bool bold;
    QString schemaName;
};

// Reads the rows back through their item roles. A role without data yields an invalid QVariant,
// which reads as false, a default font or an empty string, so plain rows need no special case.
std::vector<Row> rowsOf(FontStyleComboBox& combo)
{
    std::vector<Row> rows;
    for (int i = 0; i < combo.count(); ++i)
        rows.push_back({combo.itemText(i), combo.itemData(i, SchemaEditorRoles::CategoryHeader).toBool(),
                        combo.itemData(i, Qt::FontRole).value<QFont>().bold(),
                        combo.itemData(i, SchemaEditorRoles::SchemaName).toString()});
    return rows;
}

// Compares row by row and also requires that exactly the headers are marked NotSelectable.
void expectRows(FontStyleComboBox& combo, const std::vector<Row>& expected)
{
    const std::vector<Row> rows = rowsOf(combo);
    // Stops before the loop could index past the shorter list. It leaves this helper, not the test
    // that called it.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].text, expected[i].text) << "row " << i;
        EXPECT_EQ(rows[i].header, expected[i].header) << "row " << i;
        EXPECT_EQ(rows[i].bold, expected[i].bold) << "row " << i;
        EXPECT_EQ(rows[i].schemaName, expected[i].schemaName) << "row " << i;
        EXPECT_EQ(combo.itemData(int(i), SchemaEditorRoles::NotSelectable).toBool(), expected[i].header)
            << "row " << i;
    }
}

// Seven presets in four categories give eleven rows: each header, then its presets indented by two
// spaces.
TEST(SchemaEditorBaseTest, FillGroupsByCategoryInOrderThenByDisplayName)
{
    Host host(makeManager());
    host.fillSchemaCombo(false);
    // The label for presets without a category is asked from the manager, so the test does not
    // depend on its wording.
    const QString uncategorized = host.copy().getCategoryOrUncategorized(host.copy().schemas.at("Loose"));
    // "My tenor" would sort between Bass and Tenor by its stored name, but its display name "A
    // tenor of mine" puts it first. Bold marks the read-only presets Bass, Tenor and Soprano; the
    // other presets and the headers are not bold.
    expectRows(host.box(), {{"Male voices", true, false, ""},
                            {"  A tenor of mine", false, false, "My tenor"},
                            {"  Bass", false, true, "Bass"},
                            {"  Tenor", false, true, "Tenor"},
                            {"Female voices", true, false, ""},
                            {"  Alto", false, false, "Alto"},
                            {"  Soprano", false, true, "Soprano"},
                            {"Hidden stuff", true, false, ""},
                            {"  Secret", false, false, "Secret"},
                            {uncategorized, true, false, ""},
                            {"  Loose", false, false, "Loose"}});
    EXPECT_TRUE(host.box().itemData(0, Qt::FontRole).value<QFont>().italic());
    EXPECT_EQ(host.box().currentIndex(), host.rowOf("  Alto"));
    // One call for each of the seven presets and none for the four headers.
    EXPECT_EQ(host.decorated, 7);
    EXPECT_TRUE(host.applied.empty()) << "no selection without select";

    // Hidden filtering drops the category whose presets are all hidden.
    host.setShowHidden(false);
    host.fillSchemaCombo(false);
    EXPECT_EQ(host.rowOf("Hidden stuff"), -1);
    EXPECT_EQ(host.rowOf("  Secret"), -1);
    // Eleven rows less the hidden preset and its header leave nine.
    EXPECT_EQ(host.box().count(), 9);
}

TEST(SchemaEditorBaseTest, WithoutCurrentPresetTheFirstReadOnlyOfTheListBecomesCurrent)
{
    AmbitusSchemaManager manager = makeManager();
    // Female first: the list's first read-only preset is Soprano, while
    // the map's would be Bass.
    manager.categoryOrder = QStringList{"Female voices", "Male voices"};
    // The name and the pointer describe the same current preset, so both are reset to leave the
    // manager without one.
    manager.currentName.clear();
    manager.currentSchema = nullptr;
    Host host(manager);
    host.fillSchemaCombo(true);
    EXPECT_EQ(host.copy().currentName, "Soprano");
    // The fill picks the preset and applies it in one go. A second entry would mean the index
    // change had applied it again.
    ASSERT_EQ(host.applied.size(), 1u);
    EXPECT_EQ(host.applied[0], "Soprano");
}

// The argument of onSchemaSelected decides whether a preset already applied is applied again; a
// changed selection is applied either way.
TEST(SchemaEditorBaseTest, SelectionAppliesOnceUnlessForcedAndHeadersPassItOn)
{
    Host host(makeManager());
    host.fillSchemaCombo(true);
    // The manager already names Alto as current, so comparing names alone would skip this
    // application and leave the host showing nothing.
    ASSERT_EQ(host.applied, std::vector<QString>{"Alto"}) << "the first selection applies even the current one";
    EXPECT_EQ(host.modified, 1);
    host.onSchemaSelected(false);
    EXPECT_EQ(host.applied.size(), 1u);
    host.onSchemaSelected(true);
    EXPECT_EQ(host.applied.size(), 2u);

    // The "Female voices" header hands the choice to Alto below it; the
    // header row itself is never current.
    host.box().setCurrentIndex(host.rowOf("  Bass"));
    EXPECT_EQ(host.applied.back(), "Bass");
    // Choosing the header makes the handler move the index one row down, which changes the index
    // again from inside the handler. The checks below make sure this nested change ends in a
    // single application.
    host.box().setCurrentIndex(host.rowOf("Female voices"));
    EXPECT_EQ(host.box().currentIndex(), host.rowOf("  Alto"));
    EXPECT_EQ(host.copy().currentName, "Alto");
    EXPECT_EQ(host.applied.back(), "Alto");
    // The three are the fill, the forced selection and the move from Bass. A fourth would come
    // from applying in both the outer and the nested handler call.
    EXPECT_EQ(std::count(host.applied.begin(), host.applied.end(), "Alto"), 3) << "applied once for the move";
}

// Three presets cover the kinds of protection: editable, read-only, and read-only as well as
// default. Saving is possible for all three, deleting just for the editable one.
TEST(SchemaEditorBaseTest, ButtonsFollowTheCurrentPresetsProtection)
{
    Host host(makeManager());
    host.fillSchemaCombo(true);
    struct Case
    {
        const char* row;
        bool deleteEnabled, boxEnabled, boxChecked;
    };
    const Case cases[] = {{"  Alto", true, true, false},
                          {"  Tenor", false, true, true},   // read-only: may be unlocked
                          {"  Bass", false, false, true}};  // default: stays read-only
    for (const Case& c : cases) {
        host.box().setCurrentIndex(host.rowOf(c.row));
        EXPECT_TRUE(host.saveButton.isEnabled()) << c.row;
        EXPECT_EQ(host.deleteButton.isEnabled(), c.deleteEnabled) << c.row;
        EXPECT_EQ(host.readOnlyBox.isEnabled(), c.boxEnabled) << c.row;
        EXPECT_EQ(host.readOnlyBox.isChecked(), c.boxChecked) << c.row;
    }
    // A toggle signal sent while the box follows the selection would run readOnlyToggled, which
    // writes the flag of the current preset. Walking through the list must not do that.
    EXPECT_EQ(host.readOnlyToggles, 0) << "setting the box runs no toggle handler";

    // Ticking the box on an editable preset locks it.
    host.box().setCurrentIndex(host.rowOf("  Alto"));
    // Unlike the base's silent update, setChecked on a changed state emits toggled, just as a
    // click by the user would.
    host.readOnlyBox.setChecked(true);
    EXPECT_TRUE(host.copy().schemas.at("Alto").readOnly);
    EXPECT_FALSE(host.deleteButton.isEnabled());
    const int alto = host.rowOf("  Alto");
    EXPECT_TRUE(host.box().itemData(alto, Qt::FontRole).value<QFont>().bold());
    // Locking changes how the row looks, but it must not move the selection.
    EXPECT_EQ(host.box().currentIndex(), alto);
    host.readOnlyBox.setChecked(false);
    EXPECT_FALSE(host.copy().schemas.at("Alto").readOnly);
    EXPECT_TRUE(host.deleteButton.isEnabled());
}

// Deleting has to leave a current preset that is both selected and applied. The neighbour is taken
// from the map's name order, not from the order of the combo.
TEST(SchemaEditorBaseTest, DeleteSelectsAndAppliesTheNeighbourAndRefusesProtectedPresets)
{
    Host host(makeManager());
    host.fillSchemaCombo(true);
    host.box().setCurrentIndex(host.rowOf("  Loose"));
    // Counted after the selection, so the comparison below sees what the deletion alone applied.
    const size_t appliedBefore = host.applied.size();
    host.deleteSchema();
    EXPECT_EQ(host.copy().schemas.count("Loose"), 0u);
    EXPECT_EQ(host.rowOf("  Loose"), -1);
    // The map neighbour before "Loose" is "Bass".
    EXPECT_EQ(host.copy().currentName, "Bass");
    EXPECT_EQ(host.box().currentIndex(), host.rowOf("  Bass"));
    ASSERT_EQ(host.applied.size(), appliedBefore + 1);
    EXPECT_EQ(host.applied.back(), "Bass");

    // Bass is current now and is read-only, so a second deletion has to leave both the rows and
    // the map as they are.
    const int rows = host.box().count();
    host.deleteSchema();
    EXPECT_EQ(host.box().count(), rows);
    EXPECT_EQ(host.copy().schemas.count("Bass"), 1u);
}

// The extra row is a prompt, not a preset. Without presets it is all the combo holds, and the host
// is told so through onNoSchemaSelected.
TEST(SchemaEditorBaseTest, AnExtraFirstRowOverNoPresetsMeansNoSelection)
{
    AmbitusSchemaManager empty;
    Host host(empty);
    host.setExtraFirstItem(QStringLiteral("(choose a profile)"));
    host.fillSchemaCombo(true);
    ASSERT_EQ(host.box().count(), 1);
    EXPECT_TRUE(host.box().itemData(0, SchemaEditorRoles::NotSelectable).toBool());
    EXPECT_EQ(host.noSelection, 1);
    EXPECT_FALSE(host.saveButton.isEnabled());
    EXPECT_FALSE(host.deleteButton.isEnabled());
    EXPECT_FALSE(host.readOnlyBox.isEnabled());
    // The empty state is reported by its own hook; applySchema is not called, not even with a null
    // record.
    EXPECT_TRUE(host.applied.empty());

    // Over presets without a current one, the first read-only preset is
    // the one shown, not the extra row.
    Host filled(makeManager());
    // The host took its copy in the constructor, so the changes below have to go through copy()
    // and come before the fill.
    filled.setExtraFirstItem(QStringLiteral("(choose a profile)"));
    filled.copy().currentName.clear();
    filled.copy().currentSchema = nullptr;
    filled.copy().categoryOrder.clear();
    filled.fillSchemaCombo(false);
    // Row 0 is the extra item. With no category order set, the categories sort by name, which puts
    // "Female voices" in row 1. Alto comes first there but is editable, so Soprano is the first
    // read-only preset.
    EXPECT_EQ(filled.box().itemText(1), "Female voices");
    EXPECT_EQ(filled.copy().currentName, "Soprano");
    EXPECT_EQ(filled.box().currentIndex(), filled.rowOf("  Soprano"));
}

TEST(SchemaEditorBaseTest, TheOwnedComboIsUsedUntilTheHostPointsElsewhere)
{
    // Overrides two hooks and gives no combo, which shows that the other hooks have usable
    // defaults and that the base makes a combo of its own.
    class OwnComboHost : public Editor
    {
    public:
        explicit OwnComboHost(const AmbitusSchemaManager& manager) : Editor(manager) {}

    protected:
        void applySchema(Options::AmbitusData*) override {}
        void onSchemaModified() override {}
    };
    OwnComboHost host(makeManager());
    ASSERT_NE(host.getCombo(), nullptr);
    host.fillSchemaCombo(false);
    EXPECT_EQ(host.getCombo()->count(), 11);
    // The base's own combo can be filled and read without appearing on the screen.
    EXPECT_FALSE(host.getCombo()->isVisible());
    FontStyleComboBox formCombo;
    // The new combo is a local object that dies before the host, so it stays the caller's to
    // destroy. Switching does not fill it; that takes another fillSchemaCombo call.
    host.setCombo(&formCombo);
    host.fillSchemaCombo(false);
    EXPECT_EQ(formCombo.count(), 11);
}

// What the save-preset dialog showed when it opened.
struct SaveDialogSeen
{
    // Plain copies, since the dialog's widgets cannot be relied on once it has been answered.
    QString title, name, description, category;
    bool nameSelected = false, renameOffered = false, renameChecked = false, detailsShown = false;
};

// Has to run while the dialog is open: isVisible is false for a widget whose window is not shown,
// which would make every option look withheld.
SaveDialogSeen seenIn(const SaveSchemaDialog& dialog)
{
    const SaveSchemaDialogForm& form = dialog.form();
    SaveDialogSeen seen;
    seen.title = dialog.windowTitle();
    seen.name = dialog.getSchemaName();
    seen.description = dialog.getDescription();
    seen.category = dialog.getCategory();
    // True when the whole name is selected. An empty name would pass as well, so tests check the
    // name itself too.
    seen.nameSelected = form.m_schemaName->selectedText() == seen.name;
    seen.renameOffered = form.m_groupBox->isVisible();
    seen.renameChecked = form.m_renameAction->isChecked();
    seen.detailsShown = form.m_schemaDescription->isVisible() && form.m_category->isVisible();
    return seen;
}

// The user's answer: texts typed (null ones left), the action clicked (0:
// none), then OK or Cancel.
void answerSave(ModalAnswers::Answerer& answers, SaveDialogSeen& seen, const QString& name, int action, bool ok,
                const QString& description = QString(), const QString& category = QString())
{
    // Only queues the answer; the lambda runs when a dialog opens, so this goes before
    // clickSaveAs. The texts are captured by value, but seen by reference, so the caller's
    // variable must live until the dialog is answered.
    answers.thenAs<SaveSchemaDialog>([=, &seen](SaveSchemaDialog& dialog) {
        // Taken before anything is typed or clicked, so it holds what the dialog offered and not
        // the answer.
        seen = seenIn(dialog);
        const SaveSchemaDialogForm& form = dialog.form();
        // Null and empty differ here: QString() leaves the field as offered, while an empty text
        // clears it.
        if (!name.isNull())
            form.m_schemaName->setText(name);
        if (!description.isNull())
            form.m_schemaDescription->setText(description);
        if (!category.isNull())
            form.m_category->setText(category);
        // 1 picks renaming and 2 copying; with 0 the dialog's own preselection stands.
        if (action == 1)
            form.m_renameAction->click();
        if (action == 2)
            form.m_copyAction->click();
        // Comes last, because this click ends the dialog and with it the chance to change a field.
        form.buttonBox->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
}

TEST(SchemaEditorBaseTest, SaveAsRenamesAnEditablePresetWithTheDialogsTexts)
{
    Host host(makeManager());
    host.fillSchemaCombo(true);
    host.box().setCurrentIndex(host.rowOf("  Alto"));
    const size_t appliedBefore = host.applied.size();

    // Cancel changes nothing.
    {
        // Scoped so that this answerer is gone before the next one is set up.
        ModalAnswers::Answerer answers;
        SaveDialogSeen seen;
        // A new name is typed and renaming is chosen, so Cancel has something to discard.
        answerSave(answers, seen, "Nothing", 1, false);
        host.clickSaveAs();
        EXPECT_TRUE(answers.allAnswered());
        EXPECT_EQ(host.copy().schemas.count("Alto"), 1u);
        EXPECT_EQ(host.copy().schemas.count("Nothing"), 0u);
        EXPECT_EQ(host.applied.size(), appliedBefore);
    }

    ModalAnswers::Answerer answers;
    SaveDialogSeen seen;
    answerSave(answers, seen, "Alto 2", 1, true, "Low female voice", "Choir");
    host.clickSaveAs();
    ASSERT_TRUE(answers.allAnswered());
    EXPECT_EQ(answers.unexpected, 0);
    EXPECT_EQ(seen.title, "Rename / Copy Profile");
    EXPECT_EQ(seen.name, "Alto");
    EXPECT_TRUE(seen.nameSelected);
    EXPECT_TRUE(seen.renameOffered);
    // For an editable preset renaming is preselected; copying has to be chosen.
    EXPECT_TRUE(seen.renameChecked);
    EXPECT_TRUE(seen.detailsShown);
    EXPECT_EQ(seen.description, "Alto");
    EXPECT_EQ(seen.category, "Female voices");

    EXPECT_EQ(host.copy().schemas.count("Alto"), 0u);
    ASSERT_EQ(host.copy().schemas.count("Alto 2"), 1u);
    const Options::AmbitusData& renamed = host.copy().schemas.at("Alto 2");
    EXPECT_EQ(renamed.description, "Low female voice");
    EXPECT_EQ(renamed.category, "Choir");
    EXPECT_EQ(host.copy().currentName, "Alto 2");
    // Listed under its new category, selected and applied once.
    const int row = host.rowOf("  Alto 2");
    // The header is read from the row above, so row 0 would be out of place here.
    ASSERT_GE(row, 1);
    EXPECT_EQ(host.box().itemText(row - 1), "Choir");
    EXPECT_EQ(host.box().currentIndex(), row);
    ASSERT_EQ(host.applied.size(), appliedBefore + 1);
    // The host logs descriptions, so the text typed in the dialog appears here and not the name
    // "Alto 2".
    EXPECT_EQ(host.applied.back(), "Low female voice");
}

// A flat host over colour maps, as the colour-map page is one.
using GradientEditor = SchemaEditorBase<ColorGradientModel, FontStyleComboBox, ColorGradientManager>;

class GradientHost : public GradientEditor
{
public:
    // The members are built after the base, so the combo is handed over in the body. No save
    // button or read-only box is set, which means the base has to manage without them.
    explicit GradientHost(const ColorGradientManager& manager) : GradientEditor(manager, nullptr)
    {
        setCombo(&comboBox);
        setDeleteButton(&deleteButton);
        QObject::connect(&comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged),
                         [this](int) { onSchemaSelected(false); });
    }
    ColorGradientManager& copy() { return workingCopy; }
    void clickSaveAs() { saveSchemaAs(); }

    FontStyleComboBox comboBox;
    QPushButton deleteButton;
    // The name current when each record was applied.
    std::vector<QString> applied;

protected:
    void applySchema(ColorGradientModel* record) override
    {
        // Checks that the base makes a preset current before applying it: the name is logged just
        // when the record is the current one, otherwise "?".
        applied.push_back(record == workingCopy.currentSchema ? workingCopy.currentName : QStringLiteral("?"));
    }
    void onSchemaModified() override {}
};

TEST(SchemaEditorBaseTest, SaveAsCopiesAProtectedPresetUnderANumberedName)
{
    ColorGradientManager manager;
    manager.setDefaultSchemaName("Standard");
    // A table without entries still leaves the default map, under the name set just before.
    ASSERT_TRUE(manager.loadFromText("<ColorGradientTable/>"));
    GradientHost host(manager);
    host.fillSchemaCombo(true);
    ASSERT_EQ(host.copy().currentName, "Standard");

    // The built-in map can only be copied; the name is kept as offered.
    ModalAnswers::Answerer answers;
    SaveDialogSeen seen;
    answerSave(answers, seen, QString(), 0, true);
    host.clickSaveAs();
    ASSERT_TRUE(answers.allAnswered());
    EXPECT_EQ(seen.title, "Rename / Copy Profile");
    EXPECT_EQ(seen.name, "Standard");
    EXPECT_TRUE(seen.nameSelected);
    EXPECT_FALSE(seen.renameOffered);
    EXPECT_FALSE(seen.renameChecked);
    EXPECT_FALSE(seen.detailsShown) << "colour maps have only a name";

    const ColorGradientModel& standard = host.copy().schemas.at("Standard");
    EXPECT_TRUE(standard.readOnly);
    // "Standard" is taken by the original, so the copy gets the number 1 appended.
    ASSERT_EQ(host.copy().schemas.count("Standard1"), 1u);
    const ColorGradientModel& copied = host.copy().schemas.at("Standard1");
    EXPECT_FALSE(copied.readOnly);
    EXPECT_FALSE(copied.isDefault);
    QString standardText, copiedText;
    // Both maps are written from temporary copies, which leaves the presets in the working copy
    // untouched.
    ColorGradientModel(standard).writeToText(standardText, false);
    ColorGradientModel copiedPlain(copied);
    // The copy has lost both protection flags. They are set again on this local object so that the
    // texts differ just where the maps themselves do.
    copiedPlain.readOnly = copiedPlain.isDefault = true;
    copiedPlain.writeToText(copiedText, false);
    EXPECT_EQ(copiedText, standardText) << "the same map";
    EXPECT_EQ(host.copy().currentName, "Standard1");
    // A flat list has no headers, so its rows carry no two-space indent.
    EXPECT_EQ(host.comboBox.currentText(), "Standard1");
    EXPECT_TRUE(host.deleteButton.isEnabled());
    EXPECT_EQ(host.applied, (std::vector<QString>{"Standard", "Standard1"}));

    // Copying the editable one under a taken name numbers it too.
    host.copy().schemas["Mine"];
    // "Mine" was put straight into the map and has no row yet, which is enough to make the name
    // taken. Copying is clicked because an editable preset opens with renaming chosen.
    answerSave(answers, seen, "Mine", 2, true);
    host.clickSaveAs();
    ASSERT_TRUE(answers.allAnswered());
    EXPECT_TRUE(seen.renameOffered);
    EXPECT_EQ(host.copy().currentName, "Mine1");
    EXPECT_EQ(host.copy().schemas.count("Standard1"), 1u);
    EXPECT_EQ(host.comboBox.currentText(), "Mine1");
    EXPECT_EQ(host.applied.back(), "Mine1");
}

// An edit of a read-only preset goes into a numbered, editable copy that becomes current; any
// other preset takes the edit itself. What decides is the read-only flag and not the default flag,
// as Mezzo shows.
TEST(SchemaEditorBaseTest, CommittingAnEditLeavesReadOnlyPresetsAsTheyAre)
{
    struct Case
    {
        const char* preset;
        const char* editedInto;  // the preset that holds the edit afterwards
        bool newPreset;
    };
    const Case cases[] = {
        {"Tenor", "Tenor1", true},   // read-only
        {"Bass", "Bass1", true},     // read-only and default
        {"Alto", "Alto", false},     // editable
        {"Mezzo", "Mezzo", false},   // default but not read-only: takes the edit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        AmbitusSchemaManager manager = makeManager();
        addPreset(manager, "Mezzo", "Female voices", false, true);
        Host host(manager);
        host.fillSchemaCombo(true);
        host.box().setCurrentIndex(host.rowOf(QStringLiteral("  ") + c.preset));
        ASSERT_EQ(host.copy().currentName, c.preset);
        // Copied by value, since an editable preset is changed in place and a reference would show
        // the edit.
        const Options::AmbitusData before = *host.copy().currentSchema;
        const size_t presets = host.copy().schemas.size();
        const size_t appliedBefore = host.applied.size();

        Options::AmbitusData edited = before;
        edited.description = "edited";
        edited.centRadius = 35.0;
        EXPECT_EQ(host.commit(edited), c.newPreset);

        // With Mezzo there are eight presets, so editing Tenor or Bass makes nine, while Alto and
        // Mezzo leave eight.
        EXPECT_EQ(host.copy().schemas.size(), presets + (c.newPreset ? 1 : 0));
        EXPECT_EQ(host.copy().currentName, c.editedInto);
        // The current pointer must lead into the map and not to a stray copy, or later edits would
        // miss the listed preset.
        ASSERT_EQ(host.copy().currentSchema, &host.copy().schemas.at(c.editedInto));
        const Options::AmbitusData& now = host.copy().schemas.at(c.editedInto);
        EXPECT_EQ(now.description, "edited");
        EXPECT_EQ(now.centRadius, 35.0);
        EXPECT_FALSE(now.readOnly);
        // Taking an edit also ends being a default: Mezzo starts with the flag set and loses it.
        EXPECT_FALSE(now.isDefault);
        if (c.newPreset) {
            const Options::AmbitusData& original = host.copy().schemas.at(c.preset);
            EXPECT_EQ(original.description, before.description);
            EXPECT_EQ(original.centRadius, before.centRadius);
            EXPECT_EQ(original.readOnly, before.readOnly);
            EXPECT_EQ(original.isDefault, before.isDefault);
        }
        // The list shows and selects the preset holding the edit; the host
        // shows the edit already and is not made to apply it again.
        const int row = host.rowOf(QStringLiteral("  ") + c.editedInto);
        ASSERT_GE(row, 0);
        EXPECT_EQ(host.box().currentIndex(), row);
        EXPECT_FALSE(host.box().itemData(row, Qt::FontRole).value<QFont>().bold());
        EXPECT_EQ(host.applied.size(), appliedBefore);
        EXPECT_TRUE(host.deleteButton.isEnabled());
        EXPECT_TRUE(host.readOnlyBox.isEnabled());
        EXPECT_FALSE(host.readOnlyBox.isChecked());
    }
}

} // namespace
