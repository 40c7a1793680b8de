#pragma once
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Screenshots and pictures of the widget tests, into the test results
// folder, where people and scripts look at them by name. The widget test
// programs (lumo_add_gui_test_program in tests/CMakeLists.txt) define the
// folder.
#ifndef LUMO_TEST_RESULTS_DIR
#error "TestScreenshots.h needs LUMO_TEST_RESULTS_DIR, which only the widget test programs define"
#endif

// The path of <test results>/<name>.png, making the folder when missing.
inline QString testResultsImagePath(const QString& name)
{
    QDir().mkpath(QStringLiteral(LUMO_TEST_RESULTS_DIR));
    return QStringLiteral(LUMO_TEST_RESULTS_DIR "/") + name + QStringLiteral(".png");
}

// Saves the widget as it is drawn now to <test results>/<name>.png, making the folder; true when written.
inline bool saveTestScreenshot(QWidget& widget, const QString& name)
{
    return widget.grab().save(testResultsImagePath(name));
}

// Saves the image to <test results>/<name>.png, making the folder; true when written.
inline bool saveTestImage(const QImage& image, const QString& name)
{
    return image.save(testResultsImagePath(name));
}
