#pragma once
#include "Options/AuxWindowLayout.h"
#include <QFrame>
#include <QLineEdit>
#include <QTimer>

class QCheckBox;
class QListView;
class QModelIndex;
class QStandardItemModel;

// The pop-up under the marker search box: the recent searches, newest
// first, and the two check boxes that choose what is searched. It never
// takes the focus, so typing goes on in the box while it is open. Its rows
// come from the options' search history (SearchHistoryData); without an
// engine the history counts as empty. GUI thread only.
class SearchListBox : public QFrame
{
    Q_OBJECT
public:
    // Data role of a row's search flags (bits 0 and 1).
    static constexpr int flagsRole = Qt::UserRole;

    explicit SearchListBox(QWidget* parent);

    // Reloads the rows on every show of the list.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // One row per recent search: the term, its flags under flagsRole (a
    // string-list model keeps no data of other roles).
    QStandardItemModel* model;
    QListView* list;
    QCheckBox* markerTexts;  // "Marker texts", flag 1
    QCheckBox* fileNames;    // "File names", flag 2

public slots:
    // Refills the rows from the history, newest first.
    virtual void loadHistoryAndShow();
    // Hovering marks a row as current without choosing it.
    virtual void OnItemEntered(const QModelIndex& index);
};

// The search box of the marker dock. One second after the last keystroke,
// or at once when editing finishes, it hands its text to its client; a
// click into the focused box opens the recent searches under it. GUI thread
// only.
class SearchBoxEdit : public QLineEdit
{
    Q_OBJECT
public:
    // Implemented by the marker dock.
    class Client
    {
    public:
        virtual void onRecentSearchChosen(const QString& text, int flags) = 0;
        virtual void onChangeFlags(SearchHistoryData::Flags flags) = 0;
        // filter: 0 current file, 1 open files, 2 all files (not called by
        // the box).
        virtual void onChangeFilter(int filter) = 0;
        virtual void onSearchText(const QString& text) = 0;

    protected:
        ~Client() = default;
    };

    static constexpr int searchDelayMs = 1000;

    explicit SearchBoxEdit(QWidget* parent);

    // May be null: then the box searches nothing.
    void setClient(Client* newClient) { client = newClient; }
    Client* getClient() const { return client; }
    SearchListBox* getPopup() const { return popup; }

    // 1 marker texts, 2 file names, 3 both. While the box is hidden and
    // the history holds a search, the flags of the newest one.
    int searchFlags() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void slotDoSearch();
    void slotTextChanged();
    void slotRecentSearchChosen(const QModelIndex& index);
    // At the box's bottom-left corner, as wide as the box.
    void showPopup();
    void OnBnClickedSearchDescription();
    void OnBnClickedSearchFilename();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the style's clear button is taken to be (16 by 16, 20 pixels
    // from the right edge, vertically centred).
    QRect clearButtonRect() const;
    bool popupListsText(const QString& text) const;

    QTimer timer;
    Client* client = nullptr;
    SearchListBox* popup;
};
