// New, Copy and Delete of the project form.
#include "database.h"
#include "dialogs.h"
#include "frmprojekte.h"
#include "oapp.h"

#include <QDate>

namespace talvika {

namespace {
// The rows of a table that belong to a project, as stored, in field order.
QList<QVariantList> storedRows(DataSession& s, const QString& table, const QString& linkField, qint64 key, QString* error)
{
    QList<QVariantList> rows;
    Cursor* c = s.queryRecords(QStringLiteral("Ans_Kopie"), table, {{linkField, key}});
    if (!c) {
        *error = s.lastError();
        return rows;
    }
    for (int pos = 0; pos < c->rowCount(); ++pos) {
        QVariantList r;
        for (int f = 0; f < c->fields().size(); ++f)
            r << c->valueAt(pos, f);
        rows << r;
    }
    s.close(QStringLiteral("Ans_Kopie"));
    return rows;
}

// A single installer is linked into a new project; a marked one still counts but is not linked.
qint64 onlyInstaller(DataSession& s)
{
    const Cursor* inst = s.cursor(QStringLiteral("INST"));
    if (!inst || inst->recCount() != 1)
        return 0;
    return s.database().findFirst(QStringLiteral("INST"), {}).key;
}
} // namespace

void frmProjekte::New() { NewProject(); }

bool frmProjekte::NewProject(const QVariant& toRecord, int tnKdNr, bool forCustomer)
{
    Cursor* p = pj();
    QVariantMap values{{QStringLiteral("ANGELEGT"), QDate::currentDate()}};
    if (forCustomer) {
        values.insert(QStringLiteral("KV_KNUEPF"), tnKdNr);
        if (toRecord.typeId() == QMetaType::QVariantMap) {
            const QVariantMap kunde = toRecord.toMap();
            values.insert(QStringLiteral("OBJEKTSTRASSE"), kunde.value(QStringLiteral("STRASSE")));
            values.insert(QStringLiteral("OBJEKTPLZ"), kunde.value(QStringLiteral("PLZ_ORT")));
            values.insert(QStringLiteral("OBJEKTORT"), kunde.value(QStringLiteral("ORT")));
        }
    }
    // Both keys in one durable step, before anything is appended.
    int pjKey = 0, fmKey = 0;
    bool drawn = true;
    const QString keysError = session().database().writeTogether([&]() -> QString {
        pjKey = goApp->NeueNr(QStringLiteral("PJ"), QStringLiteral("RECNO"));
        fmKey = pjKey != 0 ? goApp->NeueNr(QStringLiteral("FM"), QStringLiteral("RECNO")) : 0;
        drawn = fmKey != 0;
        return drawn ? QString() : goApp->lastError();
    });
    if (!drawn || !keysError.isEmpty()) {
        Dialogs::warning(this, QStringLiteral("Info"),
                         drawn ? QStringLiteral("Es kann keine neue Nummer vergeben werden: %1").arg(keysError) : keysError);
        return false;
    }
    if (!appendRecord(values, pjKey)) {
        if (p->rowHasChanges() && p->recno() < 0)
            p->revert();
        return false;
    }
    const qint64 key = p->value(QStringLiteral("RECNO")).toLongLong();
    // The key came after the move: the pages follow the new project now, not in the middle of a later store.
    followCurrent();
    Cursor* fm = session().cursor(QStringLiteral("FM"));
    QVariantMap main{{QStringLiteral("RECNO"), fmKey}, {QStringLiteral("FM_TYP"), 1}, {QStringLiteral("PJ_KNUEPF"), key}};
    if (const qint64 inst = onlyInstaller(session()))
        main.insert(QStringLiteral("IN_KNUEPF"), inst);
    if (!fm->appendBlank() || !fm->replaceAll(main)) {
        // A project without its main form record is no project: take both back.
        const QString error = fm->lastError();
        if (fm->rowHasChanges() && fm->recno() < 0)
            fm->revert();
        p->revert();
        Dialogs::warning(this, QStringLiteral("Info"), error);
        return false;
    }
    afterNew();
    return true;
}

void frmProjekte::afterNew()
{
    // No customer and no grid operator is current until the project is positioned again.
    session().cursor(QStringLiteral("KV"))->goEof();
    session().cursor(QStringLiteral("KP"))->goEof();
    session().select(cAlias);
}

void frmProjekte::Copy() { copyProject(); }

bool frmProjekte::copyProject()
{
    Cursor* p = pj();
    if (p->eof())
        return false;
    {
        NetGuard net(this);
        if (!Dialogs::question(this, QStringLiteral("Frage"), QStringLiteral("Möchten Sie dieses Projekt kopieren?")))
            return false;
    }
    // The copy is made from stored rows: pending edits of the source go in first, or no copy.
    if (!storeChanges())
        return false;
    if (p->eof())
        return false;
    const qint64 source = p->value(QStringLiteral("RECNO")).toLongLong();
    Database& db = session().database();
    QString error;
    const QList<QVariantList> forms = storedRows(session(), QStringLiteral("FM"), QStringLiteral("PJ_KNUEPF"), source, &error);
    const QList<QVariantList> costs = error.isEmpty() ? storedRows(session(), QStringLiteral("KVWERT"), QStringLiteral("PJ_KNUEPF"), source, &error)
                                                      : QList<QVariantList>();
    const QList<QVariantList> project = error.isEmpty() ? storedRows(session(), QStringLiteral("PJ"), QStringLiteral("RECNO"), source, &error)
                                                        : QList<QVariantList>();
    if (error.isEmpty() && project.size() != 1)
        error = QStringLiteral("Das Projekt %1 ist nicht mehr vorhanden.").arg(source);
    qint64 copyKey = 0;
    if (error.isEmpty()) {
        // The project cursor counts the copy as its own write, so that it places the copy
        // without reading every project's key again.
        const Cursor::OwnWrites own(*p);
        // All or nothing: keys, project, forms and items in one transaction.
        const QString stored = db.writeTogether([&]() -> QString {
            auto fail = [&error](const QString& e) {
                if (error.isEmpty())
                    error = e;
            };
            const TableDef* pjDef = tableDef(QStringLiteral("PJ"));
            const TableDef* fmDef = tableDef(QStringLiteral("FM"));
            const TableDef* wtDef = tableDef(QStringLiteral("KVWERT"));
            copyKey = goApp->NeueNr(QStringLiteral("PJ"), QStringLiteral("RECNO"));
            if (copyKey == 0)
                fail(goApp->lastError());
            auto appendAll = [&](const TableDef* t, QList<QVariantList> rows, const QString& keyField, const QString& linkField,
                                 const std::function<void(QVariantList&)>& adjust) {
                if (!error.isEmpty() || rows.isEmpty())
                    return;
                const int k = keyField.isEmpty() ? -1 : t->fieldIndex(keyField);
                const int link = linkField.isEmpty() ? -1 : t->fieldIndex(linkField);
                // One block of keys for all rows of the table.
                int newKey = k >= 0 ? db.newKeys(t->name, keyField, int(rows.size())) : 0;
                if (k >= 0 && newKey == 0)
                    return fail(db.lastError());
                for (QVariantList& r : rows) {
                    if (k >= 0)
                        r[k] = newKey++;
                    if (link >= 0)
                        r[link] = copyKey;
                    if (adjust)
                        adjust(r);
                }
                BulkAppender a(db, *t);
                for (const QVariantList& r : rows) {
                    QStringList fieldErrors;
                    if (!a.isValid() || !a.append(r, false, &fieldErrors) || !fieldErrors.isEmpty())
                        return fail(fieldErrors.isEmpty() ? a.error() : fieldErrors.join(QLatin1Char('\n')));
                }
                if (!a.commit())
                    fail(a.error());
            };
            appendAll(pjDef, project, QString(), QString(), [pjDef, copyKey](QVariantList& r) {
                r[pjDef->fieldIndex(QStringLiteral("RECNO"))] = copyKey;
                r[pjDef->fieldIndex(QStringLiteral("ANGELEGT"))] = QDate::currentDate();
                r[pjDef->fieldIndex(QStringLiteral("ERLEDIGT"))] = false;
        });
        appendAll(fmDef, forms, QStringLiteral("RECNO"), QStringLiteral("PJ_KNUEPF"), {});
        appendAll(wtDef, costs, QStringLiteral("WT_RECNO"), QStringLiteral("PJ_KNUEPF"), {});
        return error;
        });
        error = stored;
    }
    if (!error.isEmpty()) {
        Dialogs::warning(this, QStringLiteral("Info"), QStringLiteral("Das Projekt wurde nicht kopiert.\n") + error);
        return false;
    }
    // Moving to the copy re-reads its FM and KVWERT rows; the copy joins the rows at its place.
    p->seek(copyKey, QStringLiteral("RECNO"));
    afterNew();
    return true;
}

void frmProjekte::Delete()
{
    deleteCurrent(QStringLiteral("Möchten Sie diesen Datensatz wirklich löschen?\nVerknüpfungen zu Kunden gehen verloren!"));
}

} // namespace talvika
