#pragma once
// A real daten.db in a temporary folder for each test.

#include "database.h"
#include "datasession.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace talvika::test {

struct TestDb {
    QTemporaryDir dir;
    Database db;

    TestDb()
    {
        if (!db.openOrCreate(dir.path()))
            qFatal("cannot create test database: %s", qPrintable(db.lastError()));
    }
    QString folder() const { return dir.path(); }

    // Appends a row with the given field values and its key from the key service.
    qint64 add(DataSession& s, const QString& alias, const QVariantMap& values)
    {
        Cursor* c = s.cursor(alias);
        if (!c || !c->appendBlank())
            return 0;
        auto* t = static_cast<TableCursor*>(c);
        QVariantMap v = values;
        if (!t->table().keyField.isEmpty() && !v.contains(t->table().keyField))
            v.insert(t->table().keyField, db.newKey(t->table().name, t->table().keyField));
        if (!c->replaceAll(v))
            return 0;
        if (c->buffering() != Buffering::None && !c->commit().ok)
            return 0;
        return c->recno();
    }
};

} // namespace talvika::test
