// Talvika: the program.
#include "addressbook.h"
#include "germanlocale.h"
#include "mainwindow.h"
#include "projects.h"
#include "reports.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    talvika::useGermanLocale();  // without Qt's translations the standard buttons stay English
    QApplication::setApplicationName(QStringLiteral("Talvika"));
    QApplication::setOrganizationName(QStringLiteral("Talvika"));
    QApplication::setQuitOnLastWindowClosed(false);  // the splash closing must not end the run
    talvika::Startup startup(QCoreApplication::applicationDirPath());
    talvika::registerReports();
    startup.registerScreens = [](talvika::MainWindow* w) {
        talvika::registerAddressBook(w);
        talvika::registerProjects(w);
    };
    bool ok = false;
    const int splash = qEnvironmentVariableIntValue("TALVIKA_SPLASH_MS", &ok);
    if (ok)
        startup.splashMs = splash;  // screenshots and scripted runs need no four seconds
    return startup.run();
}
