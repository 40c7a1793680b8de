#pragma once
// Answers the modal dialogs that the code under test runs in event loops of
// its own: a zero-delay timer looks for a modal widget it has not answered
// yet and hands it to the next step, which then runs from the event loop
// (so a box that the step's answer opens is found and answered in turn).
// A dialog that comes when no step is left is rejected and counted, so a
// test never hangs. Live for the call that opens the dialogs.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

namespace ModalAnswers {

class Answerer
{
public:
    using Step = std::function<void(QWidget&)>;

    Answerer()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start(0);
    }

    // The next dialog is given to step.
    void then(Step step) { steps.push_back(std::move(step)); }
    // The next dialog, which must be a D, is given to step; any other one is
    // counted as unexpected and rejected.
    template <typename D>
    void thenAs(std::function<void(D&)> step)
    {
        steps.push_back([this, step](QWidget& widget) {
            if (auto* dialog = qobject_cast<D*>(&widget)) {
                step(*dialog);
                return;
            }
            ++unexpected;
            dismiss(widget);
        });
    }

    // The window titles of the dialogs seen, in order.
    std::vector<QString> titles;
    // Dialogs that came when no step was left, or of another class.
    int unexpected = 0;
    bool allAnswered() const { return steps.empty(); }

    static void dismiss(QWidget& widget)
    {
        if (auto* dialog = qobject_cast<QDialog*>(&widget))
            dialog->reject();
        if (widget.isVisible())
            widget.close();
    }

private:
    void poll()
    {
        QWidget* widget = QApplication::activeModalWidget();
        // A dialog answered already is modal again once a box its answer
        // opened has closed.
        if (!widget || std::find(answered.begin(), answered.end(), widget) != answered.end())
            return;
        titles.push_back(widget->windowTitle());
        answered.erase(std::remove_if(answered.begin(), answered.end(),
                                      [](const QPointer<QWidget>& gone) { return gone.isNull(); }),
                       answered.end());
        answered.push_back(widget);
        if (steps.empty()) {
            ++unexpected;
            dismiss(*widget);
            return;
        }
        Step step = std::move(steps.front());
        steps.pop_front();
        QPointer<QWidget> target = widget;
        QTimer::singleShot(0, [step, target] {
            if (target)
                step(*target);
        });
    }

    QTimer timer;
    std::deque<Step> steps;
    std::vector<QPointer<QWidget>> answered;
};

} // namespace ModalAnswers
