#include "launcher/launcher.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Taken before QApplication, which would consume arguments such as "-style".
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString text = tnk::launcher::commandLineText(arguments);
    QApplication app(argc, argv);
    return tnk::launcher::run(text);
}
