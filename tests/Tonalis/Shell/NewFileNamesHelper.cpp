// Asks for as many new-file names as its argument says, through the
// program's own settings store, and prints one a line. The test runs two at
// once on one HOME to see that running instances never share a number.
#include "Shell/NewFileNames.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brannock Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Larkspire Video Pro"));
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1;
    for (int i = 0; i < count; ++i)
        std::printf("%s\n", qPrintable(nextNewFileName()));
    return 0;
}
