// Draws keys from the key service in a process of its own, for the test that
// several workstations never receive the same key. A third argument draws blocks of that many.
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
    const int block = argc > 3 ? atoi(argv[3]) : 1;
    for (int i = 0; i < n; ++i) {
        const int key = block == 1 ? db.newKey(QStringLiteral("INST"), QStringLiteral("IN_KNUEPF"))
                                   : db.newKeys(QStringLiteral("INST"), QStringLiteral("IN_KNUEPF"), block);
        if (key <= 0)
            return 4;
        for (int k = 0; k < block; ++k)
            std::printf("%d\n", key + k);
    }
    return 0;
}
