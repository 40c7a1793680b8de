#pragma once
#include "MainWindowTestSupport.h"
#include "Platform/DpiScale.h"
#include "Settings/CommandNameTable.h"
#include "Settings/ToolbarSchema.h"
#include <QCoreApplication>
#include <QEvent>
#include <vector>

namespace ToolbarTestSupport {

using Row = std::vector<ToolbarElement>;

inline ToolbarElement tool(int32_t id, bool showIcon = true)
{
    ToolbarElement element;
    element.command = id;
    element.showIcon = showIcon;
    return element;
}

inline ToolbarElement separator(float width = 0.0f)
{
    ToolbarElement element;
    element.isSeparator = true;
    element.width = width;
    return element;
}

// Runs the deletions the last rebuild scheduled.
inline void flushDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The main-window fixture with the process-wide toolbar scheme store of
// the test's own (the one before is put back) at 96 dpi.
class ToolbarFixture : public MainWindowTestSupport::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        DpiScale::setDpiForTesting(96, 96);
        savedSchemes = getToolbarSchemaManager();
    }

    void TearDown() override
    {
        getToolbarSchemaManager() = savedSchemes;
        DpiScale::setDpiForTesting(96, 96);
        MainWindowFixture::TearDown();
    }

    // Makes rows the current toolbar scheme.
    static void useScheme(const std::vector<Row>& rows)
    {
        ToolbarSchemaManager& store = getToolbarSchemaManager();
        ToolbarSchema scheme;
        scheme.table.rows = rows;
        const QString name = QStringLiteral("Test Toolbars");
        store.schemas[name] = scheme;
        store.currentName.clear();
        store.currentSchema = nullptr;
        store.setCurrentSchema(name);
    }

    ToolbarSchemaManager savedSchemes;
};

} // namespace ToolbarTestSupport
