#include "OptionPages/CustomizeFontsAndColorsDialog.h"
#include "Engine/AppEngine.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Settings/ColorGradientModel.h"
#include "Settings/ColorTable.h"
#include "Settings/FontTable.h"
#include "Shell/StringTableQt.h"
#include "Support/EngineTestSupport.h"
#include "Tonalis/DocumentView/ModalDialogTestSupport.h"
#include "Ui/MainAppWindow.h"
#include "ViewWidgets/SaveSchemaDialog.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using WidgetTestSupport::waitFor;

namespace {

constexpr uint32_t fontsPageRgb(int r, int g, int b)
{
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

struct FontsPageListener : CustomUIListener
{
    void onCustomUIChanged() override { ++calls; }
    int calls = 0;
};

// A preset whose colours, widths and fonts all differ from another salt's.
FontAndColorSchema fontsPagePreset(int salt, bool readOnly, bool isDefault)
{
    FontAndColorSchema scheme;
    ColorTable::ColorTableInstance& colors = scheme.colorTable;
    for (int i = 0; i < ColorTable::numEntries; ++i) {
        if (colors.isSwitch(i))
            colors.setFlag(i, salt % 2 == 1);
        else if (!colors.isHeading(i))
            colors.setColor(i, fontsPageRgb(salt * 40, i, (salt * 7 + i) & 0xFF));
        colors.setWidth(i, 0.5f * static_cast<float>(salt) + 0.25f * static_cast<float>(i % 3));
    }
    for (int slot = 0; slot < FontTable::numFonts; ++slot)
        scheme.fontTable.fonts[slot] =
            FontTable::FontSpec(QStringLiteral("Face%1_%2").arg(salt).arg(slot), 6.5 + salt + slot, salt % 2 == 0);
    scheme.readOnly = readOnly;
    scheme.isDefault = isDefault;
    return scheme;
}

// The rows, as the options record remembers them, of a tree.
const QString fontsPageNode = QStringLiteral("FontsAndColors");

} // namespace

// A test engine of its own; the process-wide font-and-colour presets
// replaced by three (kept and put back with the tables in use):
//  - "Standard": read-only and default, current;
//  - "Alto": editable, its switch on, flagged as the standard scheme;
//  - "Bass": editable.
class CustomizeFontsAndColorsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QStandardPaths::setTestModeEnabled(true);
        savedManager = getFontAndColorSchemaManager();
        savedColors = ColorTable::getInstance();
        savedFonts = FontTable::getInstance();
        prepare();
    }

    void TearDown() override
    {
        listener.reset();
        engine.reset();
        getFontAndColorSchemaManager() = savedManager;
        ColorTable::getInstance() = savedColors;
        FontTable::getInstance() = savedFonts;
        QStandardPaths::setTestModeEnabled(false);
    }

    void prepare()
    {
        listener.reset();
        engine.reset();
        engine = EngineTestSupport::makeEngine(dir.path());
        listener = std::make_unique<FontsPageListener>();
        FontAndColorSchemaManager presets(QStringLiteral("FontAndColorTable"));
        presets.schemas[QStringLiteral("Standard")] = fontsPagePreset(1, true, true);
        presets.schemas[QStringLiteral("Alto")] = fontsPagePreset(3, false, false);
        presets.schemas[QStringLiteral("Alto")].isStandard = true;
        presets.schemas[QStringLiteral("Bass")] = fontsPagePreset(4, false, false);
        presets.setCurrentSchema(QStringLiteral("Standard"));
        global() = presets;
        ColorTable::getInstance() = savedColors;
        FontTable::getInstance() = savedFonts;
    }

    static FontAndColorSchemaManager& global() { return getFontAndColorSchemaManager(); }
    Options::QuillonOptions& options() { return engine->getOptions(); }

    // The page as the sheet makes it: built, shown, then armed.
    std::unique_ptr<CustomizeFontsAndColorsDialog> openPage()
    {
        auto page = std::make_unique<CustomizeFontsAndColorsDialog>(nullptr);
        page->resize(700, 520);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        QCoreApplication::processEvents();
        page->arm();
        return page;
    }

    static QString shownPreset(CustomizeFontsAndColorsDialog& page)
    {
        FontStyleComboBox& list = *page.schemeListCombo;
        return list.itemData(list.currentIndex(), SchemaEditorRoles::SchemaName).toString();
    }

    static void choosePreset(CustomizeFontsAndColorsDialog& page, const QString& name)
    {
        FontStyleComboBox& list = *page.schemeListCombo;
        const int row = list.findData(name, SchemaEditorRoles::SchemaName);
        ASSERT_GE(row, 0) << name.toStdString();
        list.setCurrentIndex(row);
    }

    // The colour the tree shows for the entry.
    static uint32_t shownColor(CustomizeFontsAndColorsDialog& page, int entry)
    {
        const QColor color = page.m_propertyControl->getColorRow(entry)->value().value<QColor>();
        return fontsPageRgb(color.red(), color.green(), color.blue());
    }

    // True when the tree shows every colour and font of the preset.
    static bool showsPreset(CustomizeFontsAndColorsDialog& page, const FontAndColorSchema& preset)
    {
        FontAndColorSchema shown;
        page.m_propertyControl->getSchema(shown);
        for (int i = 0; i < ColorTable::numEntries; ++i)
            if (!preset.colorTable.isHeading(i) && shown.colorTable.getColor(i) != preset.colorTable.getColor(i))
                return false;
        for (int slot = 0; slot < FontTable::numFonts; ++slot)
            if (shown.fontTable.fonts[slot] != preset.fontTable.fonts[slot])
                return false;
        return true;
    }

    QTemporaryDir dir;
    StringTableQt strings;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<FontsPageListener> listener;
    FontAndColorSchemaManager savedManager{QStringLiteral("FontAndColorTable")};
    ColorTable::ColorTableInstance savedColors;
    FontTable::FontTableInstance savedFonts;
};

// The page opens on the current preset: its values in the tree, the combo
// on its row, a protected preset's delete button off and its box checked,
// nothing modified. The side panel takes a fifth of the page's width.
TEST_F(CustomizeFontsAndColorsDialogTest, OpensOnTheCurrentPreset)
{
    auto page = openPage();
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Fonts and Colors"));
    EXPECT_EQ(page->objectName(), QStringLiteral("CustomizeFontsAndColorsCtrlForm"));
    EXPECT_NE(page->findChild<QFrame*>(QStringLiteral("frame")), nullptr);
    EXPECT_TRUE(page->label_2->text().contains(QStringLiteral("<h2>Fonts and Colors</h2>")));
    EXPECT_EQ(page->renameCopyButton->text(), QStringLiteral("Rename / Copy"));
    EXPECT_EQ(page->Ui::CustomizeFontsAndColorsCtrlForm::deleteButton->text(), QStringLiteral("Delete"));
    EXPECT_EQ(page->isReadOnlyCheckBox->text(), QStringLiteral("Read-only"));

    EXPECT_EQ(shownPreset(*page), QStringLiteral("Standard"));
    EXPECT_EQ(page->schemeListCombo->count(), 3);
    EXPECT_TRUE(showsPreset(*page, global().schemas.at(QStringLiteral("Standard"))));
    EXPECT_FALSE(page->Ui::CustomizeFontsAndColorsCtrlForm::deleteButton->isEnabled());
    EXPECT_TRUE(page->isReadOnlyCheckBox->isChecked());
    EXPECT_FALSE(page->isModified());
    EXPECT_TRUE(page->m_propertyControl->isInitialized());
    EXPECT_EQ(listener->calls, 0);

    for (const int width : {700, 553}) {
        SCOPED_TRACE(width);
        page->resize(width, 520);
        QCoreApplication::processEvents();
        EXPECT_EQ(page->profilePanel->width(), static_cast<int>(width * 0.2));
    }
    page->resize(700, 520);
    // Laid out and painted before the screen is read.
    QCoreApplication::processEvents();
    page->repaint();
    EXPECT_TRUE(WidgetTestSupport::saveScreenArea(QRect(page->mapToGlobal(QPoint(0, 0)), page->size()),
                                                  QStringLiteral("CustomizeFontsAndColorsDialog")));
}

// An edit goes into the page's copy at once: a read-only preset stays as
// it was and the edit becomes a new preset under its name with the next
// free number, current, editable and not default; an editable one takes
// the edit and loses its flags. The tree keeps the edit, nothing reaches
// the process-wide presets before OK, and OK installs the edited colours
// and fonts and tells the listeners once.
TEST_F(CustomizeFontsAndColorsDialogTest, AnEditCommitsIntoTheCurrentPresetOrANumberedCopy)
{
    const struct {
        const char* what;
        QString current;
        QString expected;
        bool newPreset;
    } cases[] = {
        {"read-only Standard", "Standard", "Standard1", true},
        {"editable Alto", "Alto", "Alto", false},
    };
    const uint32_t edited = fontsPageRgb(11, 22, 33);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepare();
        global().setCurrentSchema(c.current);
        const FontAndColorSchema original = global().schemas.at(c.current);
        auto page = openPage();
        page->m_propertyControl->getColorRow(ColorTable::Selected)->setValue(ColorTable::toQColor(edited));

        const FontAndColorSchemaManager& working = page->getWorkingCopy();
        EXPECT_EQ(working.currentName, c.expected);
        EXPECT_EQ(shownPreset(*page), c.expected);
        EXPECT_EQ(working.schemas.size(), c.newPreset ? 4u : 3u);
        ASSERT_NE(working.currentSchema, nullptr);
        const FontAndColorSchema& current = *working.currentSchema;
        EXPECT_EQ(current.colorTable.getColor(ColorTable::Selected), edited);
        EXPECT_EQ(current.colorTable.getColor(ColorTable::Playing), original.colorTable.getColor(ColorTable::Playing));
        EXPECT_EQ(current.fontTable.fonts[FontTable::Piano], original.fontTable.fonts[FontTable::Piano]);
        EXPECT_FALSE(current.readOnly);
        EXPECT_FALSE(current.isDefault);
        EXPECT_FALSE(current.isStandard);
        if (c.newPreset) {
            const FontAndColorSchema& kept = working.schemas.at(c.current);
            EXPECT_EQ(kept.colorTable, original.colorTable);
            EXPECT_TRUE(kept.readOnly);
            EXPECT_TRUE(page->Ui::CustomizeFontsAndColorsCtrlForm::deleteButton->isEnabled());
        }
        EXPECT_EQ(shownColor(*page, ColorTable::Selected), edited);
        EXPECT_TRUE(page->isModified());
        EXPECT_EQ(global().schemas.size(), 3u);
        EXPECT_EQ(global().currentName, c.current);
        EXPECT_EQ(listener->calls, 0);

        page->OnOK();
        EXPECT_FALSE(page->isModified());
        EXPECT_EQ(global().currentName, c.expected);
        EXPECT_EQ(global().schemas.at(c.expected).colorTable.getColor(ColorTable::Selected), edited);
        EXPECT_EQ(ColorTable::getColor(ColorTable::Selected), edited);
        EXPECT_EQ(FontTable::getInstance().fonts[FontTable::Piano], original.fontTable.fonts[FontTable::Piano]);
        EXPECT_EQ(listener->calls, 1);
    }
}

// A switch that is on shows checked; unchecking it stores 0 in the preset
// and, after OK, in the colours in use.
TEST_F(CustomizeFontsAndColorsDialogTest, UncheckingASwitchStoresZero)
{
    global().setCurrentSchema(QStringLiteral("Alto"));
    auto page = openPage();
    CustomizeUIPropertyCtrl::QtVariantProperty* flag =
        page->m_propertyControl->getFlagRow(ColorTable::AutomaticMarkerColors);
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->value().toBool());
    flag->setValue(false);
    EXPECT_EQ(page->getWorkingCopy().currentSchema->colorTable.getColor(ColorTable::AutomaticMarkerColors), 0u);
    page->OnOK();
    EXPECT_FALSE(ColorTable::getFlag(ColorTable::AutomaticMarkerColors));
    EXPECT_EQ(ColorTable::getColor(ColorTable::AutomaticMarkerColors), 0u);
}

// A colour the current colour map links keeps the map's colour in the
// views after OK, though the preset's colour was edited; the tree and the
// preset show the edit. Entries the map does not link take the preset's.
TEST_F(CustomizeFontsAndColorsDialogTest, TheColourMapsLinkedColourWinsAfterOK)
{
    const uint32_t linked = fontsPageRgb(200, 10, 10);
    options().getColorGradient().linkedColors.setColor(ColorTable::RulerLine, linked);
    global().setCurrentSchema(QStringLiteral("Alto"));
    auto page = openPage();
    page->m_propertyControl->getColorRow(ColorTable::RulerLine)->setValue(QColor(1, 2, 3));
    page->m_propertyControl->getColorRow(ColorTable::Selected)->setValue(QColor(4, 5, 6));
    page->OnOK();

    EXPECT_EQ(ColorTable::getColor(ColorTable::RulerLine), linked);
    EXPECT_EQ(ColorTable::getColor(ColorTable::Selected), fontsPageRgb(4, 5, 6));
    EXPECT_EQ(shownColor(*page, ColorTable::RulerLine), fontsPageRgb(1, 2, 3));
    EXPECT_EQ(global().schemas.at(QStringLiteral("Alto")).colorTable.getColor(ColorTable::RulerLine),
              fontsPageRgb(1, 2, 3));
}

// OK without a change installs nothing, tells nobody and leaves the presets
// alone, but keeps the tree's expansion in the options as OK and Cancel
// always do.
TEST_F(CustomizeFontsAndColorsDialogTest, OKWithoutAChangeOnlySavesTheExpansion)
{
    const struct {
        const char* what;
        bool cancel;
    } cases[] = {{"OK", false}, {"Cancel", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepare();
        ColorTable::getInstance().setColor(ColorTable::Selected, 0x123456u);
        auto page = openPage();
        CustomizeFontsAndColorsCtrl& tree = *page->m_propertyControl;
        // The "Fonts" group (row 0) shut by the user.
        tree.setExpanded(tree.topLevelItems()[0], false);
        Options::ExpansionState::Node& node = options().getExpansionState().getNode(fontsPageNode);
        node.states.clear();
        if (c.cancel)
            page->OnCancel();
        else
            page->OnOK();
        EXPECT_EQ(ColorTable::getColor(ColorTable::Selected), 0x123456u);
        EXPECT_EQ(listener->calls, 0);
        EXPECT_EQ(global().currentName, QStringLiteral("Standard"));
        EXPECT_EQ(node.getState(0), 0);
        EXPECT_EQ(node.getState(1), 0);   // the first font
        EXPECT_EQ(node.getState(11), 1);  // "Colors"
        ASSERT_GE(node.states.size(), 144u);
    }
}

// The remembered expansion is shown when the page opens; a row the node
// does not remember follows the rule "groups open, the rest shut".
TEST_F(CustomizeFontsAndColorsDialogTest, OpensWithTheRememberedExpansion)
{
    Options::ExpansionState::Node& node = options().getExpansionState().getNode(fontsPageNode);
    node.states = {0, 1};  // "Fonts" shut, its first font open
    auto page = openPage();
    // The tree's scroll position follows in a queued call.
    QCoreApplication::processEvents();
    CustomizeFontsAndColorsCtrl& tree = *page->m_propertyControl;
    EXPECT_FALSE(tree.isExpanded(tree.topLevelItems()[0]));
    EXPECT_TRUE(tree.isExpanded(tree.items(tree.getFontRow(0)).first()));
    EXPECT_FALSE(tree.isExpanded(tree.items(tree.getFontRow(1)).first()));
    EXPECT_TRUE(tree.isExpanded(tree.topLevelItems()[1]));
    EXPECT_FALSE(tree.isExpanded(tree.items(tree.getColorRow(ColorTable::Selected)).first()));
}

// Choosing another preset shows its values in the same rows (no rebuild)
// and, half a second later and with the sheet still open, the apply timer
// makes it the one in use; Cancel afterwards leaves it in use.
TEST_F(CustomizeFontsAndColorsDialogTest, ChoosingAPresetShowsItAndTheTimerAppliesIt)
{
    auto page = openPage();
    CustomizeFontsAndColorsCtrl& tree = *page->m_propertyControl;
    tree.setExpanded(tree.items(tree.getColorRow(ColorTable::Selected)).first(), true);
    CustomizeUIPropertyCtrl::QtVariantProperty* const selectedRow = tree.getColorRow(ColorTable::Selected);
    const FontAndColorSchema bass = global().schemas.at(QStringLiteral("Bass"));

    choosePreset(*page, QStringLiteral("Bass"));
    EXPECT_EQ(page->getWorkingCopy().currentName, QStringLiteral("Bass"));
    EXPECT_TRUE(showsPreset(*page, bass));
    EXPECT_EQ(tree.getColorRow(ColorTable::Selected), selectedRow);
    EXPECT_TRUE(tree.isExpanded(tree.items(selectedRow).first()));
    EXPECT_TRUE(page->isModified());
    EXPECT_TRUE(page->Ui::CustomizeFontsAndColorsCtrlForm::deleteButton->isEnabled());

    EXPECT_NE(ColorTable::getColor(ColorTable::Selected), bass.colorTable.getColor(ColorTable::Selected));
    EXPECT_TRUE(waitFor([&] { return !page->isModified(); }));
    EXPECT_EQ(global().currentName, QStringLiteral("Bass"));
    EXPECT_EQ(ColorTable::getColor(ColorTable::Selected), bass.colorTable.getColor(ColorTable::Selected));
    EXPECT_EQ(FontTable::getInstance().fonts[FontTable::Markers], bass.fontTable.fonts[FontTable::Markers]);
    EXPECT_EQ(listener->calls, 1);

    page->OnCancel();
    EXPECT_EQ(global().currentName, QStringLiteral("Bass"));
    EXPECT_EQ(ColorTable::getColor(ColorTable::Selected), bass.colorTable.getColor(ColorTable::Selected));
}

// Delete removes an editable preset and shows the one that became current
// in the combo and the tree; the only preset, a read-only one and a
// default one are never deleted.
TEST_F(CustomizeFontsAndColorsDialogTest, DeleteRemovesOnlyAnEditablePresetAndShowsTheNext)
{
    const struct {
        const char* what;
        QString current;
        bool onlyOne;
        bool makeDefault;
        QString after;  // current afterwards
    } cases[] = {
        {"editable Bass", "Bass", false, false, "Alto"},
        {"read-only Standard", "Standard", false, false, "Standard"},
        {"default Alto", "Alto", false, true, "Alto"},
        {"the only preset", "Bass", true, false, "Bass"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepare();
        if (c.onlyOne) {
            global().schemas.erase(QStringLiteral("Standard"));
            global().schemas.erase(QStringLiteral("Alto"));
        }
        if (c.makeDefault)
            global().schemas.at(c.current).isDefault = true;
        global().setCurrentSchema(c.current);
        const size_t before = global().schemas.size();
        auto page = openPage();
        page->OnBnClickedDeleteScheme();
        const FontAndColorSchemaManager& working = page->getWorkingCopy();
        const bool deleted = c.after != c.current;
        EXPECT_EQ(working.schemas.size(), before - (deleted ? 1 : 0));
        EXPECT_EQ(working.currentName, c.after);
        EXPECT_EQ(shownPreset(*page), c.after);
        EXPECT_EQ(page->schemeListCombo->count(), static_cast<int>(working.schemas.size()));
        EXPECT_TRUE(showsPreset(*page, working.schemas.at(c.after)));
    }
}

// The read-only box protects the preset (and the delete button goes);
// a default preset stays read-only when the box is cleared.
TEST_F(CustomizeFontsAndColorsDialogTest, ReadOnlyBoxProtectsThePreset)
{
    global().setCurrentSchema(QStringLiteral("Alto"));
    auto page = openPage();
    QPushButton* deleteButton = page->Ui::CustomizeFontsAndColorsCtrlForm::deleteButton;
    ASSERT_TRUE(deleteButton->isEnabled());
    page->isReadOnlyCheckBox->click();
    EXPECT_TRUE(page->getWorkingCopy().currentSchema->readOnly);
    EXPECT_FALSE(deleteButton->isEnabled());
    EXPECT_TRUE(page->isModified());
    page->isReadOnlyCheckBox->click();
    EXPECT_FALSE(page->getWorkingCopy().currentSchema->readOnly);
    EXPECT_TRUE(deleteButton->isEnabled());

    // A default preset: the box cannot be cleared, and a forced toggle
    // leaves it read-only.
    choosePreset(*page, QStringLiteral("Standard"));
    EXPECT_FALSE(page->isReadOnlyCheckBox->isEnabled());
    {
        const QSignalBlocker blocker(page->isReadOnlyCheckBox);
        page->isReadOnlyCheckBox->setChecked(false);
    }
    page->OnBnClickedReadOnly();
    EXPECT_TRUE(page->getWorkingCopy().currentSchema->readOnly);
    EXPECT_FALSE(deleteButton->isEnabled());
}

// The font and colour dialogs, opened by the button of a row's editor as
// the user does, carry their choice into the preset; OK then makes the
// chosen font the one in use. A cancelled dialog changes nothing.
TEST_F(CustomizeFontsAndColorsDialogTest, TheRowDialogsEditThePreset)
{
    global().setCurrentSchema(QStringLiteral("Alto"));
    auto page = openPage();
    CustomizeFontsAndColorsCtrl& tree = *page->m_propertyControl;
    std::vector<bool> answers;
    std::vector<QVariant> starts;
    tree.editorFactory()->setFontDialog([&](QFont& font, QWidget*) {
        starts.push_back(font);
        font = QFont(QStringLiteral("Chosen"));
        font.setPointSizeF(12.5);
        font.setBold(true);
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    tree.editorFactory()->setColorDialog([&](QColor& color, QWidget*) {
        starts.push_back(color);
        color = QColor(9, 8, 7);
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    const FontAndColorSchema alto = global().schemas.at(QStringLiteral("Alto"));
    const auto runDialogOf = [&](CustomizeUIPropertyCtrl::QtProperty* row) {
        QTreeWidget& rows = *tree.treeWidget();
        rows.scrollToItem(tree.treeItem(tree.items(row).first()));
        tree.editItem(tree.items(row).first());
        // The button of this row's editor (an earlier row's may linger).
        const QRect rowRect = rows.visualItemRect(tree.treeItem(tree.items(row).first()));
        QToolButton* button = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (QToolButton* candidate : rows.viewport()->findChildren<QToolButton*>())
                if (candidate->isVisible()
                    && rowRect.contains(candidate->mapTo(rows.viewport(), candidate->rect().center())))
                    button = candidate;
            return button != nullptr;
        }));
        const size_t before = starts.size();
        button->click();
        ASSERT_TRUE(waitFor([&] { return starts.size() > before; }));
        // What the dialog's answer leaves queued runs before the checks.
        QCoreApplication::processEvents();
    };

    answers = {false, true, true};
    runDialogOf(tree.getFontRow(FontTable::Piano));
    EXPECT_EQ(page->getWorkingCopy().currentSchema->fontTable.fonts[FontTable::Piano],
              alto.fontTable.fonts[FontTable::Piano]);
    EXPECT_FALSE(page->isModified());
    runDialogOf(tree.getFontRow(FontTable::Piano));
    runDialogOf(tree.getColorRow(ColorTable::Playing));
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0].value<QFont>().family(), alto.fontTable.fonts[FontTable::Piano].face);
    EXPECT_EQ(starts[2].value<QColor>(), ColorTable::toQColor(alto.colorTable.getColor(ColorTable::Playing)));

    const FontAndColorSchema& current = *page->getWorkingCopy().currentSchema;
    EXPECT_EQ(current.fontTable.fonts[FontTable::Piano], FontTable::FontSpec(QStringLiteral("Chosen"), 12.5, true));
    EXPECT_EQ(current.colorTable.getColor(ColorTable::Playing), fontsPageRgb(9, 8, 7));
    page->OnOK();
    EXPECT_EQ(FontTable::getInstance().fonts[FontTable::Piano], FontTable::FontSpec(QStringLiteral("Chosen"), 12.5, true));
    EXPECT_EQ(ColorTable::getColor(ColorTable::Playing), fontsPageRgb(9, 8, 7));
}

// Without any preset the tree shows the built-in values and takes no
// edit; OK then has nothing to install.
TEST_F(CustomizeFontsAndColorsDialogTest, WithoutPresetsTheTreeIsNotEditable)
{
    global().schemas.clear();
    global().setCurrentSchema(QString());
    ColorTable::getInstance().setColor(ColorTable::Selected, 0x123456u);
    auto page = openPage();
    EXPECT_FALSE(page->m_propertyControl->isEnabled());
    EXPECT_EQ(page->schemeListCombo->count(), 0);
    EXPECT_TRUE(showsPreset(*page, FontAndColorSchema()));
    page->OnOK();
    EXPECT_EQ(ColorTable::getColor(ColorTable::Selected), 0x123456u);
    EXPECT_EQ(listener->calls, 0);
}

// Rename / Copy: an editable preset may be renamed, a read-only one only
// copied; either way the result becomes current and is shown, in the combo
// and in the tree. Cancel changes nothing.
TEST_F(CustomizeFontsAndColorsDialogTest, RenameOrCopyShowsTheResult)
{
    const struct {
        const char* what;
        QString current;
        bool rename;  // else copy; an empty name cancels
        QString name;
        std::vector<QString> names;  // afterwards, in name order
    } cases[] = {
        {"rename Alto", "Alto", true, "Tenor", {"Bass", "Standard", "Tenor"}},
        {"copy Standard", "Standard", false, "Mine", {"Alto", "Bass", "Mine", "Standard"}},
        {"cancelled", "Alto", true, "", {"Alto", "Bass", "Standard"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepare();
        global().setCurrentSchema(c.current);
        const FontAndColorSchema original = global().schemas.at(c.current);
        auto page = openPage();
        // Another preset shown first: the result must be shown again.
        page->m_propertyControl->updateValues(global().schemas.at(QStringLiteral("Bass")));
        ModalDialogs::Answerer answerer;
        answerer.dialog<SaveSchemaDialog>([&](SaveSchemaDialog& dialog) {
            if (c.name.isEmpty()) {
                dialog.reject();
                return;
            }
            dialog.form().m_schemaName->setText(c.name);
            (c.rename ? dialog.form().m_renameAction : dialog.form().m_copyAction)->setChecked(true);
            dialog.tryToSave();
        });
        page->renameCopyButton->click();
        ASSERT_EQ(answerer.shown.size(), 1u);

        const FontAndColorSchemaManager& working = page->getWorkingCopy();
        std::vector<QString> names;
        for (const auto& entry : working.schemas)
            names.push_back(entry.first);
        EXPECT_EQ(names, c.names);
        const QString expected = c.name.isEmpty() ? c.current : c.name;
        EXPECT_EQ(working.currentName, expected);
        EXPECT_EQ(shownPreset(*page), expected);
        if (!c.name.isEmpty())
            EXPECT_TRUE(showsPreset(*page, original));
    }
}
