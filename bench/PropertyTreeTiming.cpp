// Builds the settings pages' property trees and restores their remembered
// expansion, against a bare QTreeWidget given the same rows (two columns,
// the same shape, the same rows expanded) in the same run. Rounds run both
// back to back, baseline first; 5 rounds, median and range printed.
// Target: the property tree takes at most 3 times the bare tree's time.
//
//   PropertyTreeTiming            (offscreen unless QT_QPA_PLATFORM is set)
#include "Options/AuxWindowLayout.h"
#include "Settings/HotkeyTable.h"
#include "Settings/SettingsSchema.h"
#include "Shell/StringTableQt.h"
#include "TimingSupport.h"
#include "WidgetTimingSupport.h"
#include "Settings/ColorTable.h"
#include "Widgets/CustomizeFontsAndColorsCtrl.h"
#include "Widgets/CustomizeHotkeysCtrl.h"

#include <QApplication>
#include <QLocale>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace TimingSupport;

namespace {

constexpr int rounds = 5;
constexpr double targetRatio = 3.0;

// The shape of a tree: per row its number of children and whether it is
// expanded, in pre-order.
struct RowShape
{
    int children = 0;
    bool expanded = false;
};

void recordShape(const QTreeWidgetItem* item, std::vector<RowShape>& shape)
{
    shape.push_back({item->childCount(), item->isExpanded()});
    for (int i = 0; i < item->childCount(); ++i)
        recordShape(item->child(i), shape);
}

std::vector<RowShape> shapeOf(const QTreeWidget& tree)
{
    std::vector<RowShape> shape;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        recordShape(tree.topLevelItem(i), shape);
    return shape;
}

// Builds the rows of shape under parent (null: top level) from position at.
void buildRows(QTreeWidget& tree, QTreeWidgetItem* parent, const std::vector<RowShape>& shape, size_t& at,
               std::vector<QTreeWidgetItem*>& toExpand)
{
    const RowShape& row = shape[at++];
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
    item->setText(0, QStringLiteral("Caption"));
    item->setText(1, QStringLiteral("Value"));
    if (row.expanded)
        toExpand.push_back(item);
    for (int i = 0; i < row.children; ++i)
        buildRows(tree, item, shape, at, toExpand);
}

// The baseline: a bare two-column tree built with the shape, its rows
// expanded as the shape says, laid out once.
void buildBareTree(const std::vector<RowShape>& shape)
{
    QTreeWidget tree;
    tree.setColumnCount(2);
    tree.resize(500, 600);
    std::vector<QTreeWidgetItem*> toExpand;
    for (size_t at = 0; at < shape.size();)
        buildRows(tree, nullptr, shape, at, toExpand);
    for (QTreeWidgetItem* item : toExpand)
        item->setExpanded(true);
    tree.show();
    QCoreApplication::processEvents();
}

struct TreeCase
{
    const char* name;
    // Builds the property tree into a new control, restores the node's
    // expansion and lays it out; the control is left to the caller.
    std::function<std::unique_ptr<CustomizeUIPropertyCtrl>(Options::ExpansionState::Node&)> build;
};

int countRows(const std::vector<RowShape>& shape)
{
    return static_cast<int>(shape.size());
}

// One case: the shape comes from a first build (a collapsed group and the
// default rule for the rest), then rounds of both builds.
bool runCase(const TreeCase& c)
{
    Options::ExpansionState::Node node;
    std::vector<RowShape> shape;
    {
        std::unique_ptr<CustomizeUIPropertyCtrl> first = c.build(node);
        // Collapse the first group and remember it, so that the restore has
        // a stored state to follow besides the default rule.
        QTreeWidget* tree = first->treeWidget();
        if (tree->topLevelItemCount() > 0)
            tree->topLevelItem(0)->setExpanded(false);
        first->saveExpansionState(node);
        shape = shapeOf(*tree);
    }
    const PairedFigures timing = pairedFigures(
        rounds,
        [&] {
            std::unique_ptr<CustomizeUIPropertyCtrl> control = c.build(node);
            QCoreApplication::processEvents();
        },
        [&] { buildBareTree(shape); });
    const Figures& kit = timing.measured;
    const Figures& bare = timing.baseline;
    const Figures& ratio = timing.ratio;
    std::printf("%s (%d rows with the kit's own):\n", c.name, countRows(shape));
    std::printf("  property tree: %.2f ms median (%.2f .. %.2f)\n", kit.median * 1e3, kit.low * 1e3,
                kit.high * 1e3);
    std::printf("  bare tree:     %.2f ms median (%.2f .. %.2f)\n", bare.median * 1e3, bare.low * 1e3,
                bare.high * 1e3);
    const bool ok = ratio.median <= targetRatio;
    std::printf("  ratio: %.2f median (%.2f .. %.2f), target <= %.1f %s\n", ratio.median, ratio.low, ratio.high,
                targetRatio, ok ? "ok" : "MISSED");
    return ok;
}

std::unique_ptr<CustomizeUIPropertyCtrl> buildShortcutTree(Options::ExpansionState::Node& node)
{
    auto control = std::make_unique<CustomizeHotkeysCtrl>();
    control->resize(500, 600);
    control->buildTree(HotkeySchema());
    control->restoreExpansionState(node);
    control->show();
    return control;
}

// The built-in table: 144 numbered rows, and the kit's own parts of every
// font and colour under them.
std::unique_ptr<CustomizeUIPropertyCtrl> buildFontsTree(Options::ExpansionState::Node& node)
{
    auto control = std::make_unique<CustomizeFontsAndColorsCtrl>();
    control->resize(500, 600);
    control->buildTree(FontAndColorSchema());
    control->restoreExpansionState(node);
    control->show();
    return control;
}

}  // namespace

int main(int argc, char** argv)
{
    WidgetTimingSupport::useOffscreenUnlessSet();
    QApplication application(argc, argv);
    WidgetTimingSupport::quietFigures();
    StringTableQt strings;

    // 45 saved profiles: the shortcut tree shows the first 43 under
    // "Profiles".
    SettingsSchemaManager& profiles = getSettingsSchemaManager();
    profiles.schemas.clear();
    for (int i = 1; i <= 45; ++i)
        profiles.schemas[QStringLiteral("Profile %1").arg(i, 2, 10, QLatin1Char('0'))] = SettingsSchema();

    const TreeCase cases[] = {
        {"shortcut tree (14 groups, 160 key rows, 43 profile rows)", buildShortcutTree},
        {"fonts and colours tree (144 numbered rows)", buildFontsTree},
    };
    bool ok = true;
    for (const TreeCase& c : cases)
        ok = runCase(c) && ok;
    return ok ? 0 : 1;
}
