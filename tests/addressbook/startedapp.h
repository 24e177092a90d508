#pragma once

#include "addressbook.h"
#include "testapp.h"

namespace talvika::test {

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
