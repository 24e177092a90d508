// Finds or stores form records in a process of its own, for the test that workstations asking
// together end up with one record: reads "project type" lines and answers each at once with
// "project type key stored", so that several processes ask for the same record together.
#include "database.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    talvika::Database db;
    if (!db.open(QString::fromLocal8Bit(argv[1])))
        return 3;
    int project = 0, type = 0;
    while (std::scanf("%d %d", &project, &type) == 2) {
        const talvika::RecordLookup r = db.findOrStore(QStringLiteral("FM"), {{QStringLiteral("PJ_KNUEPF"), project}, {QStringLiteral("FM_TYP"), type}});
        if (!r.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(r.message()));
            return 4;
        }
        std::printf("%d %d %lld %d\n", project, type, r.key, r.stored ? 1 : 0);
        std::fflush(stdout);
    }
    return 0;
}
