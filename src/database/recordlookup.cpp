// Records found by the values of some of their fields (the first, all of them into a cursor,
// or found or stored in one step), and several writes kept or dropped together.
#include "database.h"
#include "datasession.h"
#include "values.h"

namespace talvika {

namespace {

// The look-up's table and its match as SQL on the table's own columns, values bound. Names
// are taken from the schema, never from the caller, so no caller's text reaches the SQL.
struct Match {
    const TableDef* table = nullptr;
    QStringList fields;  // as the schema spells them
    QVariantList values;  // typed, as the fields store them
    QString where;
    QList<const FieldDef*> wanted;  // fields whose values the caller reads
};

bool prepareMatch(const QString& table, const QVariantMap& match, const QStringList& wanted, Match& m, QString& error)
{
    m.table = tableDef(table);
    if (!m.table) {
        error = QStringLiteral("Die Tabelle %1 gibt es in der Datenbank nicht.").arg(table);
        return false;
    }
    if (m.table->keyField.isEmpty()) {
        error = QStringLiteral("Die Tabelle %1 hat kein Schlüsselfeld.").arg(m.table->name);
        return false;
    }
    for (const QString& name : wanted) {
        const FieldDef* f = m.table->field(name);
        if (!f) {
            error = QStringLiteral("Die Tabelle %1 hat kein Feld %2.").arg(m.table->name, name);
            return false;
        }
        m.wanted << f;
    }
    QStringList where;
    for (auto it = match.cbegin(); it != match.cend(); ++it) {
        const FieldDef* f = m.table->field(it.key());
        if (!f) {
            error = QStringLiteral("Die Tabelle %1 hat kein Feld %2.").arg(m.table->name, it.key());
            return false;
        }
        QVariant typed;
        if (!normalizeValue(*f, it.value(), typed, &error))
            return false;
        // A text longer than the field never matches what the field holds, nor can it be stored.
        QString cut;
        storedValue(*f, it.value(), &cut);
        if (!cut.isEmpty()) {
            error = cut;
            return false;
        }
        m.fields << f->name;
        m.values << typed;
        where << QStringLiteral("%1 = ?").arg(quoteIdent(f->name));
    }
    where << QStringLiteral("\"_DELETED\" = 0");
    m.where = where.join(QStringLiteral(" AND "));
    return true;
}

// The matching records, first in physical order first, with the key and then the wanted fields.
Statement matching(SqliteConnection& conn, const Match& m, bool firstOnly)
{
    QStringList columns{quoteIdent(m.table->keyField)};
    for (const FieldDef* f : m.wanted)
        columns << quoteIdent(f->name);
    // Cached: a grid asks once per row.
    Statement st(conn,
                 QStringLiteral("SELECT %1 FROM main.%2 WHERE %3 ORDER BY \"_RECNO\"%4")
                     .arg(columns.join(QStringLiteral(", ")), quoteIdent(m.table->name), m.where,
                          firstOnly ? QStringLiteral(" LIMIT 1") : QString()),
                 true);
    for (int i = 0; i < m.fields.size(); ++i)
        st.bind(i + 1, toSql(*m.table->field(m.fields[i]), m.values[i]));
    return st;
}

QString searchFailed(const Match& m, const Statement& st)
{
    return QStringLiteral("In der Tabelle %1 kann nicht gesucht werden: %2").arg(m.table->name, st.error());
}

// The first matching record's key into r.key (0 when none); false with r.error when the
// query fails.
bool firstMatch(SqliteConnection& conn, const Match& m, RecordLookup& r)
{
    Statement st = matching(conn, m, true);
    if (st.step()) {
        r.key = st.value(0).toLongLong();
        for (int i = 0; i < m.wanted.size(); ++i)
            r.values.insert(m.wanted[i]->name, fromSql(*m.wanted[i], st.value(i + 1)));
        return true;
    }
    if (st.error().isEmpty())
        return true;
    r.error = searchFailed(m, st);
    return false;
}

} // namespace

RecordLookup Database::findFirst(const QString& table, const QVariantMap& match, const QStringList& fields)
{
    RecordLookup r;
    Match m;
    if (prepareMatch(table, match, fields, m, r.error))
        firstMatch(m_conn, m, r);
    return r;
}

RecordLookup Database::findOrStore(const QString& table, const QVariantMap& match)
{
    RecordLookup r;
    Match m;
    if (!prepareMatch(table, match, {}, m, r.error))
        return r;
    if (match.isEmpty()) {
        r.error = QStringLiteral("Für die Suche in der Tabelle %1 ist kein Feld angegeben.").arg(m.table->name);
        return r;
    }
    if (m.fields.contains(m.table->keyField)) {
        r.error = QStringLiteral("Der Schlüssel %1.%2 wird vergeben, nicht gesucht.").arg(m.table->name, m.table->keyField);
        return r;
    }
    r.error = writeTogether([&]() -> QString {
        // Inside the write lock: a second workstation waits here and then finds this record.
        if (!firstMatch(m_conn, m, r))
            return r.error;
        if (r.key != 0)
            return {};
        const int key = newKey(m.table->name, m.table->keyField);
        if (key == 0)
            return m_error;
        BulkAppender a(*this, *m.table, QStringList{m.table->keyField} + m.fields);
        if (!a.isValid() || !a.append(QVariantList{key} + m.values) || !a.commit())
            return a.error();
        r.key = key;
        r.stored = true;
        return {};
    });
    if (!r.ok()) {
        r.key = 0;
        r.stored = false;
    }
    return r;
}

Cursor* DataSession::queryRecords(const QString& alias, const QString& table, const QVariantMap& match, const QStringList& fields)
{
    Match m;
    QStringList wanted = fields;
    if (const TableDef* t = tableDef(table); t && wanted.isEmpty())
        for (const FieldDef& f : t->fields)
            wanted << f.name;
    if (!prepareMatch(table, match, wanted, m, m_error))
        return nullptr;
    Statement st = matching(m_db.connection(), m, false);
    QList<QVariantList> rows;
    while (st.step()) {
        QVariantList r;
        r.reserve(m.wanted.size());
        for (int i = 0; i < m.wanted.size(); ++i)
            r << fromSql(*m.wanted[i], st.value(i + 1));
        rows << r;
    }
    if (!st.error().isEmpty()) {
        m_error = searchFailed(m, st);
        return nullptr;
    }
    QList<FieldDef> defs;
    for (const FieldDef* f : m.wanted)
        defs << *f;
    auto* c = new MemoryCursor(this, alias, defs);
    adopt(c);
    c->setRows(rows);
    return c;
}

QString Database::writeTogether(const std::function<QString()>& steps)
{
    WriteTransaction tx(m_conn);
    if (!tx.isActive())
        return tx.error();
    const QString error = steps();
    if (!error.isEmpty()) {
        tx.rollback();
        return error;
    }
    if (!tx.commit())
        return tx.error();
    return {};
}

} // namespace talvika
