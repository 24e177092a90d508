#pragma once
// A program folder of its own (INI, data folder, database) with goApp on it, for one test.

#include "database.h"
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
    // Adds a stored row; its key comes from the key service unless given.
    int add(const QString& table, QVariantMap values)
    {
        DataSession s(app->database(), CompareMode::Exact);
        Cursor* c = s.openTable(table);
        const QString keyField = tableDef(table)->keyField;
        const int key = values.contains(keyField) ? values.value(keyField).toInt() : app->NeueNr(table, keyField);
        values.insert(keyField, key);
        c->appendBlank();
        c->replaceAll(values);
        return key;
    }
};

} // namespace talvika::test
