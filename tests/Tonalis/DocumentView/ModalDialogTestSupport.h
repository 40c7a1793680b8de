#pragma once
// Answers the modal message boxes, file dialogs and colour dialogs that the
// code under test runs in its own event loops, one step per dialog, and
// records what each one showed. A progress dialog runs by itself and is
// left alone; a dialog no step is left for is cancelled (and recorded), so
// a test never hangs. Pop-up menus are answered only by a menu step that
// is next in turn; other pop-ups are left to the test. The program's own
// dialogs (any other QDialog) are answered only by a dialog step that is
// next in turn, and otherwise left alone as before.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>
#include <deque>
#include <vector>

namespace ModalDialogs {

struct Shown
{
    QString kind; // "box", "file", "color", "menu" or "dialog" (with the class name as text)
    QString title;
    QString text;        // a box's text; a file dialog's typed name; a colour dialog's preset (#rrggbb)
    QString informative; // a box's informative text; a file dialog's folder
    QString filter;      // a file dialog's selected filter
    QStringList entries; // a menu's entry texts
    QList<bool> icons;   // per menu entry: whether it has an icon
};

// Accepts as the dialog's OK button would; when the dialog refuses (a
// folder that is not there), it is made to answer anyway.
inline void acceptFileDialog(QFileDialog& dialog)
{
    QDialog& plain = dialog;
    plain.accept();
    if (dialog.isVisible())
        plain.done(QDialog::Accepted);
}

// A dialog opened on an existing file selects that file's row once its
// folder is listed, which under load can come after the answer was typed;
// the selected row would then win over the typed name. Waits (at most 10 s,
// a loaded machine lists slowly) for that selection first.
inline void waitForOpenedFileSelection(QFileDialog& dialog)
{
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!edit || !list || !list->selectionModel() || edit->text().isEmpty() ||
        !QFileInfo::exists(dialog.directory().absoluteFilePath(edit->text())))
        return;
    QElapsedTimer waited;
    waited.start();
    while (!list->selectionModel()->hasSelection() && waited.elapsed() < 10000 && dialog.isVisible())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Types the text into the name field and accepts. The dialog answers with
// the rows selected in its list when there are any, and typing deselects
// the row of the file it was opened on only while the field has the focus,
// which on a loaded X server may not have come yet; a listing that comes
// in late selects that row again. So the listing's events are let run
// first, then the selection is cleared, the text typed and the dialog
// accepted with no event in between.
inline void typeAndAccept(QFileDialog& dialog, const QString& text)
{
    QElapsedTimer settled;
    settled.start();
    while (settled.elapsed() < 50 && dialog.isVisible())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (list && list->selectionModel())
        list->selectionModel()->clearSelection();
    if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(text);
    acceptFileDialog(dialog);
}

// One line per dialog shown, for a failure message.
inline std::string describe(const std::vector<Shown>& shown)
{
    QString text;
    for (const Shown& one : shown)
        text += QStringLiteral("\n  %1 \"%2\": %3 | %4").arg(one.kind, one.title, one.text, one.informative);
    return text.toStdString();
}

class Answerer
{
public:
    using Step = std::function<void(QWidget&)>;

    Answerer()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start(15);
    }

    // A message box: the button is clicked, after whileShown (when given)
    // has looked at what the user sees behind the box.
    void box(QMessageBox::StandardButton button, std::function<void()> whileShown = {})
    {
        steps.push_back([button, whileShown](QWidget& widget) {
            if (whileShown)
                whileShown();
            auto* b = qobject_cast<QMessageBox*>(&widget);
            if (QAbstractButton* pressed = b ? b->button(button) : nullptr)
                pressed->click();
            else if (b)
                b->reject();
        });
    }
    // A file dialog: the path is chosen (accepted), or with an empty path
    // the dialog is cancelled.
    void file(const QString& path)
    {
        steps.push_back([path](QWidget& widget) {
            auto* dialog = qobject_cast<QFileDialog*>(&widget);
            if (!dialog)
                return;
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            waitForOpenedFileSelection(*dialog);
            // Typed, as a user would: selectFile would make a path in a
            // folder that is not there relative to the dialog's folder.
            typeAndAccept(*dialog, path);
        });
    }
    // A file dialog in its own folder: the name is typed, then accepted.
    void typedName(const QString& name)
    {
        steps.push_back([name](QWidget& widget) {
            auto* dialog = qobject_cast<QFileDialog*>(&widget);
            if (!dialog)
                return;
            waitForOpenedFileSelection(*dialog);
            typeAndAccept(*dialog, name);
        });
    }

    // A colour dialog: the colour is chosen (accepted), or with an invalid
    // colour the dialog is cancelled.
    void color(const QColor& chosen)
    {
        steps.push_back([chosen](QWidget& widget) {
            auto* dialog = qobject_cast<QColorDialog*>(&widget);
            if (!dialog)
                return;
            if (!chosen.isValid()) {
                dialog->reject();
                return;
            }
            dialog->setCurrentColor(chosen);
            dialog->accept();
        });
    }
    // The next pop-up menu: the entry of that text is chosen as by the
    // keyboard (the menu closes and reports it), or with an empty text, or
    // one no entry has, the menu is closed without a choice.
    void menu(const QString& entry)
    {
        menuSteps.push_back(steps.size());
        steps.push_back([entry](QWidget& widget) {
            auto* menu = qobject_cast<QMenu*>(&widget);
            if (!menu)
                return;
            QAction* wanted = nullptr;
            for (QAction* action : menu->actions())
                if (!entry.isEmpty() && action->text() == entry)
                    wanted = action;
            if (!wanted) {
                menu->close();
                return;
            }
            menu->setActiveAction(wanted);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &enter);
        });
    }

    // The next modal dialog of the program's own, of type T: act runs on
    // it (and should end it, as the user would); one of another type is
    // rejected instead.
    template <typename T> void dialog(std::function<void(T&)> act)
    {
        dialogSteps.push_back(steps.size());
        steps.push_back([act](QWidget& widget) {
            if (auto* own = qobject_cast<T*>(&widget))
                act(*own);
            else if (auto* other = qobject_cast<QDialog*>(&widget))
                other->reject();
        });
    }

    std::vector<Shown> shown;
    // Dialogs that came when no step was left.
    int unexpected = 0;

private:
    bool menuIsNext() const { return !menuSteps.empty() && menuSteps.front() == 0; }
    bool dialogIsNext() const { return !dialogSteps.empty() && dialogSteps.front() == 0; }

    Step takeStep()
    {
        Step step = steps.front();
        steps.pop_front();
        if (menuIsNext())
            menuSteps.pop_front();
        if (dialogIsNext())
            dialogSteps.pop_front();
        for (size_t& index : menuSteps)
            --index;
        for (size_t& index : dialogSteps)
            --index;
        return step;
    }

    // A visible modal dialog of the program's own while a dialog step is
    // next: recorded and answered by that step.
    bool pollDialog(QWidget* widget)
    {
        auto* own = qobject_cast<QDialog*>(widget);
        if (!own || !dialogIsNext() || !own->isVisible() || qobject_cast<QMessageBox*>(widget)
            || qobject_cast<QFileDialog*>(widget) || qobject_cast<QColorDialog*>(widget))
            return false;
        Shown seen;
        seen.kind = QStringLiteral("dialog");
        seen.title = own->windowTitle();
        seen.text = QString::fromLatin1(own->metaObject()->className());
        shown.push_back(seen);
        answered = widget;
        runLater(takeStep(), widget);
        return true;
    }

    // Runs the step from the event loop, not from this timer's slot: a
    // dialog the answer opens must find the timer free to answer it.
    static void runLater(const Step& step, QWidget* widget)
    {
        QPointer<QWidget> target = widget;
        QTimer::singleShot(0, [step, target] {
            if (target)
                step(*target);
        });
    }

    bool pollMenu()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || menu == answeredMenu || !menuIsNext() || !menu->isVisible())
            return false;
        Shown seen;
        seen.kind = QStringLiteral("menu");
        seen.title = menu->title();
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            seen.entries << action->text();
            seen.icons << !action->icon().isNull();
        }
        shown.push_back(seen);
        answeredMenu = menu;
        runLater(takeStep(), menu);
        return true;
    }

    void poll()
    {
        if (pollMenu())
            return;
        QWidget* widget = QApplication::activeModalWidget();
        // Answered already; its answer may still be running (and may have
        // opened a box of its own, which is then the modal widget).
        if (widget && widget == answered)
            return;
        if (pollDialog(widget))
            return;
        auto* box = qobject_cast<QMessageBox*>(widget);
        auto* file = qobject_cast<QFileDialog*>(widget);
        auto* colorDialog = qobject_cast<QColorDialog*>(widget);
        if (!box && !file && !colorDialog)
            return;
        Shown seen;
        seen.title = widget->windowTitle();
        if (box) {
            seen.kind = QStringLiteral("box");
            seen.text = box->text();
            seen.informative = box->informativeText();
        } else if (colorDialog) {
            seen.kind = QStringLiteral("color");
            seen.text = colorDialog->currentColor().name();
        } else {
            seen.kind = QStringLiteral("file");
            if (auto* edit = file->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                seen.text = edit->text();
            seen.informative = file->directory().absolutePath();
            seen.filter = file->selectedNameFilter();
        }
        shown.push_back(seen);
        if (steps.empty() || menuIsNext() || dialogIsNext()) {
            ++unexpected;
            if (box)
                box->reject();
            else if (file)
                file->reject();
            else
                colorDialog->reject();
            // A box without a reject button stays open: close it.
            if (widget->isVisible())
                widget->close();
            return;
        }
        answered = widget;
        runLater(takeStep(), widget);
    }

    QTimer timer;
    std::deque<Step> steps;
    // Indices into steps of the menu steps, ascending.
    std::deque<size_t> menuSteps;
    // Indices into steps of the dialog steps, ascending.
    std::deque<size_t> dialogSteps;
    QPointer<QWidget> answered;
    QPointer<QMenu> answeredMenu;
};

} // namespace ModalDialogs
