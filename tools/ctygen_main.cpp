// Builds the delivered country database from the country file (cty.dat) and its table (cty.csv).
// Usage: tnk_ctygen <cty.dat> <cty.csv> <output database>

#include "platform/jet/connection.h"
#include "tools/country_db_writer.h"
#include "tools/country_schema.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: tnk_ctygen <cty.dat> <cty.csv> <output database>\n");
        return 2;
    }
    const QString output = args.at(3);
    const QString partial = output + QStringLiteral(".part");
    try {
        const auto entities = tnk::ctygen::readCountryFiles(args.at(1), args.at(2));
        QFile::remove(partial);
        tnk::ctygen::WriteStats stats;
        {
            tnk::jet::Connection db;
            db.open(partial, tnk::jet::OpenMode::CreateNew);
            tnk::ctygen::CreateCountryTables(db);
            stats = tnk::ctygen::WriteCountryData(entities, db);
            db.close();
        }
        // Replace the old file only once the new one is complete.
        QFile::remove(output);
        if (!QFile::rename(partial, output)) {
            std::fprintf(stderr, "tnk_ctygen: cannot write %s\n", qPrintable(output));
            return 1;
        }
        std::printf("country database %s: %d entities, %d search arguments, %d information rows\n",
                    qPrintable(output), stats.entities, stats.arguments, stats.infoRows);
    } catch (const std::exception &e) {
        QFile::remove(partial);
        std::fprintf(stderr, "tnk_ctygen: %s\n", e.what());
        return 1;
    }
    return 0;
}
