#pragma once
// The projects' test fixture: a program folder of its own with rows added as stored.

#include "database.h"
#include "testapp.h"

namespace talvika::test {

struct ProjectApp : TestApp {
    QVariant scalar(const QString& sql, const QVariantList& params = {})
    {
        return app->database().connection().scalar(sql, params);
    }
    int count(const QString& table, const QString& where = QStringLiteral("1"), const QVariantList& params = {})
    {
        return scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where), params).toInt();
    }
};

} // namespace talvika::test
