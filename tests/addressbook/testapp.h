#pragma once
// A program folder of its own (INI, data folder, database) with goApp on it, for one test.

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

} // namespace talvika::test
