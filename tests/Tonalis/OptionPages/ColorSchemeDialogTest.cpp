#include "Support/SilentMainApp.h"
#include "OptionPages/ColorSchemeDialog.h"
#include "Engine/AppEngine.h"
#include "Engine/AppEngineImplementation.h"
#include "Options/AuxWindowLayout.h"
#include "Options/QuillonOptions.h"
#include "Sessions/FileSession.h"
#include "Settings/ColorTable.h"
#include "Shell/StringTableQt.h"
#include "Support/AudioTestSupport.h"
#include "Support/EngineTestSupport.h"
#include "Support/TestScreenshots.h"
#include "Ui/MainApp.h"
#include "ViewWidgets/NumericEditButton.h"
#include "ViewWidgets/NumericEditSpinBox.h"
#include "Views/ViewWidgets/WidgetTestSupport.h"
#include <QCheckBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using WidgetTestSupport::waitFor;

namespace {

using ColorPageFakeMainApp = SilentMainApp;

constexpr int colorPagePacked(int r, int g, int b)
{
    return r | (g << 8) | (b << 16);
}

// A linked interface colour of "Alto", shown while Alto is the current map.
constexpr uint32_t altoSelectedColour = 0x2040C0u;

ColorGradientModel makeColorMap(const std::vector<std::pair<double, int>>& points, bool interpolate)
{
    ColorGradientModel map;
    for (const auto& point : points) {
        ColorGradientModel::Slider slider;
        slider.id = ColorGradientModel::nextSliderId();
        slider.pos = point.first;
        slider.color = point.second;
        map.sliders.push_back(slider);
    }
    map.interpolateColors = interpolate;
    return map;
}

// Same points (position and colour, in position order: the editor sorts
// its map when it paints), flags and linked colours.
::testing::AssertionResult sameColorMap(const ColorGradientModel& a, const ColorGradientModel& b)
{
    const auto points = [](const ColorGradientModel& map) {
        std::vector<std::pair<double, int>> result;
        for (const ColorGradientModel::Slider& slider : map.sliders)
            result.emplace_back(slider.pos, slider.color);
        std::stable_sort(result.begin(), result.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        return result;
    };
    const auto pa = points(a);
    const auto pb = points(b);
    if (pa.size() != pb.size())
        return ::testing::AssertionFailure() << pa.size() << " points against " << pb.size();
    for (size_t i = 0; i < pa.size(); ++i) {
        if (pa[i] != pb[i])
            return ::testing::AssertionFailure() << "point at " << pa[i].first << " colour " << pa[i].second
                                                 << " against " << pb[i].first << " colour " << pb[i].second;
    }
    if (a.interpolateColors != b.interpolateColors)
        return ::testing::AssertionFailure() << "interpolation differs";
    if (a.linkedColors != b.linkedColors)
        return ::testing::AssertionFailure() << "linked colours differ";
    return ::testing::AssertionSuccess();
}

// The controls of the "Settings" tab, found by their object names.
struct SettingsControls
{
    explicit SettingsControls(ColorSchemeDialog& page)
    {
        QWidget& tab = page.getSettingsPage();
        top = tab.findChild<NumericEditSpinBox*>(QStringLiteral("m_colorMapTop"));
        topButton = tab.findChild<NumericEditButton*>(QStringLiteral("m_colorMapTopBtn"));
        usePeak = tab.findChild<QCheckBox*>(QStringLiteral("m_useCurrentPeak"));
        range = tab.findChild<NumericEditSpinBox*>(QStringLiteral("m_colorMapRange"));
        interpolate = tab.findChild<QCheckBox*>(QStringLiteral("m_interpolateColorsCtrl"));
        spaceEvenly = tab.findChild<QPushButton*>(QStringLiteral("m_spaceEvenlyButton"));
        reverse = tab.findChild<QPushButton*>(QStringLiteral("m_reverseOrderButton"));
        EXPECT_TRUE(top && topButton && usePeak && range && interpolate && spaceEvenly && reverse);
    }
    NumericEditSpinBox* top;
    NumericEditButton* topButton;
    QCheckBox* usePeak;
    NumericEditSpinBox* range;
    QCheckBox* interpolate;
    QPushButton* spaceEvenly;
    QPushButton* reverse;
};

// A real engine of the test's own with a test's main application, the
// process-wide colour maps replaced by three presets (kept and put back):
//  - "Standard": the built-in map, read-only and default, current;
//  - "Alto": editable, black - (100, 150, 200) at 0.5 - white, interpolated,
//    linking the "Selected" interface colour;
//  - "Bass": editable, red to blue in steps.
class ColorSchemeDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QStandardPaths::setTestModeEnabled(true);
        savedManager = getColorGradientSchemaManager();
        savedTable = ColorTable::getInstance();
        prepare();
    }

    void TearDown() override
    {
        if (engine)
            engine->setMainApp(nullptr);
        engine.reset();
        getColorGradientSchemaManager() = savedManager;
        ColorTable::getInstance() = savedTable;
        QStandardPaths::setTestModeEnabled(false);
    }

    // A new engine and the three presets, for each case of a table.
    void prepare()
    {
        if (engine)
            engine->setMainApp(nullptr);
        engine.reset();
        engine = EngineTestSupport::makeEngine(dir.path());
        engine->setMainApp(&app);
        ColorTable::getInstance() = savedTable;
        ColorGradientManager presets(QStringLiteral("ColorGradientTable"));
        presets.schemas[QStringLiteral("Standard")] = ColorGradientModel(true);
        presets.schemas[QStringLiteral("Alto")] = alto();
        presets.schemas[QStringLiteral("Bass")] = bass();
        presets.setCurrentSchema(QStringLiteral("Standard"));
        getColorGradientSchemaManager() = presets;
        options().getColorGradient() = ColorGradientModel(true);
    }

    static ColorGradientModel alto()
    {
        ColorGradientModel map =
            makeColorMap({{0.0, 0}, {0.5, colorPagePacked(100, 150, 200)}, {1.0, 0xFFFFFF}}, true);
        map.linkedColors.setColor(ColorTable::Selected, altoSelectedColour);
        return map;
    }
    static ColorGradientModel bass() { return makeColorMap({{0.0, 0x0000FF}, {1.0, 0xFF0000}}, false); }

    Options::QuillonOptions& options() { return engine->getOptions(); }
    static ColorGradientManager& global() { return getColorGradientSchemaManager(); }

    // The page as the sheet makes it: built, shown, then armed.
    std::unique_ptr<ColorSchemeDialog> openPage()
    {
        auto page = std::make_unique<ColorSchemeDialog>(nullptr);
        page->resize(640, 420);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        QCoreApplication::processEvents();
        page->arm();
        return page;
    }

    static QString shownPreset(ColorSchemeDialog& page)
    {
        ColorSchemeCombo& list = page.getSchemeList();
        return list.itemData(list.currentIndex(), ColorSchemeCombo::presetNameRole).toString();
    }

    static void choosePreset(ColorSchemeDialog& page, const QString& name)
    {
        ColorSchemeCombo& list = page.getSchemeList();
        const int row = list.findData(name, ColorSchemeCombo::presetNameRole);
        ASSERT_GE(row, 0) << name.toStdString();
        list.setCurrentIndex(row);
    }

    // Drags the first inner control point 30 pixels up with the left button.
    static void dragFirstInnerPoint(ColorSchemeDialog& page)
    {
        ColorGradientEditor& editor = page.getEditor();
        editor.repaint();
        double inner = -1.0;
        for (const ColorGradientModel::Slider& slider : editor.gradient.sliders) {
            if (slider.pos > 0.0 && slider.pos < 1.0) {
                inner = slider.pos;
                break;
            }
        }
        ASSERT_GT(inner, 0.0);
        const int x = (editor.getHandleLeft() + editor.getHandleRight()) / 2;
        const int y = static_cast<int>(editor.positionToY(inner));
        QWindow* window = page.windowHandle();
        const auto at = [&](int dy) { return editor.mapTo(&page, QPoint(x, y + dy)); };
        QTest::mousePress(window, Qt::LeftButton, {}, at(0));
        QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, {}, at(-10));
        QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, {}, at(-30));
        QTest::mouseRelease(window, Qt::LeftButton, {}, at(-30));
    }

    // A float file whose loudest sample lies at levelDb, open and active.
    FileSession* openFileAtLevel(double levelDb)
    {
        const double amplitude = std::pow(10.0, levelDb / 20.0);
        std::vector<float> samples(44100);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * 441.0 * double(i) / 44100.0));
        const QString path = dir.filePath(QStringLiteral("peak.wav"));
        EXPECT_TRUE(AudioTestSupport::writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, samples));
        AppEngineImplementation& implementation = *engine->getImplementation();
        FileSession* session = implementation.createFileSession(false, nullptr);
        EXPECT_TRUE(session->openFile(path, nullptr));
        implementation.setActiveFileSession(session, false);
        return session;
    }

    QTemporaryDir dir;
    StringTableQt strings;
    ColorPageFakeMainApp app;
    std::unique_ptr<AppEngine> engine;
    ColorGradientManager savedManager;
    ColorTable::ColorTableInstance savedTable;
};

// Editing a point of a protected map never changes it: the edit becomes a
// new editable preset under the next free number, current and shown; an
// editable map takes the edit itself. Nothing reaches the process-wide
// presets before the page applies.
TEST_F(ColorSchemeDialogTest, EditingAReadOnlyMapMakesANumberedCopy)
{
    struct Case
    {
        const char* what;
        QString current;
        std::vector<QString> copiesBefore;  // editable copies of "Standard"
        QString expectedCurrent;
        bool newPreset;
    };
    const std::vector<Case> cases = {
        {"read-only Standard", "Standard", {}, "Standard1", true},
        {"Standard1 taken", "Standard", {"Standard1"}, "Standard2", true},
        {"editable Alto", "Alto", {}, "Alto", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prepare();
        for (const QString& name : c.copiesBefore) {
            ColorGradientModel copy(true);
            copy.readOnly = copy.isDefault = false;
            global().schemas[name] = copy;
        }
        global().setCurrentSchema(c.current);
        const ColorGradientManager before = global();
        const ColorGradientModel original = before.schemas.at(c.current);
        {
            auto page = openPage();
            ASSERT_EQ(shownPreset(*page), c.current);
            dragFirstInnerPoint(*page);

            const ColorGradientManager& working = page->getWorkingCopy();
            const ColorGradientModel& edited = page->getEditor().gradient;
            EXPECT_FALSE(sameColorMap(edited, original));
            EXPECT_EQ(working.currentName, c.expectedCurrent);
            EXPECT_EQ(shownPreset(*page), c.expectedCurrent);
            EXPECT_EQ(working.schemas.size(), before.schemas.size() + (c.newPreset ? 1 : 0));
            ASSERT_NE(working.currentSchema, nullptr);
            EXPECT_TRUE(sameColorMap(*working.currentSchema, edited));
            EXPECT_FALSE(working.currentSchema->readOnly);
            EXPECT_FALSE(working.currentSchema->isDefault);
            if (c.newPreset) {
                EXPECT_TRUE(sameColorMap(working.schemas.at(c.current), original));
                EXPECT_TRUE(working.schemas.at(c.current).readOnly);
                EXPECT_TRUE(page->getSchemeList().isEnabled());
                EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("deleteSchemeButton"))->isEnabled());
            }
            EXPECT_TRUE(page->isModified());
            // The process-wide presets wait for the page's apply.
            EXPECT_EQ(global().schemas.size(), before.schemas.size());
            EXPECT_EQ(global().currentName, c.current);
            page->OnOK();
            EXPECT_EQ(global().currentName, c.expectedCurrent);
            EXPECT_TRUE(sameColorMap(global().schemas.at(c.expectedCurrent), edited));
            EXPECT_TRUE(sameColorMap(options().getColorGradient(), edited));
        }
    }
}

// Delete needs no confirmation and applies the preset that became current
// (the one before the deleted one, or after it when it was the first); the
// process-wide presets lose it when the page applies, half a second later.
// A protected map cannot be deleted.
TEST_F(ColorSchemeDialogTest, DeletingAPresetAppliesItsSuccessor)
{
    struct Case
    {
        QString deleted;
        bool deletable;
        QString successor;
    };
    const std::vector<Case> cases = {
        {"Bass", true, "Alto"},
        {"Alto", true, "Bass"},
        {"Standard", false, "Standard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted.toStdString());
        prepare();
        global().setCurrentSchema(c.deleted);
        options().getColorGradient() = global().schemas.at(c.deleted);
        auto page = openPage();
        auto* deleteButton = page->findChild<QPushButton*>(QStringLiteral("deleteSchemeButton"));
        ASSERT_NE(deleteButton, nullptr);
        EXPECT_EQ(deleteButton->isEnabled(), c.deletable);
        QTest::mouseClick(deleteButton, Qt::LeftButton);

        const ColorGradientModel successor = global().schemas.at(c.successor);
        EXPECT_EQ(page->getWorkingCopy().currentName, c.successor);
        EXPECT_EQ(shownPreset(*page), c.successor);
        EXPECT_TRUE(sameColorMap(page->getEditor().gradient, successor));
        EXPECT_EQ(SettingsControls(*page).interpolate->isChecked(), successor.interpolateColors);
        EXPECT_EQ(page->getWorkingCopy().schemas.count(c.deleted), c.deletable ? 0u : 1u);
        EXPECT_EQ(global().schemas.count(c.deleted), 1u);

        waitFor([&] { return !page->isApplyPending(); });
        EXPECT_FALSE(page->isApplyPending());
        EXPECT_EQ(global().schemas.count(c.deleted), c.deletable ? 0u : 1u);
        EXPECT_EQ(global().currentName, c.successor);
        if (c.deletable)
            EXPECT_TRUE(sameColorMap(options().getColorGradient(), global().schemas.at(c.successor)));
        page.reset();
    }
}

// The record keeps the brightness within -50..0 dB; the spin boxes keep
// brightness within -100..0 and contrast within 5..200. The next page shows
// what was stored.
TEST_F(ColorSchemeDialogTest, TheDynamicRangeIsStoredWithinTheRecordsLimits)
{
    struct Case
    {
        double typedTop;
        double shownTop;
        double storedTop;
        double typedRange;
        double storedRange;
    };
    const std::vector<Case> cases = {
        {-65.0, -65.0, -50.0, 250.0, 200.0},
        {-120.0, -100.0, -50.0, 1.0, 5.0},
        {-30.0, -30.0, -30.0, 90.0, 90.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typedTop);
        options().useCurrentPeakAsColorMapTop = false;
        options().analyzerData.setColorMapTop(-10.0);
        options().analyzerData.setColorMapRange(60.0);
        {
            auto page = openPage();
            SettingsControls tab(*page);
            tab.top->setValue(c.typedTop);
            tab.range->setValue(c.typedRange);
            EXPECT_EQ(tab.top->value(), c.shownTop);
            EXPECT_EQ(page->getEditor().rangeTop, c.shownTop);
            EXPECT_EQ(page->getEditor().rangeSize, c.storedRange);
            EXPECT_TRUE(page->isModified());
            page->OnOK();
            EXPECT_FALSE(page->isModified());
        }
        EXPECT_EQ(options().analyzerData.colorMapTop, c.storedTop);
        EXPECT_EQ(options().analyzerData.colorMapRange, c.storedRange);
        auto again = openPage();
        EXPECT_EQ(SettingsControls(*again).top->value(), c.storedTop);
        EXPECT_EQ(SettingsControls(*again).range->value(), c.storedRange);
        EXPECT_EQ(again->getEditor().rangeTop, c.storedTop);
    }
}

// "use current peak" shows the active file's loudest level in whole dB (0
// without a file) and locks the box and its button; switching it off gives
// back the value shown before. The peak is what the page commits, and a
// later page switched off shows the committed value.
TEST_F(ColorSchemeDialogTest, UseCurrentPeakShowsThePeakReadOnly)
{
    struct Case
    {
        bool withFile;
        double shownPeak;
    };
    const std::vector<Case> cases = {{true, -12.0}, {false, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withFile ? "file at -12.3 dB" : "no file");
        prepare();
        if (c.withFile) {
            FileSession* session = openFileAtLevel(-12.3);
            ASSERT_NE(session, nullptr);
            ASSERT_NEAR(session->getMaxLevelDb(), -12.3, 0.05);
        }
        options().useCurrentPeakAsColorMapTop = false;
        options().analyzerData.setColorMapTop(-20.0);
        {
            auto page = openPage();
            SettingsControls tab(*page);
            ASSERT_EQ(tab.top->value(), -20.0);
            ASSERT_FALSE(tab.top->isReadOnly());

            tab.usePeak->setChecked(true);
            EXPECT_EQ(tab.top->value(), c.shownPeak);
            EXPECT_TRUE(tab.top->isReadOnly());
            EXPECT_FALSE(tab.topButton->isEnabled());
            EXPECT_EQ(page->getEditor().rangeTop, c.shownPeak);

            tab.usePeak->setChecked(false);
            EXPECT_EQ(tab.top->value(), -20.0);
            EXPECT_FALSE(tab.top->isReadOnly());
            EXPECT_TRUE(tab.topButton->isEnabled());
            EXPECT_EQ(page->getEditor().rangeTop, -20.0);

            tab.usePeak->setChecked(true);
            page->OnOK();
        }
        EXPECT_TRUE(options().useCurrentPeakAsColorMapTop);
        EXPECT_EQ(options().analyzerData.colorMapTop, c.shownPeak);

        auto again = openPage();
        SettingsControls tab(*again);
        EXPECT_TRUE(tab.usePeak->isChecked());
        EXPECT_EQ(tab.top->value(), c.shownPeak);
        EXPECT_TRUE(tab.top->isReadOnly());
        EXPECT_FALSE(tab.topButton->isEnabled());
        tab.usePeak->setChecked(false);
        EXPECT_EQ(tab.top->value(), c.shownPeak);
        again.reset();
    }
}

// The tab shown and the linked-colour tree's expansion survive the page,
// whether the sheet closed it (OnOK, also unmodified) or cancelled it.
TEST_F(ColorSchemeDialogTest, TheTabAndTheTreeExpansionAreKept)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "OnCancel" : "OnOK");
        options().activeColorSchemeTab = 0;
        options().getExpansionState().trees.clear();
        {
            auto page = openPage();
            EXPECT_EQ(page->getTabWidget().currentIndex(), 0);
            page->getTabWidget().setCurrentIndex(1);
            QCoreApplication::processEvents();
            CustomizeLinkedColorsCtrl& tree = page->getLinkedColorsPage().getLinkedColorsCtrl();
            ASSERT_GE(tree.topLevelItems().size(), 3);
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(tree.isExpanded(tree.topLevelItems()[i])) << i;
            tree.setExpanded(tree.topLevelItems()[0], false);
            tree.setExpanded(tree.topLevelItems()[2], false);
            if (cancel)
                page->OnCancel();
            else
                page->OnOK();
        }
        EXPECT_EQ(options().activeColorSchemeTab, 1);
        auto again = openPage();
        QCoreApplication::processEvents();
        EXPECT_EQ(again->getTabWidget().currentIndex(), 1);
        CustomizeLinkedColorsCtrl& tree = again->getLinkedColorsPage().getLinkedColorsCtrl();
        EXPECT_FALSE(tree.isExpanded(tree.topLevelItems()[0]));
        EXPECT_TRUE(tree.isExpanded(tree.topLevelItems()[1]));
        EXPECT_FALSE(tree.isExpanded(tree.topLevelItems()[2]));
    }
}

// Choosing a preset shows it at once and applies it half a second later:
// the options' current map, the current process-wide preset and the
// interface colours it links.
TEST_F(ColorSchemeDialogTest, ChoosingAPresetAppliesItWithItsLinkedColours)
{
    struct Case
    {
        QString chosen;
        uint32_t selectedColour;
    };
    const std::vector<Case> cases = {
        {"Alto", altoSelectedColour},
        {"Bass", ColorTable::getStandardInstance().getColor(ColorTable::Selected)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        prepare();
        auto page = openPage();
        ASSERT_EQ(shownPreset(*page), QStringLiteral("Standard"));
        choosePreset(*page, c.chosen);
        const ColorGradientModel chosen = global().schemas.at(c.chosen);
        EXPECT_TRUE(sameColorMap(page->getEditor().gradient, chosen));
        EXPECT_EQ(SettingsControls(*page).interpolate->isChecked(), chosen.interpolateColors);
        EXPECT_TRUE(page->isApplyPending());
        EXPECT_TRUE(sameColorMap(options().getColorGradient(), ColorGradientModel(true)));

        EXPECT_TRUE(waitFor([&] { return !page->isApplyPending(); }));
        EXPECT_TRUE(sameColorMap(options().getColorGradient(), chosen));
        EXPECT_EQ(global().currentName, c.chosen);
        EXPECT_EQ(ColorTable::getColor(ColorTable::Selected), c.selectedColour);
        page.reset();
    }
}

// The tools of the "Settings" tab work on the shown map and count as edits
// of it (the protected "Standard" gets its numbered copy here too).
TEST_F(ColorSchemeDialogTest, TheControlPointToolsEditTheShownMap)
{
    auto page = openPage();
    SettingsControls tab(*page);
    ColorGradientModel& map = page->getEditor().gradient;
    const std::vector<int> colours = [&] {
        std::vector<int> result;
        for (const auto& slider : map.sliders)
            result.push_back(slider.color);
        return result;
    }();

    QTest::mouseClick(tab.reverse, Qt::LeftButton);
    std::vector<int> reversed;
    for (const auto& slider : map.sliders)
        reversed.push_back(slider.color);
    EXPECT_EQ(reversed, std::vector<int>(colours.rbegin(), colours.rend()));
    EXPECT_EQ(page->getWorkingCopy().currentName, QStringLiteral("Standard1"));

    QTest::mouseClick(tab.spaceEvenly, Qt::LeftButton);
    std::vector<double> positions;
    for (const auto& slider : map.sliders)
        positions.push_back(slider.pos);
    const double step = 1.0 / double(positions.size() - 1);
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_NEAR(positions[i], double(i) * step, 1e-12) << i;

    tab.interpolate->setChecked(false);
    EXPECT_FALSE(map.interpolateColors);
    const ColorGradientManager& working = page->getWorkingCopy();
    EXPECT_EQ(working.currentName, QStringLiteral("Standard1"));
    EXPECT_EQ(working.schemas.size(), 4u);
    EXPECT_TRUE(sameColorMap(*working.currentSchema, map));
    EXPECT_TRUE(sameColorMap(working.schemas.at(QStringLiteral("Standard")), ColorGradientModel(true)));
}

// A linked colour chosen in the tree is an edit of the map like any other
// (a protected map gets its numbered copy) and becomes an interface colour
// when the page applies; entries not chosen keep following the interface.
TEST_F(ColorSchemeDialogTest, ALinkedColourChosenInTheTreeIsAppliedWithTheMap)
{
    auto page = openPage();
    CustomizeLinkedColorsCtrl& tree = page->getLinkedColorsPage().getLinkedColorsCtrl();
    tree.setColorChooser([](QColor& color, QWidget*) {
        color = QColor(0x10, 0x80, 0xF0);
        return true;
    });
    const uint32_t playingBefore = ColorTable::getColor(ColorTable::Playing);
    tree.editColor(ColorTable::Selected);

    const ColorGradientManager& working = page->getWorkingCopy();
    EXPECT_EQ(working.currentName, QStringLiteral("Standard1"));
    ASSERT_NE(working.currentSchema, nullptr);
    EXPECT_EQ(working.currentSchema->linkedColors.getColor(ColorTable::Selected), 0xF08010u);
    EXPECT_EQ(working.currentSchema->linkedColors.getColor(ColorTable::Playing), ColorTable::unsetColor);
    EXPECT_EQ(working.schemas.at(QStringLiteral("Standard")).linkedColors.getColor(ColorTable::Selected),
              ColorTable::unsetColor);
    EXPECT_TRUE(page->isModified());

    page->OnOK();
    EXPECT_EQ(ColorTable::getColor(ColorTable::Selected), 0xF08010u);
    EXPECT_EQ(ColorTable::getColor(ColorTable::Playing), playingBefore);
    EXPECT_EQ(options().getColorGradient().linkedColors.getColor(ColorTable::Selected), 0xF08010u);
    EXPECT_EQ(global().currentName, QStringLiteral("Standard1"));
}

// Ticking "Read-only" protects an editable map at once: Delete goes off,
// and the next edit makes a numbered copy instead of changing it.
TEST_F(ColorSchemeDialogTest, AMapMadeReadOnlyIsCopiedOnTheNextEdit)
{
    global().setCurrentSchema(QStringLiteral("Alto"));
    auto page = openPage();
    auto* readOnly = page->findChild<QCheckBox*>(QStringLiteral("isReadOnlyCheckBox"));
    auto* deleteButton = page->findChild<QPushButton*>(QStringLiteral("deleteSchemeButton"));
    ASSERT_TRUE(readOnly && deleteButton);
    ASSERT_TRUE(readOnly->isEnabled());
    ASSERT_FALSE(readOnly->isChecked());
    ASSERT_TRUE(deleteButton->isEnabled());

    QTest::mouseClick(readOnly, Qt::LeftButton);
    EXPECT_TRUE(page->getWorkingCopy().schemas.at(QStringLiteral("Alto")).readOnly);
    EXPECT_TRUE(readOnly->isChecked());
    EXPECT_FALSE(deleteButton->isEnabled());
    EXPECT_TRUE(page->isModified());

    QTest::mouseClick(SettingsControls(*page).reverse, Qt::LeftButton);
    EXPECT_EQ(page->getWorkingCopy().currentName, QStringLiteral("Alto1"));
    EXPECT_TRUE(sameColorMap(page->getWorkingCopy().schemas.at(QStringLiteral("Alto")),
                             [] {
                                 ColorGradientModel map = alto();
                                 map.readOnly = true;
                                 return map;
                             }()));
}

// Both tabs of the page, on the built-in map (screenshots, looked at).
TEST_F(ColorSchemeDialogTest, Screenshots)
{
    auto page = openPage();
    for (int tab = 0; tab < 2; ++tab) {
        page->getTabWidget().setCurrentIndex(tab);
        // The shown tab lays out from a posted request.
        QCoreApplication::processEvents();
        const QString name = tab == 0 ? QStringLiteral("ColorSchemeDialog-settings")
                                      : QStringLiteral("ColorSchemeDialog-linked");
        EXPECT_TRUE(saveTestScreenshot(*page, name));
    }
}

} // namespace
