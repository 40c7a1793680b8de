#pragma once
#include "Options/AuxWindowLayout.h"
#include <QTreeWidget>

// A two-column property tree (caption, value) on which a settings page
// shows its settings; subclasses build the rows. Group rows are drawn as
// headers across both columns.
//
// Every row a subclass creates through addGroupProperty or
// addValueProperty gets a number in creation order, from 0 after
// clearProperties. A tree of the same shape built again gives each row the
// same number again, which is what the remembered expansion state is keyed
// by.
//
// The owner hears of the user's changes through its Client. While
// m_updating is raised (a subclass raises it around its own changes and puts
// the previous value back) no Client call is made, so a rebuild or a value
// refresh never looks like an edit.
//
// GUI thread only.
class CustomizeUIPropertyCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    // The tree's owner; not owned by the control.
    class Client
    {
    public:
        // The user changed the row's value to value.
        virtual void OnPropertyChanged(QTreeWidgetItem* row, const QVariant& value) = 0;
        // The tree was rebuilt.
        virtual void OnRebuildPropertyControl() {}
        // The current row changed; null when there is none.
        virtual void OnSelectionChanged(QTreeWidgetItem* row) { Q_UNUSED(row); }

    protected:
        ~Client() = default;
    };

    explicit CustomizeUIPropertyCtrl(QWidget* parent = nullptr);
    ~CustomizeUIPropertyCtrl() override;

    // client may be null (nobody is told).
    void setClient(Client* client) { m_client = client; }
    Client* getClient() const { return m_client; }

    // Set once by the owner (or a subclass's first build) after the first
    // tree is built and its expansion restored; never cleared. Owners save
    // the expansion state before building another tree only when it is set.
    bool isInitialized() const { return m_initialized; }
    void setInitialized() { m_initialized = true; }

    // Expands each numbered row as the node remembers it (a row the node
    // holds nothing for: groups expanded, other rows collapsed) and scrolls
    // to the node's scrollPos, at once and again from a zero-delay timer,
    // after the tree has laid out the rows just expanded.
    void restoreExpansionState(Options::ExpansionState::Node& node);
    // Stores each numbered row's expanded flag (1 or 0) by its number and
    // the vertical scroll position; flags of numbers the tree does not have
    // stay as they are.
    void saveExpansionState(Options::ExpansionState::Node& node);

    // The row's number; -1 for a row that has none.
    static int getPropertyNumber(const QTreeWidgetItem* row);
    static bool isGroupProperty(const QTreeWidgetItem* row);

public slots:
    // Sets the vertical scroll bar to the position of the last restore.
    void OnUpdateScrollPos();

protected:
    // A numbered header row with the caption, last under parent, or last at
    // the top level when parent is null.
    QTreeWidgetItem* addGroupProperty(QTreeWidgetItem* parent, const QString& caption);
    // A numbered row with the caption and an empty value, placed likewise.
    QTreeWidgetItem* addValueProperty(QTreeWidgetItem* parent, const QString& caption);
    // Removes every row and starts the numbers from 0 again. Raise
    // m_updating around it: the current row goes.
    void clearProperties();
    // Tells the client that the user changed the row, unless m_updating is
    // raised or there is no client.
    void notifyPropertyChanged(QTreeWidgetItem* row, const QVariant& value);

    bool m_updating = false;

private:
    void placeRow(QTreeWidgetItem* parent, QTreeWidgetItem* row);
    void onCurrentItemChanged(QTreeWidgetItem* current);

    Client* m_client = nullptr;
    int m_nextPropertyNumber = 0;
    int m_scrollPos = 0;
    bool m_initialized = false;
};
