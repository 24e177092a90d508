#pragma once
// A program folder of its own (INI, data folder, database) with goApp on it, for one test.

#include "dialogs.h"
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
    // Stores a row as another workstation would and returns its key (made unless given).
    int add(const QString& table, QVariantMap values)
    {
        DataSession s(app->database(), CompareMode::Exact);
        Cursor* c = s.openTable(table);
        const QString keyField = tableDef(table)->keyField;
        if (!values.contains(keyField))
            values.insert(keyField, app->NeueNr(table, keyField));
        c->appendBlank();
        c->replaceAll(values);
        return values.value(keyField).toInt();
    }
};

} // namespace talvika::test
