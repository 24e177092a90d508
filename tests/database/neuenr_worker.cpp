// Draws keys from the key service in a process of its own, for the test that
// several workstations never receive the same key.
#include "database.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    talvika::Database db;
    if (!db.open(QString::fromLocal8Bit(argv[1])))
        return 3;
    const int n = atoi(argv[2]);
    for (int i = 0; i < n; ++i) {
        const int key = db.newKey(QStringLiteral("INST"), QStringLiteral("IN_KNUEPF"));
        if (key <= 0)
            return 4;
        std::printf("%d\n", key);
    }
    return 0;
}
