#pragma once
// A program folder of its own (INI, data folder, database) with goApp on it, for one test.

#include "addressbook.h"
#include "dialogs.h"
#include "mainwindow.h"
#include "oapp.h"

#include <QTemporaryDir>
#include <memory>

namespace talvika::test {

struct TestApp {
    QTemporaryDir dir;
    std::unique_ptr<oApp> app;
    TestApp()
    {
        app = std::make_unique<oApp>(dir.path());
        goApp = app.get();
        app->My1Time();
        app->ProfilCheck();
        oApp::opener = [](const QUrl&) { return true; };  // nothing reaches the desktop from a test
        Dialogs::clear();
    }
    ~TestApp() { goApp = nullptr; }
};

// The real start-up with the address book's screens, on a program folder of its own,
// without the splash's seconds; the application object goes with it.
struct StartedApp {
    QTemporaryDir dir;
    std::unique_ptr<Startup> startup;
    StartedApp() : startup(std::make_unique<Startup>(dir.path()))
    {
        startup->splashMs = 0;
        startup->registerScreens = registerAddressBook;
    }
    ~StartedApp()
    {
        startup.reset();
        delete goApp;
    }
    bool start() { return startup->prepare(); }
    MainWindow* window() const { return startup->mainWindow(); }
};

} // namespace talvika::test
