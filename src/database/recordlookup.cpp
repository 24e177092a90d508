// Records found by the values of some of their fields, found or stored in one step, and
// several writes kept or dropped together.
#include "database.h"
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

// The first matching record's key into r.key (0 when none); false with r.error when the
// query fails.
bool firstMatch(SqliteConnection& conn, const Match& m, RecordLookup& r)
{
    QStringList columns{quoteIdent(m.table->keyField)};
    for (const FieldDef* f : m.wanted)
        columns << quoteIdent(f->name);
    // Cached: a grid asks once per row.
    Statement st(conn,
                 QStringLiteral("SELECT %1 FROM main.%2 WHERE %3 ORDER BY \"_RECNO\" LIMIT 1")
                     .arg(columns.join(QStringLiteral(", ")), quoteIdent(m.table->name), m.where),
                 true);
    for (int i = 0; i < m.fields.size(); ++i)
        st.bind(i + 1, toSql(*m.table->field(m.fields[i]), m.values[i]));
    if (st.step()) {
        r.key = st.value(0).toLongLong();
        for (int i = 0; i < m.wanted.size(); ++i)
            r.values.insert(m.wanted[i]->name, fromSql(*m.wanted[i], st.value(i + 1)));
        return true;
    }
    if (st.error().isEmpty())
        return true;
    r.error = QStringLiteral("In der Tabelle %1 kann nicht gesucht werden: %2").arg(m.table->name, st.error());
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
