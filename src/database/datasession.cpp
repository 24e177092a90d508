#include "datasession.h"
#include "database.h"
#include "values.h"

#include <QRegularExpression>

namespace talvika {

DataSession::DataSession(Database& db, CompareMode mode, QObject* parent) : QObject(parent), m_db(db), m_mode(mode) {}

DataSession::~DataSession()
{
    // Cursors are QObject children too; release them before the session goes.
    m_cursors.clear();
}

bool DataSession::textEquals(const QString& left, const QString& right) const
{
    auto rtrim = [](const QString& s) {
        int n = s.size();
        while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
            --n;
        return s.left(n);
    };
    const QString l = rtrim(left);
    const QString r = rtrim(right);
    if (m_mode == CompareMode::Exact)
        return l == r;
    return l.startsWith(r);
}

void DataSession::adopt(Cursor* c)
{
    close(c->alias());
    m_cursors.emplace_back(c);
    const QString alias = c->alias();
    connect(c, &Cursor::moved, this, [this, alias] { followRelations(alias); });
    connect(c, &Cursor::commitFailed, this, [this, alias](const CommitResult& r) { Q_EMIT commitFailed(alias, r); });
    m_selected = alias;
}

Cursor* DataSession::openTable(const QString& table, const QString& alias, Buffering buffering, const QString& order)
{
    const TableDef* t = tableDef(table);
    if (!t || !m_db.hasTable(t->name)) {
        m_error = QStringLiteral("Die Tabelle %1 gibt es in der Datenbank nicht.").arg(table);
        return nullptr;
    }
    auto* c = new TableCursor(this, *t, alias);
    c->setBuffering(buffering);
    adopt(c);
    if (!order.isEmpty() && !t->tag(order)) {
        m_error = QStringLiteral("%1 hat keinen Index %2.").arg(t->name, order);
        close(c->alias());
        return nullptr;
    }
    c->m_order = order.toUpper();
    if (!c->requery()) {
        m_error = c->lastError();
        close(c->alias());
        return nullptr;
    }
    return c;
}

ViewCursor* DataSession::openView(const QString& view, const QString& alias, Buffering buffering)
{
    const ViewDef* v = viewDef(view);
    if (!v) {
        m_error = QStringLiteral("Die Ansicht %1 gibt es nicht.").arg(view);
        return nullptr;
    }
    // Its rows are ordered by the base table's sort keys, which rows of other tools may lack.
    m_db.fillMissingSortKeys(*tableDef(v->baseTable));
    auto* c = new ViewCursor(this, *v, alias);
    c->setBuffering(buffering == Buffering::None ? Buffering::Row : buffering);
    adopt(c);
    return c;
}

static FieldDef fieldFromDecl(const QString& name, const QString& decl)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\w+)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?"));
    FieldDef f;
    f.name = name;
    const auto m = re.match(decl);
    const QString type = m.captured(1).toUpper();
    if (type == QLatin1String("CHAR") || type == QLatin1String("VARCHAR")) {
        f.type = FieldType::Text;
        f.width = m.captured(2).toInt();
    } else if (type == QLatin1String("INTEGER") || type == QLatin1String("INT")) {
        f.type = FieldType::Integer;
    } else if (type == QLatin1String("NUMERIC") || type == QLatin1String("DECIMAL")) {
        f.type = FieldType::Numeric;
        f.width = m.captured(2).isEmpty() ? 18 : m.captured(2).toInt();
        f.decimals = m.captured(3).toInt();
    } else if (type == QLatin1String("DATE")) {
        f.type = FieldType::Date;
    } else if (type == QLatin1String("BOOLEAN")) {
        f.type = FieldType::Logical;
    } else if (type == QLatin1String("TEXT")) {
        f.type = FieldType::Memo;
    } else {
        f.width = -1;  // unknown: decided by the values
    }
    return f;
}

bool DataSession::isAggregateOnly(const QString& sql, int* fromPos)
{
    // Splits the top-level select list, skipping strings, quoted names and brackets.
    static const QStringList aggregates{QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("AVG"),
                                        QStringLiteral("MIN"), QStringLiteral("MAX"), QStringLiteral("TOTAL"),
                                        QStringLiteral("GROUP_CONCAT")};
    const QString up = sql.toUpper();
    int depth = 0;
    int selectEnd = -1;
    int from = -1;
    bool groupBy = false;
    QList<QPair<int, int>> items;
    int itemStart = -1;
    auto isWordAt = [&](int i, const QString& w) {
        if (!up.mid(i, w.size()).startsWith(w))
            return false;
        const bool before = i == 0 || !(up.at(i - 1).isLetterOrNumber() || up.at(i - 1) == QLatin1Char('_'));
        const int e = i + int(w.size());
        const bool after = e >= up.size() || !(up.at(e).isLetterOrNumber() || up.at(e) == QLatin1Char('_'));
        return before && after;
    };
    for (int i = 0; i < up.size(); ++i) {
        const QChar c = up.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[') || c == QLatin1Char('`')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            while (i < up.size() && up.at(i) != close)
                ++i;
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
            continue;
        }
        if (c == QLatin1Char(')')) {
            --depth;
            continue;
        }
        if (depth != 0)
            continue;
        if (selectEnd < 0 && isWordAt(i, QStringLiteral("SELECT"))) {
            selectEnd = i + 6;
            itemStart = selectEnd;
            i += 5;
            continue;
        }
        if (selectEnd >= 0 && from < 0) {
            if (c == QLatin1Char(',')) {
                items << qMakePair(itemStart, i);
                itemStart = i + 1;
            } else if (isWordAt(i, QStringLiteral("FROM"))) {
                from = i;
                items << qMakePair(itemStart, i);
            }
        } else if (from >= 0 && isWordAt(i, QStringLiteral("GROUP"))) {
            groupBy = true;
        }
    }
    if (selectEnd < 0)
        return false;
    if (from < 0) {
        from = int(up.size());
        items << qMakePair(itemStart, from);
    }
    if (fromPos)
        *fromPos = from;
    if (groupBy || items.isEmpty())
        return false;
    static const QRegularExpression distinct(QStringLiteral("^\\s*(DISTINCT|ALL)\\s+"));
    for (const auto& [s, e] : items) {
        QString item = up.mid(s, e - s).trimmed();
        item.remove(distinct);
        bool ok = false;
        for (const auto& a : aggregates)
            if (item.startsWith(a)) {
                const QString rest = item.mid(a.size()).trimmed();
                ok = rest.startsWith(QLatin1Char('('));
                if (ok)
                    break;
            }
        if (!ok)
            return false;
    }
    return true;
}

Cursor* DataSession::query(const QString& alias, const QString& sql, const QVariantList& params)
{
    int fromPos = -1;
    QString run = sql;
    const bool aggregateOnly = isAggregateOnly(sql, &fromPos);
    if (aggregateOnly)
        run = sql.left(fromPos) + QStringLiteral(", count(*) AS \"_QUALIFYING\" ") + sql.mid(fromPos);
    Statement st(m_db.connection(), run);
    if (!st.isValid()) {
        m_error = QStringLiteral("Die Abfrage %1 ist fehlerhaft: %2").arg(alias, st.error());
        return nullptr;
    }
    st.bindAll(params);
    const int n = st.columnCount() - (aggregateOnly ? 1 : 0);
    QList<FieldDef> fields;
    for (int i = 0; i < n; ++i)
        fields << fieldFromDecl(st.columnName(i), st.columnDeclType(i));
    QList<QList<QVariant>> raw;
    while (st.step()) {
        if (aggregateOnly && st.int64(n) == 0)
            break;  // no qualifying row: no result row
        QVariantList r;
        r.reserve(n);
        for (int i = 0; i < n; ++i)
            r << st.value(i);
        raw << r;
    }
    if (!st.error().isEmpty()) {
        m_error = QStringLiteral("Die Abfrage %1 ist fehlgeschlagen: %2").arg(alias, st.error());
        return nullptr;
    }
    // Columns without a declared type take their type from the values.
    for (int i = 0; i < n; ++i) {
        FieldDef& f = fields[i];
        if (f.width != -1)
            continue;
        f.width = 0;
        f.type = FieldType::Text;
        bool anyReal = false, anyInt = false, anyText = false;
        int longest = 1;
        for (const auto& r : raw) {
            switch (r[i].typeId()) {
            case QMetaType::Double: anyReal = true; break;
            case QMetaType::LongLong: anyInt = true; break;
            case QMetaType::QString:
                anyText = true;
                longest = std::max(longest, int(r[i].toString().size()));
                break;
            default: break;
            }
        }
        if (anyText || (!anyReal && !anyInt)) {
            f.type = FieldType::Text;
            f.width = longest;
        } else if (anyReal) {
            f.type = FieldType::Numeric;
            f.width = 20;
            f.decimals = 4;
        } else {
            f.type = FieldType::Integer;
        }
    }
    QList<QVariantList> rows;
    rows.reserve(raw.size());
    for (const auto& r : raw) {
        QVariantList typed;
        typed.reserve(n);
        for (int i = 0; i < n; ++i)
            typed << (r[i].isValid() ? fromSql(fields[i], r[i]) : emptyValue(fields[i]));
        rows << typed;
    }
    auto* c = new MemoryCursor(this, alias, fields);
    adopt(c);
    c->setRows(rows);
    return c;
}

Cursor* DataSession::cursor(const QString& alias) const
{
    const QString u = alias.toUpper();
    for (const auto& c : m_cursors)
        if (c->alias() == u)
            return c.get();
    return nullptr;
}

QStringList DataSession::aliases() const
{
    QStringList l;
    for (const auto& c : m_cursors)
        l << c->alias();
    return l;
}

void DataSession::close(const QString& alias)
{
    const QString u = alias.toUpper();
    for (auto it = m_cursors.begin(); it != m_cursors.end(); ++it)
        if ((*it)->alias() == u) {
            m_cursors.erase(it);
            break;
        }
    for (int i = int(m_relations.size()) - 1; i >= 0; --i)
        if (m_relations[i].parent == u || m_relations[i].child == u)
            m_relations.removeAt(i);
    if (m_selected == u)
        m_selected.clear();
}

void DataSession::closeAll()
{
    m_relations.clear();
    m_cursors.clear();
    m_selected.clear();
}

bool DataSession::select(const QString& alias)
{
    if (!cursor(alias)) {
        m_error = QStringLiteral("Der Alias %1 ist nicht geöffnet.").arg(alias);
        return false;
    }
    m_selected = alias.toUpper();
    return true;
}

bool DataSession::setRelation(const QString& parentAlias, const QString& parentField, const QString& childAlias,
                              const QString& childTag)
{
    Cursor* p = cursor(parentAlias);
    Cursor* c = cursor(childAlias);
    if (!p || !c || p->fieldIndex(parentField) < 0) {
        m_error = QStringLiteral("Die Beziehung %1.%2 → %3 kann nicht gesetzt werden.").arg(parentAlias, parentField, childAlias);
        return false;
    }
    m_relations << Relation{p->alias(), parentField.toUpper(), c->alias(), childTag.toUpper()};
    followRelations(p->alias());
    return true;
}

void DataSession::clearRelations(const QString& parentAlias)
{
    const QString u = parentAlias.toUpper();
    for (int i = int(m_relations.size()) - 1; i >= 0; --i)
        if (m_relations[i].parent == u)
            m_relations.removeAt(i);
}

void DataSession::followRelations(const QString& parentAlias)
{
    for (const auto& r : std::as_const(m_relations)) {
        if (r.parent != parentAlias)
            continue;
        Cursor* p = cursor(r.parent);
        Cursor* c = cursor(r.child);
        if (!p || !c)
            continue;
        const QVariant key = p->eof() ? QVariant() : p->value(r.parentField);
        const bool none = !key.isValid() || (key.typeId() != QMetaType::QString && key.toLongLong() == 0)
            || (key.typeId() == QMetaType::QString && key.toString().trimmed().isEmpty());
        if (none)
            c->goEof();
        else
            c->seek(key, r.childTag);
    }
}

bool DataSession::hasChanges() const
{
    for (const auto& c : m_cursors)
        if (c->hasChanges())
            return true;
    return false;
}

CommitResult DataSession::commitAll()
{
    CommitResult r;
    if (!hasChanges())
        return r;
    WriteTransaction tx(m_db.connection());
    if (!tx.isActive()) {
        r.ok = false;
        r.error = QStringLiteral("Die Änderungen können nicht gespeichert werden: %1").arg(tx.error());
        return r;
    }
    QList<Cursor*> prepared;
    for (const auto& c : m_cursors) {
        if (!c->hasChanges())
            continue;
        prepared << c.get();
        if (!c->prepareCommit(r) && r.conflicts.isEmpty())
            break;
    }
    if (r.ok && !tx.commit()) {
        r.ok = false;
        r.error = QStringLiteral("Die Änderungen können nicht gespeichert werden: %1").arg(tx.error());
    }
    if (!r.ok) {
        tx.rollback();
        for (Cursor* c : prepared)
            c->abandonCommit();
        return r;
    }
    for (Cursor* c : prepared)
        c->finishCommit();
    return r;
}

void DataSession::revertAll()
{
    for (const auto& c : m_cursors)
        c->revert();
}

} // namespace talvika
