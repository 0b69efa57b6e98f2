// Writes one key of the settings file named on the command line over and over, a short value and a
// long one in turn. The kill test ends this process at random moments.

#include "platform/profile/profile_file.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    tnk::profile::ProfileFile ini(QString::fromLocal8Bit(argv[1]));
    std::puts("writing");
    std::fflush(stdout);
    for (int n = 0;; ++n)
        ini.WriteString(QStringLiteral("Common"), QStringLiteral("LogDB"),
                        n % 2 ? QStringLiteral("new") : QString(200, u'o'));
}
