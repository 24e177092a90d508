// Runs "the program on another workstation" for the reorganisation tests: keeps a presence
// file in the data folder given as the argument until its standard input closes.
#include "presence.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    talvika::Presence presence(QString::fromLocal8Bit(argv[1]));
    if (!presence.isValid())
        return 3;
    std::printf("bereit\n");
    std::fflush(stdout);
    // The test closes our input when it is done (or when it ends in any way).
    while (std::getchar() != EOF) {
    }
    return 0;
}
