/*
 * A search line with a pop-up of recent searches and two check boxes for what to search. Each text
 * change restarts a timer; when it runs out, or editing finishes, slotDoSearch reports the text to
 * the client and may open the pop-up. Choosing a row takes over its text and flags and is reported
 * by a separate client call. While the pop-up is open, the event filter sends its keys and most of
 * its mouse events to the line edit, so typing continues there. The rows are a copy of the
 * options' history, reloaded whenever the pop-up is shown.
 */
#include "MarkerDock/SearchBoxEdit.h"
#include "Engine/AppEngine.h"
#include "Options/QuillonOptions.h"
#include "Platform/DpiScale.h"
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// The options' search history, or null without an engine (no history).
SearchHistoryData* searchHistory()
{
    AppEngine* engine = AppEngine::getCurrent();
    return engine && engine->hasImplementation() ? &engine->getOptions().getSearchHistory() : nullptr;
}

// New searches stand at the back of the history. The pointer leads into the history's own list, so
// use it at once and don't keep it.
const SearchTerm* newestSearch()
{
    const SearchHistoryData* history = searchHistory();
    return history && !history->terms.empty() ? &history->terms.back() : nullptr;
}

constexpr int searchBits = SearchHistoryData::SearchDescriptions | SearchHistoryData::SearchFilePaths;

// Both boxes from bits 0 and 1, signals blocked; no bit ticks "Marker texts"
// so that something is always searched.
void tickFromFlags(QCheckBox* markerTexts, QCheckBox* fileNames, uint32_t flags)
{
    // Without the blocks the toggled handlers would run, report new flags to the client and move
    // the focus. Flags 2 tick only "File names", 3 tick both, 0 only "Marker texts".
    const QSignalBlocker blockTexts(markerTexts);
    const QSignalBlocker blockNames(fileNames);
    const bool texts = (flags & SearchHistoryData::SearchDescriptions) != 0;
    const bool names = (flags & SearchHistoryData::SearchFilePaths) != 0;
    markerTexts->setChecked(texts || !names);
    fileNames->setChecked(names);
}

bool isKeyEvent(const QEvent* event)
{
    return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
}

bool isSearchBoxMouseEvent(const QEvent* event)
{
    const QEvent::Type type = event->type();
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

} // namespace

// --- SearchListBox -------------------------------------------------------------

SearchListBox::SearchListBox(QWidget* parent)
    : QFrame(parent, Qt::Popup), model(new QStandardItemModel(this)), list(new QListView(this)),
      markerTexts(new QCheckBox(tr("Marker texts"), this)), fileNames(new QCheckBox(tr("File names"), this))
{
    // Neither the pop-up nor its list takes the keyboard focus, so the search line keeps it when
    // the pop-up appears.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    list->setModel(model);
    list->setFocusPolicy(Qt::NoFocus);
    list->setMouseTracking(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->installEventFilter(this);
    connect(list, &QListView::entered, this, &SearchListBox::OnItemEntered);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    auto* row = new QHBoxLayout;
    const int margin = static_cast<int>(DpiScale::instance()->scaleX(4));
    row->setContentsMargins(margin, margin, margin, margin);
    row->addWidget(markerTexts);
    row->addStretch(1);
    row->addWidget(fileNames);
    row->addStretch(5);
    layout->addLayout(row);
    hide();

    // Starts with the choice of the newest search, or with both boxes ticked if there is no
    // history.
    const SearchTerm* newest = newestSearch();
    tickFromFlags(markerTexts, fileNames, newest ? newest->flags : uint32_t(searchBits));
}

bool SearchListBox::eventFilter(QObject* watched, QEvent* event)
{
    // The list gets its Show event along with the pop-up, so the rows are filled before they
    // appear.
    if (watched == list && event->type() == QEvent::Show)
        loadHistoryAndShow();
    return QFrame::eventFilter(watched, event);
}

void SearchListBox::loadHistoryAndShow()
{
    // Cleared before the history is checked: without an engine the list ends up empty and shows no
    // old rows.
    model->clear();
    const SearchHistoryData* history = searchHistory();
    if (!history)
        return;
    // Walks backwards so that the newest search is the top row. Of the flags only bits 0 and 1 are
    // kept, the two that the check boxes can show.
    for (auto term = history->terms.rbegin(); term != history->terms.rend(); ++term) {
        auto* item = new QStandardItem(term->term);
        item->setData(int(term->flags & searchBits), flagsRole);
        item->setEditable(false);
        model->appendRow(item);
    }
}

// The row under the mouse becomes the current one, without signals from the list or its selection
// model.
void SearchListBox::OnItemEntered(const QModelIndex& index)
{
    const QSignalBlocker block(list);
    const QSignalBlocker blockSelection(list->selectionModel());
    list->setCurrentIndex(index);
}

// --- SearchBoxEdit -------------------------------------------------------------

SearchBoxEdit::SearchBoxEdit(QWidget* parent) : QLineEdit(parent), popup(new SearchListBox(this))
{
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5% early.
    timer.setTimerType(Qt::PreciseTimer);
    popup->list->setFocusProxy(this);
    // The list now has two filters, and Qt asks the one installed last first. This one returns
    // false for Show, so the pop-up's own filter still gets to load the rows.
    popup->list->installEventFilter(this);
    popup->markerTexts->installEventFilter(this);
    popup->fileNames->installEventFilter(this);
    popup->installEventFilter(this);
    installEventFilter(this);
    setClearButtonEnabled(true);

    connect(popup->list, &QListView::activated, this, &SearchBoxEdit::slotRecentSearchChosen);
    connect(popup->list, &QListView::clicked, this, &SearchBoxEdit::slotRecentSearchChosen);
    connect(popup->markerTexts, &QCheckBox::toggled, this, &SearchBoxEdit::OnBnClickedSearchDescription);
    connect(popup->fileNames, &QCheckBox::toggled, this, &SearchBoxEdit::OnBnClickedSearchFilename);
    connect(this, &QLineEdit::textChanged, this, &SearchBoxEdit::slotTextChanged);
    // Slots run in the order of their connection: slotDoSearch may open the pop-up, and the hide
    // connected after it closes it again.
    connect(this, &QLineEdit::editingFinished, this, &SearchBoxEdit::slotDoSearch);
    connect(this, &QLineEdit::editingFinished, popup, &QWidget::hide);
    connect(&timer, &QTimer::timeout, this, &SearchBoxEdit::slotDoSearch);
}

int SearchBoxEdit::searchFlags() const
{
    // While the line is hidden, the newest search in the history decides and the check boxes are
    // ignored. In both cases 0 becomes SearchDescriptions, so the result is never 0.
    if (!isVisible()) {
        if (const SearchTerm* newest = newestSearch()) {
            const int flags = int(newest->flags & searchBits);
            return flags ? flags : int(SearchHistoryData::SearchDescriptions);
        }
    }
    int flags = 0;
    if (popup->markerTexts->isChecked())
        flags |= SearchHistoryData::SearchDescriptions;
    if (popup->fileNames->isChecked())
        flags |= SearchHistoryData::SearchFilePaths;
    return flags ? flags : int(SearchHistoryData::SearchDescriptions);
}

void SearchBoxEdit::slotTextChanged()
{
    // Starting a running timer restarts it, so a quick series of keys leads to one search after
    // the last of them.
    timer.start(searchDelayMs);
}

void SearchBoxEdit::slotDoSearch()
{
    // Editing can finish while the timer still runs; stopping it keeps the same text from being
    // searched a second time.
    timer.stop();
    const QString typed = text();
    // Text of blanks only is reported as an empty string; other text goes out as typed, outer
    // blanks included. Only the comparison with the rows uses the trimmed text.
    if (client)
        client->onSearchText(typed.simplified().isEmpty() ? QString() : typed);
    const QString trimmed = typed.trimmed();
    if (!trimmed.isEmpty() && !popupListsText(trimmed))
        showPopup();
}

// Compares exactly, including case, with the rows as last loaded, which can be older than the
// history.
bool SearchBoxEdit::popupListsText(const QString& wanted) const
{
    for (int row = 0; row < popup->model->rowCount(); ++row)
        if (popup->model->index(row, 0).data(Qt::DisplayRole).toString() == wanted)
            return true;
    return false;
}

void SearchBoxEdit::slotRecentSearchChosen(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const int flags = index.data(SearchListBox::flagsRole).toInt();
    tickFromFlags(popup->markerTexts, popup->fileNames, uint32_t(flags));
    // One click can raise both clicked and activated. The first call hides the pop-up, so the
    // second stops here and the client hears of the choice once.
    if (!popup->isVisible())
        return;
    const QString chosen = index.data(Qt::DisplayRole).toString();
    {
        // An unblocked setText would start the timer, and the chosen text would be searched again
        // through onSearchText.
        const QSignalBlocker block(this);
        setText(chosen);
    }
    popup->hide();
    if (client)
        client->onRecentSearchChosen(chosen, flags);
}

void SearchBoxEdit::showPopup()
{
    // Directly under the line and equally wide. The event filter's hit test assumes this position,
    // so change both together.
    const QPoint topLeft = mapToGlobal(QPoint(0, height()));
    popup->setGeometry(topLeft.x(), topLeft.y(), width(), popup->sizeHint().height());
    // A show reloads the rows; an open pop-up is brought up to date, so
    // that the search just made is listed.
    if (popup->isHidden())
        popup->show();
    else
        popup->loadHistoryAndShow();
}

void SearchBoxEdit::OnBnClickedSearchDescription()
{
    {
        const QSignalBlocker blockTexts(popup->markerTexts);
        const QSignalBlocker blockNames(popup->fileNames);
        // Unticking the last ticked box ticks the other, so one is always on. The blocks keep that
        // from running the other box's handler and telling the client twice.
        if (!popup->markerTexts->isChecked() && !popup->fileNames->isChecked())
            popup->fileNames->setChecked(true);
    }
    if (client)
        client->onChangeFlags(SearchHistoryData::Flags(searchFlags()));
    // Keys pressed in the check box still reach the search line through the event filter.
    popup->markerTexts->setFocus();
}

void SearchBoxEdit::OnBnClickedSearchFilename()
{
    {
        // The mirror case: unticking "File names" as the last box ticks "Marker texts".
        const QSignalBlocker blockTexts(popup->markerTexts);
        const QSignalBlocker blockNames(popup->fileNames);
        if (!popup->markerTexts->isChecked() && !popup->fileNames->isChecked())
            popup->markerTexts->setChecked(true);
    }
    if (client)
        client->onChangeFlags(SearchHistoryData::Flags(searchFlags()));
    popup->fileNames->setFocus();
}

QRect SearchBoxEdit::clearButtonRect() const
{
    // A 16 by 16 square, 4 pixels from the right edge and centred vertically: a line of 200 by 24
    // gives x 180, y 4.
    return QRect(width() - 20, (height() - 16) / 2, 16, 16);
}

// For the line itself it swallows FocusOut while the pop-up is open; otherwise editingFinished
// could follow and hide the pop-up. For the pop-up's widgets, true means the event is used up and
// false lets them handle it.
bool SearchBoxEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The box keeps editing while the user works in the pop-up.
    if (watched == this)
        return event->type() == QEvent::FocusOut && popup->isVisible();

    const bool inList = watched == popup->list;
    const bool inCheckBox = watched == popup->markerTexts || watched == popup->fileNames;
    if (!inList && !inCheckBox && watched != popup)
        return false;

    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        // The pop-up lies under the box: its y plus the box's height is the
        // point in the box's coordinates.
        const QPoint inBox = mapFromGlobal(press->globalPos());
        if (popup->isVisible()) {
            const QRect popupRect(QPoint(0, height()), popup->size());
            if (!popupRect.contains(inBox) && !rect().contains(inBox)) {
                popup->hide();
                setFocus(Qt::MouseFocusReason);
                return false;
            }
            // The pop-up holds the mouse, so the box's clear button is
            // reached from here.
            if (!text().isEmpty() && clearButtonRect().contains(inBox)) {
                // Clearing emits textChanged, so the empty search is reported after the usual
                // delay.
                clear();
                return true;
            }
        }
    }

    // Typing goes on in the box; row clicks stay with the list's viewport
    // and the check boxes keep their own mouse events.
    if (isKeyEvent(event)) {
        // A key the box leaves alone (Escape) goes on to the pop-up.
        QLineEdit::event(event);
        return event->isAccepted();
    }
    if (isSearchBoxMouseEvent(event) && !inCheckBox) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The event's own position is relative to the widget it was sent to, so it is worked out
        // again from the global one. Calling QLineEdit::event directly keeps the event from
        // passing through this filter again.
        QMouseEvent moved(mouse->type(), mapFromGlobal(mouse->globalPos()), mouse->globalPos(), mouse->button(),
                          mouse->buttons(), mouse->modifiers());
        return QLineEdit::event(&moved);
    }
    return false;
}

void SearchBoxEdit::mousePressEvent(QMouseEvent* event)
{
    // The press goes on to the line edit in any case, so it still places the cursor.
    if (hasFocus() && !popup->isVisible())
        showPopup();
    QLineEdit::mousePressEvent(event);
}

void SearchBoxEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // The hint text depends on the focus, so a change of focus needs a repaint.
    update();
}

void SearchBoxEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    update();
}

void SearchBoxEdit::paintEvent(QPaintEvent* event)
{
    // The line edit paints first, as its background would cover the hint. The hint appears only
    // while the line is empty and unfocused.
    QLineEdit::paintEvent(event);
    if (!text().isEmpty() || hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, tr("  <search Markers>"));
}
