// Runs the program's start-up function in this process, as the program's
// main does, but takes the main window's document area away at its first
// show, before the work posted by that show runs: the start-up then finds
// no pane placeholder for the GL area. Exits with the start-up function's
// value.
//   MissingDocumentAreaHelper [ARG...]   (the arguments go to the start-up function)
#include "Startup.h"
#include <QApplication>
#include <QEvent>
#include <QMainWindow>

namespace {

class DocumentAreaRemover : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->inherits("MainWindow")) {
            if (QWidget* area = static_cast<QMainWindow*>(watched)->centralWidget()) {
                qApp->removeEventFilter(this);
                delete area;
            }
        }
        return false;
    }
};

void installRemover()
{
    qApp->installEventFilter(new DocumentAreaRemover(qApp));
}

} // namespace

// Runs as soon as the program has made its application object.
Q_COREAPP_STARTUP_FUNCTION(installRemover)

int main(int argc, char** argv)
{
    return runLumoApp(argc, argv);
}
